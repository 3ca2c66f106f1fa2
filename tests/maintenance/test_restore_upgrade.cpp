// A restore that puts a store of an older version in place: the data module upgrades it as the
// start does before its cursors read it, so the program goes on without a restart. On both
// stores: the SQLite file of an older version and a server dump of one.
#include "maintenance/backup.h"
#include "maintenance_support.h"
#include "store/connection.h"
#include "store/create_db.h"
#include "store/schema_evolution.h"
#include "store_fixture.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace kelda;
using namespace kelda::maintenance;
using namespace kelda::test;

class RestoreOfAnOlderStore : public BackendTest {};
KELDA_ON_BOTH_STORES(RestoreOfAnOlderStore);

namespace {

const QString kConnection = QStringLiteral("older version");

QString initialsOf(const QSqlDatabase& db, const QString& gono)
{
    return store::scalar(db, QStringLiteral("SELECT gNameCho FROM Gomast WHERE Gono = ?"), {gono}).toString();
}

} // namespace

TEST_P(RestoreOfAnOlderStore, IsUpgradedBeforeTheNextCustomerIsAdded)
{
    StoreFixture s(GetParam());
    s.closeDm();
    // The store as a version before the initials column kept it, and its archive.
    {
        const QSqlDatabase old = store::open(DataDir, kConnection);
        store::exec(old, QStringLiteral("INSERT INTO Gomast (Gono, gName) VALUES ('00001', '김하나')"));
        store::exec(old, QStringLiteral("ALTER TABLE Gomast DROP COLUMN gNameCho"));
        store::setSchemaVersion(old, 0);
    }
    store::close(kConnection);
    const QString folder = s.home().file(QStringLiteral("Backup"));
    const BackupResult older = MakeBackupArchive({DataDir, folder, {}, QDateTime(QDate(2026, 3, 4), QTime(9, 5, 7)), {}});

    // Today's program starts on it (the start upgrades), and works on; then the older archive
    // comes back.
    CreateDB();
    s.openDm();
    ASSERT_FALSE(initialsOf(s.db(), QStringLiteral("00001")).isEmpty());
    RestoreArchive(older.archivePath, DataDir, dmHooks(s.dm()));
    ASSERT_TRUE(s.dm().isConnected());

    // A new customer as the register posts one, without a restart.
    TableCursor& customers = *s.dm().DbGomast;
    customers.append();
    customers.setValue(QStringLiteral("Gono"), QStringLiteral("00002"));
    customers.setValue(QStringLiteral("gName"), QStringLiteral("박둘"));
    customers.post();
    EXPECT_EQ(initialsOf(s.db(), QStringLiteral("00002")), QStringLiteral("ㅂㄷ"));
    // The restored rows have their initials, and the store records the upgrade.
    EXPECT_EQ(initialsOf(s.db(), QStringLiteral("00001")), QStringLiteral("ㄱㅎㄴ"));
    EXPECT_EQ(store::schemaVersion(s.db()), store::kSchemaVersion);
}
