// A backup archive of the shop-size store (100,000 customers, a million transactions, five
// million sale lines) against what a careful administrator would type by hand in the same run:
// `sqlite3 Kelda.db ".backup copy.db"` followed by `zip -9 archive.zip copy.db`.
// The generated store is kept in build-bench/bench-data (or in KELDA_BENCH_DATA) and reused.
#include "ratio_reporter.h"
#include "shop_data.h"

#include "maintenance/backup.h"
#include "platform/ini_file.h"
#include "store/store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>

using namespace kelda;
using kelda::bench::ShopDataSize;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// prepare() sets the directory before either benchmark reads it. Each size is overwritten per
// iteration, so the summary shows the last one, or 0 for a benchmark that a filter left out.
QString shopDir;
qint64 oursBytes = 0, baselineBytes = 0;

// The directory name carries the three counts, so a store of another size gets its own directory
// instead of being taken for this one. Failures are thrown, and main turns them into exit code 1.
void prepare()
{
    const ShopDataSize size;
    const QString home = bench::benchDataHome();
    shopDir = QDir(home).filePath(QStringLiteral("shop-%1-%2-%3").arg(size.customers).arg(size.pays).arg(size.lines));
    if (!QDir().mkpath(shopDir))
        throw std::runtime_error("cannot create " + shopDir.toStdString());
    IniFile(QDir(home).filePath(QStringLiteral("Kelda.ini"))).writeString(QStringLiteral("Alias"), QStringLiteral("Kelda"), shopDir);
    qputenv("KELDA_HOME", QFile::encodeName(home));
    if (!bench::hasShopData(shopDir, size)) {
        std::fprintf(stderr, "Generating the shop data in %s ...\n", qPrintable(shopDir));
        bench::generateShopData(shopDir, size);
    }
}

void BM_BackupArchive(benchmark::State& state)
{
    int n = 0;
    for (auto _ : state) {
        QTemporaryDir out;
        const auto start = Clock::now();
        // Each iteration passes a time one second later than the last: 00:00:01 for the first,
        // 00:00:02 for the second.
        const maintenance::BackupResult r = maintenance::MakeBackupArchive(
            {shopDir, out.path(), {}, QDateTime(QDate(2030, 1, 1), QTime(0, 0).addSecs(++n))});
        state.SetIterationTime(secondsSince(start));
        // Read before the iteration ends, because the QTemporaryDir then deletes the archive with
        // its directory.
        oursBytes = QFileInfo(r.archivePath).size();
    }
}
// With manual time only the span given to SetIterationTime counts, which leaves out creating and
// removing the temporary directory.
BENCHMARK(BM_BackupArchive)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(2);

void BM_SqliteBackupThenZip9(benchmark::State& state)
{
    for (auto _ : state) {
        QTemporaryDir out;
        const QString copy = QDir(out.path()).filePath(QStringLiteral("Kelda.db"));
        const QString zip = QDir(out.path()).filePath(QStringLiteral("archive.zip"));
        const auto start = Clock::now();
        // execute() blocks until the tool exits, so the measured time includes starting both
        // processes. The quotes keep a path with spaces as one argument of .backup.
        const int backup = QProcess::execute(QStringLiteral("sqlite3"),
                                             {store::databasePath(shopDir), QStringLiteral(".backup '%1'").arg(copy)});
        const int zipped = QProcess::execute(QStringLiteral("zip"), {QStringLiteral("-9"), QStringLiteral("-j"), QStringLiteral("-q"), zip, copy});
        state.SetIterationTime(secondsSince(start));
        // execute() returns a negative value when a tool cannot start or crashes, so this test
        // covers a missing tool as well as a failing one.
        if (backup != 0 || zipped != 0)
            state.SkipWithError("sqlite3 or zip failed");
        baselineBytes = QFileInfo(zip).size();
    }
}
BENCHMARK(BM_SqliteBackupThenZip9)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    // Initialize takes out the flags it knows; a mistyped one is still there for the next check,
    // which exits before any store is generated.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QCoreApplication app(argc, argv);
    try {
        // Run ahead of the benchmarks so that generating the store is never timed.
        prepare();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_backup: %s\n", e.what());
        return 1;
    }
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double ours = reporter.time("BM_BackupArchive");
    const double baseline = reporter.time("BM_SqliteBackupThenZip9");
    std::printf("\nStore %s (%lld bytes)\n", qPrintable(store::databasePath(shopDir)),
                static_cast<long long>(QFileInfo(store::databasePath(shopDir)).size()));
    std::printf("archive %lld bytes, sqlite3 .backup + zip -9 %lld bytes\n", static_cast<long long>(oursBytes),
                static_cast<long long>(baselineBytes));
    // Both times must be positive, which also rules out dividing by zero. The verdict uses the
    // unrounded ratio: 1.304 prints as 1.30x yet counts as missed.
    if (ours > 0 && baseline > 0)
        std::printf("%-44s %6.2fx  (goal 1.3x: %s)\n", "backup archive vs sqlite3 .backup + zip -9", ours / baseline,
                    ours / baseline <= 1.3 ? "met" : "missed");
    return 0;
}
