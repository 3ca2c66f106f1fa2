// The customer register at shop size (100,000 customers, a third of them with lunar birthdays
// and anniversaries), each figure against a baseline measured in the same run:
//  - the yearly recomputation of this year's birthdays, anniversaries and ages, against the
//    same number of plain row updates written straight in SQLite in one transaction (goal 3x);
//    the run's converter is also checked against the uncached converter on a sample of customers;
//  - the name search ("contains"), every result row read, against the same query in raw
//    SQLite (goal 2x);
//  - the name search by initial consonants ("ㄱㅁ", and "김ㅁ" for a mixed text), every result
//    row read, against the contains search of "민" through the same query (goal 2x); also the
//    one-time computing of 100,000 customers' initials at start;
//  - the customer grid's model: opening it and reading pages at the start, the end and in
//    between (times only).
// The generated register is kept in build-bench/bench-data (or in KELDA_BENCH_DATA).
#include "shop_data.h"

#include "calendar/solar_lunar.h"
#include "calendar/this_year_date.h"
#include "customers/customer_search.h"
#include "customers/yearly_dates.h"
#include "platform/ini_file.h"
#include "store/create_db.h"
#include "store/dm.h"
#include "store/sql_query.h"
#include "store/store.h"
#include "text/clock.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

using namespace kelda;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

constexpr qint64 kCustomers = 100'000;
const QString kSearchText = QStringLiteral("민");

QString dataDir;
std::optional<double> recomputeRatio, searchRatio, initialsRatio;
std::optional<double> initialsFillSeconds;
std::optional<double> conversionShare;

