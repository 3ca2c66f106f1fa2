// Statements kept per connection between calls (prepared once on a PostgreSQL server): what
// keeping them must not break. A statement that failed inside a transaction runs again after
// the rollback, each connection runs its statements on itself, a closed connection leaves
// nothing behind for the next one of its name, and a reader that stopped halfway keeps its rows.
#include "store/create_db.h"
#include "store/transaction.h"
#include "store_fixture.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace kelda;
using kelda::test::Backend;
using kelda::test::StoreFixture;

class StatementCache : public kelda::test::BackendTest {};
KELDA_ON_BOTH_STORES(StatementCache);

namespace {

const QString kInsert = QStringLiteral("INSERT INTO Gomast (Num, Gono) VALUES (?, ?)");
const QString kGonoOf = QStringLiteral("SELECT Gono FROM Gomast WHERE Num = ?");
const QString kCountOf = QStringLiteral("SELECT COUNT(*) FROM Gomast WHERE Gono = ?");

// Another connection on the same store, closed when it goes.
struct OtherConnection {
    explicit OtherConnection(const QString& name) : name(name), db(store::open(DataDir, name)) {}
    ~OtherConnection()
    {
        db = QSqlDatabase();
        store::close(name);
    }
    QString name;
    QSqlDatabase db;
};

qlonglong countOf(const QSqlDatabase& db, const QString& gono)
{
    return store::scalar(db, kCountOf, {gono}).toLongLong();
}

} // namespace

TEST_P(StatementCache, FailedStatementRunsAgainAfterTheRollback)
{
    StoreFixture f(GetParam());
    const QSqlDatabase db = f.db();
    EXPECT_THROW(store::inTransaction(db,
                                      [&] {
                                          store::exec(db, kInsert, {1, QStringLiteral("00001")});
                                          EXPECT_EQ(store::scalar(db, kGonoOf, {1}).toString(), "00001");
                                          store::exec(db, kInsert, {1, QStringLiteral("00002")}); // the same key
                                      }),
                 StoreError);
    EXPECT_EQ(f.count("Gomast"), 0) << "the whole transaction is rolled back";

    // The same statements, the failed one among them, work in the next transaction.
    store::inTransaction(db, [&] {
        store::exec(db, kInsert, {1, QStringLiteral("00003")});
        store::exec(db, kInsert, {2, QStringLiteral("00004")});
    });
    EXPECT_EQ(store::scalar(db, kGonoOf, {1}).toString(), "00003");
    EXPECT_EQ(store::scalar(db, kGonoOf, {2}).toString(), "00004");
    EXPECT_FALSE(store::scalar(db, kGonoOf, {3}).isValid());
}

TEST_P(StatementCache, EachConnectionRunsItsStatementsOnItself)
{
    StoreFixture f(GetParam());
    const QSqlDatabase db = f.db();
    OtherConnection other(QStringLiteral("statement cache other"));
    EXPECT_EQ(countOf(other.db, "00001"), 0);
    {
        // Not committed yet: only this connection sees the row.
        Transaction tx(db);
        store::exec(db, kInsert, {1, QStringLiteral("00001")});
        EXPECT_EQ(countOf(db, "00001"), 1);
        EXPECT_EQ(countOf(other.db, "00001"), 0);
        EXPECT_EQ(countOf(db, "00001"), 1);
        tx.commit();
    }
    EXPECT_EQ(countOf(other.db, "00001"), 1);
}

TEST_P(StatementCache, ClosedConnectionLeavesNothingToTheNextOfItsName)
{
    StoreFixture f(GetParam());
    f.sql(kInsert, {1, QStringLiteral("00001")});
    const QString name = QStringLiteral("statement cache reopened");
    {
        OtherConnection c(name);
        EXPECT_EQ(countOf(c.db, "00001"), 1);
    }
    f.sql(kInsert, {2, QStringLiteral("00002")});
    for (int round = 0; round < 2; ++round) {
        OtherConnection c(name);
        EXPECT_EQ(countOf(c.db, "00001"), 1);
        EXPECT_EQ(countOf(c.db, "00002"), 1);
    }
    // The data module's own connection goes on after the others closed.
    EXPECT_EQ(countOf(f.db(), "00002"), 1);
}

TEST_P(StatementCache, ReaderThatStoppedHalfwayKeepsItsRows)
{
    StoreFixture f(GetParam());
    for (int n = 1; n <= 3; ++n)
        f.sql(kInsert, {n, QStringLiteral("0000%1").arg(n)});
    const QString after = QStringLiteral("SELECT Gono FROM Gomast WHERE Num > ? ORDER BY Num");
    QSqlQuery first = store::exec(f.db(), after, {0});
    ASSERT_TRUE(first.next());
    EXPECT_EQ(first.value(0).toString(), "00001");

    QSqlQuery second = store::exec(f.db(), after, {2});
    ASSERT_TRUE(second.next());
    EXPECT_EQ(second.value(0).toString(), "00003");
    EXPECT_FALSE(second.next());
    EXPECT_EQ(first.value(0).toString(), "00001") << "the first reader's row is its own";

    // Qt's PostgreSQL driver streams rows and drops what was not read when the connection
    // runs another statement; SQLite keeps them.
    if (GetParam() == Backend::Sqlite) {
        QStringList rest;
        while (first.next())
            rest.append(first.value(0).toString());
        EXPECT_EQ(rest, QStringList({"00002", "00003"}));
    }
}

// On the server a statement is prepared once per connection and then only executed.
TEST(StatementCacheOnServer, StatementIsPreparedOnceAndKept)
{
    StoreFixture f(Backend::Postgres);
    const QSqlDatabase db = f.db();
    const QString marked = QStringLiteral("SELECT COUNT(*) AS cachemarker FROM Gomast WHERE Gono = ?");
    auto preparedNames = [&] {
        QStringList names;
        QSqlQuery q = store::exec(db, "SELECT name FROM pg_prepared_statements WHERE statement LIKE ?",
                                  {QStringLiteral("%cachemarker%")});
        while (q.next())
            names.append(q.value(0).toString());
        return names;
    };
    EXPECT_EQ(store::scalar(db, marked, {"00001"}).toLongLong(), 0);
    const QStringList once = preparedNames();
    ASSERT_EQ(once.size(), 1);
    f.sql(kInsert, {1, QStringLiteral("00001")});
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(store::scalar(db, marked, {"00001"}).toLongLong(), 1);
    EXPECT_EQ(preparedNames(), once);
}
