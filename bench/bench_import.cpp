// The import of a shop's older data at shop size (100,000 customers, a million transactions as
// Paradox tables made with the tests' fixture writer) against the least any importer does in
// the same run: every record read with pxlib alone, its text decoded, and inserted with
// prepared statements in one transaction into a fresh store made as the program makes it (the
// same tables, indexes and settings), through the sqlite3 library directly, each table's
// indexes dropped before its rows and built again after them. The import's time
// covers the whole operation a user starts: finding the tables, reading, converting and
// writing every record, and the checks over them. The generated source is kept in
// build-bench/bench-data (or KELDA_BENCH_DATA) and reused; KELDA_IMPORT_CUSTOMERS and
// KELDA_IMPORT_PAYS make a smaller one.
#include "../tests/fixtures/paradox_fixture.h"
#include "ratio_reporter.h"
#include "raw_sqlite.h"
#include "shop_data.h"

#include "import/data_import.h"
#include "store/create_db.h"
#include "store/store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>

using namespace kelda;

namespace {

using Clock = std::chrono::steady_clock;
// The steady clock does not jump when the system time is set, so a long run cannot come out
// negative or stretched.
double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Reads a size from the environment. An unset variable, text that is no whole number, zero and
// negative values all give the fallback, so "abc" or "0" leaves the full shop size in force and
// the divisions by these sizes stay defined.
int sizeFrom(const char* name, int fallback)
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue(name, &ok);
    return ok && n > 0 ? n : fallback;
}

// Both sizes are read once, before main, and stay fixed for the run. They also go into the source
// folder's name, so runs of different sizes do not mix their data.
const int kCustomers = sizeFrom("KELDA_IMPORT_CUSTOMERS", 100000);
const int kPays = sizeFrom("KELDA_IMPORT_PAYS", 1000000);
QString sourceDir;
// Set by BM_Import and read by main for the summary line. It stays 0 when a filter leaves that
// benchmark out.
qint64 importedRows = 0;

