// Table repair on a real SQLite store: the tables in their order, the file shrinking after
// many deletions, indexes working afterwards, nothing changing the second time, and a damaged
// index stopping the run at its table. On the PostgreSQL test server: every index of the
// repaired tables built anew, the others left, and the space of deleted rows given back.
#include "maintenance/table_repair.h"
#include "maintenance_support.h"
#include "store/create_db.h"
#include "store/transaction.h"
#include "store_fixture.h"

#include <QFileInfo>
#include <QMap>
#include <QSqlError>
#include <QSqlQuery>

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

// A question to the server's catalogue, asked as it is written; one number per name.
QMap<QString, qlonglong> catalogue(StoreFixture& s, const QString& sql)
{
    QMap<QString, qlonglong> out;
    QSqlQuery q(s.db());
    if (!q.exec(sql))
        ADD_FAILURE() << q.lastError().text().toStdString();
    while (q.next())
        out.insert(q.value(0).toString(), q.value(1).toLongLong());
    return out;
}

// Each index of the tables the connection works on ("table index"; its own work tables in place
// of the shared ones) with the file that holds it: an index built anew gets a new file.
QMap<QString, qlonglong> indexFiles(StoreFixture& s)
{
    return catalogue(s, QStringLiteral("SELECT t.relname || ' ' || c.relname, c.relfilenode FROM pg_index i "
                                       "JOIN pg_class c ON c.oid = i.indexrelid JOIN pg_class t ON t.oid = i.indrelid "
                                       "WHERE t.relnamespace <> 'pg_catalog'::regnamespace AND pg_table_is_visible(t.oid)"));
}

qlonglong customerPages(StoreFixture& s)
{
    return catalogue(s, QStringLiteral("SELECT 'gomast', pg_relation_size('gomast')")).value(QStringLiteral("gomast"));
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
    ASSERT_TRUE(tamperWithStore(store::databasePath(DataDir), kMisindexCustomerNumbers));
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

TEST(TableRepair, OnTheServerEveryIndexOfTheRepairedTablesIsBuiltAnewAndDeletedRowsGiveBackTheirSpace)
{
    StoreFixture s(Backend::Postgres);
    fillCustomers(s, 3000);
    s.sql(QStringLiteral("DELETE FROM Gomast WHERE Num > 300"));
    const qlonglong full = customerPages(s);
    const QMap<QString, qlonglong> before = indexFiles(s);
    const QString rowsBefore = dumpStore(s.db());

    QList<int> steps;
    RepairTables(s.dm(), [&](int n) { steps.append(n); });
    EXPECT_EQ(steps.size(), 17);
    EXPECT_LT(customerPages(s), full / 3);
    QStringList repaired;
    for (const QString& t : RepairedTables())
        repaired.append(findTable(t)->name.toLower());
    const QMap<QString, qlonglong> after = indexFiles(s);
    ASSERT_EQ(after.keys(), before.keys());
    int rebuilt = 0;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const bool ofRepaired = repaired.contains(it.key().section(QLatin1Char(' '), 0, 0));
        EXPECT_EQ(after.value(it.key()) != it.value(), ofRepaired) << it.key().toStdString();
        rebuilt += ofRepaired;
    }
    EXPECT_GT(rebuilt, 17); // every table has its key, the customers their own indexes besides
    EXPECT_LT(rebuilt, before.size()); // the reservations, emoticons and postal codes are left

    EXPECT_EQ(dumpStore(s.db()), rowsBefore);
    EXPECT_EQ(s.count(QStringLiteral("Gomast")), 300);
    EXPECT_EQ(store::scalar(s.db(), QStringLiteral("SELECT gName FROM Gomast WHERE Gono = ?"), {QStringLiteral("000123")})
                  .toString(),
              QStringLiteral("고객123"));
    for (TableCursor* c : s.dm().cursors())
        EXPECT_TRUE(c->isOpen()) << c->objectName().toStdString();
    EXPECT_EQ(s.dm().DbGomast->text(QStringLiteral("Gono")), QStringLiteral("000001"));
}
