// The cash book on a real store: running balances in date and Num order, period sums, the
// period deletion with its carry-forward entry, account codes, the report contents, and that a
// recompute and a period deletion that fail half-way leave the book as it was.
#include "cashbook/cash_book.h"
#include "cashbook/cash_book_reports.h"
#include "fixed_clock.h"
#include "store/connection.h"
#include "store/row_rules.h"
#include "store_fixture.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSqlQuery>

using namespace kelda;
using namespace kelda::cashbook;
using kelda::test::StoreFixture;

namespace {

// Later than the dates the tests book, so a carry-forward entry dated today sorts to the end of
// the book.
const QDate kToday(2031, 7, 14);

// Writes an entry straight into the table, with no balance, so RecalcBalances() has to run before
// balances are compared. The account is not looked up, which lets a test book on a code that the
// list lacks.
qlonglong book(StoreFixture& f, const QString& date, double in, double out, const QString& code = "0001",
               const QString& name = QStringLiteral("식비"))
{
    f.sql("INSERT INTO Account (GDate, GaejungCode, GaejungName, InOutText, Inpay, Outpay, Bigo) "
          "VALUES (?, ?, ?, ?, ?, ?, '')",
          {date, code, name, QStringLiteral("내용 ") + date, in, out});
    // The entry just inserted has the highest Num, as the numbers rise with each insert.
    return store::scalar(f.db(), "SELECT MAX(Num) FROM Account").toLongLong();
}

// Adds to the list of accounts, which is separate from the code and name copied into each entry.
void account(StoreFixture& f, const QString& code, const QString& name, const QString& gubun = kExpense)
{
    f.sql("INSERT INTO GaeJung (GaejungCode, GaejungName, Gubun) VALUES (?, ?, ?)", {code, name, gubun});
}

// A balance that is NULL reads as 0 here; balances() tells the two apart.
double balanceOf(StoreFixture& f, qlonglong num)
{
    return store::scalar(f.db(), "SELECT Janpay FROM Account WHERE Num = ?", {num}).toDouble();
}

// Every balance in date order, ties by Num.
QList<double> balances(StoreFixture& f)
{
    QList<double> out;
    QSqlQuery q = f.sql("SELECT Janpay FROM Account ORDER BY GDate, Num");
    // NULL becomes -1, so a balance that was not computed cannot pass for a computed 0.
    while (q.next())
        out.append(q.value(0).isNull() ? -1 : q.value(0).toDouble());
    return out;
}

} // namespace

TEST(CashBook, AnEmptyBookRecomputesToNothing)
{
    StoreFixture f;
    EXPECT_TRUE(RecalcBalances(f.db()));
    EXPECT_EQ(f.count("Account"), 0);
    // A sum over no rows has to come back as 0, not as NULL or an error.
    const PeriodSums s = LoadPeriodSums(f.db(), "2000-01-01", "2099-12-31");
    EXPECT_EQ(s.income, 0);
    EXPECT_EQ(s.expense, 0);
}

TEST(CashBook, BalancesRunInDateOrderWithTiesByNum)
{
    StoreFixture f;
    // Typed out of order: the later date first, then two entries of one earlier date.
    const qlonglong late = book(f, "2024-03-05", 0, 500);
    const qlonglong first = book(f, "2024-03-01", 10000, 0);
    // Has the same date as the entry before it and a higher Num, so its 3000 is taken off after
    // the 10000 came in.
    const qlonglong second = book(f, "2024-03-01", 0, 3000);
    // An amount left empty counts as 0.
    const qlonglong empty = book(f, "2024-03-02", 200, 0);
    // The helper always writes both amounts, so the empty one is made afterwards.
    f.sql("UPDATE Account SET Outpay = NULL WHERE Num = ?", {empty});
    ASSERT_TRUE(RecalcBalances(f.db()));
    // The chain by date is 10000, then 10000 - 3000 = 7000, + 200 = 7200 and - 500 = 6700. The
    // entry typed first comes last.
    EXPECT_EQ(balanceOf(f, first), 10000);
    EXPECT_EQ(balanceOf(f, second), 7000);
    EXPECT_EQ(balanceOf(f, empty), 7200);
    EXPECT_EQ(balanceOf(f, late), 6700);

    // A wrong stored balance anywhere is put right, the rest stays.
    f.sql("UPDATE Account SET Janpay = 1 WHERE Num = ?", {second});
    f.sql("UPDATE Account SET Janpay = NULL WHERE Num = ?", {late});
    // Both kinds of damage are repaired in one run: a wrong number in the middle and a missing one
    // at the end.
    ASSERT_TRUE(RecalcBalances(f.db()));
    EXPECT_EQ(balances(f), (QList<double>{10000, 7000, 7200, 6700}));
}

