// Table repair on a real SQLite store: the tables in their order, the file shrinking after
// many deletions, indexes working afterwards, nothing changing the second time, and a damaged
// index stopping the run at its table.
#include "maintenance/table_repair.h"
#include "maintenance_support.h"
#include "store/create_db.h"
#include "store_fixture.h"

#include <QFileInfo>

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace kelda;
using namespace kelda::maintenance;
using namespace kelda::test;

namespace {

qint64 storeSize() { return QFileInfo(store::databasePath(DataDir)).size(); }

void fillCustomers(StoreFixture& s, int count)
{
    Transaction t(s.db());
    for (int i = 1; i <= count; ++i)
        s.sql(QStringLiteral("INSERT INTO Gomast (Gono, gName, Juso11, Memo) VALUES (?, ?, ?, ?)"),
              {QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("고객%1").arg(i),
               QString(30, QLatin1Char('j')), QString(200, QLatin1Char('m'))});
    t.commit();
}

QString lookUp(StoreFixture& s, const char* index, const char* field, const QString& value)
{
    const QVariant v = store::scalar(
        s.db(), QStringLiteral("SELECT Gono FROM Gomast INDEXED BY %1 WHERE %2 = ?").arg(QLatin1String(index), QLatin1String(field)),
        {value});
    return v.toString();
}

} // namespace

TEST(TableRepair, SeventeenTablesOfTheDataModuleInOrder)
{
    StoreFixture s;
    const QStringList& tables = RepairedTables();
    ASSERT_EQ(tables.size(), 17);
    EXPECT_EQ(tables.first(), QStringLiteral("GoMast.DB"));
    EXPECT_EQ(tables.last(), QStringLiteral("Barcode.Db"));
    // Every cursor of the data module but the reservations, in the module's own order.
    QStringList cursorTables;
    for (TableCursor* c : s.dm().cursors())
        if (c != s.dm().DbYeyak)
            cursorTables.append(c->table().name.toLower());
    QStringList repaired;
    for (const QString& t : tables)
        repaired.append(findTable(t)->name.toLower());
    EXPECT_EQ(repaired, cursorTables);

    QList<int> steps;
    RepairTables(s.dm(), [&](int n) { steps.append(n); });
    EXPECT_EQ(steps, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}));
    for (TableCursor* c : s.dm().cursors())
        EXPECT_TRUE(c->isOpen()) << c->objectName().toStdString();
}

TEST(TableRepair, PackingAfterManyDeletionsShrinksTheStoreAndKeepsIndexes)
{
    StoreFixture s;
    fillCustomers(s, 3000);
    store::exec(s.db(), QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    const qint64 full = storeSize();
    s.sql(QStringLiteral("DELETE FROM Gomast WHERE Num % 10 <> 0"));
    store::exec(s.db(), QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    ASSERT_EQ(storeSize(), full); // the deleted rows' space stays in the file

    const QString rowsBefore = dumpStore(s.db());
    RepairTables(s.dm());
    EXPECT_LT(storeSize(), full / 3);
    EXPECT_EQ(dumpStore(s.db()), rowsBefore);
    EXPECT_EQ(s.count(QStringLiteral("Gomast")), 300);
    EXPECT_EQ(lookUp(s, "Gomast_iGono", "Gono", QStringLiteral("001230")), QStringLiteral("001230"));
    EXPECT_EQ(lookUp(s, "Gomast_igName", "gName", QStringLiteral("고객2990")), QStringLiteral("002990"));
    EXPECT_EQ(lookUp(s, "Gomast_iGono", "Gono", QStringLiteral("001231")), QString());
    // The cursors stand on their first row again.
    EXPECT_EQ(s.dm().DbGomast->text(QStringLiteral("Gono")), QStringLiteral("000010"));

    // The second run finds nothing to give back.
    const qint64 packed = storeSize();
    RepairTables(s.dm());
    EXPECT_EQ(storeSize(), packed);
    EXPECT_EQ(dumpStore(s.db()), rowsBefore);
}

TEST(TableRepair, DamagedIndexEndsTheRunAtItsTableWithTheEnginesText)
{
    StoreFixture s;
    fillCustomers(s, 50);
    s.closeDm();
    {
        // The index on customer numbers claims to index names: its entries no longer match.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(store::databasePath(DataDir).toUtf8().constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "PRAGMA writable_schema=ON;"
                               "UPDATE sqlite_schema SET sql = replace(sql, '(\"Gono\"', '(\"gName\"') "
                               " WHERE name = 'Gomast_iGono';"
                               "UPDATE sqlite_schema SET sql = replace(sql, '(Gono', '(gName') "
                               " WHERE name = 'Gomast_iGono';"
                               "PRAGMA writable_schema=OFF;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    s.openDm();
    QList<int> steps;
    try {
        RepairTables(s.dm(), [&](int n) { steps.append(n); });
        FAIL() << "a damaged index passed";
    } catch (const StoreError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Gomast.DB: "))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("Gomast_iGono"))) << e.message().toStdString();
    }
    EXPECT_TRUE(steps.isEmpty());
}
