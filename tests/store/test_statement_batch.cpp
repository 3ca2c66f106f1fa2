// Writes sent together and rows read together: each value reaches the store exactly as exec()
// puts it there, the statements run in their order, the first failure stops the rest with the
// engine's text and code, and the records read are those a single read gives.
#include "store/dm.h"
#include "store/statement_batch.h"
#include "store/table_cursor.h"
#include "store/transaction.h"
#include "store_fixture.h"

#include <QSqlField>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace kelda;
using kelda::test::Backend;
using kelda::test::StoreFixture;

class StatementBatchTest : public kelda::test::BackendTest {};
KELDA_ON_BOTH_STORES(StatementBatchTest);

namespace {
const QString kInsert = QStringLiteral("INSERT INTO Gomast (Gono, gName, Outpay, Nai, Memo) VALUES (?, ?, ?, ?, ?)");
const QString kRow = QStringLiteral("SELECT Num, Gono, gName, Outpay, Nai, Memo FROM Gomast WHERE Gono = ? LIMIT 1");
} // namespace

TEST_P(StatementBatchTest, ValuesArriveAsExecPutsThem)
{
    StoreFixture f(GetParam());
    const QSqlDatabase db = f.db();
    // Money with every digit, Korean text, quotes and question marks inside text, NULLs.
    const QVariantList values[] = {
        {QStringLiteral("00001"), QStringLiteral("김'똠'이?"), 1234.5, 3, QStringLiteral("a ? b \"c\"")},
        {QStringLiteral("00002"), QVariant(QMetaType::fromType<QString>()), 0.1 + 0.2, -7, QString("")},
        {QStringLiteral("00003"), QStringLiteral("박"), QVariant(QMetaType::fromType<double>()), qlonglong(1) << 40 >> 20,
         QStringLiteral("줄\n바꿈")},
    };
    store::StatementBatch batch(db);
    store::inTransaction(db, [&] {
        for (const QVariantList& v : values)
            batch.add(kInsert, v);
        batch.add(QStringLiteral("UPDATE Gomast SET Outpay = COALESCE(Outpay, 0) + ? WHERE Gono = ?"), {1.25, "00001"});
        batch.add(QStringLiteral("UPDATE Gomast SET Outpay = 1 WHERE Gono = ?"), {"없음"});
        EXPECT_EQ(batch.run(), QList<int>({1, 1, 1, 1, 0}));
    });
    EXPECT_EQ(batch.size(), 0) << "a batch that ran is empty";

    // Each row as exec() stored it in a twin table row.
    for (const QVariantList& v : values) {
        QVariantList twin = v;
        twin[0] = QStringLiteral("T") + v[0].toString();
        f.sql(kInsert, twin);
    }
    f.sql("UPDATE Gomast SET Outpay = COALESCE(Outpay, 0) + ? WHERE Gono = ?", {1.25, "T00001"});
    for (const QVariantList& v : values) {
        const QSqlRecord batched = store::fetchFirst(db, kRow, {v[0]});
        const QSqlRecord single = store::fetchFirst(db, kRow, {QStringLiteral("T") + v[0].toString()});
        ASSERT_FALSE(batched.isEmpty());
        for (int i = 2; i < batched.count(); ++i) {
            EXPECT_EQ(batched.value(i), single.value(i)) << v[0].toString().toStdString() << " " << i;
            EXPECT_EQ(batched.isNull(i), single.isNull(i));
        }
    }
    EXPECT_EQ(store::fetchFirst(db, kRow, {"00001"}).value(3).toDouble(), 1235.75);
    EXPECT_EQ(store::fetchFirst(db, kRow, {"00002"}).value(3).toDouble(), 0.1 + 0.2) << "no digit lost";
}

TEST_P(StatementBatchTest, FirstFailureStopsTheRestAndTheOperation)
{
    StoreFixture f(GetParam());
    const QSqlDatabase db = f.db();
    f.sql("INSERT INTO Gomast (Num, Gono) VALUES (5, '00005')");
    try {
        store::inTransaction(db, [&] {
            store::StatementBatch batch(db);
            batch.add(QStringLiteral("INSERT INTO Gomast (Num, Gono) VALUES (?, ?)"), {6, "00006"});
            batch.add(QStringLiteral("INSERT INTO Gomast (Num, Gono) VALUES (?, ?)"), {5, "again"}); // the same key
            batch.add(QStringLiteral("INSERT INTO Gomast (Num, Gono) VALUES (?, ?)"), {7, "00007"});
            batch.run();
        });
        ADD_FAILURE() << "the batch must fail";
    } catch (const StoreError& e) {
        EXPECT_FALSE(e.message().isEmpty());
        if (GetParam() == Backend::Postgres) {
            EXPECT_EQ(e.code(), "23505") << e.message().toStdString();
        }
    }
    EXPECT_EQ(f.count("Gomast"), 1) << "nothing of the operation is left";

    // The same statements, prepared on the way, work in the next operation.
    store::inTransaction(db, [&] {
        store::StatementBatch batch(db);
        batch.add(QStringLiteral("INSERT INTO Gomast (Num, Gono) VALUES (?, ?)"), {6, "00006"});
        batch.add(QStringLiteral("INSERT INTO Gomast (Num, Gono) VALUES (?, ?)"), {7, "00007"});
        EXPECT_EQ(batch.run(), QList<int>({1, 1}));
    });
    EXPECT_EQ(f.count("Gomast"), 3);
}

