// Stock receipts and returns on a real store: the movements, the stock they change, the list
// and its totals, and that a movement and its stock change are written together or not at all.
#include "stock/stock_moves.h"
#include "store/connection.h"
#include "store/dm.h"
#include "store/row_rules.h"
#include "store_fixture.h"

#include <gtest/gtest.h>

using namespace kelda;
using kelda::test::StoreFixture;

namespace {

const QDate kDay(2024, 3, 15); // a Friday

// Purchase price 1000 and selling price 1500 differ on purpose, so a movement shows which one it
// took. The barcode's last digit is a fixed 0, not a computed check digit.
void addProduct(StoreFixture& f, const QString& code, int stock)
{
    f.sql("INSERT INTO Sangpum (ComCode, SangCode, BarCode, SangName, InPay, Danga, Jaego) "
          "VALUES (?, ?, ?, ?, 1000, 1500, ?)",
          {code.left(4), code, "880" + code + "0", QStringLiteral("상품 ") + code, stock});
}

int stockOf(StoreFixture& f, const QString& code)
{
    return store::scalar(f.db(), "SELECT Jaego FROM Sangpum WHERE SangCode = ?", {code}).toInt();
}

// Puts one line into SalesTmp through the data module's cursor, as append and then write. The
// quantity is a double because rounding happens later, and an excessive one makes the write throw.
void addLine(StoreFixture& f, const QString& code, double su, double inPay = 1000)
{
    TableCursor& lines = *f.dm().DbSalesTemp;
    lines.append();
    stock::EntryLine l;
    l.sangCode = code;
    l.barCode = "880" + code + "0";
    l.sangName = QStringLiteral("상품 ") + code;
    l.inPay = inPay;
    l.danga = 1500;
    l.su = su;
    stock::WriteEntryLine(lines, l);
}

// Books a single line as one movement and returns its number. The product's stock moves up for a
// receipt and down for a return.
qlonglong apply(StoreFixture& f, const QString& kind, const QString& code, double su, const QString& supplier = "0001",
                const QDate& day = kDay)
{
    // ApplyEntryLines books every line it finds, so a leftover line would add a second movement.
    // The delete after the call leaves the table empty for whatever the test checks next.
    f.sql("DELETE FROM SalesTmp");
    addLine(f, code, su);
    stock::ApplyEntryLines(f.db(), kind, supplier, day, QTime(9, 5));
    f.sql("DELETE FROM SalesTmp");
    // The newest movement has the highest Num, and exactly one was just written.
    return store::scalar(f.db(), "SELECT MAX(Num) FROM SangInOut").toLongLong();
}

} // namespace

TEST(StockMoves, ReceiptDeleteAndReturnMoveTheStock)
{
    StoreFixture f;
    addProduct(f, "000100001", 3);
    const qlonglong receipt = apply(f, stock::kReceipt, "000100001", 10);
    EXPECT_EQ(stockOf(f, "000100001"), 13);

    QSqlQuery q = f.sql("SELECT GJong, ComCode, GDate, GWeek, GTime, SangCode, Barcode, SangName, Danga, Su, OutPay "
                        "FROM SangInOut WHERE Num = ?",
                        {receipt});
    ASSERT_TRUE(q.next());
    // The weekday is derived from the date. Danga holds the purchase price of 1000, not the
    // selling price of 1500, and the amount is 10 × 1000.
    const QVariantList expected = {"매입", "0001", "2024-03-15", "금", "09:05", "000100001", "8800001000010",
                                   "상품 000100001", 1000.0, 10.0, 10000.0};
    // Compared as text, so the column types of the store do not matter.
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(q.value(i).toString(), expected[i].toString()) << i;

    EXPECT_TRUE(stock::DeleteMovement(f.db(), receipt));
    EXPECT_EQ(stockOf(f, "000100001"), 3);
    EXPECT_EQ(f.count("SangInOut"), 0);
    // A second delete finds no movement, reports false and must not take the 10 pieces off again.
    EXPECT_FALSE(stock::DeleteMovement(f.db(), receipt));
    EXPECT_EQ(stockOf(f, "000100001"), 3);

    const qlonglong ret = apply(f, stock::kReturn, "000100001", 5);
    EXPECT_EQ(stockOf(f, "000100001"), -2); // nothing stops a negative stock
    EXPECT_TRUE(stock::DeleteMovement(f.db(), ret));
    EXPECT_EQ(stockOf(f, "000100001"), 3);
}

