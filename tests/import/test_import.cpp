// The import of a shop's older Paradox data: tables written with pxlib's own writer at run time,
// read, checked and imported into a real store on both engines; damaged files answered with a
// clear error naming table and record, and nothing written.
#ifndef KELDA_NO_PXLIB
#include "../fixtures/paradox_fixture.h"
#endif

#include "import/data_import.h"
#include "import/paradox_table.h"
#include "platform/single_instance.h"
#include "platform/store_lock.h"
#include "store/catalog.h"
#include "store/create_db.h"
#include "store/migrate.h"
#include "tool_run.h"
#include "store_fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <zip.h>

#include <random>

using namespace kelda;
using namespace kelda::import;
using namespace kelda::test;

#ifdef KELDA_NO_PXLIB
// A build without pxlib (the Windows one, where pxlib does not cross-build) reads no Paradox
// table: the import and its command line say so plainly, naming the table, and write nothing.
TEST(ImportWithoutPxlib, SaysPlainlyThatThisBuildCannotReadTheOlderTables)
{
    // The file is 4096 bytes under a table's name, and the constructor has to throw with exactly
    // the message compared below. An error about the file's header would fail the test, so this
    // build must answer before it judges the content.
    QTemporaryDir src, home, runtime;
    QFile table(QDir(src.path()).filePath(QStringLiteral("Gomast.DB")));
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    table.write(QByteArray(4096, '\0'));
    table.close();
    try {
        ParadoxTable t(table.fileName());
        // Reached only when the constructor returns. Without this line a reader that silently
        // accepts the file would pass.
        ADD_FAILURE() << "a table opened without pxlib";
    } catch (const ImportError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Gomast.DB: ") + paradoxUnavailableMessage());
    }
    EXPECT_TRUE(paradoxUnavailableMessage().contains(QStringLiteral("파라독스 표를 읽는 부분(pxlib) 없이")));

    const ToolResult r = runTool(QStringLiteral("kelda-import"), {src.path(), QStringLiteral("--home"), home.path()},
                                 runtime.path());
    // The same message has to come out of the command line's error output, together with the
    // file's name and exit code 1.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(paradoxUnavailableMessage())) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Gomast.DB"))) << r.err.toStdString();
}
#else
namespace {

// A throwaway source folder. QTemporaryDir deletes it with the object, so a Source has to stay in
// scope until the last plan, check or import that reads from it is done.
struct Source {
    QTemporaryDir dir;
    QString path() const { return dir.path(); }
    QString file(const QString& name) const { return dir.filePath(name); }
};

// Expects an ImportError whose message holds every given part.
template <typename F>
void expectImportError(F f, const QStringList& parts)
{
    // An exception of any other type is not caught here and reaches gtest, which fails the test.
    // The parts are checked with EXPECT, so one missing part does not hide the others that are
    // missing too.
    try {
        f();
        ADD_FAILURE() << "no error for " << parts.join(QStringLiteral(" ")).toStdString();
    } catch (const ImportError& e) {
        for (const QString& p : parts)
            EXPECT_TRUE(e.message().contains(p)) << e.message().toStdString() << " lacks " << p.toStdString();
    }
}

// The name is the store's spelling, compared with case, whatever the file on disk is called: a
// file GOMAST.db is found as Gomast. The pointer leads into the plan's own list and is good only
// while that plan lives unchanged. Null means the source did not bring the table, so assert before
// using it.
const TableMapping* mapping(const ImportPlan& plan, const QString& table)
{
    for (const TableMapping& m : plan.tables)
        if (m.def->name == table)
            return &m;
    return nullptr;
}

// Returns the first finding whose title contains the part, so the part must fit one title alone.
// The pointer leads into the report, which therefore has to be a named variable in the caller and
// not a temporary.
const Finding* finding(const CheckReport& r, const QString& titlePart)
{
    for (const Finding& f : r.findings)
        if (f.title.contains(titlePart))
            return &f;
    return nullptr;
}

TEST(ParadoxTable, ReadsKoreanTextMemosAndNumbersAsWritten)
{
    // Reads through ParadoxTable directly, without a plan or a store, so text is still raw CP949
    // bytes here and the test decodes it itself.
    Source src;
    px::writeAll(src.path(), px::shop());
    ParadoxTable t(src.file(QStringLiteral("Gomast.DB")));
    ASSERT_EQ(t.recordCount(), 3);
    QList<QVariant> r;
    t.read(0, r);
    // Positions of the columns in the fixture's Gomast, counted from 0. They shift when a column
    // is put before them there; the check of the field name below notices that for the first one.
    const int name = 2, nai = 11, outpay = 28, memo = 37;
    EXPECT_EQ(t.fields()[name].name, QStringLiteral("gName"));
    EXPECT_EQ(cp949::decode(r[name].toByteArray()), QStringLiteral("김철수"));
    EXPECT_EQ(r[nai].toLongLong(), 56);
    EXPECT_DOUBLE_EQ(r[outpay].toDouble(), 80000.0);
    // The memo is longer than its part in the record: it comes from the blob file.
    EXPECT_TRUE(cp949::decode(r[memo].toByteArray()).endsWith(QStringLiteral("똠방각하 선물 포장을 원함.")));
    // Record numbers of read start at 0, so 2 is the third and last record. The same list is
    // passed again and must hold the new record's values afterwards.
    t.read(2, r);
    EXPECT_EQ(cp949::decode(r[name].toByteArray()), QStringLiteral("박똠순"));
    // An empty memo arrives as an invalid QVariant and not as an empty byte array, so a reader of
    // the record can tell "nothing there" from text.
    EXPECT_FALSE(r[memo].isValid()); // empty
}

TEST(ImportPlan, FindsTablesInAnyCaseAndMapsFieldsByName)
{
    Source src;
    QList<px::Table> tables = px::shop();
    // Three departures from the plain shop in one table: a file name in other case, a field the
    // store knows but the source lacks, and a field the store does not know. None of them may stop
    // the plan; the fields are only reported.
    tables[0].file = QStringLiteral("GOMAST.db");
    tables[0].dropColumn(QStringLiteral("Email"));
    tables[0].addColumn({QStringLiteral("OldPoint"), char(pxfNumber), 8}, 5.0);
    px::writeAll(src.path(), tables);
    // A file that is no table must be passed over. The plan is expected to hold exactly as many
    // tables as were written, so this file and the memo blob file beside the tables must not be
    // counted.
    QFile(src.file(QStringLiteral("notes.txt"))).open(QIODevice::WriteOnly);

    const ImportPlan plan = planImport(src.path());
    ASSERT_EQ(plan.tables.size(), tables.size());
    EXPECT_EQ(plan.tables.first().def->name, QStringLiteral("Account")); // the store's order
    const TableMapping* g = mapping(plan, QStringLiteral("Gomast"));
    ASSERT_TRUE(g);
    EXPECT_EQ(g->records, 3);
    EXPECT_EQ(g->unknownFields, QStringList{QStringLiteral("OldPoint")});
    EXPECT_EQ(g->missingFields, QStringList{QStringLiteral("Email")});
    EXPECT_TRUE(plan.fieldNotes().join(QLatin1Char('\n')).contains(QStringLiteral("OldPoint")));
}

TEST(ImportPlan, TwoFilesOfOneTableAndAnEmptyFolderAreRefused)
{
    // The folder is still empty at this point, which is the first case. The second case below
    // fills the same folder.
    Source src;
    expectImportError([&] { planImport(src.path()); }, {QStringLiteral("가져올 표가 없습니다")});
#ifndef Q_OS_WIN // (Windows' file names know no case: one folder cannot hold both)
    // The same table is written under two names that differ in case only. As names are matched
    // without case, both would land in one store table, so the plan refuses instead of choosing
    // one.
    px::Table g = px::tableOf(QStringLiteral("Gomast"));
    px::write(src.path(), g);
    g.file = QStringLiteral("GOMAST.DB");
    px::write(src.path(), g);
    expectImportError([&] { planImport(src.path()); }, {QStringLiteral("같은 표의 파일이 둘")});
#endif
}

// Every Paradox type the older program's tables may hold lands in the store's field types.
TEST(ImportCheck, ConvertsEveryFieldTypeIntoTheStoresFields)
{
    Source src;
    px::Table pay;
    pay.file = QStringLiteral("Pay.DB");
    // The columns differ on purpose from the store's types. GMonth is a full date here but a month
    // in the store, so 2026-03-05 becomes 2026-03; GTime 14:05 becomes the text 14:05; MiPay and
    // CashPay are integers that land in number fields.
    pay.columns = {{"Num", char(pxfAutoInc), 4},   {"Gjong", char(pxfAlpha), 10}, {"GDate", char(pxfDate), 4},
                   {"GMonth", char(pxfDate), 4},   {"GTime", char(pxfTime), 4},   {"SumPay", char(pxfCurrency), 8},
                   {"MiPay", char(pxfShort), 2},   {"CashPay", char(pxfLong), 4}, {"Bigo", char(pxfMemoBLOb), 20},
                   {"SalesCode", char(pxfAlpha), 14}};
    // The values stand in the order of the columns above. The negative MiPay shows that the sign
    // survives the short integer, and Num 7 that the row keeps its number although it is the first
    // and only one.
    pay.rows = {{7, QStringLiteral("판매"), QDate(2026, 3, 5), QDate(2026, 3, 5), QTime(14, 5), 12345.0, -3, 70000,
                 QStringLiteral("메모 필드에서 온 내용"), "2026030500001"}};
    px::write(src.path(), pay);
    px::Table sangpum;
    sangpum.file = QStringLiteral("sangpum.db");
    // Danga is text in the source and a number in the store, so "15,000" must lose its thousands
    // comma and become 15000. Jaego goes the other way, from the floating 12.0 to the whole number
    // 12.
    sangpum.columns = {{"Num", char(pxfAutoInc), 4}, {"Jaego", char(pxfNumber), 8}, {"Prnstatus", char(pxfLogical), 1},
                       {"Danga", char(pxfAlpha), 10}, {"DcRate", char(pxfShort), 2}};
    // The second row leaves its values empty apart from Num and the flag. It separates an empty
    // number, which becomes NULL, from a flag that is false, which becomes 0.
    sangpum.rows = {{1, 12.0, true, "15,000", 5}, {2, {}, false, {}, {}}};
    px::write(src.path(), sangpum);

    StoreFixture s;
    const ImportPlan plan = planImport(src.path());
    // The report is not looked at: what counts here is that the check reads through all these
    // types without throwing. The import then reads the same plan again.
    checkSource(plan);
    importInto(s.db(), plan, false);
    QSqlQuery q = s.sql(QStringLiteral("SELECT Num, Gjong, GDate, GMonth, GTime, SumPay, MiPay, CashPay, Bigo, Gono FROM Pay"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toLongLong(), 7);
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("판매"));
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("2026-03-05"));
    EXPECT_EQ(q.value(3).toString(), QStringLiteral("2026-03"));
    EXPECT_EQ(q.value(4).toString(), QStringLiteral("14:05"));
    EXPECT_DOUBLE_EQ(q.value(5).toDouble(), 12345.0);
    EXPECT_DOUBLE_EQ(q.value(6).toDouble(), -3.0);
    EXPECT_DOUBLE_EQ(q.value(7).toDouble(), 70000.0);
    EXPECT_EQ(q.value(8).toString(), QStringLiteral("메모 필드에서 온 내용"));
    // Gono is not among the columns written above.
    EXPECT_EQ(q.value(9).toString(), QString()); // missing in the source: empty text, not NULL
    EXPECT_FALSE(q.value(9).isNull());
    // Ordered by Num so that the full row comes first and the empty one second, as the checks
    // below expect.
    q = s.sql(QStringLiteral("SELECT Jaego, Prnstatus, Danga, DcRate FROM Sangpum ORDER BY Num"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toLongLong(), 12);
    EXPECT_EQ(q.value(1).toInt(), 1);
    EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 15000.0);
    EXPECT_DOUBLE_EQ(q.value(3).toDouble(), 5.0);
    ASSERT_TRUE(q.next());
    EXPECT_TRUE(q.value(0).isNull());
    EXPECT_EQ(q.value(1).toInt(), 0);
}

