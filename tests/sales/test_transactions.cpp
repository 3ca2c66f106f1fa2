// Sales, returns, receivable payments and gifts against a real store (the SQLite file and a
// PostgreSQL database): codes, stored values,
// customer totals, stock, reversal, and that no half transaction survives an error or a kill.
#include "sales/transactions.h"
#include "staff/session.h"
#include "store/create_db.h"
#include "store/dm.h"
#include "store/transaction.h"
#include "store_fixture.h"
#include "text/clock.h"
#include "text/text_utils.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>
#include <vector>
#include <map>

using namespace kelda;
using kelda::test::Backend;
using kelda::test::StoreFixture;

// Commits sales, returns, receivable payments and gifts, reverses them, and compares the stored
// rows, customer totals and stock with figures worked out by hand, with a model kept beside the
// store, and with sums over the rows themselves. Shop prepares customers, products and the cart,
// and its builders turn the selected customer and the cart into the values the commit functions
// take. A reversal goes by the key of a Pay row, so a test first moves DbPay to that row or reads
// the key from it. The later tests run separate commit-loop processes on the same store, killed or
// side by side, and expectInvariants then judges what they left. The last test drives the
// repetition of a transaction after a conflict.
class Transactions : public kelda::test::BackendTest {};
KELDA_ON_BOTH_STORES(Transactions);

namespace {

// A store under a clock held at 10:30 on 2026-03-06, so that visit dates and times can be compared
// exactly. The clock is set outside this object, so the destructor must release it or later tests
// would run at this time too.
struct Shop : StoreFixture {
    explicit Shop(Backend backend) : StoreFixture(backend)
    {
        setClock(QDateTime(QDate(2026, 3, 6), QTime(10, 30)));
    }
    ~Shop() { setClock(std::nullopt); }