TEST(StockMoves, QuantityEditsMoveTheStockByTheDifference)
{
    struct Case {
        QString kind;
        int oldQty;
        int newQty;
        int stockChange; // against the stock before the edit
    };
    // A receipt changed from 10 to 7 takes stock from 60 to 57. A return works the other way
    // round: from 2 to 5 takes it from 48 to 45. An unchanged quantity moves nothing.
    const QList<Case> cases = {
        {stock::kReceipt, 10, 7, -3},
        {stock::kReceipt, 4, 9, 5},
        {stock::kReturn, 2, 5, -3},
        {stock::kReturn, 6, 1, 5},
        {stock::kReceipt, 3, 3, 0},
    };
    for (const Case& c : cases) {
        // A new store for each case, so stock always starts at 50.
        StoreFixture f;
        addProduct(f, "000100001", 50);
        const qlonglong num = apply(f, c.kind, "000100001", c.oldQty);
        // Read after the movement was booked, so the difference below is that of the edit alone.
        const int before = stockOf(f, "000100001");
        ASSERT_TRUE(stock::EditMovement(f.db(), num, 2500, c.newQty));
        EXPECT_EQ(stockOf(f, "000100001") - before, c.stockChange) << c.kind.toStdString() << c.oldQty << c.newQty;
        const std::optional<stock::Movement> m = stock::FindMovement(f.db(), num);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->su, c.newQty);
        EXPECT_EQ(m->danga, 2500);
        // The amount is recomputed from the new price and the new quantity.
        EXPECT_EQ(m->outPay, 2500.0 * c.newQty);
    }
}

TEST(StockMoves, LinesAreRoundedAndMissingProductsChangeNoStock)
{
    StoreFixture f;
    addProduct(f, "000100001", 0);
    addProduct(f, "000100002", 0);
    // Stock takes whole pieces, 2.4 becoming 2 and 2.6 becoming 3, while the amounts use the
    // quantities as entered: 2.4 × 1000 = 2400 and 2.6 × 500 = 1300.
    addLine(f, "000100001", 2.4, 1000);
    addLine(f, "000100002", 2.6, 500);
    addLine(f, "009900001", 4, 100); // no such product
    addLine(f, "", 1, 100);          // a line without a product
    // All four lines are booked and counted, including the two without a matching product.
    EXPECT_EQ(stock::ApplyEntryLines(f.db(), stock::kReceipt, "0001", kDay, QTime(10, 0)), 4);
    EXPECT_EQ(stockOf(f, "000100001"), 2);
    EXPECT_EQ(stockOf(f, "000100002"), 3);
    QSqlQuery q = f.sql("SELECT SangCode, Su, OutPay FROM SangInOut ORDER BY Num");
    QStringList rows;
    while (q.next())
        rows.append(QStringLiteral("%1 %2 %3").arg(q.value(0).toString()).arg(q.value(1).toDouble()).arg(q.value(2).toDouble()));
    // The amount is the line's, quantity as entered times the purchase price.
    EXPECT_EQ(rows, (QStringList{"000100001 2 2400", "000100002 3 1300", "009900001 4 400", " 1 100"}));
    // Booking an unknown code does not create a product.
    EXPECT_EQ(f.count("Sangpum"), 2);

    // Editing or deleting a movement whose product is gone changes no stock either.
    const qlonglong missing = store::scalar(f.db(), "SELECT Num FROM SangInOut WHERE SangCode = '009900001'").toLongLong();
    EXPECT_TRUE(stock::EditMovement(f.db(), missing, 100, 9));
    EXPECT_TRUE(stock::DeleteMovement(f.db(), missing));
    // Still 2 + 3 from the two real lines.
    EXPECT_EQ(store::scalar(f.db(), "SELECT SUM(Jaego) FROM Sangpum").toInt(), 5);
}