TEST(CashBook, AnEntryBeforeThePeriodMovesItsBalancesButNotItsSums)
{
    StoreFixture f;
    // Lies before March: its 50000 is missing from the period sums but is part of the balances
    // inside the period.
    book(f, "2024-02-20", 50000, 0);
    book(f, "2024-03-03", 100000, 0);
    const qlonglong last = book(f, "2024-03-10", 0, 30000);
    ASSERT_TRUE(RecalcBalances(f.db()));
    const PeriodSums s = LoadPeriodSums(f.db(), "2024-03-01", "2024-03-31");
    EXPECT_EQ(s.income, 100000);
    EXPECT_EQ(s.expense, 30000);
    EXPECT_EQ(s.net(), 70000);
    // 50000 + 100000 - 30000; the period's own net would be 70000.
    EXPECT_EQ(balanceOf(f, last), 120000);

    const QList<CashBookLine> lines = LoadCashBook(f.db(), "2024-03-01", "2024-03-31");
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].balance, 150000);
    EXPECT_EQ(lines[1].balance, 120000);
}

TEST(CashBook, APeriodFoldsIntoOneCarryForwardEntryDatedToday)
{
    // Has to stand before DeletePeriod(), which dates the carry-forward entry by this clock.
    test::FixedClock clock(kToday);
    StoreFixture f;
    book(f, "2024-01-10", 40000, 0);
    // On the period's first and last day: both go.
    book(f, "2024-02-01", 0, 15000);
    // Carries both amounts, so the two sums must be gathered separately: income 3000, expense
    // 15000 + 1000 = 16000.
    book(f, "2024-02-29", 3000, 1000);
    const qlonglong after = book(f, "2024-04-01", 0, 2000);
    ASSERT_TRUE(RecalcBalances(f.db()));
    // 40000 - 15000 + 2000 - 2000 = 25000, the figure the book must still end on after the
    // deletion.
    const double finalBefore = balanceOf(f, after);

    const PeriodSums s = DeletePeriod(f.db(), "2024-02-01", "2024-02-29");
    EXPECT_EQ(s.income, 3000);
    EXPECT_EQ(s.expense, 16000);
    // Four entries less the two of February plus one carry-forward.
    EXPECT_EQ(f.count("Account"), 3);
    QSqlQuery carry = f.sql("SELECT GDate, GaejungCode, GaejungName, InOutText, Inpay, Outpay FROM Account "
                            "WHERE GaejungCode = '0000'");
    ASSERT_TRUE(carry.next());
    EXPECT_EQ(carry.value(0).toString(), "2031-07-14");
    EXPECT_EQ(carry.value(2).toString(), QStringLiteral("자료삭제"));
    EXPECT_EQ(carry.value(3).toString(), "2024-02-01~2024-02-29");
    EXPECT_EQ(carry.value(4).toDouble(), 3000);
    EXPECT_EQ(carry.value(5).toDouble(), 16000);

    // The book ends where it ended; the entry after the period no longer counts its net.
    ASSERT_TRUE(RecalcBalances(f.db()));
    // The April entry now stands at 40000 - 2000 = 38000. The carry-forward, dated 2031, comes
    // last and brings 38000 + 3000 - 16000 = 25000.
    EXPECT_EQ(balances(f), (QList<double>{40000, 38000, finalBefore}));
}

