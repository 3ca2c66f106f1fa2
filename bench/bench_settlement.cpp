// The settlement reports over one year of a shop of a million transactions and five million
// sale lines. Each report is timed three ways in the same iteration: the statement run
// straight through SQLite with every column of every row read (the baseline), the program's
// query as the screen runs it (asked of the screen's worker, the rows back in the interface
// thread), and the grid filled (that run, the grid model given the rows and every cell's text
// made as the grid shows it). The worker is the screen's: its connection is opened once when
// the screen opens, as the baseline's is opened once, and both are open before the timing.
// Goals: the query within 1.5× of the baseline, the grid within 2×.
// The generated store is kept in build-bench/bench-data (or in KELDA_BENCH_DATA) and reused
// while its sizes match; the start-up step adds any index it lacks.
#include "shop_data.h"

#include "analysis/settlement.h"
#include "analysis/settlement_worker.h"
#include "platform/ini_file.h"
#include "store/create_db.h"
#include "store/store.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <stdexcept>

using namespace kelda;
using namespace kelda::analysis;

namespace {

const QString kFrom = QStringLiteral("2025-01-01");
const QString kTo = QStringLiteral("2025-12-31");

struct Fixture {
    bench::ShopDataSize size;
    QString dataDir;
    sqlite3* raw = nullptr;
    SettlementWorker* worker = nullptr;
};
Fixture* fixture = nullptr;

struct Ratios {
    double grid = 0, query = 0, raw = 0;
    int rows = 0;
};
std::map<int, Ratios> results;

using Clock = std::chrono::steady_clock;
double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void prepare(Fixture& f)
{
    const QString home = bench::benchDataHome();
    f.dataDir = QDir(home).filePath(
        QStringLiteral("shop-%1-%2-%3").arg(f.size.customers).arg(f.size.pays).arg(f.size.lines));
    if (!QDir().mkpath(f.dataDir))
        throw std::runtime_error("cannot create " + f.dataDir.toStdString());
    IniFile(QDir(home).filePath(QStringLiteral("Kelda.ini")))
        .writeString(QStringLiteral("Alias"), QStringLiteral("Kelda"), f.dataDir);
    qputenv("KELDA_HOME", QFile::encodeName(home));
    if (bench::hasShopData(f.dataDir, f.size)) {
        std::fprintf(stderr, "Using the shop data in %s\n", qPrintable(f.dataDir));
    } else {
        std::fprintf(stderr, "Generating the shop data in %s ...\n", qPrintable(f.dataDir));
        bench::generateShopData(f.dataDir, f.size);
    }
    CreateDB(); // the indexes the reports read by, on a store made before they existed
    const QByteArray path = QFile::encodeName(store::databasePath(f.dataDir));
    if (sqlite3_open_v2(path.constData(), &f.raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open the store");
}

// The statement as SQLite takes it, every row stepped and every column read.
int runRaw(int kind)
{
    const QByteArray sql = settlementSql(kind).toUtf8();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(fixture->raw, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(fixture->raw));
    const QByteArray from = kFrom.toUtf8(), to = kTo.toUtf8();
    if (const int i = sqlite3_bind_parameter_index(stmt, ":sDate"))
        sqlite3_bind_text(stmt, i, from.constData(), int(from.size()), SQLITE_STATIC);
    if (const int i = sqlite3_bind_parameter_index(stmt, ":eDate"))
        sqlite3_bind_text(stmt, i, to.constData(), int(to.size()), SQLITE_STATIC);
    int rows = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(stmt); ++c)
            benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
        ++rows;
    }
    sqlite3_finalize(stmt);
    return rows;
}

// A report as the screen gets it: asked of its worker, delivered to the interface thread.
SettlementReport runOnWorker(int kind)
{
    SettlementReport report;
    QString error;
    bool done = false;
    QEventLoop loop;
    const QMetaObject::Connection c = QObject::connect(
        fixture->worker, &SettlementWorker::finished, &loop,
        [&](quint64, const SettlementReport& r, const QString& e, bool cancelled) {
            report = r;
            error = cancelled ? QStringLiteral("cancelled") : e;
            done = true;
            loop.quit();
        });
    fixture->worker->start(kind, kFrom, kTo);
    if (!done)
        loop.exec();
    QObject::disconnect(c);
    if (!error.isEmpty())
        throw std::runtime_error(error.toStdString());
    return report;
}

int fillGrid(int kind, SettlementModel& model, bool cells)
{
    model.setReport(runOnWorker(kind));
    if (cells)
        for (int r = 0; r < model.rowCount(); ++r)
            for (int c = 0; c < model.columnCount(); ++c)
                benchmark::DoNotOptimize(model.data(model.index(r, c)));
    return model.rowCount() - 2;
}

void BM_Settlement(benchmark::State& state)
{
    const int kind = int(state.range(0));
    state.SetLabel(settlementReportNames()[kind].toStdString());
    double raw = 0, query = 0, grid = 0;
    int rows = 0;
    try {
        SettlementModel model;
        for (auto _ : state) {
            auto start = Clock::now();
            rows = runRaw(kind);
            raw += secondsSince(start);
            start = Clock::now();
            SettlementReport report = runOnWorker(kind);
            query += secondsSince(start);
            benchmark::DoNotOptimize(report.rows.size());
            start = Clock::now();
            if (fillGrid(kind, model, true) != rows)
                throw std::runtime_error("the grid and the statement disagree");
            const double t = secondsSince(start);
            grid += t;
            state.SetIterationTime(t);
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    state.counters["rows"] = rows;
    state.counters["raw_ms"] = raw * 1000 / double(state.iterations());
    state.counters["query_vs_raw"] = query / raw;
    state.counters["grid_vs_raw"] = grid / raw;
    results[kind] = Ratios{grid / raw, query / raw, raw / double(state.iterations()), rows};
}
BENCHMARK(BM_Settlement)->DenseRange(0, kSettlementKinds - 1)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QGuiApplication app(argc, argv);
    Fixture f;
    try {
        prepare(f);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_settlement: %s\n", e.what());
        return 1;
    }
    fixture = &f;
    SettlementWorker worker(f.dataDir);
    f.worker = &worker;
    try {
        runOnWorker(kStockValue); // the screen's connection, opened as the screen opens
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_settlement: %s\n", e.what());
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    f.worker = nullptr;
    fixture = nullptr;
    sqlite3_close(f.raw);

    std::printf("\nSettlement reports over %s..%s, %lld transactions, %lld sale lines:\n", qPrintable(kFrom),
                qPrintable(kTo), static_cast<long long>(f.size.pays), static_cast<long long>(f.size.lines));
    for (const auto& [kind, r] : results)
        std::printf("%-28s %7d rows  raw %8.1f ms  query %5.2fx (goal 1.5x: %s)  grid %5.2fx (goal 2.0x: %s)\n",
                    qPrintable(settlementReportNames()[kind]), r.rows, r.raw * 1000, r.query,
                    r.query <= 1.5 ? "met" : "missed", r.grid, r.grid <= 2.0 ? "met" : "missed");
    return 0;
}
