// The data module on a real database (the SQLite file and a PostgreSQL database): cursors, the customer with the transactions and
// consultations that follow it, grid models, display formats, field widths and transactions.
#include "store/dm.h"
#include "store/transaction.h"
#include "store_fixture.h"
#include "text/format_float.h"

#include <QSignalSpy>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace kelda;
using kelda::test::StoreFixture;

// Runs each database case once per backend: GetParam() picks the store, a StoreFixture opens it,
// dm() gives the cursors, and sql() and count() reach the tables directly. Many cases change rows
// by one route and read them back by the other, so a cursor needs a refresh after direct SQL
// before its rows are compared. The FormatFloat cases at the end use no store and check the
// conversion between numbers and their text in both directions.
class DataModule : public kelda::test::BackendTest {};
KELDA_ON_BOTH_STORES(DataModule);

namespace {

// Posts through the cursor, which leaves the new row current; the display format case relies on
// that when it calls edit() straight afterwards without a locate.
void addCustomer(TDm& dm, const QString& gono, const QString& name)
{
    dm.DbGomast->append();
    dm.DbGomast->setValue("Gono", gono);
    dm.DbGomast->setValue("gName", name);
    dm.DbGomast->post();
}

// Writes past DbPay, so a cursor that is already open shows the row only after a refresh or a
// change of customer.
void addPay(StoreFixture& f, const QString& gono, const QString& date, double sum)
{
    f.sql("INSERT INTO Pay (Gjong, Gono, GDate, SumPay) VALUES ('판매', ?, ?, ?)", {gono, date, sum});
}

// Moves the cursor it is given: afterwards pay no longer stands on the row it had before the call.
QStringList payDates(TableCursor& pay)
{
    QStringList out;
    // An empty cursor makes first() return false and the loop body never runs; after the last row
    // next() returns false and ends it.
    for (bool ok = pay.first(); ok && !pay.eof(); ok = pay.next())
        out.append(pay.text("GDate") + u'/' + QString::number(pay.number("SumPay")));
    return out;
}

} // namespace

TEST_P(DataModule, OpensEveryCursorWithItsDataSource)
{
    StoreFixture f(GetParam());
    ASSERT_EQ(f.dm().cursors().size(), 18);
    for (TableCursor* c : f.dm().cursors())
        EXPECT_TRUE(c->isOpen()) << c->objectName().toStdString();
    // The order matters: entry i is compared with cursors()[i] below, so a cursor added or moved
    // in the data module needs the same change here.
    const QStringList sources = {"DsGomast", "DsPay", "DsSangpum", "DsSetup", "DsUser", "DsDamdang",
                                 "DsAccount", "DsGaejung", "DsLabel", "DsSales", "DsSaunpum", "DsCompany",
                                 "DsSalesTemp", "DsSangInOut", "DsSalesCode", "DsScedule", "DsBarcode", "DsYeyak"};
    for (int i = 0; i < sources.size(); ++i) {
        // The lookup goes by object name and type together and gives null if either differs, hence
        // the ASSERT before the model is used.
        auto* model = f.dm().findChild<TableModel*>(sources[i]);
        ASSERT_NE(model, nullptr) << sources[i].toStdString();
        EXPECT_EQ(model->cursor(), f.dm().cursors()[i]) << sources[i].toStdString();
    }
    EXPECT_EQ(f.dm().DbSetUp->recordCount(), 1);
    EXPECT_EQ(f.dm().DbSetUp->text("Reader"), "KBTYPE");
    for (const char* q : {"QrAnalyze", "QrTotal", "QrSMS", "DmQuery"})
        EXPECT_NE(f.dm().findChild<SqlQuery*>(q), nullptr) << q;
    f.closeDm();
    EXPECT_EQ(Dm, nullptr);
}