TEST(CashBook, AnEmptyPeriodStillAddsAZeroCarryForwardEntry)
{
    test::FixedClock clock(kToday);
    StoreFixture f;
    book(f, "2024-01-10", 40000, 0);
    // No entry lies in 2023, yet the row counted below must be written, with 0 in both amounts.
    const PeriodSums s = DeletePeriod(f.db(), "2023-01-01", "2023-12-31");
    EXPECT_EQ(s.income, 0);
    EXPECT_EQ(s.expense, 0);
    EXPECT_EQ(store::scalar(f.db(), "SELECT COUNT(*) FROM Account WHERE GaejungName = ? AND Inpay = 0 AND Outpay = 0",
                            {QStringLiteral("자료삭제")})
                  .toInt(),
              1);
}

TEST(CashBook, APeriodWithoutTwoDatesDeletesNothing)
{
    StoreFixture f;
    book(f, "2024-01-10", 40000, 0);
    // Covers the blank date mask on either side, an empty text and a date that has the right shape
    // but does not exist.
    const QList<QPair<QString, QString>> bad = {
        {"    -  -  ", "2024-12-31"}, {"2024-01-01", "    -  -  "}, {"", "2024-12-31"}, {"2024-01-01", "2024-13-45"}};
    for (const auto& [from, to] : bad) {
        // Written out as try and catch because the message is compared too; a call that returns
        // normally is reported with its two dates.
        try {
            DeletePeriod(f.db(), from, to);
            ADD_FAILURE() << "accepted " << from.toStdString() << " ~ " << to.toStdString();
        } catch (const StoreError& e) {
            EXPECT_EQ(e.message(), kPeriodMessage);
        }
    }
    // The entry of January 2024 lies inside the year these texts hint at, so a deletion that went
    // ahead would show in the count.
    EXPECT_EQ(f.count("Account"), 1);
}

TEST(CashBook, AFailedRecomputeLeavesEveryBalanceAsItWas)
{
    StoreFixture f;
    QList<qlonglong> nums;
    // The day is padded to two digits, so the dates keep their order as text.
    for (int day = 1; day <= 9; ++day)
        nums.append(book(f, QStringLiteral("2024-03-%1").arg(day, 2, 10, QLatin1Char('0')), 1000, 0));
    // None of the correct balances, 1000 to 9000, is 7, so one rewritten value is enough to show.
    f.sql("UPDATE Account SET Janpay = 7");
    // The store refuses the balance of an entry in the middle, after earlier ones were written.
    f.sql(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF Janpay ON Account WHEN NEW.Num = %1 "
                         "BEGIN SELECT RAISE(ABORT, 'disk full'); END")
              .arg(nums[5]));
    // nums[5] is the sixth entry, so five balances come before the refused one and must be taken
    // back with it.
    EXPECT_THROW(RecalcBalances(f.db()), StoreError);
    EXPECT_EQ(balances(f), QList<double>(9, 7));

    // Stopped half-way by the user: the same.
    f.sql("DROP TRIGGER refuse");
    int reports = 0;
    // The callback lets the first report pass and answers false from the second on, unless nothing
    // is done yet. Stopping is no error: the call returns false instead of throwing.
    EXPECT_FALSE(RecalcBalances(f.db(), [&](int done, int) { return ++reports < 2 || done == 0; }));
    EXPECT_EQ(balances(f), QList<double>(9, 7));

    EXPECT_TRUE(RecalcBalances(f.db()));
    // Nine entries of 1000 each; the book can still be recomputed after both failures.
    EXPECT_EQ(balanceOf(f, nums.last()), 9000);
}

