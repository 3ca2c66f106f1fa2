// CommitSale of a three-line cart on a store of a million transactions, against the same
// inserts and updates written straight in SQLite in one transaction with the same durability
// (WAL, synchronous=FULL). One disk sync per sale, not one per row, keeps the two close.
// The store is generated into a temporary folder (sales change it, so the kept one is not used).
#include "shop_data.h"

#include "platform/ini_file.h"
#include "sales/transactions.h"
#include "store/create_db.h"
#include "store/dm.h"
#include "store/sql_query.h"
#include "store/store.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QDir>
#include <QTemporaryDir>

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

using namespace kelda;

namespace {

// Members are destroyed in reverse order, so dm closes its store before home removes the folder
// that holds it.
struct Shop {
    QTemporaryDir home;
    QString dataDir;
    bench::ShopDataSize size;
    std::unique_ptr<TDm> dm;
};
// Held by pointer so that main decides when it ends, while the application object still exists.
Shop* shop = nullptr;
QString linesCode; // a transaction of the generated years with several lines

const QString kCustomer = QStringLiteral("050000");

void prepare()
{
    shop = new Shop;
    shop->size.customers = 100'000;
    shop->size.pays = 1'000'000;
    shop->size.lines = 5'000'000;
    shop->dataDir = QDir(shop->home.path()).filePath(QStringLiteral("Data"));
    QDir().mkpath(shop->dataDir);
    // The home and the alias in its ini file must be in place before CreateDB and TDm run, since
    // they lead the program to the generated store instead of a user's own.
    qputenv("KELDA_HOME", QFile::encodeName(shop->home.path()));
    IniFile(QDir(shop->home.path()).filePath(QStringLiteral("Kelda.ini")))
        .writeString(QStringLiteral("Alias"), QStringLiteral("Kelda"), shop->dataDir);
    std::fprintf(stderr, "Generating a shop of a million transactions ...\n");
    bench::generateShopData(shop->dataDir, shop->size);
    CreateDB();
    shop->dm = std::make_unique<TDm>();
    TDm& dm = *shop->dm;
    // Leaves the cursor on a customer from the middle of the range. Both sale benchmarks take
    // their customer from this position, so nothing may move it in between.
    if (!dm.DbGomast->locate(QStringLiteral("Gono"), bench::gonoText(50'000, shop->size.customers)))
        throw std::runtime_error("no customer to sell to");
    // Picks a line halfway through the five million, so the lookup does not land at an end of the
    // table.
    linesCode = store::scalar(dm.database, QStringLiteral("SELECT SalesCode FROM Sales WHERE Num = 2500000")).toString();
    // Leftover cart rows would add lines to each sale, so the cart is emptied before three
    // products go in.
    store::exec(dm.database, QStringLiteral("DELETE FROM SalesTmp"));
    QSqlQuery products = store::exec(dm.database, QStringLiteral("SELECT SangCode, BarCode, SangName, InPay, Danga "
                                                                 "FROM Sangpum ORDER BY Num LIMIT 3"));
    // Each line has quantity 2 and no discount, so its sum is twice the unit price: a Danga of
    // 5000 gives a SumPay of 10,000.
    while (products.next())
        store::exec(dm.database,
                    QStringLiteral("INSERT INTO SalesTmp (SangCode, BarCode, SangName, InPay, Danga, Su, DcRate, DcPay, "
                                   "SumPay, Prnstatus) VALUES (?, ?, ?, ?, ?, 2, 0, 0, ?, 1)"),
                    {products.value(0), products.value(1), products.value(2), products.value(3), products.value(4),
                     products.value(4).toDouble() * 2});
}

void BM_CommitSale(benchmark::State& state)
{
    TDm& dm = *shop->dm;
    // The figures are fixed and not worked out from the cart, so the loop measures reading the
    // cart and storing the sale. The customer's code is likewise read once, outside the loop.
    const SaleFigures f = bench::threeLineSale();
    const QString gono = dm.DbGomast->text(QStringLiteral("Gono"));
    // The cart is read each time, as the sale entry reads it on confirming.
    for (auto _ : state)
        benchmark::DoNotOptimize(CommitSale(dm, {gono, QStringLiteral("2026-12-15"), ReadCart(dm.database), f}));
}

// Throws with SQLite's message on failure. DONE and ROW pass as well as OK because the same helper
// checks both sqlite3_step and calls that answer with OK.
void check(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(sqlite3_errmsg(db));
}

// The same writes by hand: counter, Pay row, customer, three lines and three stock updates.
void BM_RawSale(benchmark::State& state)
{
    // Opens a second connection to the same file while the program's own stays open.
    sqlite3* db = nullptr;
    const QByteArray path = QFile::encodeName(store::databasePath(shop->dataDir));
    check(sqlite3_open(path.constData(), &db), db);
    // With the busy timeout, a lock held by the other connection is waited for up to five seconds
    // instead of failing at once.
    check(sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA busy_timeout=5000", nullptr, nullptr, nullptr), db);
    // Compiles a statement once, before the timed loop. Inside this function the name hides the
    // outer prepare.
    auto prepare = [&](const char* sql) {
        sqlite3_stmt* s = nullptr;
        check(sqlite3_prepare_v2(db, sql, -1, &s, nullptr), db);
        return s;
    };
    // The day differs from the one CommitSale uses (2026-12-15), so the two benchmarks keep
    // separate counter rows and transaction codes.
    sqlite3_stmt* counter = prepare("SELECT Num, Cnt FROM SalesCode WHERE GDate = '2026-12-16' LIMIT 1");
    sqlite3_stmt* bump = prepare("UPDATE SalesCode SET Cnt = Cnt + 1 WHERE Num = ?");
    sqlite3_stmt* first = prepare("INSERT INTO SalesCode (GDate, Cnt) VALUES ('2026-12-16', 1)");
    sqlite3_stmt* pay = prepare("INSERT INTO Pay (Gjong, Gono, GDate, GMonth, GWeek, GTime, SalesCode, InSumPay, SumPay, DcPay, "
                                "CashPay, CreditPay, MiPay, UsePoint, BonusPoint, NetPay, Bigo, CardSa) VALUES ('판매', ?, "
                                "'2026-12-16', '2026-12', '수', '10:00', ?, 18000, 30000, 0, 20000, 10000, 0, 0, 2500, 12000, "
                                "'상품 외 2 종', NULL)");
    sqlite3_stmt* last = prepare("SELECT LastDate FROM Gomast WHERE Num = ?");
    // The additions of zero still read and write their columns, so the statement touches the same
    // fields as a sale that does change them.
    sqlite3_stmt* customer = prepare("UPDATE Gomast SET Outpay = COALESCE(Outpay,0) + 30000, BonusJanPay = "
                                     "COALESCE(BonusJanPay,0) + 2500, MiPay = COALESCE(MiPay,0) + 0, Incount = "
                                     "COALESCE(Incount,0) + 0, LastDate = ? WHERE Num = ?");
    sqlite3_stmt* cart = prepare("SELECT SangCode, BarCode, SangName, InPay, Danga, Su, DcPay, SumPay FROM SalesTmp ORDER BY Num");
    sqlite3_stmt* line = prepare("INSERT INTO Sales (SalesCode, Gjong, Gono, GDate, GMonth, GWeek, GTime, SangCode, Barcode, "
                                 "SangName, InPay, Danga, Su, DcPay, SumPay) VALUES (?, '판매', ?, '2026-12-16', '2026-12', "
                                 "'수', '10:00', ?, ?, ?, ?, ?, ?, ?, ?)");
    // Where several products share a code, the inner query takes the one with the lowest Num, so
    // exactly one stock figure changes per line.
    sqlite3_stmt* stock = prepare("UPDATE Sangpum SET Jaego = COALESCE(Jaego,0) - ? WHERE Num = "
                                  "(SELECT Num FROM Sangpum WHERE SangCode = ? ORDER BY Num LIMIT 1)");
    const QByteArray gono = shop->dm->DbGomast->text(QStringLiteral("Gono")).toUtf8();
    const qint64 customerNum = shop->dm->DbGomast->currentKey().toLongLong();
    int n = 0;
    for (auto _ : state) {
        // IMMEDIATE takes the write lock at the start. A plain BEGIN would first read the counter
        // and could fail later when turning its read lock into a write lock.
        check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
        // A statement that has been stepped must be reset before it is bound or run again; each
        // one here is reset just before its use.
        sqlite3_reset(counter);
        if (sqlite3_step(counter) == SQLITE_ROW) {
            sqlite3_reset(bump);
            sqlite3_bind_int64(bump, 1, sqlite3_column_int64(counter, 0));
            check(sqlite3_step(bump), db);
        } else {
            // The first sale of the day finds no counter row and inserts one that starts at 1.
            sqlite3_reset(first);
            check(sqlite3_step(first), db);
        }
        // The number is padded to five digits, so the first code is 2026121600001.
        const QByteArray code = QByteArray("20261216") + QByteArray::number(++n).rightJustified(5, '0');
        sqlite3_reset(pay);
        // gono outlives the loop, so SQLite may point straight at it. The code is built anew for
        // each sale and is therefore copied.
        sqlite3_bind_text(pay, 1, gono.constData(), int(gono.size()), SQLITE_STATIC);
        sqlite3_bind_text(pay, 2, code.constData(), int(code.size()), SQLITE_TRANSIENT);
        check(sqlite3_step(pay), db);
        sqlite3_reset(last);
        sqlite3_bind_int64(last, 1, customerNum);
        // The date is read only to do the same work as the program; the update below does not
        // depend on it.
        sqlite3_step(last);
        sqlite3_reset(customer);
        sqlite3_bind_text(customer, 1, "2026-12-16", -1, SQLITE_STATIC);
        sqlite3_bind_int64(customer, 2, customerNum);
        check(sqlite3_step(customer), db);
        sqlite3_reset(cart);
        // The cart query stays open while lines and stock are written. Its column values hold
        // until its next step, so both statements must run before the loop goes round.
        while (sqlite3_step(cart) == SQLITE_ROW) {
            sqlite3_reset(line);
            sqlite3_bind_text(line, 1, code.constData(), int(code.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(line, 2, gono.constData(), int(gono.size()), SQLITE_STATIC);
            // The eight cart columns fill parameters 3 to 10 in order, after the code and the
            // customer: column 0 (SangCode) goes to 3 and column 7 (SumPay) to 10. The column
            // lists of the two statements must stay in step.
            for (int c = 0; c < 8; ++c)
                sqlite3_bind_value(line, 3 + c, sqlite3_column_value(cart, c));
            check(sqlite3_step(line), db);
            sqlite3_reset(stock);
            // Column 5 is Su, the quantity taken from stock; column 0 names the product.
            sqlite3_bind_int64(stock, 1, sqlite3_column_int64(cart, 5));
            sqlite3_bind_value(stock, 2, sqlite3_column_value(cart, 0));
            check(sqlite3_step(stock), db);
        }
        check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    }
    // Everything is finalized before closing, since sqlite3_close refuses while a statement is
    // still alive.
    for (sqlite3_stmt* s : {counter, bump, first, pay, last, customer, cart, line, stock})
        sqlite3_finalize(s);
    sqlite3_close(db);
}

// The lines of one transaction as the sales screen opens them (Enter on a transaction): the
// screen's statement, read whole into the grid's model, against the same SELECT prepared once
// in SQLite.
void BM_TransactionLines(benchmark::State& state)
{
    RowsModel lines;
    int rows = 0;
    for (auto _ : state) {
        // The program's side runs the whole query for each opening and keeps every row in the
        // model, while the raw side only steps through a statement compiled beforehand.
        lines.setRows(store::fetchAll(shop->dm->database, QStringLiteral("Select * from Sales where SalesCode = ?"),
                                      {linesCode}));
        rows = lines.rowCount();
        // Emptying the model is part of the timed loop, and the row count has to be taken before
        // it.
        lines.clear();
    }
    state.counters["lines"] = rows;
}

void BM_RawTransactionLines(benchmark::State& state)
{
    sqlite3* db = nullptr;
    const QByteArray path = QFile::encodeName(store::databasePath(shop->dataDir));
    check(sqlite3_open(path.constData(), &db), db);
    sqlite3_stmt* select = nullptr;
    check(sqlite3_prepare_v2(db, "SELECT * FROM Sales WHERE SalesCode = ?", -1, &select, nullptr), db);
    const QByteArray code = linesCode.toUtf8();
    int rows = 0;
    for (auto _ : state) {
        sqlite3_reset(select);
        sqlite3_bind_text(select, 1, code.constData(), int(code.size()), SQLITE_STATIC);
        // Counted afresh in each pass, so the reported number is the lines of one transaction.
        rows = 0;
        while (sqlite3_step(select) == SQLITE_ROW) {
            // Fetches every column and keeps the compiler from dropping the reads as unused.
            for (int c = 0; c < sqlite3_column_count(select); ++c)
                benchmark::DoNotOptimize(sqlite3_column_value(select, c));
            ++rows;
        }
    }
    // Both line benchmarks report this counter, so equal numbers show that they read the same
    // rows.
    state.counters["lines"] = rows;
    sqlite3_finalize(select);
    sqlite3_close(db);
}

} // namespace

// Iterations are added until at least three seconds are measured, which evens out the varying cost
// of disk syncs. Sales stay in the store, so it grows during the run.
BENCHMARK(BM_CommitSale)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_RawSale)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_TransactionLines)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_RawTransactionLines)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Generating the shop happens before any benchmark starts and so outside every measured time.
    prepare();
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double saleSeconds = reporter.time("BM_CommitSale"), rawSeconds = reporter.time("BM_RawSale");
    const double linesSeconds = reporter.time("BM_TransactionLines"), rawLinesSeconds = reporter.time("BM_RawTransactionLines");
    // A ratio equal to the goal counts as met: 1.2 against 1.2 passes.
    const auto verdict = [](double ratio, double goal) { return ratio <= goal ? "met" : "missed"; };
    if (rawSeconds > 0)
        std::printf("CommitSale / raw SQLite sale: %.2fx (goal 1.2x: %s)\n", saleSeconds / rawSeconds,
                    verdict(saleSeconds / rawSeconds, 1.2));
    if (rawLinesSeconds > 0)
        std::printf("Transaction lines of the sales screen / raw SQLite: %.2fx (goal 3.0x: %s), %.0f us a transaction "
                    "among 5,000,000 lines\n",
                    linesSeconds / rawLinesSeconds, verdict(linesSeconds / rawLinesSeconds, 3.0), linesSeconds);
    // The program's connection is closed first, so that deleting the shop can remove the folder
    // with the store file in it.
    shop->dm.reset();
    delete shop;
    return 0;
}