TEST_P(DataModule, PayAndYeyakFollowTheCurrentCustomerNewestFirst)
{
    StoreFixture f(GetParam());
    TDm& dm = f.dm();
    addCustomer(dm, "00001", "김철수");
    addCustomer(dm, "00002", "이영희");
    addPay(f, "00001", "2024-03-01", 100);
    addPay(f, "00001", "2024-05-10", 200);
    addPay(f, "00001", "2024-05-10", 250); // same day, entered later
    addPay(f, "00002", "2024-04-01", 300);
    addPay(f, "00001", "2023-12-31", 50);
    f.sql("INSERT INTO Yeyak (Gono, GDate, Bigo) VALUES ('00002', '2024-01-02', '상담')");

    // The customer is chosen first, so the two refreshes load the rows linked to 00001, including
    // those just inserted by SQL.
    ASSERT_TRUE(dm.DbGomast->locate("Gono", "00001"));
    dm.DbPay->refresh();
    dm.DbYeyak->refresh();
    // The date alone does not settle the order: 250 and 200 share 2024-05-10, and the one entered
    // later comes first.
    EXPECT_EQ(payDates(*dm.DbPay),
              (QStringList{"2024-05-10/250", "2024-05-10/200", "2024-03-01/100", "2023-12-31/50"}));
    EXPECT_EQ(dm.DbYeyak->recordCount(), 0);

    // Created after the refreshes above, so their resets are not counted and the count can only
    // come from the move to the next customer.
    QSignalSpy resets(dm.DsPay, &QAbstractItemModel::modelReset);
    // Only the customer cursor moves here; the payments and consultations must follow without a
    // refresh of their own.
    ASSERT_TRUE(dm.DbGomast->next());
    EXPECT_EQ(dm.DbGomast->text("Gono"), "00002");
    EXPECT_EQ(payDates(*dm.DbPay), QStringList{"2024-04-01/300"});
    EXPECT_EQ(dm.DbYeyak->recordCount(), 1);
    EXPECT_EQ(dm.DbYeyak->text("Bigo"), "상담");
    EXPECT_GE(resets.count(), 1) << "a grid on DsPay reloads when the customer changes";

    // A new consultation belongs to the current customer.
    dm.DbYeyak->append();
    // Gono is not set, so the 00002 read back from the table has to come from the link to the
    // current customer.
    dm.DbYeyak->setValue("GDate", "2024-06-01");
    dm.DbYeyak->post();
    EXPECT_EQ(store::scalar(f.db(), "SELECT Gono FROM Yeyak WHERE GDate='2024-06-01'").toString(), "00002");

    // An empty register links to no rows at all.
    f.sql("DELETE FROM Gomast");
    dm.DbGomast->refresh();
    EXPECT_TRUE(dm.DbGomast->isEmpty());
    EXPECT_EQ(dm.DbPay->recordCount(), 0);
}

TEST_P(DataModule, CursorMovesLocatesEditsAndDeletesAcrossPages)
{
    StoreFixture f(GetParam());
    TableCursor& c = *f.dm().DbGomast;
    {
        // One transaction around all 450 inserts spares a commit for each row, and it is closed
        // before the cursor reads them.
        Transaction tx(f.db());
        for (int i = 1; i <= 450; ++i)
            f.sql("INSERT INTO Gomast (Gono, gName) VALUES (?, ?)", {QString::asprintf("%05d", i), QStringLiteral("고객%1").arg(i)});
        tx.commit();
    }
    c.refresh();
    EXPECT_EQ(c.recordCount(), 450);
    ASSERT_TRUE(c.locate("Gono", "00437"));
    // Record numbers count from zero: 00437 is the 437th row, so recNo is 436, and the same number
    // serves as the model row below.
    EXPECT_EQ(c.recNo(), 436);
    EXPECT_EQ(f.dm().DsGomast->data(f.dm().DsGomast->index(436, 2)).toString(), "고객437");
    // Row 0 is read while the cursor stands on row 436, so the model must supply rows far from the
    // current one.
    EXPECT_EQ(f.dm().DsGomast->data(f.dm().DsGomast->index(0, 1)).toString(), "00001");
    EXPECT_FALSE(c.locate("Gono", "99999"));
    EXPECT_EQ(c.text("Gono"), "00437") << "a failed locate keeps the current row";
    EXPECT_TRUE(c.locate("gName", "고객12", Qt::CaseInsensitive));

    ASSERT_TRUE(c.last());
    // Running off the end sets eof but keeps the last row current, which is why prior() below
    // lands on 00449 and not on 00450.
    EXPECT_FALSE(c.next());
    EXPECT_TRUE(c.eof());
    EXPECT_EQ(c.text("Gono"), "00450");
    ASSERT_TRUE(c.prior());
    EXPECT_EQ(c.text("Gono"), "00449");

    // Edit in place: the grid shows the new value, cancel leaves the row as it was.
    ASSERT_TRUE(c.moveTo(300));
    c.edit();
    c.setValue("gName", "바뀐이름");
    c.post();
    EXPECT_EQ(f.dm().DsGomast->data(f.dm().DsGomast->index(300, 2)).toString(), "바뀐이름");
    c.edit();
    c.setValue("gName", "취소될이름");
    // Until post or cancel, text() returns the pending value, not the stored one.
    EXPECT_EQ(c.text("gName"), "취소될이름");
    c.cancel();
    EXPECT_EQ(c.text("gName"), "바뀐이름");
    // Row 300 counted from zero is customer 00301; the stored name is the posted one, so the
    // cancelled text never reached the table.
    EXPECT_EQ(store::scalar(f.db(), "SELECT gName FROM Gomast WHERE Gono='00301'").toString(), "바뀐이름");

    // Delete moves to the next row; deleting the last row moves to the one before.
    ASSERT_TRUE(c.locate("Gono", "00200"));
    c.remove();
    EXPECT_EQ(c.text("Gono"), "00201");
    EXPECT_EQ(c.recordCount(), 449);
    ASSERT_TRUE(c.last());
    c.remove();
    EXPECT_EQ(c.text("Gono"), "00449");

    // A new row goes to the end with a number given by the store.
    c.append();
    c.setValue("Gono", "00451");
    c.setValue("gName", "새고객");
    c.post();
    EXPECT_EQ(c.recNo(), c.recordCount() - 1);
    // Customer 00450 was deleted just above, yet the new Num must be beyond 450: the number of a
    // deleted row is not given out again.
    EXPECT_GT(c.value("Num").toLongLong(), 450);

    c.emptyTable();
    EXPECT_TRUE(c.isEmpty());
    EXPECT_EQ(f.count("Gomast"), 0);
}