TEST(CashBook, AFailedPeriodDeletionLeavesThePeriod)
{
    test::FixedClock clock(kToday);
    StoreFixture f;
    // Both entries have to be booked before the trigger exists, since it refuses every insert into
    // Account.
    book(f, "2024-02-10", 0, 15000);
    book(f, "2024-02-20", 3000, 0);
    // The carry-forward entry cannot be written after the period was deleted.
    f.sql("CREATE TRIGGER refuse BEFORE INSERT ON Account BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    EXPECT_THROW(DeletePeriod(f.db(), "2024-02-01", "2024-02-29"), StoreError);
    // The two deleted entries are back and no carry-forward was added: deletion and entry succeed
    // or fail together.
    EXPECT_EQ(f.count("Account"), 2);
    EXPECT_EQ(store::scalar(f.db(), "SELECT COUNT(*) FROM Account WHERE GaejungCode = '0000'").toInt(), 0);
}

TEST(CashBook, DeletingAnEntryRebalancesTogether)
{
    StoreFixture f;
    const qlonglong a = book(f, "2024-03-01", 10000, 0);
    const qlonglong b = book(f, "2024-03-02", 0, 4000);
    const qlonglong c = book(f, "2024-03-03", 0, 1000);
    ASSERT_TRUE(RecalcBalances(f.db()));
    // A Num that is not in the book is answered with false, not with an exception.
    EXPECT_FALSE(DeleteEntry(f.db(), c + 100));

    // Deleting b changes the balance of c from 5000 to 9000, so refusing that one update makes the
    // deletion fail after the entry was removed.
    f.sql(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF Janpay ON Account WHEN NEW.Num = %1 "
                         "BEGIN SELECT RAISE(ABORT, 'disk full'); END")
              .arg(c));
    EXPECT_THROW(DeleteEntry(f.db(), b), StoreError);
    EXPECT_EQ(f.count("Account"), 3); // the entry is back with its balance
    f.sql("DROP TRIGGER refuse");

    // No RecalcBalances() follows: DeleteEntry() has to leave the later balances correct by
    // itself.
    EXPECT_TRUE(DeleteEntry(f.db(), b));
    EXPECT_EQ(balanceOf(f, a), 10000);
    EXPECT_EQ(balanceOf(f, c), 9000);
}

TEST(CashBook, AccountCodesAreHandedOutInRisingOrder)
{
    StoreFixture f;
    // An empty list starts at 0001, with the code kept four digits wide.
    EXPECT_EQ(NextGaejungCode(f.db()), "0001");
    account(f, "0001", QStringLiteral("식비"));
    account(f, "0002", QStringLiteral("매출"), kIncome);
    EXPECT_EQ(NextGaejungCode(f.db()), "0003");
    f.sql("DELETE FROM GaeJung WHERE GaejungCode = '0002'");
    // The next code is one above the highest still present, so deleting the last account frees its
    // code for reuse.
    EXPECT_EQ(NextGaejungCode(f.db()), "0002");
}

TEST(CashBook, TheCodeBoxSearchesForTheNearestCode)
{
    StoreFixture f;
    // With no accounts there is no nearest code, and the answer is an empty text.
    EXPECT_EQ(NearestGaejungCode(f.db(), ""), "");
    account(f, "0001", QStringLiteral("식비"));
    account(f, "0003", QStringLiteral("교통비"));
    account(f, "0007", QStringLiteral("매출"), kIncome);
    // A typed number finds the same code or the next higher one: 2 finds 0003 and 5 finds 0007.
    // Beyond the last code the last is taken, as for 9, and text without a number finds the first.
    const QList<QPair<QString, QString>> cases = {{"1", "0001"}, {"2", "0003"}, {"0003", "0003"}, {" 5 ", "0007"},
                                                  {"9", "0007"}, {"abc", "0001"}, {"", "0001"}};
    for (const auto& [typed, found] : cases)
        EXPECT_EQ(NearestGaejungCode(f.db(), CodeSearchKey(typed)), found) << typed.toStdString();
}

TEST(CashBook, AnAmountBeyondATrillionIsRefused)
{
    StoreFixture f;
    // The limit itself is still accepted, with either sign; one more is refused.
    EXPECT_NO_THROW(CheckFieldValue("Account", "Inpay", 1e12));
    EXPECT_NO_THROW(CheckFieldValue("Account", "Outpay", -1e12));
    EXPECT_THROW(CheckFieldValue("Account", "Inpay", 1e12 + 1), FieldError);
    EXPECT_THROW(CheckFieldValue("Account", "Outpay", 2e12), FieldError);

    // The same check has to hold when an entry is posted through the table, not just when the
    // function is called directly.
    TableCursor& c = *f.dm().DbAccount;
    c.append();
    c.setValue("GDate", "2024-03-01");
    c.setValue("Outpay", 5e12);
    EXPECT_THROW(c.post(), FieldError);
    // Ends the append that the refused post() left open, so the count is taken on a table at rest.
    c.cancel();
    EXPECT_EQ(f.count("Account"), 0);
}

