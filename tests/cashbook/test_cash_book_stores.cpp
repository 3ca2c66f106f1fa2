// The cash book's own SQL on both stores the program runs on (the shop's SQLite file and a
// PostgreSQL server): balances in date and Num order, a stopped or failed recompute undone,
// the period deletion with its carry-forward entry, the code search and the report queries.
#include "cashbook/cash_book.h"
#include "cashbook/cash_book_reports.h"
#include "fixed_clock.h"
#include "store/connection.h"
#include "store_fixture.h"

#include <gtest/gtest.h>

#include <QSqlQuery>

using namespace kelda;
using namespace kelda::cashbook;
using kelda::test::StoreFixture;

namespace {

class CashBookStores : public kelda::test::BackendTest {};
KELDA_ON_BOTH_STORES(CashBookStores);

void book(StoreFixture& f, const QString& date, double in, double out, const QString& code = "0001")
{
    f.sql("INSERT INTO Account (GDate, GaejungCode, GaejungName, InOutText, Inpay, Outpay, Bigo) "
          "VALUES (?, ?, ?, ?, ?, ?, '')",
          {date, code, QStringLiteral("계정 ") + code, date, in, out});
}

QList<double> balances(StoreFixture& f)
{
    QList<double> out;
    QSqlQuery q = f.sql("SELECT Janpay FROM Account ORDER BY GDate, Num");
    while (q.next())
        out.append(q.value(0).isNull() ? -1 : q.value(0).toDouble());
    return out;
}

} // namespace

TEST_P(CashBookStores, BalancesPeriodDeletionAndReports)
{
    test::FixedClock clock(QDate(2031, 7, 14));
    StoreFixture f(GetParam());
    f.sql("INSERT INTO GaeJung (GaejungCode, GaejungName, Gubun) VALUES ('0001', ?, ?), ('0003', ?, ?)",
          {QStringLiteral("식비"), kExpense, QStringLiteral("매출"), kIncome});
    // The period below runs from the first of these days to the last.
    book(f, "2024-03-31", 0, 500);
    book(f, "2024-03-01", 10000, 0, "0003");
    book(f, "2024-03-01", 0, 3000);
    book(f, "2024-02-01", 1000, 0, "0009");

    // Interrupted after every balance was written: nothing of it stays.
    EXPECT_THROW(RecalcBalances(f.db(),
                                [](int done, int total) {
                                    if (done == total)
                                        throw StoreError(QStringLiteral("disk full"));
                                    return true;
                                }),
                 StoreError);
    EXPECT_EQ(balances(f), (QList<double>{-1, -1, -1, -1}));
    EXPECT_FALSE(RecalcBalances(f.db(), [](int done, int total) { return done < total; }));
    EXPECT_EQ(balances(f), (QList<double>{-1, -1, -1, -1}));
    ASSERT_TRUE(RecalcBalances(f.db()));
    EXPECT_EQ(balances(f), (QList<double>{1000, 11000, 8000, 7500}));

    EXPECT_EQ(NextGaejungCode(f.db()), "0004");
    EXPECT_EQ(NearestGaejungCode(f.db(), CodeSearchKey("2")), "0003");
    EXPECT_EQ(NearestGaejungCode(f.db(), CodeSearchKey("x")), "0001");

    const QList<CashBookLine> lines = LoadCashBook(f.db(), "2024-03-01", "2024-03-31");
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].code, "0003");
    EXPECT_EQ(lines[2].balance, 7500);
    const QList<LedgerGroup> ledger = LoadLedger(f.db(), "2024-01-01", "2024-12-31");
    ASSERT_EQ(ledger.size(), 2); // "0009" is not on the account list
    EXPECT_EQ(ledger[0].lines.size(), 2);
    EXPECT_EQ(LoadAccountTotals(f.db(), "2024-01-01", "2024-12-31").size(), 3);

    const PeriodSums s = DeletePeriod(f.db(), "2024-03-01", "2024-03-31");
    EXPECT_EQ(s.income, 10000);
    EXPECT_EQ(s.expense, 3500);
    ASSERT_TRUE(RecalcBalances(f.db()));
    EXPECT_EQ(balances(f), (QList<double>{1000, 7500}));
    EXPECT_EQ(store::scalar(f.db(), "SELECT InOutText FROM Account WHERE GaejungCode = '0000' AND GDate = '2031-07-14'")
                  .toString(),
              "2024-03-01~2024-03-31");
    EXPECT_TRUE(DeleteEntry(f.db(), store::scalar(f.db(), "SELECT MIN(Num) FROM Account").toLongLong()));
    EXPECT_EQ(balances(f), (QList<double>{6500}));
}