TEST_P(DataModule, TextOverItsWidthInCp949BytesIsRefusedNeverCut)
{
    StoreFixture f(GetParam());
    TableCursor& c = *f.dm().DbGomast;
    c.append();
    // gName holds 20 bytes: ten syllables fit, eleven do not; 똠 is a two-byte CP949 character too.
    c.setValue("gName", QStringLiteral("가나다라마바사아자똠"));
    try {
        // Eleven syllables make 22 bytes, and the refusal comes from setValue itself, before any
        // post.
        c.setValue("gName", QStringLiteral("가나다라마바사아자차카"));
        FAIL() << "an over-long name must be refused";
    } catch (const StoreError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("고객성명"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("20바이트"))) << e.message().toStdString();
    }
    // The refused value leaves the append open with the earlier ten-syllable name, so this post
    // still succeeds and stores that name.
    c.post();
    EXPECT_EQ(store::scalar(f.db(), "SELECT gName FROM Gomast").toString(), QStringLiteral("가나다라마바사아자똠"));
    // An unknown field name throws, unlike a value that is not found, for which locate returns
    // false.
    EXPECT_THROW(c.locate("Nothing", 1), StoreError);
}

TEST_P(DataModule, TransactionCommitsWholeOrNotAtAll)
{
    StoreFixture f(GetParam());
    auto customers = [&] { return f.count("Gomast"); };
    try {
        Transaction tx(f.db());
        f.sql("INSERT INTO Gomast (Gono) VALUES ('00001')");
        {
            Transaction inner(f.db());
            f.sql("INSERT INTO Pay (Gono) VALUES ('00001')");
            // The exception leaves both scopes before either commit is reached, so the Gomast row
            // of the outer transaction and the Pay row of the inner one both disappear.
            f.sql("INSERT INTO NoSuchTable VALUES (1)"); // fails half-way
            inner.commit();
        }
        tx.commit();
        FAIL() << "the failing statement must throw";
    } catch (const StoreError& e) {
        EXPECT_FALSE(e.message().isEmpty()) << "the engine's own text";
    }
    EXPECT_EQ(customers(), 0);
    EXPECT_EQ(f.count("Pay"), 0);

    // An inner transaction that ends without commit fails the outer one.
    {
        Transaction tx(f.db());
        f.sql("INSERT INTO Gomast (Gono) VALUES ('00002')");
        { Transaction inner(f.db()); }
        EXPECT_THROW(tx.commit(), StoreError);
    }
    // Counted after the block, once the outer transaction has ended and its insert has been
    // undone.
    EXPECT_EQ(customers(), 0);

    {
        Transaction tx(f.db());
        f.sql("INSERT INTO Gomast (Gono) VALUES ('00003')");
        tx.commit();
    }
    // Exactly one customer: the two failed transactions left nothing behind and do not hinder a
    // later one on the same connection.
    EXPECT_EQ(customers(), 1);
}

TEST_P(DataModule, FieldsShowTheirLabelsAndDisplayFormats)
{
    StoreFixture f(GetParam());
    TDm& dm = f.dm();
    addCustomer(dm, "00001", "박민수");
    dm.DbGomast->edit();
    dm.DbGomast->setValue("Outpay", 1234567.0);
    dm.DbGomast->setValue("MiPay", -5000.0);
    dm.DbGomast->post();
    TableModel& m = *dm.DsGomast;
    EXPECT_EQ(m.headerData(m.columnOf("Gono"), Qt::Horizontal).toString(), "고객번호");
    EXPECT_EQ(m.data(m.index(0, m.columnOf("Outpay"))).toString(), "1,234,567");
    EXPECT_EQ(m.data(m.index(0, m.columnOf("MiPay"))).toString(), "-5,000");
    EXPECT_TRUE(m.isHiddenColumn(m.columnOf("Num")));
    EXPECT_FALSE(m.isHiddenColumn(m.columnOf("gName")));

    dm.DbSangpum->append();
    dm.DbSangpum->setValue("SangName", "녹차");
    dm.DbSangpum->setValue("DcRate", 12.5);
    dm.DbSangpum->post();
    // The rate keeps its decimal, whereas the amounts above are shown as whole numbers: the format
    // belongs to the field.
    EXPECT_EQ(dm.DsSangpum->data(dm.DsSangpum->index(0, dm.DsSangpum->columnOf("DcRate"))).toString(), "12.5");
}