// ---- reports ---------------------------------------------------------------------------------

namespace {

// Collects the drawn texts in page and drawing order and drops their places. contains() on the
// list compares whole texts, so the tests below must give each one complete, spaces included.
QStringList textsOf(const print::Document& doc)
{
    QStringList out;
    for (const print::Page& p : doc.pages)
        for (const print::DrawOp& op : p.ops)
            if (op.kind == print::DrawOp::Kind::Text)
                out.append(op.text);
    return out;
}

} // namespace

TEST(CashBookReports, TheLedgerJoinsTheAccountListAndCountsPerGroup)
{
    test::FixedClock clock(kToday);
    StoreFixture f;
    account(f, "0001", QStringLiteral("식비"));
    account(f, "0002", QStringLiteral("매출"), kIncome);
    book(f, "2024-03-02", 0, 5000, "0001", QStringLiteral("식비"));
    book(f, "2024-03-01", 0, 7000, "0001", QStringLiteral("식비"));
    book(f, "2024-03-03", 20000, 0, "0002", QStringLiteral("매출"));
    book(f, "2024-03-04", 0, 900, "0009", QStringLiteral("없어진 계정"));
    book(f, "2024-04-01", 0, 900, "0001", QStringLiteral("식비")); // after the period
    // The period is empty, so this adds nothing but a carry-forward entry, which is then moved
    // into March to see which report shows it.
    DeletePeriod(f.db(), "2023-01-01", "2023-12-31");
    f.sql("UPDATE Account SET GDate = '2024-03-05' WHERE GaejungCode = '0000'");
    // Renamed after the entries were booked: they keep the copied 식비 while the list now says 식대.
    f.sql("UPDATE GaeJung SET GaejungName = ? WHERE GaejungCode = '0001'", {QStringLiteral("식대")});

    const QList<LedgerGroup> groups = LoadLedger(f.db(), "2024-03-01", "2024-03-31");
    // Code 0009 and the carry-forward's 0000 are not in the account list, so the join drops both
    // from the ledger.
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].code, "0001");
    EXPECT_EQ(groups[0].name, QStringLiteral("식대")); // the list's name, not the copied one
    ASSERT_EQ(groups[0].lines.size(), 2);
    // Booked second but dated first, so the lines of a group are sorted by date.
    EXPECT_EQ(groups[0].lines[0].date, "2024-03-01");
    EXPECT_EQ(groups[1].code, "0002");

    const QStringList texts = textsOf(LayoutLedger(groups, QDateTime(kToday, QTime(9, 30, 5))));
    EXPECT_TRUE(texts.contains("2031-07-14 09:30:05"));
    EXPECT_TRUE(texts.contains(QStringLiteral("계정코드: 0001    계정명: 식대")));
    EXPECT_TRUE(texts.contains(QStringLiteral(" 소계 2 건 ")));
    // 5000 + 7000 of the first group. The other group has no expense, so the grand total further
    // down is 12,000 as well.
    EXPECT_TRUE(texts.contains(QStringLiteral("지출소계 12,000")));
    EXPECT_TRUE(texts.contains(QStringLiteral(" 소계 1 건 ")));
    EXPECT_TRUE(texts.contains(QStringLiteral("총 3 건 ")));
    EXPECT_TRUE(texts.contains(QStringLiteral("수입합계 20,000")));
    EXPECT_TRUE(texts.contains(QStringLiteral("지출합계 12,000")));
    EXPECT_FALSE(texts.contains(QStringLiteral("자료삭제")));

    // Report 2 groups by code and copied name: the carry-forward and the deleted account are in.
    f.sql("INSERT INTO Account (GDate, GaejungCode, GaejungName, Inpay, Outpay) VALUES ('2024-03-06', '0001', ?, 0, 100)",
          {QStringLiteral("식대")});
    // The added entry gives code 0001 a second copied name, which makes two totals of it where the
    // ledger has one group.
    const QList<AccountTotal> totals = LoadAccountTotals(f.db(), "2024-03-01", "2024-03-31");
    QStringList keys;
    for (const AccountTotal& t : totals)
        keys.append(t.code + "/" + t.name + "/" + ReportAmount(t.income - t.expense));
    // Ordered by code and then by name. The figures are income minus expense, so the expense
    // accounts come out negative.
    EXPECT_EQ(keys, (QStringList{QStringLiteral("0000/자료삭제/0"), QStringLiteral("0001/식대/-100"),
                                 QStringLiteral("0001/식비/-12,000"), QStringLiteral("0002/매출/20,000"),
                                 QStringLiteral("0009/없어진 계정/-900")}));
}