// Customers with Korean names, and transactions spread over them and over five years of days,
// each customer's totals the sums of its transactions and each day's counter at its codes.
void generate(const QString& folder)
{
    QDir().mkpath(folder);
    const QStringList family = {QStringLiteral("김"), QStringLiteral("이"), QStringLiteral("박"), QStringLiteral("최"), QStringLiteral("정")};
    const QStringList given = {QStringLiteral("민준"), QStringLiteral("서연"), QStringLiteral("도윤"), QStringLiteral("하은"), QStringLiteral("똠이")};
    // Customer numbers start at 1, so index 0 stays unused and the vectors are one longer than the
    // customer count. They are filled while Pay is written, which is why Pay has to come before
    // Gomast.
    std::vector<double> outpay(size_t(kCustomers) + 1, 0), mipay(size_t(kCustomers) + 1, 0);
    // The map keeps its keys sorted, and dates written as yyyy-MM-dd sort by time, so the counter
    // rows come out in date order below.
    QMap<QString, int> counters;
    {
        test::px::Table pay = test::px::tableOf(QStringLiteral("Pay"));
        test::px::Writer w(QDir(folder).filePath(pay.file), pay.columns);
        const QDate first(2021, 1, 1);
        for (int i = 1; i <= kPays; ++i) {
            // The product passes the range of a 32-bit int (1,000,000 * 7919 is about 7.9
            // billion), hence the cast before multiplying. 7919 shares no factor with 100,000, so
            // at the default size each run of 100,000 transactions reaches every customer once, in
            // scattered order: i = 1 gives customer 7920, i = 13 gives 2948.
            const int customer = 1 + int((qint64(i) * 7919) % kCustomers);
            // 1826 days are the five years from 2021-01-01 to 2025-12-31 with one leap day. i = 1
            // falls on 2021-01-02, and i = 1826 wraps back to the first day.
            const QDate day = first.addDays(i % 1826);
            const QString date = day.toString(QStringLiteral("yyyy-MM-dd"));
            // Counts up before use, so a day's first transaction gets 1. At the end the map holds
            // the last number used on each day, which is what the counter table needs.
            const int n = ++counters[date];
            // Amounts run from 1000 to 97,000 in whole thousands, which doubles add without
            // rounding, so the totals match the sums exactly.
            const double sum = 1000.0 * (1 + i % 97);
            // Every tenth transaction leaves 1000 in MiPay and the rest in CashPay. As the
            // smallest amount is 1000, CashPay never drops below zero: i = 970 gives a sum of
            // 1000, MiPay 1000 and CashPay 0.
            const double mi = i % 10 == 0 ? 1000.0 : 0.0;
            outpay[size_t(customer)] += sum;
            mipay[size_t(customer)] += mi;
            // SalesCode is the day without dashes and the day's number padded to five digits, so
            // the first row gets 2021010200001. Gono is padded to six digits exactly as in the
            // customer table below; the two must stay alike for a transaction to find its
            // customer.
            w.put(test::px::row(pay, {{"Num", i}, {"Gjong", QStringLiteral("판매")}, {"Gono", QStringLiteral("%1").arg(customer, 6, 10, QLatin1Char('0'))},
                                      {"GDate", date}, {"GMonth", date.left(7)}, {"GWeek", QStringLiteral("월")}, {"GTime", "10:30"},
                                      {"SalesCode", day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0'))},
                                      {"InSumPay", sum / 2}, {"SumPay", sum}, {"DcPay", 0.0}, {"CashPay", sum - mi},
                                      {"CreditPay", 0.0}, {"MiPay", mi}, {"UsePoint", 0.0}, {"BonusPoint", sum / 20},
                                      {"NetPay", sum}, {"Bigo", QStringLiteral("화장품 외")}}));
        }
    }
    {
        test::px::Table g = test::px::tableOf(QStringLiteral("Gomast"));
        test::px::Writer w(QDir(folder).filePath(g.file), g.columns);
        // The surname changes with each customer and the given name after every five, so the 25
        // full names repeat in turn: customer 7 takes surname 2 and given name 1.
        for (int i = 1; i <= kCustomers; ++i)
            w.put(test::px::row(g, {{"Num", i}, {"Gono", QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'))},
                                    {"gName", family[i % 5] + given[(i / 5) % 5]}, {"gLevel", QStringLiteral("골드")},
                                    {"HandPhone", QStringLiteral("010-%1").arg(i, 8, 10, QLatin1Char('0'))},
                                    {"Juso11", QStringLiteral("서울시 강남구 역삼동 %1번지").arg(i % 500)},
                                    {"Outpay", outpay[size_t(i)]}, {"MiPay", mipay[size_t(i)]}, {"Incount", 3.0},
                                    {"FirstDate", "2021-01-01"}}));
    }
    // This table has one row per day, at most 1826, so its rows are gathered in memory and written
    // in one go instead of being streamed through a writer like the two large ones.
    test::px::Table c = test::px::tableOf(QStringLiteral("SalesCode"));
    int num = 0;
    for (auto it = counters.cbegin(); it != counters.cend(); ++it)
        c.rows.append(test::px::row(c, {{"Num", ++num}, {"GDate", it.key()}, {"Cnt", it.value()}}));
    test::px::write(folder, c);
    // The marker is made last, after all three tables. A run that stops halfway leaves none, and
    // prepare then builds the source anew instead of measuring a partial one. Only its existence
    // is tested, so it stays empty.
    QFile done(QDir(folder).filePath(QStringLiteral("complete")));
    done.open(QIODevice::WriteOnly);
}

void prepare()
{
    // With the default sizes the folder is named paradox-100000-1000000.
    sourceDir = QDir(bench::benchDataHome()).filePath(QStringLiteral("paradox-%1-%2").arg(kCustomers).arg(kPays));
    if (!QFileInfo::exists(QDir(sourceDir).filePath(QStringLiteral("complete")))) {
        std::fprintf(stderr, "Generating the Paradox source in %s ...\n", qPrintable(sourceDir));
        // Clears what an interrupted run may have left before generating again.
        QDir(sourceDir).removeRecursively();
        generate(sourceDir);
    }
}

void BM_Import(benchmark::State& state)
{
    for (auto _ : state) {
        // A new home for each iteration keeps the import from meeting rows of an earlier one. The
        // folder is removed when the iteration ends.
        QTemporaryDir home;
        // The home has to be set before CreateDB and AliasDataPath are called, so that the store
        // lands in the temporary folder.
        qputenv("KELDA_HOME", QFile::encodeName(home.path()));
        CreateDB();
        const QString dataDir = AliasDataPath(QStringLiteral("Kelda"));
        // The clock starts once the empty store exists, so making the tables is not counted, as in
        // the raw run.
        const auto start = Clock::now();
        {
            // The inner block ends the life of this handle before the connection is closed by name
            // below; Qt expects no handle to be left when a named connection goes.
            const QSqlDatabase db = store::open(dataDir, QStringLiteral("bench-import"));
            const import::ImportPlan plan = import::planImport(sourceDir);
            import::ImportProgress progress;
            // The callback gets the result of the checks. Findings in generated data mean that the
            // generator and the checks disagree, so the benchmark is marked as failed instead of
            // giving a time, and the import is told the verdict through the return value.
            progress.checked = [&](const import::CheckReport& report) {
                if (!report.clean())
                    state.SkipWithError("the generated source has findings");
                return report.clean();
            };
            // Starts from zero so that the number covers one import, not a sum over iterations.
            importedRows = 0;
            for (const import::TableCount& c : import::importInto(db, plan, false, progress))
                importedRows += c.rows;
        }
        store::close(QStringLiteral("bench-import"));
        // Taken after the connection is closed, so the cost of closing counts as part of the
        // import.
        state.SetIterationTime(secondsSince(start));
    }
}
// Manual time makes the library use the value set inside the loop, which leaves out creating the
// store and removing the folder. One iteration is asked for, as each is a whole import.
BENCHMARK(BM_Import)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

// pxlib alone: every field of every record read and bound to a prepared insert.
void rawCopy(const QString& file, const TableDef& def, sqlite3* db)
{
    pxdoc_t* doc = PX_new();
    if (PX_open_file(doc, QFile::encodeName(QDir(sourceDir).filePath(file)).constData()) < 0)
        throw std::runtime_error("cannot open " + file.toStdString());
    // The column list comes from the Paradox file itself and names each column, so the order of
    // columns in the store does not matter. Field i is bound to parameter i + 1 further down.
    const int n = PX_get_num_fields(doc);
    QStringList names, marks;
    for (int i = 0; i < n; ++i) {
        names.append(u'"' + QString::fromLatin1(PX_get_field(doc, i)->px_fname) + u'"');
        marks.append(QStringLiteral("?"));
    }
    // A table with fields a and b gives INSERT INTO t ("a","b") VALUES (?,?).
    const QByteArray sql =
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(def.name, names.join(u','), marks.join(u',')).toUtf8();
    // The table's indexes, built again from their rows at the end.
    QList<QByteArray> indexes;
    {
        sqlite3_stmt* q = nullptr;
        // Indexes that SQLite makes itself for UNIQUE and PRIMARY KEY constraints have no SQL text
        // and cannot be dropped, so the query passes over them.
        bench::check(sqlite3_prepare_v2(db, "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ? "
                                            "AND sql IS NOT NULL", -1, &q, nullptr), db, "indexes");
        const QByteArray table = def.name.toUtf8();
        sqlite3_bind_text(q, 1, table.constData(), int(table.size()), SQLITE_STATIC);
        // The names are gathered first and the query finalized before any DROP, because SQLite
        // refuses to drop an index while a SELECT is still running on the connection.
        QList<QByteArray> names;
        while (sqlite3_step(q) == SQLITE_ROW) {
            names.append(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)));
            indexes.append(reinterpret_cast<const char*>(sqlite3_column_text(q, 1)));
        }
        sqlite3_finalize(q);
        for (const QByteArray& name : names)
            bench::check(sqlite3_exec(db, ("DROP INDEX \"" + name + "\"").constData(), nullptr, nullptr, nullptr), db, "drop");
    }
    sqlite3_stmt* st = nullptr;
    bench::check(sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr), db, "prepare");
    // One buffer of the file's fixed record size serves every record in turn.
    QByteArray record(PX_get_recordsize(doc), 0);
    for (int r = 0; r < PX_get_num_records(doc); ++r) {
        PX_get_record(doc, r, record.data());
        // Fields lie one after another in the record, each as wide as its px_flen. Widths of 4, 10
        // and 8 start at 0, 4 and 14, so the offset has to advance for every field, including the
        // types that are not read.
        int offset = 0;
        for (int i = 0; i < n; ++i) {
            const pxfield_t* f = PX_get_field(doc, i);
            char* data = record.data() + offset;
            offset += f->px_flen;
            if (f->px_ftype == pxfAlpha) {
                char* s = nullptr;
                // A result above zero means that a value was there. Empty and unreadable text both
                // become an empty string, while numbers without a value become NULL.
                if (PX_get_data_alpha(doc, data, f->px_flen, &s) > 0) {
                    const QByteArray u = cp949::decode(QByteArray(s)).toUtf8();
                    // The decoded bytes die at the end of this block, before the row is stepped,
                    // so SQLite has to take its own copy.
                    sqlite3_bind_text(st, i + 1, u.constData(), int(u.size()), SQLITE_TRANSIENT);
                    // pxlib allocated the string, so it goes back through the document's own free
                    // function.
                    doc->free(doc, s);
                } else {
                    sqlite3_bind_text(st, i + 1, "", 0, SQLITE_STATIC);
                }
            } else if (f->px_ftype == pxfNumber) {
                double d = 0;
                if (PX_get_data_double(doc, data, f->px_flen, &d) > 0)
                    sqlite3_bind_double(st, i + 1, d);
                else
                    sqlite3_bind_null(st, i + 1);
            } else if (f->px_ftype == pxfLong || f->px_ftype == pxfAutoInc) {
                long v = 0;
                if (PX_get_data_long(doc, data, f->px_flen, &v) > 0)
                    sqlite3_bind_int64(st, i + 1, v);
                else
                    sqlite3_bind_null(st, i + 1);
            } else {
                // Every branch binds something, because sqlite3_reset keeps old bindings and a
                // skipped field would repeat the value of an earlier record.
                sqlite3_bind_null(st, i + 1);
            }
        }
        bench::check(sqlite3_step(st), db, "insert");
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    PX_close(doc);
    PX_delete(doc);
    // Each index is built from the finished rows in one pass, which costs less than updating it at
    // every insert. This still runs inside the caller's transaction.
    for (const QByteArray& index : indexes)
        bench::check(sqlite3_exec(db, index.constData(), nullptr, nullptr, nullptr), db, "index");
}