class RawDb {
public:
    explicit RawDb(const QString& dir)
    {
        const QByteArray path = QFile::encodeName(store::databasePath(dir));
        if (sqlite3_open_v2(path.constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
        // As durable as the store: WAL and a full sync at every commit.
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=FULL");
        exec("PRAGMA busy_timeout=5000");
    }
    ~RawDb() { sqlite3_close(db_); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    void exec(const char* sql)
    {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string text = error ? error : "sqlite error";
            sqlite3_free(error);
            throw std::runtime_error(text);
        }
    }
    sqlite3_stmt* prepare(const char* sql)
    {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
        return stmt;
    }

private:
    sqlite3* db_ = nullptr;
};

void prepareData()
{
    const QString home = bench::benchDataHome();
    dataDir = QDir(home).filePath(QStringLiteral("customers-%1").arg(kCustomers));
    if (!QDir().mkpath(dataDir))
        throw std::runtime_error("cannot create " + dataDir.toStdString());
    const bench::ShopDataSize size{kCustomers, 0, 0, 0, 0};
    if (!bench::hasShopData(dataDir, size)) {
        std::fprintf(stderr, "Generating %lld customers in %s ...\n", static_cast<long long>(kCustomers), qPrintable(dataDir));
        bench::generateShopData(dataDir, size);
    }
    // Every third customer has a lunar birthday and a lunar anniversary.
    RawDb raw(dataDir);
    raw.exec("UPDATE \"Gomast\" SET \"BEm\" = CASE WHEN \"Num\" % 3 = 0 THEN '음' ELSE '양' END, "
             "\"MEm\" = CASE WHEN \"Num\" % 3 = 0 THEN '음' ELSE \"MEm\" END, "
             "\"MarryDay\" = CASE WHEN \"Num\" % 3 = 0 AND length(\"MarryDay\") < 10 "
             "THEN printf('%04d', CAST(substr(\"BirthDay\", 1, 4) AS INTEGER) + 27) || substr(\"BirthDay\", 5) "
             "ELSE \"MarryDay\" END");
    // The initials as the first start of this version computes them for a register made before
    // (a store of before carries no schema version).
    raw.exec("UPDATE \"Gomast\" SET \"gNameCho\" = NULL");
    raw.exec("PRAGMA user_version = 0");
    const QString connection = QStringLiteral("bench.initials");
    {
        const QSqlDatabase db = store::open(dataDir, connection);
        const auto start = Clock::now();
        CreateMissingTables(db);
        initialsFillSeconds = secondsSince(start);
    }
    store::close(connection);
}

// The same number of plain row updates, in one transaction.
double rawUpdates(RawDb& raw, const std::vector<qlonglong>& nums)
{
    sqlite3_stmt* update =
        raw.prepare("UPDATE \"Gomast\" SET \"YbirthDay\" = ?, \"YMarryDay\" = ?, \"Nai\" = ? WHERE \"Num\" = ?");
    const auto start = Clock::now();
    raw.exec("BEGIN");
    for (const qlonglong num : nums) {
        sqlite3_bind_text(update, 1, "2025-05-17", 10, SQLITE_STATIC);
        sqlite3_bind_text(update, 2, "2025-10-09", 10, SQLITE_STATIC);
        sqlite3_bind_int(update, 3, int(num % 90));
        sqlite3_bind_int64(update, 4, num);
        if (sqlite3_step(update) != SQLITE_DONE)
            throw std::runtime_error("raw update failed");
        sqlite3_reset(update);
    }
    raw.exec("COMMIT");
    const double t = secondsSince(start);
    sqlite3_finalize(update);
    return t;
}

void BM_YearlyRecompute(benchmark::State& state)
{
    const int year = Today().year();
    QSqlDatabase db = store::open(dataDir, QStringLiteral("bench"));
    std::vector<qlonglong> nums;
    {
        QSqlQuery q = store::exec(db, QStringLiteral("SELECT \"Num\" FROM \"Gomast\" ORDER BY \"Num\""));
        while (q.next())
            nums.push_back(q.value(0).toLongLong());
    }
    RawDb raw(dataDir);
    double rawTime = 0, runTime = 0;
    int total = 0;
    try {
        for (auto _ : state) {
            rawTime += rawUpdates(raw, nums);
            const auto start = Clock::now();
            total = RecomputeYearlyDates(db, YearlyRunOptions{year});
            const double t = secondsSince(start);
            runTime += t;
            state.SetIterationTime(t);
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
    db = QSqlDatabase();
    store::close(QStringLiteral("bench"));
    const double n = double(state.iterations());
    state.counters["customers"] = total;
    state.counters["raw_ms"] = rawTime / n * 1e3;
    state.counters["run_ms"] = runTime / n * 1e3;
    state.counters["ratio_vs_raw"] = runTime / rawTime;
    recomputeRatio = runTime / rawTime;
}
BENCHMARK(BM_YearlyRecompute)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The run's computations alone, and the share of the conversions: the cached converter over
// every customer, the uncached converter over a sample of lunar customers (extrapolated), and the
// two compared customer by customer on that sample.
void BM_ConversionsAlone(benchmark::State& state)
{
    struct Row {
        QString birth, bEm, marry, mEm;
    };
    std::vector<Row> rows;
    {
        QSqlDatabase db = store::open(dataDir, QStringLiteral("bench-read"));
        QSqlQuery q = store::exec(db, QStringLiteral("SELECT \"BirthDay\", \"BEm\", \"MarryDay\", \"MEm\" FROM \"Gomast\" ORDER BY \"Num\""));
        while (q.next())
            rows.push_back({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()});
        q = QSqlQuery();
        db = QSqlDatabase();
        store::close(QStringLiteral("bench-read"));
    }
    const int year = Today().year();
    double cachedTime = 0, plainTime = 0;
    int months = 0;
    qint64 mismatches = 0;
    const size_t sample = std::min<size_t>(rows.size(), 3000);
    for (auto _ : state) {
        CachedLunarConverter cached;
        auto start = Clock::now();
        for (const Row& r : rows)
            benchmark::DoNotOptimize(ComputeYearlyDates(r.birth, r.bEm, r.marry, r.mEm, 0, year, cached));
        const double t = secondsSince(start);
        cachedTime += t;
        months = cached.monthsConverted();
        state.SetIterationTime(t);

        // The first `sample` customers through both converters, in the run's order.
        LunarConverter plain;
        CachedLunarConverter again;
        start = Clock::now();
        std::vector<YearlyDates> expected;
        expected.reserve(sample);
        for (size_t i = 0; i < sample; ++i)
            expected.push_back(ComputeYearlyDates(rows[i].birth, rows[i].bEm, rows[i].marry, rows[i].mEm, 0, year, plain));
        plainTime += secondsSince(start) * double(rows.size()) / double(sample);
        for (size_t i = 0; i < sample; ++i) {
            const YearlyDates got = ComputeYearlyDates(rows[i].birth, rows[i].bEm, rows[i].marry, rows[i].mEm, 0, year, again);
            if (got.yBirthDay != expected[i].yBirthDay || got.yMarryDay != expected[i].yMarryDay || got.nai != expected[i].nai)
                ++mismatches;
        }
    }
    const double n = double(state.iterations());
    state.counters["cached_ms"] = cachedTime / n * 1e3;
    state.counters["plain_ms_extrapolated"] = plainTime / n * 1e3;
    state.counters["months_converted"] = months;
    state.counters["sample_mismatches"] = double(mismatches);
    if (mismatches > 0)
        state.SkipWithError("the cached converter differs from the uncached one");
    conversionShare = cachedTime / n;
}
BENCHMARK(BM_ConversionsAlone)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The search as the search dialog runs it, every result row read: seconds and rows.
std::pair<double, int> timedSearch(SqlQuery& query, const CustomerSearch& search)
{
    const auto start = Clock::now();
    query.setSql(search.sql);
    query.setParams(search.binds);
    query.open();
    const int rows = query.recordCount();
    qint64 chars = 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 5; ++c)
            chars += query.value(r, c).toString().size();
    benchmark::DoNotOptimize(chars);
    query.close();
    return {secondsSince(start), rows};
}

void BM_NameSearch(benchmark::State& state)
{
    QSqlDatabase db = store::open(dataDir, QStringLiteral("bench"));
    auto owned = std::make_unique<SqlQuery>(QStringLiteral("DmQuery"));
    SqlQuery& query = *owned;
    query.setDatabase(db);
    RawDb raw(dataDir);
    // The raw baseline runs the same statement; SQLite takes the named parameter by position.
    const QByteArray sql = CustomerSearchSql(SearchKind::Name).toUtf8();
    sqlite3_stmt* stmt = raw.prepare(sql.constData());
    const QByteArray pattern = ContainsPattern(kSearchText).toUtf8();
    double rawTime = 0, searchTime = 0;
    qint64 rawRows = 0, rows = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        sqlite3_bind_text(stmt, 1, pattern.constData(), int(pattern.size()), SQLITE_STATIC);
        qint64 sink = 0;
        rawRows = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            ++rawRows;
            for (int c = 0; c < 5; ++c)
                sink += sqlite3_column_bytes(stmt, c) + (sqlite3_column_text(stmt, c) ? 1 : 0);
        }
        sqlite3_reset(stmt);
        benchmark::DoNotOptimize(sink);
        rawTime += secondsSince(start);

        const auto [t, found] = timedSearch(
            query, {CustomerSearchSql(SearchKind::Name), {{QStringLiteral(":P0"), ContainsPattern(kSearchText)}}});
        rows = found;
        searchTime += t;
        state.SetIterationTime(t);
    }
    sqlite3_finalize(stmt);
    owned.reset();
    db = QSqlDatabase();
    store::close(QStringLiteral("bench"));
    if (rows != rawRows)
        state.SkipWithError("the search and the raw query found different rows");
    const double n = double(state.iterations());
    state.counters["rows"] = double(rows);
    state.counters["raw_ms"] = rawTime / n * 1e3;
    state.counters["search_ms"] = searchTime / n * 1e3;
    state.counters["ratio_vs_raw"] = searchTime / rawTime;
    searchRatio = searchTime / rawTime;
}
BENCHMARK(BM_NameSearch)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_InitialsSearch(benchmark::State& state)
{
    QSqlDatabase db = store::open(dataDir, QStringLiteral("bench"));
    auto owned = std::make_unique<SqlQuery>(QStringLiteral("DmQuery"));
    owned->setDatabase(db);
    const CustomerSearch contains = CustomerSearchQuery(store::Engine::Sqlite, SearchKind::Name, kSearchText);
    const CustomerSearch initials = CustomerSearchQuery(store::Engine::Sqlite, SearchKind::Name, QStringLiteral("ㄱㅁ"));
    const CustomerSearch mixed = CustomerSearchQuery(store::Engine::Sqlite, SearchKind::Name, QStringLiteral("김ㅁ"));
    double containsTime = 0, initialsTime = 0, mixedTime = 0;
    int containsRows = 0, initialsRows = 0, mixedRows = 0;
    for (auto _ : state) {
        const auto [tc, rc] = timedSearch(*owned, contains);
        const auto [ti, ri] = timedSearch(*owned, initials);
        const auto [tm, rm] = timedSearch(*owned, mixed);
        containsTime += tc;
        initialsTime += ti;
        mixedTime += tm;
        containsRows = rc;
        initialsRows = ri;
        mixedRows = rm;
        state.SetIterationTime(ti);
    }
    owned.reset();
    db = QSqlDatabase();
    store::close(QStringLiteral("bench"));
    if (initialsRows == 0 || mixedRows == 0 || mixedRows > initialsRows) {
        state.SkipWithError("the initials search found no rows, or the mixed text more than its consonants");
        return; // no ratio: a search that finds nothing proves no speed
    }
    const double n = double(state.iterations());
    state.counters["contains_rows"] = containsRows;
    state.counters["initials_rows"] = initialsRows;
    state.counters["mixed_rows"] = mixedRows;
    state.counters["contains_ms"] = containsTime / n * 1e3;
    state.counters["initials_ms"] = initialsTime / n * 1e3;
    state.counters["mixed_ms"] = mixedTime / n * 1e3;
    initialsRatio = initialsTime / containsTime;
}
BENCHMARK(BM_InitialsSearch)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The customer grid's model on the data module: opening it (row count) and reading a screen
// of rows at the start, at the end and at random places, as scrolling does.
void BM_CustomerGridModel(benchmark::State& state)
{
    QTemporaryDir home;
    IniFile(QDir(home.path()).filePath(QStringLiteral("Kelda.ini"))).writeString(QStringLiteral("Alias"), QStringLiteral("Kelda"), dataDir);
    qputenv("KELDA_HOME", QFile::encodeName(home.path()));
    double openTime = 0, pageTime = 0;
    qint64 pages = 0;
    quint64 seed = 7;
    for (auto _ : state) {
        auto dm = std::make_unique<TDm>();
        auto start = Clock::now();
        const int count = dm->DsGomast->rowCount();
        const auto readPage = [&](int first) {
            for (int r = first; r < std::min(first + 30, count); ++r)
                for (int c = 1; c < 8; ++c)
                    benchmark::DoNotOptimize(dm->DsGomast->data(dm->DsGomast->index(r, c)));
        };
        readPage(0);
        openTime += secondsSince(start);
        start = Clock::now();
        readPage(count - 30);
        for (int i = 0; i < 50; ++i) {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            readPage(int((seed >> 33) % quint64(count)));
        }
        pages += 51;
        const double t = secondsSince(start);
        pageTime += t;
        state.SetIterationTime(t);
    }
    const double n = double(state.iterations());
    state.counters["open_ms"] = openTime / n * 1e3;
    state.counters["page_ms"] = pageTime / double(pages) * 1e3;
}
BENCHMARK(BM_CustomerGridModel)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void printRatio(const char* what, const std::optional<double>& ratio, double goal)
{
    if (ratio)
        std::printf("%-52s %6.2fx  (goal %.1fx: %s)\n", what, *ratio, goal, *ratio <= goal ? "met" : "missed");
    else
        std::printf("%-52s not measured (goal %.1fx: missed)\n", what, goal);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QCoreApplication app(argc, argv);
    try {
        prepareData();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_customers: %s\n", e.what());
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\nRegister of %lld customers, a third lunar:\n", static_cast<long long>(kCustomers));
    printRatio("yearly recomputation vs raw row updates", recomputeRatio, 3.0);
    printRatio("name search vs raw SQLite query", searchRatio, 2.0);
    printRatio("search by initials \"ㄱㅁ\" vs contains \"민\"", initialsRatio, 2.0);
    if (initialsFillSeconds)
        std::printf("%-52s %6.0f ms\n", "initials of every customer computed at start", *initialsFillSeconds * 1e3);
    if (conversionShare)
        std::printf("%-52s %6.0f ms\n", "conversions and derivations of a run alone", *conversionShare * 1e3);
    return 0;
}