// A conflict with another counter reaches the retry loop with its code.
TEST(StatementBatchOnServer, ConflictCodeReachesTheRetry)
{
    StoreFixture f(Backend::Postgres);
    const QSqlDatabase db = f.db();
    f.sql("CREATE FUNCTION kelda_conflict() RETURNS trigger LANGUAGE plpgsql AS "
          "$$ BEGIN RAISE EXCEPTION 'could not serialize access' USING ERRCODE = '40001'; END $$");
    f.sql("CREATE TRIGGER conflict BEFORE INSERT ON Gomast FOR EACH ROW EXECUTE FUNCTION kelda_conflict()");
    int runs = 0;
    try {
        store::inTransaction(db, [&] {
            ++runs;
            store::StatementBatch batch(db);
            batch.add(QStringLiteral("INSERT INTO Gomast (Gono) VALUES (?)"), {"00001"});
            batch.run();
        });
        ADD_FAILURE() << "the conflict never passes";
    } catch (const StoreError& e) {
        EXPECT_EQ(e.code(), "40001");
    }
    EXPECT_EQ(runs, store::kConflictAttempts);
    f.sql("DROP TRIGGER conflict ON Gomast");
    // The connection works on after the failed pipelines.
    EXPECT_EQ(store::scalar(db, "SELECT COUNT(*) FROM Gomast").toInt(), 0);
}

TEST_P(StatementBatchTest, RowsReadTogetherAreTheRowsReadOneByOne)
{
    StoreFixture f(GetParam());
    const QSqlDatabase db = f.db();
    f.sql(kInsert, {"00001", "김", 10.5, 2, "메모"});
    f.sql("INSERT INTO Gomast (Gono) VALUES ('00002')");
    f.sql("INSERT INTO Sangpum (SangCode, SangName, Jaego, Danga) VALUES ('A', '우유', 5, 1000)");
    const QList<std::pair<QString, QVariantList>> statements = {
        {QStringLiteral("SELECT * FROM Gomast WHERE Gono = ? LIMIT 1"), {"00001"}},
        {QStringLiteral("SELECT * FROM Gomast WHERE Gono = ? LIMIT 1"), {"00002"}},
        {QStringLiteral("SELECT * FROM Gomast WHERE Gono = ? LIMIT 1"), {"없음"}},
        {QStringLiteral("SELECT * FROM Sangpum LIMIT 1"), {}},
    };
    const QList<QSqlRecord> together = store::fetchFirstOfEach(db, statements);
    ASSERT_EQ(together.size(), statements.size());
    for (qsizetype s = 0; s < statements.size(); ++s) {
        const QSqlRecord single = store::fetchFirst(db, statements[s].first, statements[s].second);
        ASSERT_EQ(together[s].count(), single.count()) << s;
        for (int i = 0; i < single.count(); ++i) {
            EXPECT_EQ(together[s].fieldName(i), single.fieldName(i));
            EXPECT_EQ(together[s].value(i), single.value(i)) << s << " " << single.fieldName(i).toStdString();
            EXPECT_EQ(together[s].value(i).typeId(), single.value(i).typeId()) << s << " " << single.fieldName(i).toStdString();
            EXPECT_EQ(together[s].isNull(i), single.isNull(i));
        }
    }
    EXPECT_TRUE(together[2].isEmpty());
}

// Cursors refreshed together stand where each refresh() would put it: on their row read anew,
// or on the first row when theirs went.
TEST_P(StatementBatchTest, CursorsRefreshedTogether)
{
    StoreFixture f(GetParam());
    TDm& dm = f.dm();
    f.sql("INSERT INTO Gomast (Gono, Outpay) VALUES ('00001', 1), ('00002', 2)");
    f.sql("INSERT INTO Sangpum (SangCode, Jaego) VALUES ('A', 1), ('B', 2)");
    for (TableCursor* c : {dm.DbGomast, dm.DbSangpum})
        c->refresh();
    ASSERT_TRUE(dm.DbGomast->locate("Gono", "00002"));
    ASSERT_TRUE(dm.DbSangpum->locate("SangCode", "B"));
    f.sql("UPDATE Gomast SET Outpay = 20 WHERE Gono = '00002'");
    f.sql("DELETE FROM Sangpum WHERE SangCode = 'B'");
    int resets = 0;
    QObject::connect(dm.DbGomast, &TableCursor::rowsReset, [&] { ++resets; });
    TableCursor::refreshAll({dm.DbGomast, dm.DbSangpum, dm.DbSales});
    EXPECT_EQ(dm.DbGomast->text("Gono"), "00002");
    EXPECT_EQ(dm.DbGomast->number("Outpay"), 20);
    EXPECT_EQ(dm.DbSangpum->text("SangCode"), "A") << "the row went: the first one";
    EXPECT_TRUE(dm.DbSales->isEmpty());
    EXPECT_EQ(resets, 1);
}