void BM_PxlibThenRawSqlite(benchmark::State& state)
{
    for (auto _ : state) {
        QTemporaryDir home;
        qputenv("KELDA_HOME", QFile::encodeName(home.path()));
        CreateDB();
        const QByteArray path = QFile::encodeName(store::databasePath(AliasDataPath(QStringLiteral("Kelda"))));
        sqlite3* db = nullptr;
        bench::check(sqlite3_open(path.constData(), &db), db, "open");
        // The synchronous setting belongs to the connection and cannot be changed inside a
        // transaction, so it is set here before BEGIN.
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr);
        const auto start = Clock::now();
        // One transaction spans all three tables and their indexes. Without it each insert would
        // commit by itself, with a disk sync each time.
        bench::check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
        rawCopy(QStringLiteral("Gomast.DB"), *findTable(QStringLiteral("Gomast")), db);
        rawCopy(QStringLiteral("Pay.DB"), *findTable(QStringLiteral("Pay")), db);
        rawCopy(QStringLiteral("SalesCode.DB"), *findTable(QStringLiteral("SalesCode")), db);
        bench::check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
        // The time is taken after COMMIT, so the final sync is included.
        state.SetIterationTime(secondsSince(start));
        sqlite3_close(db);
    }
}
BENCHMARK(BM_PxlibThenRawSqlite)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    // Initialize takes the library's own flags out of argv; whatever is left over is then reported
    // as an error.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QCoreApplication app(argc, argv);
    try {
        // The source is generated before any benchmark runs, so the first run's long preparation
        // does not enter either time.
        prepare();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_import: %s\n", e.what());
        return 1;
    }
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double ours = reporter.time("BM_Import");
    const double baseline = reporter.time("BM_PxlibThenRawSqlite");
    std::printf("\nSource %s: %d customers, %d transactions; %lld rows imported\n", qPrintable(sourceDir), kCustomers, kPays,
                static_cast<long long>(importedRows));
    // Both times must be above zero, which also keeps the division defined when a filter skipped
    // one benchmark. 12 s against 10 s prints 1.20x and meets the goal; exactly 1.5 still does.
    if (ours > 0 && baseline > 0)
        std::printf("%-44s %6.2fx  (goal 1.5x: %s)\n", "import vs pxlib + raw SQLite inserts", ours / baseline,
                    ours / baseline <= 1.5 ? "met" : "missed");
    return 0;
}