// The base of the tests that follow: since the untouched shop gives no finding, every finding they
// see comes from the damage they do to it.
TEST(ImportCheck, AConsistentShopHasNoFindings)
{
    Source src;
    px::writeAll(src.path(), px::shop());
    const CheckReport r = checkSource(planImport(src.path()));
    EXPECT_TRUE(r.clean()) << r.text().toStdString();
}

TEST(ImportCheck, FindsTotalsOrphanLinesDuplicateCodesAndLateCounters)
{
    Source src;
    QList<px::Table> t = px::shop();
    // Rows are counted from 0, so this is the second customer. Only the stored total is changed,
    // not the transactions it is compared with.
    t[0].set(1, QStringLiteral("Outpay"), 99000.0);                            // 이영희: ledger says 30,000
    // The copy carries the totals of 00005 along, and the totals finding below still counts one
    // customer, the second.
    t[0].rows.append(t[0].rows[2]);                                            // 00005 twice
    // The copied row needs a number of its own. A repeated Num is an error that ends the check, so
    // without this line there would be no report to look at.
    t[0].set(3, QStringLiteral("Num"), 6);
    // The line now points to a code that no transaction has, which is what the orphan finding
    // looks for.
    t[2].set(3, QStringLiteral("SalesCode"), QStringLiteral("2026030600009")); // a line without its transaction
    // The counter row says one code was given out on a day for which the transactions hold two, so
    // the next code handed out could repeat one in use.
    t[3].set(0, QStringLiteral("Cnt"), 1);                                     // 03-05 gave out 2 codes
    px::writeAll(src.path(), t);
    QList<int> seen;
    ImportProgress progress;
    // Only the table index is recorded. The list not being empty proves that the check reports its
    // progress; how often it does so is left open.
    progress.rows = [&](int table, int, int) { seen.append(table); };
    const CheckReport r = checkSource(planImport(src.path()), progress);
    EXPECT_FALSE(seen.isEmpty());

    const Finding* totals = finding(r, QStringLiteral("고객 누계"));
    ASSERT_TRUE(totals) << r.text().toStdString();
    EXPECT_EQ(totals->count, 1);
    EXPECT_TRUE(totals->examples.first().contains(QStringLiteral("00002 이영희")));
    EXPECT_TRUE(totals->examples.first().contains(QStringLiteral("99,000")));
    const Finding* orphan = finding(r, QStringLiteral("거래가 없는 판매 내역"));
    ASSERT_TRUE(orphan);
    EXPECT_EQ(orphan->count, 1);
    EXPECT_TRUE(orphan->examples.first().contains(QStringLiteral("2026030600009")));
    const Finding* dup = finding(r, QStringLiteral("Gono 중복"));
    ASSERT_TRUE(dup);
    // Two records share the code, yet it is listed once: the examples name codes, not records.
    EXPECT_EQ(dup->examples, QStringList{QStringLiteral("00005")});
    const Finding* late = finding(r, QStringLiteral("카운터"));
    ASSERT_TRUE(late);
    EXPECT_TRUE(late->examples.first().contains(QStringLiteral("2026-03-05")));
    // Four kinds of damage, four findings. The exact number also shows that no damage sets off a
    // second finding, such as the moved line being reported under another title as well.
    EXPECT_EQ(r.findings.size(), 4);
    EXPECT_TRUE(r.text().contains(QStringLiteral("1건")));
}

