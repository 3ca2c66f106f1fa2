// The period reports of the registration analysis on a shop-size store (100,000 customers, a
// million transactions, five million sale lines): "기간 거래 현황" and "기간 거래 원장" over one
// month, each against the same statement run straight through SQLite in the same iteration.
//  - query: the report opened (its first batch of rows read into the grid's model, the rest
//    read as the grid scrolls) and its rows counted, as the screen does, against SQLite running
//    the same two statements (first batch, count); goal 1.5x;
//  - grid filled: the same run in steps as the screen runs it, with the first screenful of
//    cells formatted as the grid shows them, against the same baseline; goal 2x;
//  - all rows: every row read into the model (printing and saving read them all) against
//    SQLite stepping every row and reading every column.
// The generated store is kept in build-bench/bench-data (or in KELDA_BENCH_DATA) and shared with
// the store benchmark; the start-up step adds the indexes the reports need.
#include "ratio_reporter.h"
#include "shop_data.h"

#include "analysis/query_steps.h"
#include "analysis/report_query.h"
#include "platform/ini_file.h"
#include "store/create_db.h"
#include "store/dm.h"
#include "store/store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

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

const QString kFrom = QStringLiteral("2025-06-01");
const QString kTo = QStringLiteral("2025-06-30");
constexpr int kFirstScreen = 40;
constexpr int kFirstBatch = 256; // rows the grid's model reads at first

struct Shop {
    bench::ShopDataSize size;
    QString dataDir;
    std::unique_ptr<TDm> dm;
    sqlite3* raw = nullptr;