TEST(StockMoves, AQuantityNoShopCountsIsRefusedWhereverItIsTyped)
{
    StoreFixture f;
    addProduct(f, "000100001", 10);
    const qlonglong num = apply(f, stock::kReceipt, "000100001", 4);
    // The edit has to be refused before anything is written: the movement keeps its 4 pieces and
    // the stock its 10 + 4.
    EXPECT_THROW(stock::EditMovement(f.db(), num, 1000, 1000000001), FieldError);
    EXPECT_EQ(stock::FindMovement(f.db(), num)->su, 4);
    EXPECT_EQ(stockOf(f, "000100001"), 14) << "the stock stays";
    // This is refused while the line is being written, before any booking, and no half-filled line
    // stays in the table.
    EXPECT_THROW(addLine(f, "000100001", 1e17), FieldError) << "nor does a receipt line take it";
    EXPECT_EQ(f.count("SalesTmp"), 0);
}

TEST(StockMoves, ApplyWithoutSupplierWritesNothing)
{
    StoreFixture f;
    addProduct(f, "000100001", 1);
    addLine(f, "000100001", 5);
    // The line itself is valid, so only the empty supplier can cause the error.
    EXPECT_THROW(stock::ApplyEntryLines(f.db(), stock::kReceipt, "", kDay, QTime(10, 0)), StoreError);
    EXPECT_EQ(f.count("SangInOut"), 0);
    EXPECT_EQ(stockOf(f, "000100001"), 1);
}