TEST(ImportCheck, ADuplicateRowNumberIsAnErrorNamingTableAndRecord)
{
    Source src;
    QList<px::Table> t = px::shop();
    // The third record now repeats the Num of the first. The error names the later of the two, and
    // messages count records from 1, so row index 2 is reported as the third record.
    t[0].set(2, QStringLiteral("Num"), 1);
    px::writeAll(src.path(), t);
    expectImportError([&] { checkSource(planImport(src.path())); },
                      {QStringLiteral("Gomast.DB"), QStringLiteral("3번째 레코드"), QStringLiteral("Num")});
}

// Damaged sources: a clear message naming the table (and the record where one is at fault).
TEST(ImportCheck, DamagedFilesAreNamedWithTableAndRecord)
{
    // One kind of damage and the parts its message must hold. damageTables changes the rows and
    // columns before the files are written, damageFiles changes the finished files on disk. Each
    // case fills one and leaves the other empty.
    struct Case {
        const char* what;
        std::function<void(Source&, QList<px::Table>&)> damageTables;
        std::function<void(Source&)> damageFiles;
        QStringList parts;
    };
    const QByteArray notCp949("\xC9\x21\xFF", 3);
    const QList<Case> cases = {
        {"truncated table", {}, [](Source& s) { px::truncateFile(s.file("Pay.DB"), QFileInfo(s.file("Pay.DB")).size() - 100); },
         {QStringLiteral("Pay.DB"), QStringLiteral("잘렸습니다")}},
        {"wrong header", {}, [](Source& s) { px::patchBytes(s.file("Sales.DB"), 0x04, QByteArray(1, '\x07')); },
         {QStringLiteral("Sales.DB"), QStringLiteral("머리 부분")}},
        {"not a table at all", {}, [](Source& s) {
             // Opening for writing alone empties the file first, so the five bytes written next
             // are the whole file, far less than a table's header.
             QFile f(s.file("Company.DB"));
             f.open(QIODevice::WriteOnly);
             f.write("hello");
         },
         {QStringLiteral("Company.DB")}},
        {"blob file missing", {}, [](Source& s) { QFile::remove(s.file("Gomast.MB")); },
         {QStringLiteral("Gomast.DB"), QStringLiteral("1번째 레코드"), QStringLiteral("Memo"), QStringLiteral("블롭 파일")}},
        {"blob file short", {}, [](Source& s) { px::truncateFile(s.file("Gomast.MB"), 4096); },
         {QStringLiteral("Gomast.DB"), QStringLiteral("1번째 레코드"), QStringLiteral("Memo")}},
        {"bytes that are not CP949", [&](Source&, QList<px::Table>& t) { t[0].set(1, QStringLiteral("gName"), notCp949); }, {},
         {QStringLiteral("Gomast.DB"), QStringLiteral("2번째 레코드"), QStringLiteral("gName"), QStringLiteral("CP949")}},
        {"text longer than its field", [](Source&, QList<px::Table>& t) {
             // The column is widened in the source so that all 15 characters of the code really
             // reach the file. The limit that is exceeded is then the store's field, and the error
             // has to come from the conversion and not from the writer.
             t[0].columns[t[0].column(QStringLiteral("Gono"))].length = 20;
             t[0].set(2, QStringLiteral("Gono"), QStringLiteral("000000000000005"));
         }, {},
         {QStringLiteral("Gomast.DB"), QStringLiteral("3번째 레코드"), QStringLiteral("Gono")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh folder and a fresh shop, so damage does not add up from one case
        // to the next.
        Source src;
        QList<px::Table> t = px::shop();
        if (c.damageTables)
            c.damageTables(src, t);
        // This has to stand between the two steps: changes to the tables must be in before
        // writing, and the file damage needs files to work on.
        px::writeAll(src.path(), t);
        if (c.damageFiles)
            c.damageFiles(src);
        // Planning and checking are run together, since some damage can show when a table is
        // opened and other damage only when its records are read. The case does not say which of
        // the two has to notice.
        expectImportError([&] { checkSource(planImport(src.path())); }, c.parts);
    }
}

// GetParam() gives the store engine a test runs on, and each test hands it to its StoreFixture.
// The tests run only because KELDA_ON_BOTH_STORES lists this class further down; a new TEST_P here
// needs nothing more.
class Import : public BackendTest {};

TEST_P(Import, WritesEveryTableKeepingNumbersAndCountersGoOn)
{
    Source src;
    px::writeAll(src.path(), px::shop());
    StoreFixture s(GetParam());
    const ImportPlan plan = planImport(src.path());
    // Replacing is off and the import still goes through, although a new store already has its
    // Setup row: that row does not count as data that would be lost.
    const QList<TableCount> counts = importInto(s.db(), plan, false);
    ASSERT_EQ(counts.size(), plan.tables.size());
    EXPECT_EQ(s.count(QStringLiteral("Gomast")), 3);
    EXPECT_EQ(s.count(QStringLiteral("Pay")), 3);
    EXPECT_EQ(s.count(QStringLiteral("Sales")), 4);
    EXPECT_EQ(s.count(QStringLiteral("Setup")), 1); // the store's own settings row stays
    // The third customer has number 5, not 3. Rows keep the Num of the source, gaps included.
    EXPECT_EQ(store::scalar(s.db(), QStringLiteral("SELECT gName FROM Gomast WHERE Num = 5")).toString(), QStringLiteral("박똠순"));
    EXPECT_TRUE(store::scalar(s.db(), QStringLiteral("SELECT Memo FROM Gomast WHERE Num = 1")).toString().contains(QStringLiteral("똠방각하")));
    // The memos of Company and Scedule are compared as UTF-8 bytes, while the customer's memo
    // above is read as text. The Scedule check also holds the line break to the exact CR LF.
    EXPECT_TRUE(QString::fromUtf8(store::scalar(s.db(), QStringLiteral("SELECT Memo FROM Company WHERE Num = 1")).toByteArray())
                    .contains(QStringLiteral("어음")));
    EXPECT_EQ(store::scalar(s.db(), QStringLiteral("SELECT Memo FROM Scedule WHERE SDate = '2026-03-10'")).toByteArray(),
              QStringLiteral("김철수 고객 재방문\r\n신상품 입고").toUtf8());
    EXPECT_DOUBLE_EQ(store::scalar(s.db(), QStringLiteral("SELECT MiPay FROM Gomast WHERE Gono = '00001'")).toDouble(), 4000.0);
    EXPECT_EQ(store::scalar(s.db(), QStringLiteral("SELECT Prnstatus FROM Sangpum WHERE Num = 1")).toInt(), 1);
    // The next customer the program adds takes the number after the highest imported.
    s.sql(QStringLiteral("INSERT INTO Gomast (Gono, gName) VALUES ('00006', ?)"), {QStringLiteral("새고객")});
    // Three customers are imported with 5 as the highest number, so the next is 6. A counter that
    // followed the number of rows would give 4 and sooner or later run into an imported row.
    EXPECT_EQ(store::scalar(s.db(), QStringLiteral("SELECT Num FROM Gomast WHERE Gono = '00006'")).toLongLong(), 6);
    s.sql(QStringLiteral("INSERT INTO Pay (Gono) VALUES ('00006')"));
    // The same for transactions: three rows came in, yet the new one gets 5.
    EXPECT_EQ(store::scalar(s.db(), QStringLiteral("SELECT MAX(Num) FROM Pay")).toLongLong(), 5);
    // The name initials the customer search reads are there for imported rows too.
    EXPECT_EQ(store::scalar(s.db(), QStringLiteral("SELECT gNameCho FROM Gomast WHERE Num = 1")).toString(),
              QStringLiteral("ㄱㅊㅅ"));
}

TEST_P(Import, RefusesAStoreWithDataUnlessReplacingAndIsAllOrNothing)
{
    Source src;
    QList<px::Table> t = px::shop();
    px::writeAll(src.path(), t);
    StoreFixture s(GetParam());
    // One row each in two tables the source also brings. Both must be named with their row counts
    // in the refusal, and both must still be there after every attempt that fails.
    s.sql(QStringLiteral("INSERT INTO Gomast (Gono, gName) VALUES ('00100', ?)"), {QStringLiteral("기존고객")});
    s.sql(QStringLiteral("INSERT INTO Sangpum (SangCode, SangName) VALUES ('0000000100', ?)"), {QStringLiteral("기존상품")});
    // This plan of the undamaged shop is used again for the stopped import and for the one that
    // finally succeeds.
    const ImportPlan plan = planImport(src.path());
    expectImportError([&] { importInto(s.db(), plan, false); }, {QStringLiteral("Gomast.DB 1행"), QStringLiteral("Sangpum.DB 1행")});
    EXPECT_EQ(s.count(QStringLiteral("Gomast")), 1);

    // A record that fails in the last table read rolls back every table before it.
    Source bad;
    // Index 10 is Saunpum, the last of the shop's tables. Its first record cannot be decoded, so
    // the import fails after the other tables have been worked through.
    t[10].set(0, QStringLiteral("SaunName"), QByteArray("\xFF\xFF", 2));
    px::writeAll(bad.path(), t);
    expectImportError([&] { importInto(s.db(), planImport(bad.path()), true); }, {QStringLiteral("Saunpum.DB")});
    // Replacing was on for this attempt, so the old rows were meant to go. Finding them here
    // again, and no transactions, shows that emptying and writing are undone together.
    EXPECT_EQ(s.count(QStringLiteral("Gomast")), 1);
    EXPECT_EQ(s.count(QStringLiteral("Sangpum")), 1);
    EXPECT_EQ(s.count(QStringLiteral("Pay")), 0);

    // Stopped on the way: nothing either.
    ImportProgress stop;
    // Answers yes the first time it is asked, which is the earliest point at which an import can
    // be stopped.
    stop.stop = [] { return true; };
    EXPECT_THROW(importInto(s.db(), plan, true, stop), ImportStopped);
    EXPECT_EQ(s.count(QStringLiteral("Gomast")), 1);

    // The checks run over the records as they are written and are put to the caller before the
    // commit: the same findings as the checks alone, and a "no" leaves the store as it was,
    // its indexes too.
    const QStringList indexes = store::indexNames(s.db(), QStringLiteral("Pay"));
    // Two empty lists would compare equal further down and prove nothing, so there must be at
    // least one index to lose.
    ASSERT_FALSE(indexes.isEmpty());
    Source late;
    QList<px::Table> behind = px::shop();
    behind[3].set(0, QStringLiteral("Cnt"), 1);
    px::writeAll(late.path(), behind);
    const CheckReport alone = checkSource(planImport(late.path()));
    // The late counter must give a finding. With a clean report, the comparison of the two texts
    // below would say little.
    ASSERT_FALSE(alone.clean());
    QString told;
    ImportProgress no;
    // Keeps the text of the report and then declines. The importer takes false as a stop, so it
    // ends in ImportStopped and not in an ImportError.
    no.checked = [&](const CheckReport& r) {
        told = r.text();
        return false;
    };
    EXPECT_THROW(importInto(s.db(), planImport(late.path()), true, no), ImportStopped);
    EXPECT_EQ(told, alone.text());
    EXPECT_EQ(s.count(QStringLiteral("Gomast")), 1);
    EXPECT_EQ(s.count(QStringLiteral("Pay")), 0);
    EXPECT_EQ(store::indexNames(s.db(), QStringLiteral("Pay")), indexes);

    ImportProgress yes;
    // Agrees only when the report is clean. The plan is that of the undamaged shop, so any finding
    // would end in ImportStopped and fail the test here.
    yes.checked = [](const CheckReport& r) { return r.clean(); };
    importInto(s.db(), plan, true, yes);
    EXPECT_EQ(s.count(QStringLiteral("Gomast")), 3);
    EXPECT_EQ(s.count(QStringLiteral("Sangpum")), 3);
    // The counts of 3 alone could not tell whether the old customer was replaced or mixed in; his
    // code must be gone.
    EXPECT_EQ(store::scalar(s.db(), QStringLiteral("SELECT COUNT(*) FROM Gomast WHERE Gono = '00100'")).toInt(), 0);
    EXPECT_EQ(store::indexNames(s.db(), QStringLiteral("Pay")), indexes);
}

// A source that brings some tables only: the store's other tables stay unless the whole store
// is to be replaced, and any table with rows that would go is named with its rows first.
TEST_P(Import, TablesTheSourceLacksStayAndEveryTableWithRowsThatWouldGoIsNamed)
{
    const QList<px::Table> shop = px::shop();
    Source customers, products;
    px::write(customers.path(), shop[0]); // Gomast.DB alone
    px::write(products.path(), shop[4]);  // Sangpum.DB alone
    StoreFixture s(GetParam());
    s.sql(QStringLiteral("INSERT INTO Sangpum (SangCode, SangName) VALUES ('0000000100', ?)"), {QStringLiteral("기존상품")});
    s.sql(QStringLiteral("INSERT INTO GaeJung (GaejungCode, GaejungName) VALUES ('0001', ?)"), {QStringLiteral("상품매출")});
    s.sql(QStringLiteral("INSERT INTO Account (GDate, GaejungCode, Inpay) VALUES ('2026-03-05', '0001', 1000)"));
    s.sql(QStringLiteral("INSERT INTO Scedule (SDate, Memo) VALUES ('2026-03-10', ?)"), {QStringLiteral("메모").toUtf8()});
    // Puts the row counts of six tables into one line, read afresh at each call, so that a single
    // comparison shows what an import changed and what it left alone.
    const auto counts = [&] {
        QStringList out;
        for (const char* t : {"Gomast", "Sangpum", "GaeJung", "Account", "Scedule", "Setup"})
            out.append(QStringLiteral("%1=%2").arg(QLatin1String(t)).arg(s.count(QLatin1String(t))));
        return out.join(QLatin1Char(' '));
    };

    // Customers into a store without customers: nothing of it goes, so nothing is asked.
    const ImportPlan plan = planImport(customers.path());
    // With BroughtTables only the tables in the plan are looked at. Gomast is empty in the store,
    // and the rows in the other tables are in no danger, so the list is empty and the import needs
    // no permission.
    EXPECT_TRUE(tablesToReplace(s.db(), plan, ImportScope::BroughtTables).isEmpty());
    importInto(s.db(), plan, false);
    EXPECT_EQ(counts(), QStringLiteral("Gomast=3 Sangpum=1 GaeJung=1 Account=1 Scedule=1 Setup=1"));

    // Products into a store with products: refused unless replacing, naming the table only.
    const ImportPlan productPlan = planImport(products.path());
    EXPECT_EQ(tableCountsText(tablesToReplace(s.db(), productPlan, ImportScope::BroughtTables)), QStringLiteral("Sangpum.DB 1행"));
    expectImportError([&] { importInto(s.db(), productPlan, false); }, {QStringLiteral("Sangpum.DB 1행")});
    EXPECT_EQ(counts(), QStringLiteral("Gomast=3 Sangpum=1 GaeJung=1 Account=1 Scedule=1 Setup=1"));
    // Sangpum goes from the one old row to the three of the source, not to four, and the customers
    // imported before stay.
    importInto(s.db(), productPlan, true);
    EXPECT_EQ(counts(), QStringLiteral("Gomast=3 Sangpum=3 GaeJung=1 Account=1 Scedule=1 Setup=1"));

    // The whole store: every table that would be emptied is named; the settings row stays.
    const QList<TableCount> whole = tablesToReplace(s.db(), plan, ImportScope::WholeStore);
    // The same customer plan as before, now measured against the whole store. Gomast is listed
    // with the 3 rows imported above, and tables the plan does not bring are listed too, because
    // they would be emptied. Setup has a row but is left out.
    EXPECT_EQ(tableCountsText(whole), QStringLiteral("Account.DB 1행, GaeJung.DB 1행, Gomast.DB 3행, Scedule.DB 1행, Sangpum.DB 3행"));
    expectImportError([&] { importInto(s.db(), plan, false, {}, ImportScope::WholeStore); }, {QStringLiteral("Account.DB 1행")});
    importInto(s.db(), plan, true, {}, ImportScope::WholeStore);
    // The customers are there because the plan brings them; the other tables are emptied and get
    // nothing back.
    EXPECT_EQ(counts(), QStringLiteral("Gomast=3 Sangpum=0 GaeJung=0 Account=0 Scedule=0 Setup=1"));
}

// Instantiates the tests of the Import class for both engines.
KELDA_ON_BOTH_STORES(Import);

// A zip backup of the data folder, as the older program's backup made it.
void zipFolder(const QString& folder, const QString& zipPath, const QString& extraName = {})
{
    // The entries lie flat in the archive, without a folder in their names. The extra name is
    // added exactly as given, so it may hold "../". A failed ASSERT in here leaves only this
    // helper; the calling test goes on.
    int err = 0;
    zip_t* za = zip_open(QFile::encodeName(zipPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_TRUE(za);
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        // libzip reads the file only when the archive is closed, so the folder has to stay as it
        // is until then. The -1 means up to the end of the file.
        zip_source_t* s = zip_source_file(za, QFile::encodeName(QDir(folder).filePath(name)).constData(), 0, -1);
        zip_file_add(za, name.toUtf8().constData(), s, ZIP_FL_OVERWRITE);
    }
    if (!extraName.isEmpty()) {
        // Static because libzip keeps the pointer and reads the byte at zip_close, after this
        // block has ended. The last argument 0 of zip_source_buffer tells it not to free the
        // buffer.
        static const char text[] = "x";
        zip_file_add(za, extraName.toUtf8().constData(), zip_source_buffer(za, text, 1, 0), 0);
    }
    // The archive is written here. An entry that cannot be read shows up as an error of this call
    // and not earlier.
    ASSERT_EQ(zip_close(za), 0);
}

TEST(ImportZip, AZipBackupIsReadLikeItsFolderAndEntriesOutsideItAreRefused)
{
    Source src, out;
    px::writeAll(src.path(), px::shop());
    const QString zip = out.file(QStringLiteral("250101_120000.zip"));
    zipFolder(src.path(), zip);
    const ImportPlan plan = planImport(zip);
    // The zip takes the place of the folder in planImport, and the plan must stay readable for the
    // check that follows.
    EXPECT_EQ(plan.tables.size(), 11);
    EXPECT_TRUE(checkSource(plan).clean());

    const QString evil = out.file(QStringLiteral("evil.zip"));
    zipFolder(src.path(), evil, QStringLiteral("../../escaped.DB"));
    // The other entries are the good tables of the shop, but one bad name refuses the whole
    // archive, and the message names the entry.
    expectImportError([&] { planImport(evil); }, {QStringLiteral("escaped.DB")});
    EXPECT_FALSE(QFileInfo::exists(QDir(out.path()).filePath(QStringLiteral("../escaped.DB"))));
}

ToolResult importTool(const QStringList& args, const QString& runtimeDir)
{
    return runTool(QStringLiteral("kelda-import"), args, runtimeDir);
}

// The data folder of a program home.
QString homeDataDir(const QString& home)
{
    // AliasDataPath finds the home through KELDA_HOME, so the variable is set for this one call.
    // It belongs to the whole process and must be put back, or later tests would work in this
    // home. A null value means it was not set at all, which differs from set but empty, hence the
    // two ways of restoring it.
    const QByteArray before = qgetenv("KELDA_HOME");
    qputenv("KELDA_HOME", QFile::encodeName(home));
    const QString dataDir = AliasDataPath(QStringLiteral("Kelda"));
    if (before.isNull())
        qunsetenv("KELDA_HOME");
    else
        qputenv("KELDA_HOME", before);
    return dataDir;
}

// The rows of a table in the store of a program home.
int homeCount(const QString& home, const char* table)
{
    int n = -1;
    {
        // The handle lives in a block of its own so that it is gone before the connection is
        // closed by name. Qt cannot cleanly remove a connection that a QSqlDatabase still refers
        // to.
        const QSqlDatabase db = store::open(homeDataDir(home), QStringLiteral("import-tool-count"));
        n = store::scalar(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toInt();
    }
    store::close(QStringLiteral("import-tool-count"));
    return n;
}

// The command line keeps what the source does not bring, asks --replace for any table with
// rows it would replace (naming them), and --whole-store empties the rest; each replacement
// after a safety archive. Only a program on this home's data refuses it, not one elsewhere.
TEST(ImportTool, KeepsWhatTheSourceLacksAndAsksForWhatItReplaces)
{
    Source customers, products, runtime;
    QTemporaryDir home;
    const QList<px::Table> shop = px::shop();
    px::write(customers.path(), shop[0]);
    px::write(products.path(), shop[4]);
    // Counts the safety archives in the home's Backup folder. A folder that does not exist yet
    // gives an empty list and so 0.
    const auto safetyArchives = [&] {
        return QDir(QDir(home.path()).filePath(QStringLiteral("Backup"))).entryList({QStringLiteral("Auto_*.zip")}).size();
    };
    // Another program of this user runs on other data: that is no reason to refuse.
    const QByteArray runtimeBefore = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    // Taken while XDG_RUNTIME_DIR points to the same folder that the tool runs below are given, so
    // the tool would meet this instance if it went by that. The object stays until the end of the
    // test and covers all the runs.
    SingleInstance elsewhere(QStringLiteral("Kelda"));
    ASSERT_TRUE(elsewhere.acquire());
    qputenv("XDG_RUNTIME_DIR", runtimeBefore);

    // The home is an empty folder at this point, so the first run also has to set up the store.
    ToolResult r = importTool({products.path(), QStringLiteral("--home"), home.path()}, runtime.path());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The store now holds products, but this source brings customers only. Nothing would be
    // replaced, so the run needs no --replace and makes no archive.
    r = importTool({customers.path(), QStringLiteral("--home"), home.path()}, runtime.path());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(homeCount(home.path(), "Sangpum"), 3);
    EXPECT_EQ(homeCount(home.path(), "Gomast"), 3);
    EXPECT_EQ(safetyArchives(), 0);

    r = importTool({products.path(), QStringLiteral("--home"), home.path()}, runtime.path());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Sangpum.DB 3행"))) << r.err.toStdString();
    // Gomast has rows too, but this source does not touch it, so naming it would be a false
    // warning.
    EXPECT_FALSE(r.err.contains(QStringLiteral("Gomast.DB"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("--replace"))) << r.err.toStdString();
    // The same source that went in without a question above now needs --replace: --whole-store
    // puts the products at risk as well, and both tables are named.
    r = importTool({customers.path(), QStringLiteral("--home"), home.path(), QStringLiteral("--whole-store")}, runtime.path());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Gomast.DB 3행, Sangpum.DB 3행"))) << r.err.toStdString();
    EXPECT_EQ(safetyArchives(), 0);

    // A program working on this home's data holds its lock: refused, nothing written.
    {
        StoreLock program(homeDataDir(home.path()));
        // A shared hold on the lock is already enough to keep the import out. The block ends the
        // hold, so that the same command can succeed right after it.
        ASSERT_TRUE(program.tryLock(StoreLock::Mode::Shared));
        r = importTool({customers.path(), QStringLiteral("--home"), home.path(), QStringLiteral("--whole-store"),
                        QStringLiteral("--replace")},
                       runtime.path());
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(QStringLiteral("실행 중"))) << r.err.toStdString();
        EXPECT_EQ(homeCount(home.path(), "Sangpum"), 3);
    }
    r = importTool({customers.path(), QStringLiteral("--home"), home.path(), QStringLiteral("--whole-store"),
                    QStringLiteral("--replace")},
                   runtime.path());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(homeCount(home.path(), "Sangpum"), 0);
    EXPECT_EQ(homeCount(home.path(), "Gomast"), 3);
    EXPECT_EQ(homeCount(home.path(), "Setup"), 1);
    // One archive after all these runs: the imports that replaced nothing and the refused ones
    // made none.
    EXPECT_EQ(safetyArchives(), 1);
}

TEST(ImportTool, PrintsCountsAndChecksImportsAndRefusesWhatItShould)
{
    Source src, runtime;
    QTemporaryDir home;
    QList<px::Table> t = px::shop();
    px::writeAll(src.path(), t);
    ToolResult r = importTool({src.path(), QStringLiteral("--home"), home.path()}, runtime.path());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The output is tab-separated, table first. This line is the count in the source; the one
    // checked below, with the same layout, tells what was imported.
    EXPECT_TRUE(r.out.contains(QStringLiteral("Gomast.DB\t3"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("이상 없음")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("Sales.DB\t4 가져옴")));

    // Again into the store that now holds customers: only with --replace, after a safety archive.
    r = importTool({src.path(), QStringLiteral("--home"), home.path()}, runtime.path());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("--replace")));
    r = importTool({src.path(), QStringLiteral("--home"), home.path(), QStringLiteral("--replace")}, runtime.path());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The output has to name the safety archive, so that the user can find the earlier state
    // again.
    EXPECT_TRUE(r.out.contains(QStringLiteral("Auto_"))) << r.out.toStdString();

    // Findings stop the command line unless told to go on; damage is a clear one-line error.
    Source late;
    t[3].set(0, QStringLiteral("Cnt"), 1);
    px::writeAll(late.path(), t);
    r = importTool({late.path(), QStringLiteral("--home"), home.path(), QStringLiteral("--replace")}, runtime.path());
    EXPECT_EQ(r.exitCode, 1);
    // The finding itself goes to the standard output with the rest of the report; the hint at
    // --anyway goes to the error output.
    EXPECT_TRUE(r.out.contains(QStringLiteral("카운터"))) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("--anyway"))) << r.err.toStdString();
    {
        // Nothing of it stayed: the day's counter is still the one imported before.
        const QByteArray before = qgetenv("KELDA_HOME");
        qputenv("KELDA_HOME", QFile::encodeName(home.path()));
        const QString dataDir = AliasDataPath(QStringLiteral("Kelda"));
        if (before.isNull())
            qunsetenv("KELDA_HOME");
        else
            qputenv("KELDA_HOME", before);
        const QSqlDatabase db = store::open(dataDir, QStringLiteral("import-tool-check"));
        // The refused source had 1 in this row, the store has 2 from the import before it.
        EXPECT_EQ(store::scalar(db, QStringLiteral("SELECT Cnt FROM SalesCode WHERE GDate = '2026-03-05'")).toInt(), 2);
    }
    store::close(QStringLiteral("import-tool-check"));
    // The same source and options as the refused run, with --anyway added, so the findings alone
    // had held it back.
    r = importTool({late.path(), QStringLiteral("--home"), home.path(), QStringLiteral("--replace"), QStringLiteral("--anyway")},
                   runtime.path());
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Cuts the file after it was written, so the table is damaged and not merely inconsistent.
    // That ends in an error naming the file, unlike a finding.
    px::truncateFile(QDir(late.path()).filePath(QStringLiteral("Pay.DB")), 3000);
    r = importTool({late.path(), QStringLiteral("--home"), home.path(), QStringLiteral("--replace")}, runtime.path());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Pay.DB"))) << r.err.toStdString();
    // Without a source the tool must fail as well, and not end with success.
    EXPECT_EQ(importTool({}, runtime.path()).exitCode, 1);
}

} // namespace