TEST(CashBookReports, TheCashBookEndsWithThePeriodsNetNotTheLastBalance)
{
    StoreFixture f;
    book(f, "2024-02-01", 50000, 0);
    book(f, "2024-03-02", 0, 3000);
    book(f, "2024-03-01", 10000, 0);
    // The lines carry the stored balances, so these have to be computed before the report is
    // loaded.
    ASSERT_TRUE(RecalcBalances(f.db()));
    const QList<CashBookLine> lines = LoadCashBook(f.db(), "2024-03-01", "2024-03-31");
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].date, "2024-03-01");
    // 50000 from February + 10000 - 3000; the entry before the period counts here but not in the
    // end line.
    EXPECT_EQ(lines.last().balance, 57000);
    const QStringList texts = textsOf(LayoutCashBook(lines, QDateTime(kToday, QTime(9, 30))));
    for (const char* head : {"담당", "과장", "부장", "사장", "현 금   출 납 부", "년월일", "계정코드", "계정명", "내용",
                             "수입", "지출", "잔금", "합계", "총 2 건"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(head))) << head;
    EXPECT_TRUE(texts.contains("7,000"));   // the end line: income minus expense
    EXPECT_TRUE(texts.contains("57,000"));  // the last stored balance
}

TEST(CashBookReports, AnEmptyPeriodStillHasItsHeadsAndZeroTotals)
{
    StoreFixture f;
    for (Report r : {Report::CashBook, Report::AccountTotals, Report::Ledger}) {
        const print::Document doc = BuildReport(f.db(), r, "2024-03-01", "2024-03-31", QDateTime(kToday, QTime(9, 0)));
        // No lines still make one page, which carries the print time and the totals.
        ASSERT_EQ(doc.pages.size(), 1);
        const QStringList texts = textsOf(doc);
        EXPECT_TRUE(texts.contains("2031-07-14 09:00:00"));
        // Matches by the beginning, as the reports may continue this text differently, and demands
        // exactly one grand total.
        EXPECT_TRUE(texts.filter(QRegularExpression(QStringLiteral("^총 0 건"))).size() == 1) << int(r);
    }
}

TEST(CashBookReports, ManyLinesRunOverPagesWithHeadsOnEach)
{
    StoreFixture f;
    account(f, "0001", QStringLiteral("식비"));
    // One account and one date for all, so the ledger has to break a single group across pages.
    for (int i = 0; i < 120; ++i)
        book(f, "2024-03-01", 0, 100);
    ASSERT_TRUE(RecalcBalances(f.db()));
    for (Report r : {Report::CashBook, Report::Ledger}) {
        const print::Document doc = BuildReport(f.db(), r, "2024-03-01", "2024-03-31", QDateTime(kToday, QTime(9, 0)));
        ASSERT_GE(doc.pages.size(), 3);
        for (const print::Page& p : doc.pages) {
            // The print time belongs to the head, so finding it once on a page shows that the head
            // was drawn there once.
            int stamps = 0;
            for (const print::DrawOp& op : p.ops) {
                if (op.kind == print::DrawOp::Kind::Text && op.text == "2031-07-14 09:00:00")
                    ++stamps;
                // Holds for each drawing operation, lines as well as text: nothing reaches below
                // 285 mm.
                EXPECT_LE(op.rect.bottom(), 285);
            }
            EXPECT_EQ(stamps, 1);
        }
    }
}

