// The product and stock screens over a large shop: 50,000 products of 50 suppliers and
// 500,000 receipts and returns over five years. Each benchmark times what a screen does (open
// the product list, sort it, scan a barcode, search by name, open the receipt list of a
// period with its totals) and, in the same iteration, raw SQLite doing the same work with
// prepared statements on the same file. Goal: the program's path within 2× of raw SQLite.
#include "ratio_reporter.h"
#include "stock/stock_codes.h"
#include "stock/stock_moves.h"
#include "store/create_db.h"
#include "store/dm.h"
#include "store/store.h"
#include "text/text_utils.h"

#include "raw_sqlite.h"

#include <QCoreApplication>
#include <QDate>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace kelda;

namespace {

constexpr int kSuppliers = 50;
constexpr int kProducts = 50'000;
constexpr int kMovements = 500'000;
const QDate kFirstDay(2020, 1, 1);
const QDate kLastDay(2024, 12, 31);
constexpr int kFirstPage = 40; // rows a grid shows at first

class Random {
public:
    quint64 next(quint64 bound)
    {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return (state_ >> 33) % bound;
    }

private:
    quint64 state_ = 880;
};

using bench::check;
using bench::Statement;

QString productCode(int i)
{
    return QStringLiteral("%1%2").arg(i % kSuppliers + 1, 4, 10, QLatin1Char('0')).arg(i + 1, 5, 10, QLatin1Char('0'));
}

const QStringList kMakers = {"유기농", "국산", "프리미엄", "수제", "제주", "무첨가", "햇살", "고소한", "전통", "산지직송"};
const QStringList kItems = {"녹차", "감귤 주스", "참기름", "초콜릿", "누룽지", "육포", "건망고", "땅콩버터", "보리차",
                            "김부각", "홍삼 절편", "유자차", "들기름", "쌀과자", "곶감", "도라지청"};
const QStringList kSizes = {"500g", "1kg", "선물세트", "대용량", "소포장", "10개입"};

QString productName(int i, Random& r)
{
    return kMakers[int(r.next(quint64(kMakers.size())))] + u' ' + kItems[int(r.next(quint64(kItems.size())))] + u' '
        + kSizes[int(r.next(quint64(kSizes.size())))] + u' ' + QString::number(i % 997);
}

void generate(const QString& path)
{
    sqlite3* db = nullptr;
    check(sqlite3_open(path.toUtf8().constData(), &db), db, "open");
    check(sqlite3_exec(db, "PRAGMA synchronous=OFF; BEGIN", nullptr, nullptr, nullptr), db, "begin");
    Random r;
    {
        Statement ins(db, "INSERT INTO Company (Code, Sangho) VALUES (?, ?)");
        for (int i = 0; i < kSuppliers; ++i)
            ins.bind(1, QStringLiteral("%1").arg(i + 1, 4, 10, QLatin1Char('0'))).bind(2, QStringLiteral("거래처 %1").arg(i + 1)).run();
    }
    {
        Statement ins(db, "INSERT INTO Sangpum (ComCode, SangCode, BarCode, SangName, InPay, Danga, DcRate, Jaego, "
                          "SafeJaego, Prnstatus) VALUES (?, ?, ?, ?, ?, ?, 0, ?, 5, 0)");
        for (int i = 0; i < kProducts; ++i) {
            const QString code = productCode(i);
            const double inPay = 500.0 * double(1 + r.next(40));
            ins.bind(1, code.left(4)).bind(2, code).bind(3, stock::MakeBarcode(code)).bind(4, productName(i, r));
            ins.bind(5, inPay).bind(6, inPay * 1.5).bind(7, double(r.next(200))).run();
        }
    }
    {
        Statement ins(db, "INSERT INTO SangInOut (GJong, ComCode, GDate, GWeek, GTime, SangCode, Barcode, SangName, Danga, "
                          "Su, OutPay) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        const qint64 days = kFirstDay.daysTo(kLastDay) + 1;
        for (int i = 0; i < kMovements; ++i) {
            // Entered day by day, as a shop records them.
            const QDate day = kFirstDay.addDays(qint64(i) * days / kMovements);
            const int p = int(r.next(kProducts));
            const QString code = productCode(p);
            const double su = double(1 + r.next(30));
            const double price = 500.0 * double(1 + r.next(40));
            ins.bind(1, r.next(100) < 85 ? stock::kReceipt : stock::kReturn).bind(2, code.left(4)).bind(3, DateText(day));
            ins.bind(4, WeekdayName(day)).bind(5, QStringLiteral("10:30")).bind(6, code).bind(7, stock::MakeBarcode(code));
            ins.bind(8, QStringLiteral("상품 ") + code).bind(9, price).bind(10, su).bind(11, price * su).run();
        }
    }
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close(db);
}

struct Shop {
    QTemporaryDir home;
    std::unique_ptr<TDm> dm;
    sqlite3* raw = nullptr;

    Shop()
    {
        qputenv("KELDA_HOME", home.path().toUtf8());
        CreateDB();
        const QString path = store::databasePath(AliasDataPath(QStringLiteral("Kelda")));
        std::fprintf(stderr, "generating %d products and %d movements...\n", kProducts, kMovements);
        generate(path);
        dm = std::make_unique<TDm>();
        check(sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr), raw, "open");
    }
    ~Shop()
    {
        sqlite3_close(raw);
        dm.reset();
    }
};

std::unique_ptr<Shop> theShop; // made on first use, gone before the application object

Shop& shop()
{
    if (!theShop)
        theShop = std::make_unique<Shop>();
    return *theShop;
}

std::map<std::string, std::pair<double, double>> results; // median ms of the program and of raw SQLite

// Times the program's path and raw SQLite alternately, so that both see the same caches.
void compare(benchmark::State& state, const std::string& label, const std::function<void()>& prepare,
             const std::function<void()>& program, const std::function<void()>& raw)
{
    const bench::Medians m = bench::compare(state, prepare, program, raw);
    results[label] = {m.program, m.baseline};
}

const char* kProductColumns = "Num, ComCode, SangCode, BarCode, SangName, InPay, Danga, DcRate, Jaego, SafeJaego, Prnstatus";

// The grid of a table: every row key in the order, then the first page of rows.
void rawGrid(const std::string& order)
{
    Statement keys(shop().raw, ("SELECT Num FROM Sangpum ORDER BY " + order).c_str());
    benchmark::DoNotOptimize(keys.rows());
    Statement page(shop().raw,
                   ("SELECT " + std::string(kProductColumns) + " FROM Sangpum ORDER BY " + order + " LIMIT 40").c_str());
    benchmark::DoNotOptimize(page.rows());
}

void programGrid(TableCursor& c)
{
    benchmark::DoNotOptimize(c.recordCount());
    for (int r = 0; r < kFirstPage; ++r)
        benchmark::DoNotOptimize(c.recordAt(r));
}

void BM_ProductListOpen(benchmark::State& state)
{
    TableCursor& c = *shop().dm->DbSangpum;
    compare(
        state, "product list open", [&] { c.setIndexName(QString()); },
        [&] {
            c.refresh();
            programGrid(c);
        },
        [] { rawGrid("Num"); });
}
BENCHMARK(BM_ProductListOpen)->Iterations(15)->Unit(benchmark::kMillisecond);

void BM_ProductSortByName(benchmark::State& state)
{
    TableCursor& c = *shop().dm->DbSangpum;
    compare(
        state, "product sort by name", [&] { c.setIndexName(QString()); },
        [&] {
            c.setIndexName(QStringLiteral("iSangName"));
            programGrid(c);
        },
        [] { rawGrid("SangName, Num"); });
}
BENCHMARK(BM_ProductSortByName)->Iterations(15)->Unit(benchmark::kMillisecond);

void BM_ProductScanBarcode(benchmark::State& state)
{
    TableCursor& c = *shop().dm->DbSangpum;
    c.setIndexName(QStringLiteral("iBarCode"));
    Random r;
    QString code;
    compare(
        state, "product barcode scan", [&] { code = stock::MakeBarcode(productCode(int(r.next(kProducts)))); },
        [&] {
            if (!c.locate(QStringLiteral("BarCode"), code))
                state.SkipWithError("barcode not found");
        },
        [&] {
            Statement q(shop().raw, ("SELECT " + std::string(kProductColumns)
                                     + " FROM Sangpum WHERE BarCode = ? ORDER BY BarCode, Num LIMIT 1")
                                        .c_str());
            benchmark::DoNotOptimize(q.bind(1, code).rows());
        });
    c.setIndexName(QString());
}
BENCHMARK(BM_ProductScanBarcode)->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_EntryBarcodeLookup(benchmark::State& state)
{
    Random r;
    QString code;
    compare(
        state, "entry barcode lookup", [&] { code = stock::MakeBarcode(productCode(int(r.next(kProducts)))); },
        [&] { benchmark::DoNotOptimize(stock::FindProductByBarcode(shop().dm->database, code)); },
        [&] {
            Statement q(shop().raw, "SELECT Num, ComCode, SangCode, BarCode, SangName, InPay, Danga, DcRate, Prnstatus "
                                    "FROM Sangpum WHERE BarCode = ? ORDER BY SangCode, Num LIMIT 1");
            benchmark::DoNotOptimize(q.bind(1, code).rows());
        });
}
BENCHMARK(BM_EntryBarcodeLookup)->Iterations(200)->Unit(benchmark::kMillisecond);

// A query grid: the statement opened and its first batch of rows read.
void BM_ProductNameSearch(benchmark::State& state)
{
    SqlQuery& q = *shop().dm->QrAnalyze;
    const QString sql = QStringLiteral("SELECT SangCode, BarCode, SangName, InPay, Danga, DcRate, Jaego, SafeJaego, Num "
                                       "FROM Sangpum WHERE SangName LIKE :P0 ESCAPE '\\' ORDER BY SangName, Num");
    compare(
        state, "product name search", nullptr,
        [&] {
            q.setSql(sql);
            q.setParam(QStringLiteral(":P0"), stock::ContainsPattern(QStringLiteral("녹차")));
            q.open();
            benchmark::DoNotOptimize(q.model()->rowCount());
        },
        [&] {
            Statement s(shop().raw, sql.toUtf8().replace(":P0", "?").constData());
            benchmark::DoNotOptimize(s.bind(1, stock::ContainsPattern(QStringLiteral("녹차"))).rows(256));
        });
    q.close();
}
BENCHMARK(BM_ProductNameSearch)->Iterations(15)->Unit(benchmark::kMillisecond);

void BM_ProductPickerAll(benchmark::State& state)
{
    SqlQuery& q = *shop().dm->QrTotal;
    const QString sql = QStringLiteral("SELECT Num, ComCode, SangCode, BarCode, SangName, InPay, Danga, DcRate, Jaego, "
                                       "SafeJaego, Prnstatus FROM Sangpum ORDER BY SangCode, Num");
    compare(
        state, "product picker, all", nullptr,
        [&] {
            q.setSql(sql);
            q.open();
            benchmark::DoNotOptimize(q.model()->rowCount());
        },
        [&] {
            Statement s(shop().raw, sql.toUtf8().constData());
            benchmark::DoNotOptimize(s.rows(256));
        });
    q.close();
}
BENCHMARK(BM_ProductPickerAll)->Iterations(15)->Unit(benchmark::kMillisecond);

void BM_NextProductCode(benchmark::State& state)
{
    compare(
        state, "next product code", nullptr,
        [] { benchmark::DoNotOptimize(stock::NextProductCode(shop().dm->database, QStringLiteral("0001"))); },
        [] {
            Statement s(shop().raw, "SELECT MAX(SUBSTR(SangCode, 5, 5)) FROM Sangpum");
            benchmark::DoNotOptimize(s.rows());
        });
}
BENCHMARK(BM_NextProductCode)->Iterations(15)->Unit(benchmark::kMillisecond);

// The receipt list: the movements of the filter (first batch) and the two totals.
void receiptList(benchmark::State& state, const std::string& label, const stock::MovementFilter& filter)
{
    SqlQuery& list = *shop().dm->QrAnalyze;
    SqlQuery& totals = *shop().dm->QrTotal;
    const bool byKind = filter.kind == stock::kReceipt || filter.kind == stock::kReturn;
    const bool bySupplier = !filter.supplierCode.isEmpty();
    std::string where = " WHERE GDate >= ? AND GDate <= ?";
    if (bySupplier)
        where += " AND ComCode = ?";
    int rows = 0;
    compare(
        state, label, nullptr,
        [&] {
            stock::OpenMovementList(list, filter);
            rows = list.model()->rowCount();
            benchmark::DoNotOptimize(stock::LoadMovementTotals(totals, filter));
        },
        [&] {
            Statement s(shop().raw, ("SELECT Num, GJong, GDate, GWeek, GTime, SangCode, Barcode, SangName, Danga, Su, OutPay "
                                     "FROM SangInOut"
                                     + where + (byKind ? " AND GJong = ?" : "") + " ORDER BY GDate, Num")
                                        .c_str());
            s.bind(1, filter.fromDate).bind(2, filter.toDate);
            int next = 3;
            if (bySupplier)
                s.bind(next++, filter.supplierCode);
            if (byKind)
                s.bind(next, filter.kind);
            benchmark::DoNotOptimize(s.rows(256));
            for (const QString& kind : {stock::kReceipt, stock::kReturn}) {
                Statement t(shop().raw, ("SELECT SUM(OutPay) FROM SangInOut" + where + " AND GJong = ?").c_str());
                t.bind(1, filter.fromDate).bind(2, filter.toDate);
                if (bySupplier)
                    t.bind(3, filter.supplierCode);
                t.bind(bySupplier ? 4 : 3, kind);
                benchmark::DoNotOptimize(t.rows());
            }
        });
    state.counters["rows_shown"] = rows;
    list.close();
}

void BM_ReceiptListMonth(benchmark::State& state)
{
    receiptList(state, "receipt list, a month", {stock::kAllKinds, "2024-06-01", "2024-06-30", ""});
}
BENCHMARK(BM_ReceiptListMonth)->Iterations(15)->Unit(benchmark::kMillisecond);

void BM_ReceiptListMonthReturns(benchmark::State& state)
{
    receiptList(state, "receipt list, a month's returns", {stock::kReturn, "2024-06-01", "2024-06-30", ""});
}
BENCHMARK(BM_ReceiptListMonthReturns)->Iterations(15)->Unit(benchmark::kMillisecond);

void BM_ReceiptListSupplierYear(benchmark::State& state)
{
    receiptList(state, "receipt list, a supplier's year", {stock::kAllKinds, "2023-01-01", "2023-12-31", "0017"});
}
BENCHMARK(BM_ReceiptListSupplierYear)->Iterations(15)->Unit(benchmark::kMillisecond);

void BM_ReceiptListFiveYears(benchmark::State& state)
{
    receiptList(state, "receipt list, five years", {stock::kAllKinds, "2020-01-01", "2024-12-31", ""});
}
BENCHMARK(BM_ReceiptListFiveYears)->Iterations(5)->Unit(benchmark::kMillisecond);

void summary()
{
    std::printf("\n%-34s %12s %12s %8s\n", "", "program ms", "sqlite ms", "ratio");
    for (const auto& [label, r] : results)
        std::printf("%-34s %12.2f %12.2f %8.2f%s\n", label.c_str(), r.first, r.second, r.first / r.second,
                    r.first / r.second > 2 ? "  over the goal" : "");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    summary();
    theShop.reset();
    return 0;
}