TEST_P(DataModule, QueryNumberColumnsShowThousandsAndMinus)
{
    StoreFixture f(GetParam());
    f.sql("INSERT INTO Pay (Gono, SumPay, Bigo) VALUES ('1', 2000000, 'a'), ('1', 345678, 'b'), ('2', -5, 'c')");
    SqlQuery& q = *f.dm().DmQuery;
    // The condition keeps both groups: customer 1 sums to 2000000 + 345678 = 2345678, customer 2
    // to -5.
    q.setSql("SELECT Gono, SUM(SumPay) AS 합계, COUNT(*) AS 건수 FROM Pay WHERE Gono >= :P0 GROUP BY Gono ORDER BY Gono");
    q.setParam(":P0", "1");
    q.open();
    ASSERT_EQ(q.recordCount(), 2);
    EXPECT_EQ(q.displayText(0, "합계"), "2,345,678");
    EXPECT_EQ(q.displayText(1, "합계"), "-5");
    EXPECT_EQ(q.displayText(0, "건수"), "2");
    EXPECT_EQ(q.displayText(0, "Gono"), "1") << "text columns are left alone";
    // Only displayText adds the separators; value() still gives the plain number for calculation.
    EXPECT_EQ(q.value(0, "합계").toDouble(), 2345678.0);

    // A bound value is data, never part of the statement.
    q.setSql("SELECT COUNT(*) AS n FROM Pay WHERE Bigo = :P0");
    // Pasted between quotes, this text would make the condition true for all three rows; bound, it
    // matches no Bigo and the count is 0. The name is accepted without its colon here and with it
    // above.
    q.setParam("P0", "a' OR '1'='1");
    q.open();
    EXPECT_EQ(q.value(0, "n").toInt(), 0);
}

TEST(FormatFloat, DisplayFormatsOfTheProgram)
{
    struct Case {
        const char* format;
        double value;
        const char* expected;
    };
    // The part after the semicolon formats negative values. Halves round away from zero, so 1234.5
    // gives 1,235 where rounding to even would give 1,234.
    const Case cases[] = {
        {",0;-,0", 0, "0"},
        {",0;-,0", 999, "999"},
        {",0;-,0", 1000, "1,000"},
        {",0;-,0", 2345678, "2,345,678"},
        {",0;-,0", -5, "-5"},
        {",0;-,0", -1234567, "-1,234,567"},
        {",0;-,0", 1234.5, "1,235"},
        {",0.0", 12.5, "12.5"},
        {",0.0", 0, "0.0"},
        {",0.0", 1234.56, "1,234.6"},
        {"###,##0;-###,##0", 0, "0"},
        {"###,##0;-###,##0", 2345678, "2,345,678"},
        {"###,##0;-###,##0", -5, "-5"},
        {"0", 7.6, "8"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFloat(QString::fromLatin1(c.format), c.value), QString::fromLatin1(c.expected))
            << c.format << " " << c.value;
}

TEST(FormatFloat, NumbersAsTyped)
{
    struct Case {
        const char* text;
        std::optional<double> expected;
    };
    // Blank text counts as zero, while nullopt means refused. Commas and outer spaces are ignored,
    // and 1e999 is refused because it exceeds the range of a double.
    const Case cases[] = {
        {"", 0.0},
        {"  ", 0.0},
        {"1,234.5", 1234.5},
        {" -99.5 ", -99.5},
        {"333.33", 333.33},
        {"1,000,000,000,000", 1e12},
        {"12원", std::nullopt},
        {"1.2.3", std::nullopt},
        {"-", std::nullopt},
        {"1e999", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseNumberText(QString::fromUtf8(c.text)), c.expected) << c.text;
    EXPECT_EQ(NotNumberMessage(QStringLiteral("12원")), QStringLiteral("'12원'은(는) 올바른 숫자가 아닙니다."));
    EXPECT_EQ(NotIntegerMessage(QStringLiteral("7.5")), QStringLiteral("'7.5'은(는) 올바른 정수가 아닙니다."));
}