// Long names, long descriptions and ten-digit amounts print whole in every report: text runs on
// in more lines, amounts get smaller type; no cell is wider than its column, nothing is cut.
TEST(CashBookReports, LongValuesPrintWholeInTheirColumns)
{
    const QString name = QStringLiteral("가나다라마바사아자차카타");        // 12 syllables
    const QString text = QStringLiteral("하나둘셋넷다섯여섯일곱여덟아홉");  // 14 syllables
    const QString spaced = QStringLiteral("점심 식사 거래처 접대 및 회의 다과 구입");
    const QDateTime at(kToday, QTime(9, 0));
    // Built from given lines without a store. The balances fit the amounts: 1234567890 -
    // 9876543210 = -8641975320, and 1000 less is -8641976320.
    const print::Document book = LayoutCashBook(
        {{"2024-03-01", "0001", name, text, 1234567890, 0, 1234567890},
         {"2024-03-02", "0001", name, spaced, 0, 9876543210.0, -8641975320.0},
         {"2024-03-03", "0001", QStringLiteral("식비"), QStringLiteral("짧은 글"), 0, 1000, -8641976320.0}},
        at);
    const print::Document ledger = LayoutLedger(
        {{"0001", name, {{"2024-03-01", text, 123456789012.0, 0}, {"2024-03-02", spaced, 0, 987654321098.0}}}}, at);
    const print::Document totals = LayoutAccountTotals({{"0001", name, 1234567890, 9876543210.0}}, at);

    for (const print::Document* doc : {&book, &ledger, &totals}) {
        QString all;
        for (const print::Page& p : doc->pages)
            for (const print::DrawOp& op : p.ops) {
                if (op.kind != print::DrawOp::Kind::Text)
                    continue;
                // A text that runs on is drawn in several pieces, so the pieces are joined before
                // the whole value is looked for.
                all += op.text;
                EXPECT_FALSE(op.text.contains(u'…'));
                // Printing cuts what is wider than its place.
                EXPECT_LE(print::textWidthMm(op.font, op.text), op.rect.width()) << op.text.toStdString();
            }
        // A break at a space can drop the space, so both sides are compared without any. This also
        // joins a label to its amount, as in the ledger's checks.
        all.remove(u' ');
        // The account totals have no description column, so just the name is looked for there.
        for (const QString& whole : {name, text, QString(spaced).remove(u' ')})
            if (doc != &totals || whole == name) {
                EXPECT_TRUE(all.contains(whole)) << whole.toStdString();
            }
        // The expense sum is 9876543210 + 1000 = 9876544210, which appears in the end line alone.
        if (doc == &book)
            for (const char* amount : {"1,234,567,890", "9,876,543,210", "-8,641,975,320", "-8,641,976,320",
                                       "9,876,544,210"}) { // the last: the expense sum
                EXPECT_TRUE(all.contains(QString::fromLatin1(amount))) << amount;
            }
        if (doc == &ledger)
            for (const char* amount : {"수입소계123,456,789,012", "지출소계987,654,321,098", "수입합계123,456,789,012"}) {
                EXPECT_TRUE(all.contains(QString::fromUtf8(amount))) << amount;
            }
    }
    // The description that ran on makes its row taller; the rows stay in order down the page.
    double lastTop = 0;
    // Picks the date cells by their place near the left edge and their text. Each must start
    // strictly lower than the one before, so a row made taller has to push the next one down.
    for (const print::DrawOp& op : book.pages[0].ops)
        if (op.kind == print::DrawOp::Kind::Text && op.rect.left() < 20 && op.text.startsWith("2024-03-0")) {
            EXPECT_GT(op.rect.top(), lastTop);
            lastTop = op.rect.top();
        }
}