namespace {

// Seeded random damage to the shop's files, fed to the reader a fixed number of times: every
// run ends in a clean read or a clear ImportError, never in a crash or another exception.
TEST(ImportFuzz, MutatedFilesEndInACleanReadOrAClearError)
{
    Source base;
    px::writeAll(base.path(), px::shop());
    // The undamaged bytes of every file, blob files included, taken before the first round. Each
    // round starts from these, so damage does not pile up over the rounds.
    QHash<QString, QByteArray> original;
    const QStringList names = QDir(base.path()).entryList(QDir::Files);
    for (const QString& name : names) {
        QFile f(base.file(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        original.insert(name, f.readAll());
    }
    // The fixed seed makes a failure repeatable. The generator's sequence is set by the standard,
    // but that of uniform_int_distribution is not, so another standard library gives other damage.
    std::mt19937 rng(20261216);
    // Gives a number from 0 to n - 1. n must be at least 1; the loop below sees to that by
    // stopping once a file has been cut to nothing.
    auto pick = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
    int clean = 0, refused = 0;
    constexpr int kIterations = 400;
    for (int i = 0; i < kIterations; ++i) {
        const QString name = names[pick(int(names.size()))];
        QByteArray bytes = original[name];
        const int mutations = 1 + pick(6);
        for (int m = 0; m < mutations && !bytes.isEmpty(); ++m) {
            // Of the ten values, 0 cuts the file, 1 and 2 overwrite two bytes, and the other seven
            // flip one bit. Cuts are kept rare because they leave less of the file for later
            // damage.
            const int kind = pick(10);
            // The header and the first block carry the structure: most damage goes there.
            const int span = pick(3) == 0 ? int(bytes.size()) : std::min(int(bytes.size()), 0x900);
            // Always inside the file as it is now, since the span is worked out anew after each
            // cut. With 5000 bytes left, one time in three it is 0 to 4999, otherwise 0 to 2303.
            const int at = pick(span);
            if (kind == 0) {
                bytes.truncate(at);
            } else if (kind <= 2) {
                static const char extremes[][2] = {{0, 0}, {'\xFF', '\xFF'}, {'\xFF', '\x7F'}, {0, '\x80'}, {1, 0}};
                const auto& e = extremes[pick(5)];
                bytes[at] = e[0];
                // At the last byte of the file only the first of the pair is written; the file
                // never grows.
                if (at + 1 < bytes.size())
                    bytes[at + 1] = e[1];
            } else {
                // Flips one of the eight bits. Two hits on the same bit cancel out, so a round may
                // leave the file as it was.
                bytes[at] = char(bytes[at] ^ char(1 << pick(8)));
            }
        }
        {
            // The block closes the file, and so flushes it, before the reader opens it. One file
            // is damaged in each round while the others stay whole.
            QFile f(base.file(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
        }
        try {
            checkSource(planImport(base.path()));
            ++clean;
        } catch (const ImportError& e) {
            EXPECT_FALSE(e.message().isEmpty());
            ++refused;
        } catch (const std::exception& e) {
            // The round and the file name, together with the fixed seed, are enough to find the
            // damage again.
            ADD_FAILURE() << "iteration " << i << " on " << name.toStdString() << ": " << e.what();
        }
        // Puts the file back whatever the outcome, since the next round may pick another file and
        // expects this one whole.
        QFile f(base.file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(original[name]);
    }
    // Both outcomes occur: the mutations reach the reader's checks and past them.
    EXPECT_GT(clean, 0);
    EXPECT_GT(refused, 0);
    // A round that ended in another exception is in neither count, so the sum would fall short.
    EXPECT_EQ(clean + refused, kIterations);
}

} // namespace
#endif