    Shop()
    {
        const QString home = bench::benchDataHome();
        dataDir = QDir(home).filePath(
            QStringLiteral("shop-%1-%2-%3").arg(size.customers).arg(size.pays).arg(size.lines));
        if (!QDir().mkpath(dataDir))
            throw std::runtime_error("cannot create " + dataDir.toStdString());
        IniFile(QDir(home).filePath(QStringLiteral("Kelda.ini")))
            .writeString(QStringLiteral("Alias"), QStringLiteral("Kelda"), dataDir);
        qputenv("KELDA_HOME", QFile::encodeName(home));
        if (!bench::hasShopData(dataDir, size)) {
            std::fprintf(stderr, "Generating the shop data in %s ...\n", qPrintable(dataDir));
            bench::generateShopData(dataDir, size);
        }
        CreateDB(); // adds what an older store lacks, the report indexes among it
        dm = std::make_unique<TDm>();
        const QByteArray path = QFile::encodeName(store::databasePath(dataDir));
        if (sqlite3_open_v2(path.constData(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(raw));
    }
    ~Shop()
    {
        sqlite3_close(raw);
        dm.reset();
    }
};

std::unique_ptr<Shop> theShop;

Shop& shop()
{
    if (!theShop)
        theShop = std::make_unique<Shop>();
    return *theShop;
}

double ms(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
}

std::map<std::string, double> ratios;

// A statement with the report's named period parameters, prepared straight in SQLite and bound.
sqlite3_stmt* prepared(const QString& statement)
{
    const QByteArray sql = statement.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(shop().raw, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(shop().raw));
    const QByteArray from = kFrom.toUtf8(), to = kTo.toUtf8();
    sqlite3_bind_text(stmt, sqlite3_bind_parameter_index(stmt, ":sDate"), from.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, sqlite3_bind_parameter_index(stmt, ":eDate"), to.constData(), -1, SQLITE_TRANSIENT);
    return stmt;
}

// Up to limit rows of the statement stepped (all when negative), every column read.
int rawRows(const QString& statement, int limit = -1)
{
    sqlite3_stmt* stmt = prepared(statement);
    int rows = 0;
    while ((limit < 0 || rows < limit) && sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(stmt); ++c)
            benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
        ++rows;
    }
    sqlite3_finalize(stmt);
    return rows;
}

// What the screen asks of the engine: the first batch of the report's rows and their count.
int rawReport(int kind)
{
    const QString report = analysis::reportStatement(kind, {}, {});
    rawRows(report, kFirstBatch);
    sqlite3_stmt* count = prepared(QStringLiteral("SELECT COUNT(*) FROM (") + report + QStringLiteral(") AS report"));
    const int rows = sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int(count, 0) : -1;
    sqlite3_finalize(count);
    return rows;
}

// Every row of the report read into the grid's model, as printing or saving it does.
int programAllRows(int kind)
{
    SqlQuery& q = *shop().dm->QrAnalyze;
    analysis::RunReportQuery(q, kind, {}, {}, kFrom, kTo);
    return q.recordCount();
}

int programReport(int kind)
{
    SqlQuery& q = *shop().dm->QrAnalyze;
    analysis::RunReportQuery(q, kind, {}, {}, kFrom, kTo);
    return analysis::CountReportRows(shop().dm->database, kind, {}, kFrom, kTo);
}

// As the screen runs it: in steps, then the first screenful of cells as the grid shows them.
int gridFilled(int kind)
{
    int rows = 0;
    {
        analysis::QuerySteps steps(shop().dm->database, [] { return true; });
        rows = programReport(kind);
    }
    QueryModel& m = *shop().dm->QrAnalyze->model();
    for (int r = 0; r < std::min(rows, kFirstScreen); ++r)
        for (int c = 0; c < m.columnCount(); ++c)
            benchmark::DoNotOptimize(m.data(m.index(r, c), Qt::DisplayRole));
    for (int c = 0; c < m.columnCount(); ++c)
        benchmark::DoNotOptimize(m.headerData(c, Qt::Horizontal));
    return rows;
}

// Alternates the program's path and raw SQLite so that both meet the same caches.
void compare(benchmark::State& state, const std::string& label, const std::function<int()>& program,
             const std::function<int()>& raw)
{
    std::vector<double> a, b;
    int rows = 0, rawRows = 0;
    for (auto _ : state) {
        auto t = std::chrono::steady_clock::now();
        rows = program();
        a.push_back(ms(t));
        t = std::chrono::steady_clock::now();
        rawRows = raw();
        b.push_back(ms(t));
    }
    if (rows != rawRows)
        state.SkipWithError("the program and SQLite disagree on the rows");
    const bench::Medians m = bench::reportMedians(state, a, b);
    state.counters["rows"] = rows;
    ratios[label] = m.program / m.baseline;
    shop().dm->QrAnalyze->close();
}

void BM_PayReportMonth(benchmark::State& state)
{
    compare(state, "기간 거래 현황, query", [] { return programReport(1); }, [] { return rawReport(1); });
}
BENCHMARK(BM_PayReportMonth)->Iterations(7)->Unit(benchmark::kMillisecond);

void BM_PayReportMonthGrid(benchmark::State& state)
{
    compare(state, "기간 거래 현황, grid", [] { return gridFilled(1); }, [] { return rawReport(1); });
}
BENCHMARK(BM_PayReportMonthGrid)->Iterations(7)->Unit(benchmark::kMillisecond);

void BM_PayReportMonthAllRows(benchmark::State& state)
{
    compare(state, "기간 거래 현황, all rows", [] { return programAllRows(1); },
            [] { return rawRows(analysis::reportStatement(1, {}, {})); });
}
BENCHMARK(BM_PayReportMonthAllRows)->Iterations(7)->Unit(benchmark::kMillisecond);

void BM_SalesLedgerMonthAllRows(benchmark::State& state)
{
    compare(state, "기간 거래 원장, all rows", [] { return programAllRows(2); },
            [] { return rawRows(analysis::reportStatement(2, {}, {})); });
}
BENCHMARK(BM_SalesLedgerMonthAllRows)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_SalesLedgerMonth(benchmark::State& state)
{
    compare(state, "기간 거래 원장, query", [] { return programReport(2); }, [] { return rawReport(2); });
}
BENCHMARK(BM_SalesLedgerMonth)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_SalesLedgerMonthGrid(benchmark::State& state)
{
    compare(state, "기간 거래 원장, grid", [] { return gridFilled(2); }, [] { return rawReport(2); });
}
BENCHMARK(BM_SalesLedgerMonthGrid)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nratio to SQLite (goal: query 1.5, grid 2.0):\n");
    for (const auto& [label, ratio] : ratios)
        std::printf("  %-28s %.2f\n", label.c_str(), ratio);
    theShop.reset();
    return 0;
}
