// The store at shop size, each figure against a baseline taken in the same run:
//  - start-up (CreateDB, then the data module opening every cursor) on a store of 100,000
//    customers, a million transactions and five million sale lines, against the same on a
//    store whose tables are empty: nothing at start-up may read the rows; and the same on a
//    store of ten times the customers, which must start as fast;
//  - positioning the customer grid on a customer near the end (locate by Gono, then the grid
//    row) against the same lookup written straight in SQLite.
// The generated store is kept in build-bench/bench-data (or in KELDA_BENCH_DATA) and reused
// while its sizes match.
#include "shop_data.h"

#include "platform/ini_file.h"
#include "store/create_db.h"
#include "store/dm.h"
#include "store/store.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>

using namespace kelda;
using kelda::bench::ShopDataSize;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A program home whose alias "Kelda" names the given data directory: the given folder, or a
// temporary one.
class Home {
public:
    explicit Home(const QString& dataDir, const QString& homeDir = {})
    {
        if (homeDir.isEmpty()) {
            temporary_.emplace();
            if (!temporary_->isValid())
                throw std::runtime_error("cannot make a temporary folder");
            path_ = temporary_->path();
        } else {
            path_ = homeDir;
        }
        IniFile(QDir(path_).filePath(QStringLiteral("Kelda.ini")))
            .writeString(QStringLiteral("Alias"), QStringLiteral("Kelda"), dataDir);
    }
    void enter() const { qputenv("KELDA_HOME", QFile::encodeName(path_)); }

private:
    std::optional<QTemporaryDir> temporary_;
    QString path_;
};

// A generated store of one size in the kept data folder, with a program home of its own.
struct Shop {
    ShopDataSize size;
    QString dir;
    std::unique_ptr<Home> home;
};

struct Fixture {
    Shop shop;
    std::optional<Shop> tenfold; // ten times the customers, made when its benchmark runs first
    QTemporaryDir scratch;
    std::unique_ptr<Home> emptyHome;
};
Fixture* fixture = nullptr;

// Results for the closing summary.
std::optional<double> startUpRatio, tenfoldStartUpRatio, positionRatio;

// Where the generated store is kept between runs: a program home beside the build's bench
// programs (or in KELDA_BENCH_DATA) with one data directory per size.
QString benchHomeDir()
{
    const QString dir = qEnvironmentVariable("KELDA_BENCH_DATA");
    return QDir::cleanPath(dir.isEmpty()
                               ? QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../bench-data"))
                               : QDir(dir).absolutePath());
}

// The store of the size, generated when the kept one is missing or of another size, and
// brought up to this version once (a store kept from an older run gets its upgrade here, not
// in the timed starts).
Shop openShop(const ShopDataSize& size)
{
    const QString home = benchHomeDir();
    const QString name = QStringLiteral("shop-%1-%2-%3").arg(size.customers).arg(size.pays).arg(size.lines);
    Shop shop{size, QDir(home).filePath(name), nullptr};
    const QString homeDir = QDir(home).filePath(QStringLiteral("home-") + name);
    if (!QDir().mkpath(shop.dir) || !QDir().mkpath(homeDir))
        throw std::runtime_error("cannot create " + shop.dir.toStdString());
    shop.home = std::make_unique<Home>(shop.dir, homeDir);
    shop.home->enter();
    if (bench::hasShopData(shop.dir, size)) {
        std::fprintf(stderr, "Using the shop data in %s\n", qPrintable(shop.dir));
    } else {
        std::fprintf(stderr, "Generating the shop data in %s ...\n", qPrintable(shop.dir));
        QElapsedTimer timer;
        timer.start();
        bench::generateShopData(shop.dir, size);
        std::fprintf(stderr, "  done in %.1f s\n", double(timer.elapsed()) / 1000.0);
    }
    CreateDB();
    return shop;
}

void prepare(Fixture& f)
{
    f.shop = openShop(f.shop.size);

    // The baseline: a store as the first start makes it, every table there and empty.
    if (!f.scratch.isValid())
        throw std::runtime_error("cannot make a temporary folder");
    f.emptyHome = std::make_unique<Home>(QDir(f.scratch.path()).filePath(QStringLiteral("Data")));
    f.emptyHome->enter();
    CreateDB();
}

double timeStartUp(const Home& home)
{
    home.enter();
    const auto start = Clock::now();
    CreateDB();
    auto dm = std::make_unique<TDm>();
    const double seconds = secondsSince(start);
    benchmark::DoNotOptimize(dm->DbGomast->currentKey());
    dm.reset();
    return seconds;
}