    // The row is inserted behind the data module's back, so DbGomast has to be refreshed before it
    // can find it. The new customer ends up selected; after several calls that is the last one.
    void customer(const QString& gono, const QString& level)
    {
        sql("INSERT INTO Gomast (Gono, gName, gLevel) VALUES (?, ?, ?)", {gono, "고객" + gono, level});
        dm().DbGomast->refresh();
        select(gono);
    }
    // A failed ASSERT leaves just this helper, not the test that called it; the test goes on with
    // whatever customer was selected before.
    void select(const QString& gono) { ASSERT_TRUE(dm().DbGomast->locate("Gono", gono)); }
    void product(const QString& code, int stock)
    {
        sql("INSERT INTO Sangpum (SangCode, SangName, Jaego) VALUES (?, ?, ?)", {code, "상품" + code, stock});
    }
    // The quantity is a double because a cart may hold part of a unit, such as 1.6.
    struct Line {
        QString code;
        double su;
        double danga;
        double dc = 0;
    };
    // Replaces the whole cart. SumPay is quantity times price before the discount, which stays in
    // its own column, and the cost is 60% of the price: {"A", 2, 10000, 2000} stores SumPay 20000,
    // DcPay 2000 and InPay 6000. The codes need no row in Sangpum, which the tests use for lines
    // without a product.
    void cart(const QList<Line>& lines)
    {
        sql("DELETE FROM SalesTmp");
        for (const Line& l : lines)
            sql("INSERT INTO SalesTmp (SangCode, BarCode, SangName, InPay, Danga, Su, DcPay, SumPay) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                {l.code, "880" + l.code, "상품" + l.code, l.danga * 0.6, l.danga, l.su, l.dc, l.su * l.danga});
    }
    // The column name goes into the SQL text because names cannot be bound as parameters; the
    // customer number is bound. A customer without a row gives an invalid value, which the
    // deletion check relies on.
    QVariant cust(const QString& gono, const char* field)
    {
        return store::scalar(db(), QStringLiteral("SELECT %1 FROM Gomast WHERE Gono = ?").arg(field), {gono});
    }
    // A product without a row reads as 0, just like one that is sold out.
    int stock(const QString& code)
    {
        return store::scalar(db(), "SELECT Jaego FROM Sangpum WHERE SangCode = ?", {code}).toInt();
    }
    // Returns the query already standing on its row, ready for value(). The check is an EXPECT
    // because ASSERT cannot be used in a function that returns something.
    QSqlQuery pay(const QString& code)
    {
        QSqlQuery q = sql("SELECT * FROM Pay WHERE SalesCode = ?", {code});
        EXPECT_TRUE(q.next()) << code.toStdString();
        return q;
    }
    // Puts DbPay on the row, so that currentKey() afterwards is the key to hand to
    // ReverseTransaction.
    void selectPay(const QString& code) { ASSERT_TRUE(dm().DbPay->locate("SalesCode", code)); }
    // The values the screens build: the selected customer, the date, the cart's lines.
    QString gono() { return dm().DbGomast->text("Gono"); }
    // Customer and cart are read at the moment of the call, so select and cart have to come first.
    Sale sale(const QString& date, const SaleFigures& f) { return {gono(), date, ReadCart(db()), f}; }
    ReceivablePayment payment(const QString& date, double cash, double card, double points, const QString& remark,
                              const QString& company)
    {
        return {gono(), date, cash, card, points, remark, company};
    }
    // The cart lines become the gift's lines with code, name and sum. The points of the gift are
    // given apart from them and are not derived from the lines.
    Gift gift(const QString& date, double points)
    {
        Gift g{gono(), date, {}, points};
        for (const SaleLine& l : ReadCart(db()))
            g.lines.append({l.sangCode, l.sangName, l.sumPay});
        return g;
    }

    // From now until the guard ends, every change of the product stock fails in the engine, as
    // a full disk or a lost lock would.
    struct FailingStock {
        // PostgreSQL needs a function for its trigger, while SQLite takes the statement in the
        // trigger itself. Either fires per changed row, so the failure comes only if the sold
        // product has a row in Sangpum. SQLite's ABORT undoes just the failing statement and
        // leaves the transaction open, so the earlier writes vanish only if the commit rolls back.
        explicit FailingStock(Shop& shop) : shop(shop)
        {
            if (shop.backend() == Backend::Postgres) {
                shop.sql("CREATE FUNCTION refuse_change() RETURNS trigger LANGUAGE plpgsql AS "
                         "$$ BEGIN RAISE EXCEPTION 'disk full'; END $$");
                shop.sql("CREATE TRIGGER no_stock BEFORE UPDATE OF Jaego ON Sangpum FOR EACH ROW "
                         "EXECUTE FUNCTION refuse_change()");
            } else {
                shop.sql("CREATE TRIGGER no_stock BEFORE UPDATE OF Jaego ON Sangpum "
                         "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
            }
        }
        // PostgreSQL names a trigger together with its table. The function refuse_change stays
        // behind there, so one store can set up this guard once.
        ~FailingStock()
        {
            shop.sql(shop.backend() == Backend::Postgres ? "DROP TRIGGER no_stock ON Sangpum" : "DROP TRIGGER no_stock");
        }
        Shop& shop;
    };
};

// The split adds up, as the commit demands: 50000 - 5000 discount - 20000 card - 1000 points -
// 20000 cash leaves 4000 receivable.
SaleFigures vipFigures()
{
    SaleFigures f;
    f.total = 50000;
    f.discount = 5000;
    f.cost = 30000;
    f.card = 20000;
    f.points = 1000;
    f.cash = 20000;
    f.receivable = 4000;
    f.cardCompany = "국민카드";
    return f;
}

} // namespace

TEST_P(Transactions, CodesCountPerDayAndAreNeverGivenBack)
{
    Shop s(GetParam());
    s.customer("00001", "실버");
    s.cart({{"A", 1, 1000}});
    SaleFigures f;
    f.total = f.cash = 1000;
    EXPECT_EQ(CommitSale(s.dm(), s.sale("2026-03-05", f)).code, "2026030500001");
    EXPECT_EQ(CommitSale(s.dm(), s.sale("2026-03-05", f)).code, "2026030500002");
    // Sales and payments draw on the same counter of the day, so the payment takes number 3.
    EXPECT_EQ(CommitReceivablePayment(s.dm(), s.payment("2026-03-05", 100, 0, 0, "메모", "")).code, "2026030500003");
    s.selectPay("2026030500002");
    ReverseTransaction(s.dm(), s.dm().DbPay->currentKey(), level::Master);
    // Number 2 was reversed and its row is gone, yet the next sale takes 4: the counter is kept
    // apart from the rows and does not go back.
    EXPECT_EQ(CommitSale(s.dm(), s.sale("2026-03-05", f)).code, "2026030500004");
    // A new date starts its own counter at 1.
    EXPECT_EQ(CommitGift(s.dm(), s.gift("2026-03-06", 0)).code, "2026030600001");

    // Cnt holds the last number given. The number is padded to five digits but not cut, so the
    // code after 99999 is one character longer.
    s.sql("UPDATE SalesCode SET Cnt = 99999 WHERE GDate = '2026-03-05'");
    EXPECT_EQ(CommitSale(s.dm(), s.sale("2026-03-05", f)).code, "20260305100000") << "six digits from the 100,000th";
}

TEST_P(Transactions, BackDatedSaleTakesThatDaysNumberButCountsTodaysVisit)
{
    Shop s(GetParam());
    s.customer("00001", "실버");
    s.cart({{"A", 1, 1000}});
    SaleFigures f;
    f.total = f.cash = 1000;
    const QString code = CommitSale(s.dm(), s.sale("2026-03-05", f)).code;
    EXPECT_EQ(code, "2026030500001");
    QSqlQuery p = s.pay(code);
    // Date, month and weekday come from the date of the sale, the time from the clock.
    EXPECT_EQ(p.value("GDate").toString(), "2026-03-05");
    EXPECT_EQ(p.value("GMonth").toString(), "2026-03");
    EXPECT_EQ(p.value("GWeek").toString(), QStringLiteral("목"));
    EXPECT_EQ(p.value("GTime").toString(), "10:30");
    // The visit belongs to the day on the clock, not to the date of the sale.
    EXPECT_EQ(s.cust("00001", "LastDate").toString(), "2026-03-06");
    EXPECT_EQ(s.cust("00001", "Incount").toInt(), 1);
    CommitReturn(s.dm(), s.sale("2026-03-06", f));
    EXPECT_EQ(s.cust("00001", "Incount").toInt(), 1) << "one visit a day, returns included";
    // The clock itself has to move for a second visit, since the date in the payment does not
    // decide it. The payment also shows that a customer who buys nothing still counts as a visit.
    setClock(QDateTime(QDate(2026, 3, 7), QTime(9, 0)));
    CommitReceivablePayment(s.dm(), s.payment("2026-03-07", 10, 0, 0, "", ""));
    EXPECT_EQ(s.cust("00001", "Incount").toInt(), 2);
}

TEST_P(Transactions, VipSaleSplitAndTheSameAsAReturn)
{
    Shop s(GetParam());
    s.customer("00001", "VIP");
    s.product("A", 10);
    s.product("B", 10);
    // The lines match vipFigures: 20000 + 30000 is the total of 50000, the discounts 2000 + 3000
    // are its 5000, and 60% of the total is its cost of 30000.
    s.cart({{"A", 2, 10000, 2000}, {"B", 3, 10000, 3000}});

    const CommittedTransaction sold = CommitSale(s.dm(), s.sale("2026-03-06", vipFigures()));
    const QString code = sold.code;
    QSqlQuery p = s.pay(code);
    // The derived fields: BonusPoint is 10% of 20000 cash plus 5% of 20000 card, 2000 + 1000 =
    // 3000. NetPay is total less discount less cost, 50000 - 5000 - 30000 = 15000. The return
    // below is checked against this same table with the sign turned.
    const std::map<QString, double> sale = {{"InSumPay", 30000}, {"SumPay", 50000}, {"DcPay", 5000},
                                            {"CashPay", 20000},  {"CreditPay", 20000}, {"MiPay", 4000},
                                            {"UsePoint", 1000},  {"BonusPoint", 3000}, {"NetPay", 15000}};
    for (const auto& [field, value] : sale)
        EXPECT_DOUBLE_EQ(p.value(field).toDouble(), value) << field.toStdString();
    EXPECT_EQ(p.value("Gjong").toString(), QStringLiteral("판매"));
    // The note names the first line and counts the others, here one.
    EXPECT_EQ(p.value("Bigo").toString(), QStringLiteral("상품A 외 1 종"));
    EXPECT_EQ(p.value("CardSa").toString(), QStringLiteral("국민카드"));
    // The balance gains what was earned less what was spent: 3000 - 1000 = 2000.
    EXPECT_DOUBLE_EQ(s.cust("00001", "BonusJanPay").toDouble(), 2000);
    EXPECT_DOUBLE_EQ(s.cust("00001", "MiPay").toDouble(), 4000);
    EXPECT_DOUBLE_EQ(s.cust("00001", "Outpay").toDouble(), 50000);
    EXPECT_EQ(s.stock("A"), 8);
    EXPECT_EQ(s.stock("B"), 7);
    EXPECT_EQ(sold.code, "2026030600001");
    EXPECT_EQ(sold.gono, "00001");
    EXPECT_EQ(sold.date, "2026-03-06");
    EXPECT_EQ(sold.kind, QStringLiteral("판매"));
    EXPECT_EQ(sold.kindText(), QStringLiteral(" 판매"));
    EXPECT_DOUBLE_EQ(sold.amount, 50000);
    EXPECT_DOUBLE_EQ(sold.points, 2000);
    QSqlQuery line = s.sql("SELECT Su, DcPay, SumPay, Barcode FROM Sales WHERE SalesCode = ? ORDER BY Num", {code});
    ASSERT_TRUE(line.next());
    EXPECT_EQ(line.value(0).toInt(), 2);
    EXPECT_EQ(line.value(3).toString(), "880A");

    // The same positive figures go in; CommitReturn turns the signs itself when it stores them.
    // With sale and return equal, the customer's totals come back to 0 and the stock to 10.
    const CommittedTransaction back = CommitReturn(s.dm(), s.sale("2026-03-06", vipFigures()));
    const QString ret = back.code;
    QSqlQuery r = s.pay(ret);
    for (const auto& [field, value] : sale)
        EXPECT_DOUBLE_EQ(r.value(field).toDouble(), -value) << field.toStdString();
    EXPECT_EQ(r.value("Gjong").toString(), QStringLiteral("반품"));
    EXPECT_DOUBLE_EQ(s.cust("00001", "BonusJanPay").toDouble(), 0);
    EXPECT_DOUBLE_EQ(s.cust("00001", "MiPay").toDouble(), 0);
    EXPECT_DOUBLE_EQ(s.cust("00001", "Outpay").toDouble(), 0);
    EXPECT_EQ(s.stock("A"), 10);
    EXPECT_EQ(s.stock("B"), 10);
    EXPECT_DOUBLE_EQ(back.amount, 50000) << "positive for a return too";
    // Unlike the amount, the points keep their sign: the customer loses the 2000 net points the
    // sale gave.
    EXPECT_DOUBLE_EQ(back.points, -2000);
    EXPECT_EQ(back.kindText(), QStringLiteral(" 반품"));
    QSqlQuery rl = s.sql("SELECT Su, DcPay, SumPay, Barcode FROM Sales WHERE SalesCode = ? ORDER BY Num", {ret});
    ASSERT_TRUE(rl.next());
    EXPECT_EQ(rl.value(0).toInt(), -2);
    EXPECT_DOUBLE_EQ(rl.value(1).toDouble(), -2000);
    EXPECT_DOUBLE_EQ(rl.value(2).toDouble(), -20000);
    EXPECT_TRUE(rl.value(3).isNull()) << "a return line keeps no barcode";
}

TEST_P(Transactions, PointRatesByLevel)
{
    Shop s(GetParam());
    // Setup holds percentages, the rates are fractions: 10 becomes 0.10. All six differ, so a
    // mixed-up column would show.
    s.sql("UPDATE Setup SET CashVIP = 10, CreditVIP = 5, CashGOLD = 7, CreditGOLD = 3, CashSILVER = 2, CreditSILVER = 1");
    struct Case {
        const char* level;
        double cash, card;
    };
    // VIP is recognised in either case, the gold level only by its Korean name here; "Gold" and an
    // empty level fall to the silver rates.
    const Case cases[] = {{"VIP", .10, .05}, {"vip", .10, .05}, {"골드", .07, .03},
                          {"Gold", .02, .01}, {"실버", .02, .01}, {"", .02, .01}};
    for (const Case& c : cases) {
        const PointRates r = SelectPointRates(QString::fromUtf8(c.level));
        EXPECT_DOUBLE_EQ(r.cash, c.cash) << c.level;
        EXPECT_DOUBLE_EQ(r.card, c.card) << c.level;
    }
    s.customer("00001", "VIP");
    // One line of 12345 paid in cash at 10% earns 1234.5, a figure that any rounding would change.
    s.cart({{"A", 1, 12345}});
    SaleFigures f;
    f.total = f.cash = 12345;
    CommitSale(s.dm(), s.sale("2026-03-06", f));
    EXPECT_DOUBLE_EQ(s.cust("00001", "BonusJanPay").toDouble(), 1234.5) << "points are not rounded";
}

TEST_P(Transactions, ReceivablePaymentOfASilverCustomer)
{
    Shop s(GetParam());
    s.customer("00001", "실버");
    const CommittedTransaction paid = CommitReceivablePayment(s.dm(), s.payment("2026-03-06", 10000, 0, 2000, "외상 입금", ""));
    const QString code = paid.code;
    QSqlQuery p = s.pay(code);
    // Cash and points both pay off the debt: 10000 + 2000 lower it by 12000, below zero here
    // because nothing was owed.
    EXPECT_DOUBLE_EQ(p.value("MiPay").toDouble(), -12000);
    // For a payment the stored BonusPoint is already net of the points used: 10% of 10000 cash is
    // 1000, less 2000 gives -1000. Subtracting UsePoint again when adding up a balance would count
    // it twice.
    EXPECT_DOUBLE_EQ(p.value("BonusPoint").toDouble(), -1000);
    EXPECT_DOUBLE_EQ(p.value("UsePoint").toDouble(), 2000);
    // A payment has no goods, so its cost stays null rather than 0, and an empty card company is
    // stored as null too.
    EXPECT_TRUE(p.value("InSumPay").isNull());
    EXPECT_EQ(p.value("Bigo").toString(), QStringLiteral("외상 입금"));
    EXPECT_TRUE(p.value("CardSa").isNull());
    EXPECT_DOUBLE_EQ(s.cust("00001", "BonusJanPay").toDouble(), -1000);
    EXPECT_DOUBLE_EQ(s.cust("00001", "MiPay").toDouble(), -12000);
    EXPECT_DOUBLE_EQ(paid.amount, 10000);
    EXPECT_DOUBLE_EQ(paid.points, -3000) << "the stored BonusPoint less the points used";
    EXPECT_EQ(paid.kindText(), QStringLiteral(" 입금"));
    EXPECT_EQ(s.count("Sales"), 0);
}

TEST_P(Transactions, ReversalRestoresTotalsAndStockForEveryKind)
{
    Shop s(GetParam());
    s.customer("00001", "VIP");
    s.product("A", 5);
    s.product("B", 5);
    // Starting totals other than zero tell a reversal that subtracts its own amounts from one that
    // merely clears the totals.
    s.sql("UPDATE Gomast SET Outpay = 777, BonusJanPay = 55, MiPay = 33");
    using Commit = std::function<QString()>;
    // Each commit fills its own cart when it runs, not when the list is built. The figures of
    // vipFigures do not match these small carts, so this test also counts on the commit not
    // comparing the lines with the total. The 1.6 of B checks that a reversal gives back just what
    // a fractional quantity took.
    const QList<std::pair<const char*, Commit>> kinds = {
        {"sale", [&] { s.cart({{"A", 2, 1000}, {"B", 1.6, 500}}); return CommitSale(s.dm(), s.sale("2026-03-06", vipFigures())).code; }},
        {"return", [&] { s.cart({{"A", 2, 1000}}); return CommitReturn(s.dm(), s.sale("2026-03-06", vipFigures())).code; }},
        {"payment", [&] { return CommitReceivablePayment(s.dm(), s.payment("2026-03-06", 3000, 2000, 500, "", "BC")).code; }},
        {"gift", [&] { s.cart({{"G1", 1, 0}}); return CommitGift(s.dm(), s.gift("2026-03-06", 300)).code; }},
    };
    for (const auto& [name, commit] : kinds) {
        const QString code = commit();
        // Sale and return must first have moved the stock, or finding 5 again after the reversal
        // would prove nothing. Payments have no lines, and a gift leaves the product stock alone.
        EXPECT_TRUE(s.stock("A") != 5 || std::string(name) == "payment" || std::string(name) == "gift") << name;
        s.selectPay(code);
        ReverseTransaction(s.dm(), s.dm().DbPay->currentKey(), level::Master);
        EXPECT_DOUBLE_EQ(s.cust("00001", "Outpay").toDouble(), 777) << name;
        EXPECT_DOUBLE_EQ(s.cust("00001", "BonusJanPay").toDouble(), 55) << name;
        EXPECT_DOUBLE_EQ(s.cust("00001", "MiPay").toDouble(), 33) << name;
        EXPECT_EQ(s.stock("A"), 5) << name;
        EXPECT_EQ(s.stock("B"), 5) << name;
        EXPECT_EQ(s.count("Pay"), 0) << name;
        EXPECT_EQ(s.count("Sales"), 0) << name;
    }
    // Four commits on one day make one visit, and reversing them does not take it back.
    EXPECT_EQ(s.cust("00001", "Incount").toInt(), 1) << "visits stay";
    EXPECT_EQ(s.cust("00001", "LastDate").toString(), "2026-03-06");
}

TEST_P(Transactions, LineWithoutProductDescriptionsAndRestrictedReversal)
{
    Shop s(GetParam());
    s.customer("00001", "실버");
    s.product("A", 4);
    // GONE and C have no product row. Their lines are stored all the same, and just the stock of A
    // goes down, from 4 to 3.
    s.cart({{"GONE", 1, 100}, {"A", 1, 100}, {"C", 1, 100}});
    SaleFigures f;
    f.total = f.cash = 300;
    const QString code = CommitSale(s.dm(), s.sale("2026-03-06", f)).code;
    EXPECT_EQ(s.count("Sales"), 3);
    EXPECT_EQ(s.stock("A"), 3);
    EXPECT_EQ(s.pay(code).value("Bigo").toString(), QStringLiteral("상품GONE 외 2 종"));
    // The count includes the named line: 1 gives the name alone, 3 gives the name and 2 others.
    EXPECT_EQ(TransactionDescription("우유", 1), QStringLiteral("우유"));
    EXPECT_EQ(TransactionDescription("우유", 3), QStringLiteral("우유 외 2 종"));

    s.selectPay(code);
    // The level is given as an argument and refused with an exception; the row and the stock
    // checked afterwards show that nothing was undone before the refusal.
    for (const QString& lvl : {level::Restricted, level::Denied})
        EXPECT_THROW(ReverseTransaction(s.dm(), s.dm().DbPay->currentKey(), lvl), StoreError);
    EXPECT_EQ(s.count("Pay"), 1);
    EXPECT_EQ(s.stock("A"), 3);
}

TEST_P(Transactions, AFailureHalfWayLeavesNothingBehind)
{
    Shop s(GetParam());
    s.customer("00001", "실버");
    s.product("A", 4);
    s.cart({{"A", 1, 100}});
    SaleFigures f;
    f.total = f.cash = 100;
    {
        // The last write of a sale is the stock: make it fail.
        Shop::FailingStock failing(s);
        // A plain try is used instead of EXPECT_THROW because the message matters: it must carry
        // the engine's own text, which shows that the sale failed at the trigger and not earlier.
        try {
            CommitSale(s.dm(), s.sale("2026-03-06", f));
            ADD_FAILURE() << "the sale must fail";
        } catch (const StoreError& e) {
            EXPECT_TRUE(e.message().contains("disk full")) << e.message().toStdString();
        }
        EXPECT_EQ(s.count("Pay"), 0);
        EXPECT_EQ(s.count("Sales"), 0);
        EXPECT_EQ(s.count("SalesCode"), 0) << "not even the counter moved";
        EXPECT_DOUBLE_EQ(s.cust("00001", "Outpay").toDouble(), 0);
        EXPECT_EQ(s.cust("00001", "Incount").toInt(), 0);
    }
    // The guard's block has ended, so the trigger is gone and the same sale goes through. It takes
    // number 1, since the failed attempt used none up.
    EXPECT_EQ(CommitSale(s.dm(), s.sale("2026-03-06", f)).code, "2026030600001");
}

// The value says whose transaction it is: the customer the data module stands on does not
// count, and a customer number that is no customer writes nothing.
TEST_P(Transactions, TheValueNamesTheCustomerNotTheCurrentRow)
{
    Shop s(GetParam());
    s.customer("00001", "실버");
    s.customer("00002", "VIP");
    s.product("A", 5);
    s.cart({{"A", 1, 3000}});
    SaleFigures f;
    f.total = f.cash = 3000;
    // The customer is written into the value by hand, and the data module is then moved to another
    // one. If a commit still took its customer from DbGomast, the amounts would land on 00002.
    Sale sale{"00001", "2026-03-06", ReadCart(s.db()), f};
    s.select("00002");
    const CommittedTransaction sold = CommitSale(s.dm(), sale);
    EXPECT_EQ(sold.gono, "00001");
    EXPECT_DOUBLE_EQ(s.cust("00001", "Outpay").toDouble(), 3000);
    EXPECT_DOUBLE_EQ(s.cust("00001", "BonusJanPay").toDouble(), 300) << "at the silver rate of 00001";
    EXPECT_DOUBLE_EQ(s.cust("00002", "Outpay").toDouble(), 0);
    EXPECT_EQ(s.pay(sold.code).value("Gono").toString(), "00001");

    const CommittedTransaction paid = CommitReceivablePayment(s.dm(), {"00001", "2026-03-06", 1000, 0, 0, "", ""});
    EXPECT_EQ(s.pay(paid.code).value("Gono").toString(), "00001");
    // Built without the cart: the gift's note comes from the name in its own line.
    const CommittedTransaction given = CommitGift(s.dm(), {"00001", "2026-03-06", {{"G1", "우산", 100}}, 100});
    EXPECT_EQ(s.pay(given.code).value("Gono").toString(), "00001");
    EXPECT_EQ(s.pay(given.code).value("Bigo").toString(), QStringLiteral("우산"));
    EXPECT_DOUBLE_EQ(s.cust("00002", "BonusJanPay").toDouble(), 0);

    // An unknown number and an empty one are both refused. The counts below are still those of the
    // three good commits: three Pay rows, and one piece of A sold.
    sale.gono = "99999";
    EXPECT_THROW(CommitSale(s.dm(), sale), StoreError);
    sale.gono.clear();
    EXPECT_THROW(CommitSale(s.dm(), sale), StoreError);
    EXPECT_EQ(s.count("Pay"), 3);
    EXPECT_EQ(s.stock("A"), 4);

    // A reversal takes the row it is given, not the one the transactions stand on.
    s.select("00002");
    // The key is read straight from the Pay row, without moving DbPay, while DbGomast stands on
    // 00002.
    const QVariant saleRow = s.pay(sold.code).value("Num");
    ReverseTransaction(s.dm(), saleRow, level::Master);
    EXPECT_EQ(s.count("Pay"), 2);
    EXPECT_EQ(s.stock("A"), 5);
    // Payments and gifts do not add to Outpay, so with the sale undone it is back at 0 although
    // their rows are still there.
    EXPECT_DOUBLE_EQ(s.cust("00001", "Outpay").toDouble(), 0);
    // So does the deletion of a customer.
    DeleteCustomer(s.dm(), "00001", level::Master);
    // Deleting the customer takes the remaining payment and gift rows along.
    EXPECT_EQ(s.count("Pay"), 0);
    EXPECT_FALSE(s.cust("00001", "Gono").isValid());
    EXPECT_EQ(s.cust("00002", "Gono").toString(), "00002");
    EXPECT_THROW(DeleteCustomer(s.dm(), "00002", level::Restricted), StoreError);
    EXPECT_EQ(s.cust("00002", "Gono").toString(), "00002");
}

// The commit keeps the payment split the sale entry shows and the largest amount: a value that
// breaks either is refused whole, before anything is written.
TEST_P(Transactions, TheSplitAndTheLargestAmountAreCheckedBeforeAnythingIsWritten)
{
    Shop s(GetParam());
    s.customer("00001", "실버");
    s.product("A", 5);
    s.cart({{"A", 1, 10000}});
    const Sale good = s.sale("2026-03-06", vipFigures());
    // ReceivableRest is what the customer still owes after all the other parts: 50000 - 5000 -
    // 20000 - 1000 - 20000 = 4000. CashRest is the cash that would leave nothing owing, so it
    // comes to 24000.
    EXPECT_DOUBLE_EQ(good.figures.receivable, ReceivableRest(50000, 5000, 20000, 1000, 20000));
    EXPECT_DOUBLE_EQ(CashRest(50000, 5000, 20000, 1000), 24000);
    struct Case {
        const char* name;
        std::function<void(Sale&)> spoil;
    };
    // Each case spoils one rule and leaves the others intact. The oversized total raises the
    // receivable by the same 2e12 - 50000, so the split still adds up and just the size can be
    // refused. The oversized line leaves the figures untouched, so the lines must be checked on
    // their own. The date is an input mask left blank, with its separators but no digits.
    const Case cases[] = {
        {"receivable off by a won", [](Sale& v) { v.figures.receivable += 1; }},
        {"cash without the receivable", [](Sale& v) { v.figures.cash += 500; }},
        {"discount not in the split", [](Sale& v) { v.figures.discount = 0; }},
        {"total beyond the largest", [](Sale& v) { v.figures.total = 2e12; v.figures.receivable += 2e12 - 50000; }},
        {"a line beyond the largest", [](Sale& v) { v.lines[0].sumPay = 1e13; }},
        {"no date", [](Sale& v) { v.date = "    -  -  "; }},
    };
    for (const Case& c : cases) {
        // A fresh copy per case keeps one spoiled value from reaching the next.
        Sale bad = good;
        c.spoil(bad);
        EXPECT_THROW(CommitSale(s.dm(), bad), StoreError) << c.name;
        EXPECT_THROW(CommitReturn(s.dm(), bad), StoreError) << c.name;
    }
    EXPECT_THROW(CommitReceivablePayment(s.dm(), {"00001", "2026-03-06", 2e12, 0, 0, "", ""}), StoreError);
    // The limit holds for the size of an amount whatever its sign, hence a negative one here.
    EXPECT_THROW(CommitGift(s.dm(), {"00001", "2026-03-06", {}, -2e12}), StoreError);
    EXPECT_EQ(s.count("Pay"), 0);
    // The counter has no row either, so the check comes before a number is taken.
    EXPECT_EQ(s.count("SalesCode"), 0);
    EXPECT_EQ(s.stock("A"), 5);
    // The limit itself, 1e12 in either sign, is still allowed.
    EXPECT_TRUE(AmountTooLarge(1e12 + 1));
    EXPECT_FALSE(AmountTooLarge(-1e12));
    // Sums of fractions of won pass.
    Sale fractions = good;
    // Cash of 19999.8999999 leaves a receivable of 4000.0000001. Decimal fractions are inexact in
    // a double, so the check must not refuse a split over differences as small as these.
    fractions.figures.discount = 5000.1;
    fractions.figures.cash = 19999.9 - 0.0000001;
    fractions.figures.receivable = ReceivableRest(50000, 5000.1, 20000, 1000, fractions.figures.cash);
    EXPECT_NO_THROW(CommitSale(s.dm(), fractions));
}

namespace {

// Every customer's totals equal the sums of their rows (points: earned minus used for sales and
// returns, the stored points of a payment, which already count what it used, and minus the
// points of a gift), every product's stock its start minus its lines, and no line or code lives
// without its row.
void expectInvariants(const QSqlDatabase& db, const std::map<QString, int>& startStock)
{
    // Columns 1 to 3 are the stored totals; 4 and 5 are the sums for MiPay and Outpay, 6 the
    // points of sales, returns and payments, 7 the points given away as gifts. A VIP sale earning
    // 3000 and using 1000 adds 2000 to column 6; a payment stored with -1000 adds just that.
    // COALESCE is needed because a sum over no rows is null, and some fields are stored as null.
    QSqlQuery q = store::exec(db,
                              "SELECT g.Gono, COALESCE(g.MiPay,0), COALESCE(g.Outpay,0), COALESCE(g.BonusJanPay,0), "
                              "(SELECT COALESCE(SUM(MiPay),0) FROM Pay p WHERE p.Gono = g.Gono), "
                              "(SELECT COALESCE(SUM(SumPay),0) FROM Pay p WHERE p.Gono = g.Gono), "
                              "(SELECT COALESCE(SUM(COALESCE(BonusPoint,0) - CASE WHEN Gjong = '입금' THEN 0 "
                              "  ELSE COALESCE(UsePoint,0) END),0) FROM Pay p WHERE p.Gono = g.Gono AND p.Gjong <> '사은'), "
                              "(SELECT COALESCE(SUM(UsePoint),0) FROM Pay p WHERE p.Gono = g.Gono AND p.Gjong = '사은') "
                              "FROM Gomast g");
    while (q.next()) {
        const std::string gono = q.value(0).toString().toStdString();
        // The totals were built up one addition at a time and the sums are taken afresh, so
        // doubles may differ in the last digits; the tolerance allows for that.
        EXPECT_NEAR(q.value(1).toDouble(), q.value(4).toDouble(), 1e-6) << gono;
        EXPECT_NEAR(q.value(2).toDouble(), q.value(5).toDouble(), 1e-6) << gono;
        EXPECT_NEAR(q.value(3).toDouble(), q.value(6).toDouble() - q.value(7).toDouble(), 1e-6) << gono;
    }
    for (const auto& [code, start] : startStock) {
        const int jaego = store::scalar(db, "SELECT Jaego FROM Sangpum WHERE SangCode = ?", {code}).toInt();
        // Return lines carry negative quantities, so the plain sum is the net quantity sold. Gift
        // lines are left out because they do not take from the stock.
        const int sold = store::scalar(db, "SELECT COALESCE(SUM(Su),0) FROM Sales WHERE SangCode = ? AND Gjong IN ('판매','반품')",
                                       {code}).toInt();
        EXPECT_EQ(jaego, start - sold) << code.toStdString();
    }
    EXPECT_EQ(store::scalar(db, "SELECT COUNT(*) FROM Sales s WHERE NOT EXISTS "
                                "(SELECT 1 FROM Pay p WHERE p.SalesCode = s.SalesCode)").toInt(), 0);
    // Payments are missing from this list because they have no lines.
    EXPECT_EQ(store::scalar(db, "SELECT COUNT(*) FROM Pay WHERE Gjong IN ('판매','반품','사은') AND NOT EXISTS "
                                "(SELECT 1 FROM Sales s WHERE s.SalesCode = Pay.SalesCode)").toInt(), 0);
    // The counter of a day is at least the number of codes it gave.
    QSqlQuery c = store::exec(db, "SELECT GDate, Cnt, (SELECT COUNT(*) FROM Pay p WHERE p.GDate = SalesCode.GDate) FROM SalesCode");
    // At least, not equal: a reversal deletes its Pay row but leaves the counter where it was.
    while (c.next())
        EXPECT_GE(c.value(1).toInt(), c.value(2).toInt()) << c.value(0).toString().toStdString();
}

// Five products with 1000 in stock each and three customers, few so that the commit loops keep
// meeting on the same rows; the data module closed for them. Gives the starting stock.
std::map<QString, int> fillForCommitLoop(StoreFixture& f)
{
    std::map<QString, int> start;
    for (int p = 1; p <= 5; ++p) {
        f.sql("INSERT INTO Sangpum (SangCode, SangName, Jaego) VALUES (?, ?, 1000)", {QString::asprintf("P%d", p), "상품"});
        start[QString::asprintf("P%d", p)] = 1000;
    }
    for (int c = 1; c <= 3; ++c)
        f.sql("INSERT INTO Gomast (Gono, gLevel) VALUES (?, 'VIP')", {QString::asprintf("%05d", c)});
    // The commit loops are processes of their own and open the store themselves. A test that uses
    // this must call openDm again before it reads the results.
    f.closeDm();
    return start;
}

} // namespace

TEST_P(Transactions, RandomCommitsAndReversalsKeepEveryTotal)
{
    Shop s(GetParam());
    // A fixed seed repeats the same sequence, so a failure can be reproduced.
    QRandomGenerator rng(77);
    std::map<QString, int> start;
    for (int p = 1; p <= 5; ++p) {
        s.product(QString::asprintf("P%d", p), 100);
        start[QString::asprintf("P%d", p)] = 100;
    }
    for (int c = 1; c <= 4; ++c)
        s.customer(QString::asprintf("%05d", c), c % 2 ? "VIP" : "실버");
    // An independent model of what each customer's totals must be.
    std::map<QString, double> mipay, outpay, bonus;
    for (int i = 0; i < 150; ++i) {
        const QString gono = QString::asprintf("%05d", 1 + int(rng.bounded(4)));
        s.select(gono);
        // 0 is a sale, 1 a return, 2 a payment, 3 a gift and 4 the reversal of a random earlier
        // row.
        const int op = int(rng.bounded(5));
        if (op == 4) {
            if (s.dm().DbPay->isEmpty())
                continue;
            // The model books the reversal on the selected customer, so this relies on DbPay
            // showing that customer's rows after select.
            s.dm().DbPay->moveTo(int(rng.bounded(s.dm().DbPay->recordCount())));
            // Read before the reversal, which deletes the row. The stored values carry their
            // signs, so subtracting them fits sales and returns alike.
            const QSqlQuery row = s.pay(s.dm().DbPay->text("SalesCode"));
            const QString kind = row.value("Gjong").toString();
            mipay[gono] -= row.value("MiPay").toDouble();
            outpay[gono] -= row.value("SumPay").toDouble();
            // A payment's stored points already count the points it used.
            if (kind == QStringLiteral("사은"))
                bonus[gono] += row.value("UsePoint").toDouble();
            else if (kind == QStringLiteral("입금"))
                bonus[gono] -= row.value("BonusPoint").toDouble();
            else
                bonus[gono] -= row.value("BonusPoint").toDouble() - row.value("UsePoint").toDouble();
            ReverseTransaction(s.dm(), s.dm().DbPay->currentKey(), level::Master);
            continue;
        }
        // The two lines may name the same product, which checks that its stock is lowered for
        // both. The totals run from 1500 to 3500.
        s.cart({{QString::asprintf("P%d", 1 + int(rng.bounded(5))), double(1 + rng.bounded(3)), 1000},
                {QString::asprintf("P%d", 1 + int(rng.bounded(5))), 1, 500}});
        SaleFigures f;
        f.total = store::scalar(s.db(), "SELECT SUM(SumPay) FROM SalesTmp").toDouble();
        // Cash stays below the total and card may take up to all of the rest, hence the + 1, as
        // bounded excludes its limit. Points are drawn without regard to what is left, so the
        // receivable can go negative: 1500 - 1000 cash - 500 card - 60 points = -60. The split
        // still adds up, and that is what the commit checks.
        f.cash = double(rng.bounded(int(f.total)));
        f.card = double(rng.bounded(int(f.total - f.cash) + 1));
        f.points = double(rng.bounded(100));
        f.receivable = f.total - f.cash - f.card - f.points;
        const PointRates r = SelectPointRates(s.dm().DbGomast->text("gLevel"));
        // Points are worked out here from the rates alone, so the model does not lean on what the
        // commit stored.
        const double earned = f.cash * r.cash + f.card * r.card;
        if (op == 0) {
            CommitSale(s.dm(), s.sale("2026-03-06", f));
            mipay[gono] += f.receivable, outpay[gono] += f.total, bonus[gono] += earned - f.points;
        } else if (op == 1) {
            CommitReturn(s.dm(), s.sale("2026-03-06", f));
            mipay[gono] -= f.receivable, outpay[gono] -= f.total, bonus[gono] -= earned - f.points;
        } else if (op == 2) {
            CommitReceivablePayment(s.dm(), s.payment("2026-03-06", f.cash, f.card, f.points, "", ""));
            // A payment lowers the debt by all three parts, points included, and leaves Outpay
            // alone; the drawn total and receivable play no part in it.
            mipay[gono] -= f.cash + f.card + f.points, bonus[gono] += earned - f.points;
        } else {
            CommitGift(s.dm(), s.gift("2026-03-06", 50));
            bonus[gono] -= 50;
        }
    }
    for (int c = 1; c <= 4; ++c) {
        const QString gono = QString::asprintf("%05d", c);
        EXPECT_NEAR(s.cust(gono, "MiPay").toDouble(), mipay[gono], 1e-6) << c;
        EXPECT_NEAR(s.cust(gono, "Outpay").toDouble(), outpay[gono], 1e-6) << c;
        EXPECT_NEAR(s.cust(gono, "BonusJanPay").toDouble(), bonus[gono], 1e-6) << c;
    }
    // The model checks the customers; this adds the stock, the lines and the counters, measured
    // against the 100 pieces each product started with.
    expectInvariants(s.db(), start);
}

TEST_P(Transactions, KilledInTheMiddleOfCommitsLeavesNoHalfTransaction)
{
    StoreFixture f(GetParam());
    const std::map<QString, int> start = fillForCommitLoop(f);

    const QString program = QStringLiteral(KELDA_FIXTURE_BIN_DIR "/commit-loop");
    QRandomGenerator rng(4242);
    // Each round goes on with the store the previous kill left, so a later child also has to cope
    // with whatever was cut off before it.
    for (int round = 0; round < 6; ++round) {
        QProcess child;
        child.start(program, {QString::number(round + 1)});
        ASSERT_TRUE(child.waitForStarted(10000));
        ASSERT_TRUE(child.waitForReadyRead(60000)) << "the child commits at least once";
        // A wait of 20 to 419 ms makes the kill fall at a different point of the commits in each
        // round.
        QThread::msleep(20 + rng.bounded(400));
#ifdef Q_OS_WIN
        child.kill(); // TerminateProcess: as abrupt as SIGKILL
#else
        ::kill(pid_t(child.processId()), SIGKILL);
#endif
        // The child must be gone before the next one starts, or two programs would be working on
        // the store at once.
        child.waitForFinished(10000);
    }
    f.openDm();
    // Without rows the checks below would pass on an empty store and prove nothing.
    ASSERT_GT(f.count("Pay"), 0);
    expectInvariants(f.db(), start);
}

// Several counters of one shop share a server store (the file store serves one counter: its
// work tables, the cart among them, belong to the one program that has the file).
TEST(TransactionsOnServer, SeveralCountersAtOnceLoseNoUpdate)
{
    StoreFixture f(Backend::Postgres);
    const std::map<QString, int> start = fillForCommitLoop(f);

    const QString program = QStringLiteral(KELDA_FIXTURE_BIN_DIR "/commit-loop");
    std::vector<std::unique_ptr<QProcess>> counters;
    for (int i = 0; i < 4; ++i) {
        // All four are started before any is waited for, so that they work at the same time. Each
        // gets a number of its own, 100 to 103.
        counters.push_back(std::make_unique<QProcess>());
        counters.back()->start(program, {QString::number(100 + i), QStringLiteral("3")});
        ASSERT_TRUE(counters.back()->waitForStarted(10000));
    }
    long total = 0;
    for (auto& c : counters) {
        ASSERT_TRUE(c->waitForFinished(120000));
        const QString out = QString::fromLocal8Bit(c->readAllStandardOutput());
        EXPECT_EQ(c->exitCode(), 0) << c->readAllStandardError().toStdString();
        // A counter reports its work as "ops " and a number; the 4 skips that word. Text that is
        // no number reads as 0 and fails the check that follows.
        const qsizetype at = out.indexOf(QStringLiteral("ops "));
        ASSERT_GE(at, 0) << out.toStdString();
        const long ops = out.mid(at + 4).trimmed().toLong();
        EXPECT_GT(ops, 0) << "every counter got its work done";
        total += ops;
    }

    f.openDm();
    expectInvariants(f.db(), start);
    // Rows less distinct codes is 0 only if no code was given twice and none is null.
    EXPECT_EQ(store::scalar(f.db(), "SELECT COUNT(*) - COUNT(DISTINCT SalesCode) FROM Pay").toInt(), 0) << "codes unique";
    // Every commit took a number of the day; reversals give none back.
    EXPECT_GE(store::scalar(f.db(), "SELECT Cnt FROM SalesCode WHERE GDate = '2026-12-15'").toLongLong(), f.count("Pay"));
    // Several processes may try to create the first counter row of the day at the same moment;
    // they must end up sharing one.
    EXPECT_EQ(f.count("SalesCode"), 1) << "one counter row for the day, however many counters started it";
    // A customer counts one visit a day, however many counters serve them at once.
    EXPECT_EQ(store::scalar(f.db(), "SELECT MAX(Incount) FROM Gomast").toInt(), 1);
    RecordProperty("operations", int(total));
}

TEST_P(Transactions, AConflictWithAnotherCounterRunsTheOperationAgainThenReports)
{
    StoreFixture f(GetParam());
    const QSqlDatabase db = f.db();
    auto customers = [&] { return f.count("Gomast"); };

    int runs = 0;
    // The body inserts a row and then fails on its first two runs with PostgreSQL's codes for a
    // deadlock and for a serialization failure. The errors are thrown by hand, so the same path is
    // run on the file store as well.
    store::inTransaction(db, [&] {
        ++runs;
        f.sql("INSERT INTO Gomast (Gono) VALUES (?)", {QString::number(runs)});
        if (runs < 3)
            throw StoreError("deadlock detected", runs == 1 ? "40P01" : "40001");
    });
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(customers(), 1) << "the failed runs left nothing behind";
    // Each run inserts its own number, so finding 3 shows that the rows of runs 1 and 2 were
    // rolled back. A body given to inTransaction may run several times, and what it changes
    // outside the store, like runs here, is not undone.
    EXPECT_EQ(store::scalar(db, "SELECT Gono FROM Gomast").toString(), "3");

    runs = 0;
    try {
        store::inTransaction(db, [&] {
            ++runs;
            f.sql("INSERT INTO Gomast (Gono) VALUES ('x')");
            throw StoreError("could not serialize access", "40001");
        });
        ADD_FAILURE() << "a conflict that never passes is reported";
    } catch (const StoreError& e) {
        // The attempts are limited. The final error puts a sentence for the user around the
        // engine's text, so both must be found in it.
        EXPECT_EQ(runs, store::kConflictAttempts);
        EXPECT_TRUE(e.message().contains(QStringLiteral("저장하지 못했습니다"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("could not serialize access"));
    }
    // The one row is still the one from the first part; none of the failed attempts left its 'x'.
    EXPECT_EQ(customers(), 1);

    // Any other error ends the operation at once.
    runs = 0;
    // A missing table is no conflict, and running the statement again would not help, so the body
    // runs once and the error goes straight to the caller.
    EXPECT_THROW(store::inTransaction(db, [&] {
        ++runs;
        f.sql("INSERT INTO NoSuchTable VALUES (1)");
    }),
                 StoreError);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(customers(), 1);
}
