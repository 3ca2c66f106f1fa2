// Customer search by telephone, mobile, name and number, and renumbering a customer together
// with every row that carries the number, on a real store.
#include "customer_test_support.h"
#include "customers/customer_search.h"
#include "store/sql_query.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace kelda;
using kelda::test::StoreFixture;

namespace {

// Runs the search of one kind on the data module's DmQuery and returns the gName column in the
// order the SQL yields it. The order is part of what the callers compare, so the names are not
// sorted here.
QStringList searchNames(StoreFixture& f, SearchKind kind, const QString& typed)
{
    SqlQuery& q = *f.dm().DmQuery;
    q.setSql(CustomerSearchSql(kind));
    // The text is trimmed before it becomes a pattern, so "  Kim's  " still finds "Kim's". The
    // pattern is bound as a parameter, which keeps an apostrophe from ending a literal in the SQL.
    q.setParam(":P0", ContainsPattern(CleanSearchText(typed)));
    q.open();
    QStringList names;
    for (int row = 0; row < q.recordCount(); ++row)
        names.append(q.value(row, "gName").toString());
    // DmQuery belongs to the data module, so it is closed before the next search sets another SQL
    // text on it.
    q.close();
    return names;
}

} // namespace

TEST(CustomerSearch, FindsTheTextAnywhereInTheChosenColumnInTableOrder)
{
    StoreFixture f;
    // The numbers are deliberately out of order. A search for "민" must give 00003, 00002, 00004,
    // the order of insertion, and a result sorted by number would fail.
    const struct {
        const char* gono;
        const char* name;
        const char* tel1;
        const char* hand;
    } customers[] = {
        {"00003", "김민수", "02-555-1234", "010-1111-2222"}, {"00001", "박지성", "031-777-5550", "010-2222-5553"},
        {"00002", "민병철", "", "011-555-0000"},             {"00004", "이수민", "02-123-4567", ""},
        {"00005", "OBrien", "", ""},                         {"00006", "100%_할인", "", ""},
        {"00007", "1000할인", "", ""},                       {"00008", "Kim's", "", ""},
        {"00009", "O'Brien", "", ""},
    };
    for (const auto& c : customers)
        test::addCustomer(f, c.gono, QString::fromUtf8(c.name), {{"Tel1", c.tel1}, {"HandPhone", c.hand}});

    struct Case {
        SearchKind kind;
        QString typed;
        QStringList names;
    };
    // The rows tell a literal from a wildcard. If % were a wildcard, "0%" would match "1000할인" as
    // well as "100%_할인", and "%_" would match every name in the table. "O'Bri" and "OBri" each
    // find just one of the two spellings, so the apostrophe is neither dropped nor ignored.
    const QList<Case> cases = {
        {SearchKind::Name, QStringLiteral("민"), {QStringLiteral("김민수"), QStringLiteral("민병철"), QStringLiteral("이수민")}},
        {SearchKind::HomePhone, "555", {QStringLiteral("김민수"), QStringLiteral("박지성")}},
        {SearchKind::MobilePhone, "555", {QStringLiteral("박지성"), QStringLiteral("민병철")}},
        {SearchKind::MobilePhone, "010-", {QStringLiteral("김민수"), QStringLiteral("박지성")}},
        // An apostrophe is a character of the name like any other.
        {SearchKind::Name, "O'Bri", {"O'Brien"}},
        {SearchKind::Name, "  Kim's  ", {"Kim's"}},
        {SearchKind::Name, "'", {"Kim's", "O'Brien"}},
        {SearchKind::Name, "OBri", {"OBrien"}},
        {SearchKind::Name, "O'Bri'en", {}},
        // Wildcards and quotes are the characters themselves.
        {SearchKind::Name, "0%", {QStringLiteral("100%_할인")}},
        {SearchKind::Name, "%_", {QStringLiteral("100%_할인")}},
        {SearchKind::Name, "_", {QStringLiteral("100%_할인")}},
        {SearchKind::Name, "\"", {}},
        {SearchKind::Name, QStringLiteral("없는이름"), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(searchNames(f, c.kind, c.typed), c.names) << c.typed.toStdString();
}

TEST(CustomerSearch, CleaningAndKinds)
{
    // Only the blanks at the two ends go; the one inside, before the two apostrophes, stays.
    EXPECT_EQ(CleanSearchText("  O'Brien '' "), QString("O'Brien ''"));
    EXPECT_EQ(CleanSearchText(" ' "), QString("'"));
    EXPECT_EQ(CleanSearchText(" \t "), QString(""));
    EXPECT_EQ(SearchKindOf(2), SearchKind::Name);
    EXPECT_EQ(SearchKindOf(3), SearchKind::Number);
    EXPECT_EQ(SearchKindOf(4), SearchKind::HomePhone);
    // A kind outside the known values, here -1, falls back to the telephone search, the same as 4.
    EXPECT_EQ(SearchKindOf(-1), SearchKind::HomePhone);
}

TEST(CustomerSearch, NumberTextsAndTheirMask)
{
    // readEnd is the number of digits to pad to. "124" at 10 gets seven zeros in front. A sign
    // stands outside that width, so "-3" at 5 becomes six characters. A number longer than the
    // width is kept whole: "123456" at 3 loses nothing.
    struct Case {
        QString typed;
        int readEnd;
        std::optional<QString> gono;
    };
    const QList<Case> cases = {
        {"124", 10, QString("0000000124")}, {"12a", 10, std::nullopt},
        {" 7", 5, QString("00007")},         {"-3", 5, QString("-00003")},
        {"+", 5, std::nullopt},              {"1 2", 5, std::nullopt},
        {"124", 25, QString("00000000000000000124")}, // twenty zeros at most
        {"124", 0, QString("124")},          {"123456", 3, QString("123456")},
        {QStringLiteral("١٢"), 5, std::nullopt}, // digits of other scripts are not a number here
    };
    for (const Case& c : cases)
        EXPECT_EQ(CustomerNumberFromText(c.typed, c.readEnd), c.gono) << c.typed.toStdString();
}

namespace {

// Customer 0000000005 with two sale headers, three sale lines and two consultations, and
// customer 0000000006 with one of each; the data module stands on customer 5.
void fillTwoCustomers(StoreFixture& f)
{
    const QSqlDatabase db = f.db();
    test::addCustomer(f, "0000000005", QStringLiteral("김오번"));
    test::addCustomer(f, "0000000006", QStringLiteral("이육번"));
    // Each repetition of a number is one row, so customer 5 gets two sale headers and customer 6
    // one. These loops fix the counts 2, 3, 2 and 1, 1, 1 that the tests below expect.
    for (const char* gono : {"0000000005", "0000000005", "0000000006"})
        test::insertRow(db, "Pay", {{"Gono", gono}, {"Gjong", QStringLiteral("판매")}, {"GDate", "2024-05-01"}, {"SumPay", 1000}});
    for (const char* gono : {"0000000005", "0000000005", "0000000005", "0000000006"})
        test::insertRow(db, "Sales", {{"Gono", gono}, {"SangName", QStringLiteral("녹차")}, {"Su", 1}});
    for (const char* gono : {"0000000005", "0000000005", "0000000006"})
        test::insertRow(db, "Yeyak", {{"Gono", gono}, {"GDate", "2024-05-02"}, {"Bigo", QStringLiteral("상담")}});
    // The rows above were inserted through the database connection and not through the cursors, so
    // the cursors are refreshed before one of them is positioned.
    test::refreshCursors(f.dm());
    // RenumberCustomer is given only the new number and works on the customer the cursor stands
    // on, so this position decides who is renumbered. A failed assertion here leaves only this
    // helper; the calling test goes on.
    ASSERT_TRUE(f.dm().DbGomast->locate("Gono", "0000000005"));
}

qlonglong rowsOf(StoreFixture& f, const char* table, const char* gono)
{
    // A table name cannot be bound as a parameter, so it is put into the SQL text; the number is
    // bound.
    return store::scalar(f.db(), QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE Gono = ?").arg(QLatin1String(table)), {gono})
        .toLongLong();
}

// Checks that exactly one customer has the number and that the three detail tables carry the given
// counts of rows for it.
void expectRowsOn(StoreFixture& f, const char* gono, qlonglong pays, qlonglong lines, qlonglong consultations)
{
    EXPECT_EQ(rowsOf(f, "Gomast", gono), 1) << gono;
    EXPECT_EQ(rowsOf(f, "Pay", gono), pays) << gono;
    EXPECT_EQ(rowsOf(f, "Sales", gono), lines) << gono;
    EXPECT_EQ(rowsOf(f, "Yeyak", gono), consultations) << gono;
}

} // namespace

TEST(Renumbering, MovesEveryRowOfTheCustomer)
{
    StoreFixture f;
    fillTwoCustomers(f);
    EXPECT_EQ(RenumberCustomer(f.dm(), "0000000099"), RenumberResult::Renumbered);
    expectRowsOn(f, "0000000099", 2, 3, 2);
    // Counts are not negative, so a sum of zero means that each of the four tables has let go of
    // the old number.
    EXPECT_EQ(rowsOf(f, "Gomast", "0000000005") + rowsOf(f, "Pay", "0000000005") + rowsOf(f, "Sales", "0000000005")
                  + rowsOf(f, "Yeyak", "0000000005"),
              0);
    expectRowsOn(f, "0000000006", 1, 1, 1);

    // The customer dialog goes on editing the renumbered customer; the details follow it.
    TDm& dm = f.dm();
    EXPECT_EQ(dm.DbGomast->state(), TableCursor::State::Edit);
    EXPECT_EQ(dm.DbGomast->text("Gono"), QString("0000000099"));
    EXPECT_EQ(dm.DbGomast->text("gName"), QStringLiteral("김오번"));
    EXPECT_EQ(dm.DbPay->recordCount(), 2);
    EXPECT_EQ(dm.DbYeyak->recordCount(), 2);
    // Ends the edit state that the successful renumbering left open.
    dm.DbGomast->cancel();

    // A number search for 99 finds the customer.
    const std::optional<QString> gono = CustomerNumberFromText("99", 10);
    // Stops the test on an empty result, because the next line dereferences it.
    ASSERT_TRUE(gono);
    EXPECT_TRUE(CustomerNumberExists(f.db(), *gono));
}

TEST(Renumbering, ANumberAnotherCustomerHasChangesNothing)
{
    StoreFixture f;
    fillTwoCustomers(f);
    // The customer's own number counts as taken too, so renumbering 5 to 5 is refused just like 5
    // to 6.
    for (const char* taken : {"0000000006", "0000000005"}) {
        EXPECT_EQ(RenumberCustomer(f.dm(), taken), RenumberResult::NumberTaken);
        expectRowsOn(f, "0000000005", 2, 3, 2);
        expectRowsOn(f, "0000000006", 1, 1, 1);
        EXPECT_EQ(f.dm().DbGomast->text("Gono"), QString("0000000005"));
    }
}

TEST(Renumbering, AFailureHalfWayLeavesEveryRowOnTheOldNumber)
{
    // The store refuses the consultations' update (after sale headers and lines moved), or
    // the customer's own save (after all three).
    for (const char* trigger : {"CREATE TRIGGER refuse BEFORE UPDATE ON Yeyak BEGIN SELECT RAISE(ABORT, 'disk full'); END",
                                "CREATE TRIGGER refuse BEFORE UPDATE ON Gomast BEGIN SELECT RAISE(ABORT, 'disk full'); END"}) {
        // A new store for each trigger, so the second failure starts from untouched rows.
        StoreFixture f;
        fillTwoCustomers(f);
        f.sql(trigger);
        try {
            RenumberCustomer(f.dm(), "0000000099");
            // Records the failure without leaving the test, so the row checks below still run.
            ADD_FAILURE() << "no error";
        } catch (const StoreError& e) {
            EXPECT_TRUE(e.message().contains("disk full")) << e.what();
        }
        expectRowsOn(f, "0000000005", 2, 3, 2);
        EXPECT_EQ(rowsOf(f, "Pay", "0000000099") + rowsOf(f, "Sales", "0000000099") + rowsOf(f, "Yeyak", "0000000099"), 0);
        TDm& dm = f.dm();
        // After a failure the cursor is back in Browse on the old number, whereas success leaves
        // it in Edit on the new one.
        EXPECT_EQ(dm.DbGomast->state(), TableCursor::State::Browse);
        EXPECT_EQ(dm.DbGomast->text("Gono"), QString("0000000005"));
        EXPECT_EQ(dm.DbPay->recordCount(), 2);
        f.sql("DROP TRIGGER refuse");
    }
}

// The child exits with 7 from the afterPost signal. If the signal did not come, it would reach the
// exit with 0 and the expectation would fail.
TEST(RenumberingDeathTest, ACrashHalfWayLeavesEveryRowOnTheOldNumber)
{
    // The fast style forks at the death statement, so the child inherits the filled fixture. The
    // threadsafe style would run the test again from its start in a new process.
    GTEST_FLAG_SET(death_test_style, "fast");
    StoreFixture f;
    fillTwoCustomers(f);
    // An open SQLite connection must not be carried across a fork, so the parent closes its own
    // first.
    f.closeDm(); // the child process opens the store itself
    // The process dies once every row and the customer are written, before the commit.
    EXPECT_EXIT(
        {
            f.openDm();
            TDm& dm = f.dm();
            dm.DbGomast->locate("Gono", "0000000005");
            QObject::connect(dm.DbGomast, &TableCursor::afterPost, [] { _exit(7); });
            RenumberCustomer(dm, "0000000099");
            _exit(0);
        },
        testing::ExitedWithCode(7), "");
    // The parent opens the store again after the child's death, so the counts below are what
    // survived on disk.
    f.openDm();
    expectRowsOn(f, "0000000005", 2, 3, 2);
    expectRowsOn(f, "0000000006", 1, 1, 1);
    EXPECT_EQ(rowsOf(f, "Gomast", "0000000099"), 0);
}
