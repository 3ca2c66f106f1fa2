// The cash book over a large book: 200,000 entries over five years. "고침" (every running
// balance checked and rewritten where it differs, in one transaction) against one SQLite
// statement that computes the same running balances with a window function; and the cash book
// screen opening a one-month period (the list and its sums) against the raw query of the month.
// Goals: "고침" within 3× of the window function, the month within 2× of the raw query.
#include "cashbook/cash_book.h"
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

constexpr int kEntries = 200'000;
const QDate kFirstDay(2020, 1, 1);
const QDate kLastDay(2024, 12, 31);

using bench::check;
using bench::Statement;

void generate(const QString& path)
{
    sqlite3* db = nullptr;
    check(sqlite3_open(path.toUtf8().constData(), &db), db, "open");
    check(sqlite3_exec(db, "PRAGMA synchronous=OFF; BEGIN", nullptr, nullptr, nullptr), db, "begin");
    quint64 state = 5100;
    auto next = [&](quint64 bound) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return (state >> 33) % bound;
    };
    {
        Statement ins(db, "INSERT INTO GaeJung (GaejungCode, GaejungName, Gubun) VALUES (?, ?, ?)");
        for (int i = 1; i <= 20; ++i)
            ins.bind(1, QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')))
                .bind(2, QStringLiteral("계정 %1").arg(i))
                .bind(3, i <= 4 ? QStringLiteral("수입") : QStringLiteral("지출"))
                .run();
    }
    Statement ins(db, "INSERT INTO Account (GDate, GaejungCode, GaejungName, InOutText, Inpay, Outpay, Bigo) "
                      "VALUES (?, ?, ?, ?, ?, ?, '')");
    const qint64 days = kFirstDay.daysTo(kLastDay) + 1;
    for (int i = 0; i < kEntries; ++i) {
        // Mostly typed day by day, now and then a late entry for an earlier day.
        qint64 d = qint64(i) * days / kEntries;
        if (next(20) == 0)
            d = std::max<qint64>(0, d - qint64(next(30)));
        const int account = int(next(20)) + 1;
        const bool income = account <= 4;
        const double amount = 1000.0 * double(1 + next(500));
        ins.bind(1, DateText(kFirstDay.addDays(d)))
            .bind(2, QStringLiteral("%1").arg(account, 4, 10, QLatin1Char('0')))
            .bind(3, QStringLiteral("계정 %1").arg(account))
            .bind(4, QStringLiteral("내역 %1").arg(i % 977))
            .bind(5, income ? amount : 0.0)
            .bind(6, income ? 0.0 : amount)
            .run();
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
        std::fprintf(stderr, "generating %d cash book entries...\n", kEntries);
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

std::unique_ptr<Shop> theShop;

Shop& shop()
{
    if (!theShop)
        theShop = std::make_unique<Shop>();
    return *theShop;
}

struct Result {
    double program, sqlite, goal;
};
std::map<std::string, Result> results;

void compare(benchmark::State& state, const std::string& label, double goal, const std::function<void()>& prepare,
             const std::function<void()>& program, const std::function<void()>& raw)
{
    const bench::Medians m = bench::compare(state, prepare, program, raw);
    results[label] = {m.program, m.baseline, goal};
}

// The same running balances as one statement computes them.
void rawRunningBalances()
{
    Statement s(shop().raw, "SELECT Num, SUM(IFNULL(Inpay, 0) - IFNULL(Outpay, 0)) "
                            "OVER (ORDER BY GDate, Num ROWS UNBOUNDED PRECEDING) FROM Account");
    if (s.rows() != kEntries)
        throw std::runtime_error("running balances: wrong number of rows");
}

void recalc()
{
    if (!cashbook::RecalcBalances(shop().dm->database))
        throw std::runtime_error("recompute stopped");
}

// The book balanced already: every balance read, computed and compared.
void BM_RefreshBalancedBook(benchmark::State& state)
{
    recalc();
    compare(state, "고침, balanced book", 3, nullptr, recalc, rawRunningBalances);
}
BENCHMARK(BM_RefreshBalancedBook)->Iterations(7)->Unit(benchmark::kMillisecond);

// An entry of the first day changed: every balance after it is rewritten.
void BM_RefreshAfterFirstEntryChanged(benchmark::State& state)
{
    double extra = 0;
    compare(
        state, "고침, every balance rewritten", 3,
        [&] {
            extra += 1;
            store::exec(shop().dm->database, QStringLiteral("UPDATE Account SET Inpay = ? WHERE Num = 1"), {extra});
        },
        recalc, rawRunningBalances);
}
BENCHMARK(BM_RefreshAfterFirstEntryChanged)->Iterations(5)->Unit(benchmark::kMillisecond);

// The screen opening a month: the list of the period, every row read for the sums the screen
// shows.
void BM_OpenMonth(benchmark::State& state)
{
    SqlQuery& q = *shop().dm->QrAnalyze;
    compare(
        state, "book open, one month", 2, nullptr,
        [&] {
            cashbook::OpenPeriodList(q, QStringLiteral("2024-06-01"), QStringLiteral("2024-06-30"));
            QueryModel* m = q.model();
            while (m->canFetchMore())
                m->fetchMore();
            double in = 0, out = 0;
            for (int r = 0; r < m->rowCount(); ++r) {
                in += m->index(r, 5).data(Qt::EditRole).toDouble();
                out += m->index(r, 6).data(Qt::EditRole).toDouble();
            }
            benchmark::DoNotOptimize(in - out);
        },
        [&] {
            Statement s(shop().raw, "SELECT Num, GDate, GaejungCode, GaejungName, InOutText, Inpay, Outpay, Janpay, Bigo "
                                    "FROM Account WHERE (GDate >= ?) AND (GDate <= ?) ORDER BY GDate, Num");
            s.bind(1, QStringLiteral("2024-06-01")).bind(2, QStringLiteral("2024-06-30"));
            benchmark::DoNotOptimize(s.rows());
        });
    q.close();
}
BENCHMARK(BM_OpenMonth)->Iterations(15)->Unit(benchmark::kMillisecond);

void summary()
{
    std::printf("\n%-34s %12s %12s %8s %6s\n", "", "program ms", "sqlite ms", "ratio", "goal");
    for (const auto& [label, r] : results)
        std::printf("%-34s %12.2f %12.2f %8.2f %6.0f%s\n", label.c_str(), r.program, r.sqlite, r.program / r.sqlite, r.goal,
                    r.program / r.sqlite > r.goal ? "  over the goal" : "");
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