// Start-up on a full store against an empty one, alternating so that both see the same
// machine load. The reported time is the full store's; gives the ratio, none after an error.
std::optional<double> compareStartUp(benchmark::State& state, const Home& full)
{
    double emptyTime = 0, fullTime = 0;
    try {
        for (auto _ : state) {
            emptyTime += timeStartUp(*fixture->emptyHome);
            const double t = timeStartUp(full);
            fullTime += t;
            state.SetIterationTime(t);
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return std::nullopt;
    }
    const double n = double(state.iterations());
    state.counters["empty_ms"] = emptyTime / n * 1e3;
    state.counters["full_ms"] = fullTime / n * 1e3;
    state.counters["ratio_vs_empty"] = fullTime / emptyTime;
    return fullTime / emptyTime;
}

void BM_StartUp(benchmark::State& state)
{
    startUpRatio = compareStartUp(state, *fixture->shop.home);
}
BENCHMARK(BM_StartUp)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same with ten times the customers: a start that read them would show here at once.
void BM_StartUpTenfoldCustomers(benchmark::State& state)
{
    try {
        if (!fixture->tenfold) {
            ShopDataSize size = fixture->shop.size;
            size.customers *= 10;
            fixture->tenfold = openShop(size);
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    tenfoldStartUpRatio = compareStartUp(state, *fixture->tenfold->home);
}
BENCHMARK(BM_StartUpTenfoldCustomers)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One customer lookup in plain SQLite: a prepared statement, every column read.
class RawLookup {
public:
    explicit RawLookup(const QString& dataDir)
    {
        const QByteArray path = QFile::encodeName(store::databasePath(dataDir));
        if (sqlite3_open_v2(path.constData(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK
            || sqlite3_prepare_v2(db_, "SELECT * FROM \"Gomast\" WHERE \"Gono\" = ?", -1, &stmt_, nullptr)
                != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
    }
    ~RawLookup()
    {
        sqlite3_finalize(stmt_);
        sqlite3_close(db_);
    }
    RawLookup(const RawLookup&) = delete;
    RawLookup& operator=(const RawLookup&) = delete;

    // The sum of what was read, so the reads cannot be skipped; nothing when there is no row.
    std::optional<qint64> find(const QByteArray& gono)
    {
        sqlite3_bind_text(stmt_, 1, gono.constData(), int(gono.size()), SQLITE_STATIC);
        std::optional<qint64> sink;
        if (sqlite3_step(stmt_) == SQLITE_ROW) {
            sink = 0;
            const int columns = sqlite3_column_count(stmt_);
            for (int i = 0; i < columns; ++i) {
                switch (sqlite3_column_type(stmt_, i)) {
                case SQLITE_INTEGER: *sink += sqlite3_column_int64(stmt_, i); break;
                case SQLITE_FLOAT: *sink += qint64(sqlite3_column_double(stmt_, i)); break;
                case SQLITE_NULL: break;
                default:
                    *sink += sqlite3_column_text(stmt_, i)[0];
                    *sink += sqlite3_column_bytes(stmt_, i);
                }
            }
        }
        sqlite3_reset(stmt_);
        return sink;
    }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

// Positioning the customer grid on a number near the end, against the raw lookup. The grid
// has read its row keys already; the reported time is the data module's.
void BM_PositionCustomer(benchmark::State& state)
{
    const qint64 number = fixture->shop.size.customers - 10;
    const QString gono = bench::gonoText(number, fixture->shop.size.customers);
    const QByteArray gonoUtf8 = gono.toUtf8();
    std::unique_ptr<TDm> dm;
    std::unique_ptr<RawLookup> raw;
    try {
        fixture->shop.home->enter();
        CreateDB();
        dm = std::make_unique<TDm>();
        raw = std::make_unique<RawLookup>(fixture->shop.dir);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    TableCursor* customers = dm->DbGomast;
    customers->recordCount(); // the grid has read its row keys
    if (!customers->locate(QStringLiteral("Gono"), gono) || !raw->find(gonoUtf8)) {
        state.SkipWithError("customer not found");
        return;
    }

    double rawTime = 0, cursorTime = 0;
    int row = -1;
    for (auto _ : state) {
        auto start = Clock::now();
        benchmark::DoNotOptimize(raw->find(gonoUtf8));
        rawTime += secondsSince(start);

        start = Clock::now();
        customers->locate(QStringLiteral("Gono"), gono);
        row = customers->recNo();
        benchmark::DoNotOptimize(row);
        const double t = secondsSince(start);
        cursorTime += t;
        state.SetIterationTime(t);
    }
    // Customers are numbered in primary order, so the row is the number's.
    if (row != number - 1) {
        state.SkipWithError("the grid row is not where the number is");
        return;
    }
    const double n = double(state.iterations());
    state.counters["raw_us"] = rawTime / n * 1e6;
    state.counters["cursor_us"] = cursorTime / n * 1e6;
    state.counters["ratio_vs_raw"] = cursorTime / rawTime;
    positionRatio = cursorTime / rawTime;
}
BENCHMARK(BM_PositionCustomer)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void printRatio(const char* what, const std::optional<double>& ratio, double goal)
{
    if (ratio)
        std::printf("%-44s %6.2fx  (goal %.1fx: %s)\n", what, *ratio, goal, *ratio <= goal ? "met" : "missed");
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QCoreApplication app(argc, argv);

    Fixture f;
    try {
        prepare(f);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_store: %s\n", e.what());
        return 1;
    }
    fixture = &f;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixture = nullptr;

    std::printf("\nShop of %lld customers, %lld transactions, %lld sale lines:\n",
                static_cast<long long>(f.shop.size.customers), static_cast<long long>(f.shop.size.pays),
                static_cast<long long>(f.shop.size.lines));
    printRatio("start-up, full store vs empty store", startUpRatio, 1.2);
    printRatio("start-up, ten times the customers vs empty", tenfoldStartUpRatio, 1.2);
    printRatio("customer positioning, cursor vs raw SQLite", positionRatio, 2.0);
    return 0;
}