TEST(StockMoves, AFailedLineUndoesTheWholeEntry)
{
    StoreFixture f;
    addProduct(f, "000100001", 1);
    addProduct(f, "000100002", 1);
    addLine(f, "000100001", 5);
    addLine(f, "000100002", 5);
    // The store refuses the second movement after its stock change was written.
    f.sql("CREATE TRIGGER refuse BEFORE INSERT ON SangInOut WHEN NEW.SangCode = '000100002' "
          "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    EXPECT_THROW(stock::ApplyEntryLines(f.db(), stock::kReceipt, "0001", kDay, QTime(10, 0)), StoreError);
    // The first line had already been booked when the second failed, so zero movements and a stock
    // of 1 show that both were rolled back together.
    EXPECT_EQ(f.count("SangInOut"), 0);
    EXPECT_EQ(stockOf(f, "000100001"), 1);
    EXPECT_EQ(stockOf(f, "000100002"), 1);
    EXPECT_EQ(f.count("SalesTmp"), 2); // the lines stay for another try

    f.sql("DROP TRIGGER refuse");
    // The same lines go through once the store accepts them. A stock of 1 + 5 = 6 shows that
    // nothing of the failed attempt was left behind.
    EXPECT_EQ(stock::ApplyEntryLines(f.db(), stock::kReceipt, "0001", kDay, QTime(10, 0)), 2);
    EXPECT_EQ(stockOf(f, "000100002"), 6);
}

TEST(StockMoves, AFailedEditOrDeleteLeavesStockAndMovement)
{
    StoreFixture f;
    addProduct(f, "000100001", 0);
    const qlonglong num = apply(f, stock::kReceipt, "000100001", 4);
    // An edit and a delete each touch two tables, the movement and the product's stock. With the
    // movement refused, a stock other than 4 would mean that the two were not written as one.
    f.sql("CREATE TRIGGER refuseUpdate BEFORE UPDATE ON SangInOut BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    f.sql("CREATE TRIGGER refuseDelete BEFORE DELETE ON SangInOut BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    EXPECT_THROW(stock::EditMovement(f.db(), num, 1000, 9), StoreError);
    EXPECT_THROW(stock::DeleteMovement(f.db(), num), StoreError);
    EXPECT_EQ(stockOf(f, "000100001"), 4);
    EXPECT_EQ(stock::FindMovement(f.db(), num)->su, 4);
}

TEST(StockMoves, ListFiltersAndTotalsIgnoreTheKind)
{
    StoreFixture f;
    addProduct(f, "000100001", 0);
    // Two movements lie exactly on the first and last day of the period and two just one day
    // outside it, which shows that both ends are included.
    apply(f, stock::kReceipt, "000100001", 10, "0001", QDate(2024, 3, 1));  // 10,000
    apply(f, stock::kReceipt, "000100001", 2, "0002", QDate(2024, 3, 31));  // 2,000
    apply(f, stock::kReturn, "000100001", 3, "0001", QDate(2024, 3, 20));   // 3,000
    apply(f, stock::kReceipt, "000100001", 7, "0001", QDate(2024, 4, 1));   // outside
    apply(f, stock::kReturn, "000100001", 1, "0001", QDate(2024, 2, 29));   // outside

    SqlQuery& list = *f.dm().QrAnalyze;
    SqlQuery& totals = *f.dm().QrTotal;
    struct Case {
        QString kind;
        QString supplier;
        QStringList rows; // date and kind, in list order
        double receipts, returns;
    };
    // The kind narrows only the list; the totals always cover both kinds. So the first three cases
    // share 10,000 + 2,000 in receipts and 3,000 in returns, while a supplier narrows list and
    // totals alike.
    const QList<Case> cases = {
        {stock::kAllKinds, "", {"2024-03-01 매입", "2024-03-20 반품", "2024-03-31 매입"}, 12000, 3000},
        {stock::kReturn, "", {"2024-03-20 반품"}, 12000, 3000},
        {stock::kReceipt, "", {"2024-03-01 매입", "2024-03-31 매입"}, 12000, 3000},
        {stock::kAllKinds, "0001", {"2024-03-01 매입", "2024-03-20 반품"}, 10000, 3000},
        {stock::kReceipt, "0002", {"2024-03-31 매입"}, 2000, 0},
    };
    for (const Case& c : cases) {
        // One filter serves both the list and the totals, so the two describe the same period and
        // supplier.
        stock::MovementFilter filter{c.kind, "2024-03-01", "2024-03-31", c.supplier};
        stock::OpenMovementList(list, filter);
        QStringList rows;
        for (int r = 0; r < list.recordCount(); ++r)
            rows.append(list.value(r, "Gdate").toString() + ' ' + list.value(r, "Gjong").toString());
        EXPECT_EQ(rows, c.rows) << c.kind.toStdString() << c.supplier.toStdString();
        const stock::MovementTotals t = stock::LoadMovementTotals(totals, filter);
        EXPECT_EQ(t.receipts, c.receipts);
        EXPECT_EQ(t.returns, c.returns);
        EXPECT_EQ(t.net(), c.receipts - c.returns);
    }
    // The query still holds the last case, a single receipt of 2 × 1000, which is why the first
    // row shows 2,000.
    EXPECT_EQ(list.model()->headerData(0, Qt::Horizontal).toString(), "일련번호");
    EXPECT_EQ(list.model()->headerData(10, Qt::Horizontal).toString(), "금액");
    EXPECT_EQ(list.displayText(0, "OutPay"), "2,000");

    // A period without movements: an empty list and zero totals.
    stock::MovementFilter empty{stock::kAllKinds, "2023-01-01", "2023-01-31", ""};
    stock::OpenMovementList(list, empty);
    EXPECT_EQ(list.recordCount(), 0);
    // A sum over no rows is NULL in SQL; the totals must turn that into zero.
    const stock::MovementTotals t = stock::LoadMovementTotals(totals, empty);
    EXPECT_EQ(t.receipts, 0);
    EXPECT_EQ(t.returns, 0);
    EXPECT_EQ(t.net(), 0);
}

TEST(StockMoves, SupplierTextGoesInOnlyAsAParameter)
{
    StoreFixture f;
    addProduct(f, "000100001", 0);
    apply(f, stock::kReceipt, "000100001", 1);
    // As a bound value this is just a supplier code that no movement has. Pasted into the
    // statement it would make the condition true for every row, and the receipt booked above would
    // appear in the list and the total.
    stock::MovementFilter filter{stock::kAllKinds, "2024-01-01", "2024-12-31", "' OR 1=1 --"};
    stock::OpenMovementList(*f.dm().QrAnalyze, filter);
    EXPECT_EQ(f.dm().QrAnalyze->recordCount(), 0);
    EXPECT_EQ(stock::LoadMovementTotals(*f.dm().QrTotal, filter).receipts, 0);
}
