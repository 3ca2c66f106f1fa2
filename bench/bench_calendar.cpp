// The solar-lunar converter: a SolarDate write, a LunarDate write and the 42 day notes of the
// schedule calendar's month grid, against goals of 0.5 ms, 0.5 ms and 16 ms and against the
// step-by-step computation (Method::literal) as the baseline of the same run.
// BM_ScheduleMonth: what the schedule grid reads for a month, its day notes (holidays and
// lunar dates) and its memos, against a goal of 16 ms, with the per-cell way (a converter and
// a memo lookup per day) as the baseline; the two must give the same notes and memos.
// BM_FastPathIdentity checks that the fast path gives exactly the step-by-step outputs on every
// day from 1900 to 2100 (a few minutes; filter it out with --benchmark_filter=-Identity).
#include "calendar/day_memo.h"
#include "calendar/holidays.h"
#include "calendar/solar_lunar.h"
#include "platform/ini_file.h"
#include "store/create_db.h"
#include "store/dm.h"
#include "store/store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <QDate>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace kelda;
using namespace kelda::solarlunar;

namespace {

const QDate kFirst(1900, 1, 1);
const QDate kLast(2100, 12, 31);

std::map<std::string, double> medians; // microseconds, by benchmark name
std::mutex mediansLock;

// The same pseudo-random sequence in every benchmark, so that baseline and fast path see the
// same dates.
class Sequence {
public:
    quint64 next(quint64 bound)
    {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return (state_ >> 33) % bound;
    }

private:
    quint64 state_ = 20031015;
};

QDate randomDay(Sequence& s)
{
    return kFirst.addDays(qint64(s.next(quint64(kFirst.daysTo(kLast) + 1))));
}

Date dateOf(const QDate& d)
{
    return {d.year(), d.month(), d.day()};
}

// Times each iteration's body on its own and reports the median against the goal.
template <typename Body> void timeEach(benchmark::State& state, const std::string& label, double goalMicroseconds, Body body)
{
    std::vector<double> micro;
    micro.reserve(size_t(state.max_iterations));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        body();
        micro.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(micro.begin(), micro.end());
    const double median = micro[micro.size() / 2];
    state.counters["median_us"] = median;
    state.counters["p99_us"] = micro[std::min(micro.size() - 1, micro.size() * 99 / 100)];
    if (goalMicroseconds > 0)
        state.counters["median_vs_goal"] = median / goalMicroseconds;
    const std::lock_guard lock(mediansLock);
    medians[label] = median;
}

constexpr int kConversions = 2000;
constexpr int kMonths = 300;

void BM_SolarDateWrite(benchmark::State& state)
{
    Sequence s;
    TSolarLunar converter;
    timeEach(state, "solar", 500, [&] {
        converter.setSolarDate(randomDay(s).toString(Qt::ISODate));
        benchmark::DoNotOptimize(converter.zStr7());
    });
}
BENCHMARK(BM_SolarDateWrite)->Iterations(kConversions);

void BM_SolarDateWriteStepByStep(benchmark::State& state)
{
    Sequence s;
    const Method literal{.literal = true};
    timeEach(state, "solar literal", 0, [&] { benchmark::DoNotOptimize(describeSolarDay(dateOf(randomDay(s)), literal)); });
}
BENCHMARK(BM_SolarDateWriteStepByStep)->Iterations(kConversions);

QString randomLunarDate(Sequence& s)
{
    const int year = 1900 + int(s.next(201));
    const int month = 1 + int(s.next(12));
    const int day = 1 + int(s.next(29));
    return dateText(year, month, day);
}

void BM_LunarDateWrite(benchmark::State& state)
{
    Sequence s;
    TSolarLunar converter;
    timeEach(state, "lunar", 500, [&] {
        converter.setLunarDate(randomLunarDate(s));
        benchmark::DoNotOptimize(converter.solarDate());
    });
}
BENCHMARK(BM_LunarDateWrite)->Iterations(kConversions);

void BM_LunarDateWriteStepByStep(benchmark::State& state)
{
    Sequence s;
    const Method literal{.literal = true};
    bool leap = false; // carried from one write to the next, as on the component
    timeEach(state, "lunar literal", 0, [&] {
        const QString text = randomLunarDate(s);
        const Date solar = LunarToSolar(text.left(4).toInt(), text.mid(5, 2).toInt(), text.mid(8, 2).toInt(), leap, literal);
        const DayDescription day = describeSolarDay(solar, literal);
        leap = day.lunar.leap;
        benchmark::DoNotOptimize(day);
    });
}
BENCHMARK(BM_LunarDateWriteStepByStep)->Iterations(kConversions);

// The schedule calendar's grid: 6 weeks from the Sunday on or before the 1st; each cell makes
// its own converter (which starts on today) and converts its date for the lunar note.
void BM_CalendarMonthNotes(benchmark::State& state)
{
    Sequence s;
    timeEach(state, "notes", 16000, [&] {
        const QDate first(1900 + int(s.next(201)), 1 + int(s.next(12)), 1);
        const QDate start = first.addDays(-(first.dayOfWeek() % 7));
        QStringList notes;
        for (int cell = 0; cell < 42; ++cell) {
            TSolarLunar converter;
            converter.setSolarDate(start.addDays(cell).toString(Qt::ISODate));
            const QString lunar = converter.lunarDate();
            const int month = lunar.mid(5, 2).toInt();
            const int day = lunar.mid(8, 2).toInt();
            QString note;
            if (day == 1 || day == 10 || day == 20) {
                if (day == 1 && converter.intercalaryMoon())
                    note = QStringLiteral("윤 ");
                note += QStringLiteral("%1.%2").arg(month).arg(day);
            }
            notes << note;
        }
        benchmark::DoNotOptimize(notes);
    });
}
BENCHMARK(BM_CalendarMonthNotes)->Iterations(kMonths);

// A store whose schedule holds a memo on every third day from 1900 to 2100.
struct ScheduleStore {
    QTemporaryDir home;
    std::unique_ptr<TDm> dm;
};
ScheduleStore* scheduleStore = nullptr;

void prepareScheduleStore()
{
    scheduleStore = new ScheduleStore;
    const QString dataDir = QDir(scheduleStore->home.path()).filePath(QStringLiteral("Data"));
    QDir().mkpath(dataDir);
    qputenv("KELDA_HOME", QFile::encodeName(scheduleStore->home.path()));
    IniFile(QDir(scheduleStore->home.path()).filePath(QStringLiteral("Kelda.ini")))
        .writeString(QStringLiteral("Alias"), QStringLiteral("Kelda"), dataDir);
    CreateDB();
    scheduleStore->dm = std::make_unique<TDm>();
    QSqlDatabase db = scheduleStore->dm->database;
    db.transaction();
    for (QDate d = kFirst; d <= kLast; d = d.addDays(3))
        store::exec(db, QStringLiteral("INSERT INTO Scedule (SDate, Memo) VALUES (?, ?)"),
                    {DayMemoKey(d), QStringLiteral("거래처 방문\r\n%1").arg(d.toString(Qt::ISODate))});
    db.commit();
}

struct MonthCells {
    QList<DayNote> notes;
    QList<QStringList> memos;
    friend bool operator==(const MonthCells&, const MonthCells&) = default;
};

// The grid's way: the month's notes followed day by day and one memo query.
MonthCells monthAtOnce(int year, int month)
{
    MonthCells cells;
    cells.notes = MonthCellNotes(year, month);
    const QDate first(year, month, 1);
    const QHash<QDate, QStringList> memos = LoadDayMemos(first, first.addDays(first.daysInMonth() - 1));
    for (int day = 1; day <= first.daysInMonth(); ++day)
        cells.memos << memos.value(QDate(year, month, day));
    return cells;
}

// Cell by cell: a converter per day (which starts on today) and a keyed memo lookup per day.
MonthCells monthCellByCell(int year, int month)
{
    MonthCells cells;
    const HolidayYear holidays = BuildHolidayTable(year);
    const QDate first(year, month, 1);
    for (int day = 1; day <= first.daysInMonth(); ++day) {
        TSolarLunar converter;
        converter.setSolarDate(dateText(year, month, day));
        const QString lunar = converter.lunarDate();
        LunarDay l;
        l.month = lunar.mid(5, 2).toInt();
        l.day = lunar.mid(8, 2).toInt();
        l.leap = converter.intercalaryMoon();
        cells.notes << DayCellNote(holidays, QDate(year, month, day), l);
        QStringList memo;
        LoadDayMemo(memo, QDate(year, month, day));
        cells.memos << memo;
    }
    return cells;
}

void BM_ScheduleMonth(benchmark::State& state)
{
    Sequence s;
    timeEach(state, "month", 16000, [&] { benchmark::DoNotOptimize(monthAtOnce(1900 + int(s.next(201)), 1 + int(s.next(12)))); });
}
BENCHMARK(BM_ScheduleMonth)->Iterations(kMonths);

void BM_ScheduleMonthCellByCell(benchmark::State& state)
{
    Sequence s;
    timeEach(state, "month cell by cell", 0,
             [&] { benchmark::DoNotOptimize(monthCellByCell(1900 + int(s.next(201)), 1 + int(s.next(12)))); });
}
BENCHMARK(BM_ScheduleMonthCellByCell)->Iterations(kMonths);

// Both ways give the same notes and memos for every month of the sample.
void BM_ScheduleMonthIdentity(benchmark::State& state)
{
    int mismatches = 0;
    for (auto _ : state) {
        Sequence s;
        for (int i = 0; i < kMonths; ++i) {
            const int year = 1900 + int(s.next(201));
            const int month = 1 + int(s.next(12));
            if (!(monthAtOnce(year, month) == monthCellByCell(year, month))) {
                if (mismatches++ == 0)
                    std::fprintf(stderr, "schedule month %d-%02d differs\n", year, month);
            }
        }
    }
    state.counters["mismatches"] = mismatches;
    if (mismatches > 0)
        state.SkipWithError("the month read at once differs from the month read cell by cell");
}
BENCHMARK(BM_ScheduleMonthIdentity)->Iterations(1)->Unit(benchmark::kMillisecond);

// Every output of every day 1900-2100, and every lunar month's days 1, 2, 15, 29, 30 and 31
// with and without the leap month, from the fast path and step by step.
void BM_FastPathIdentity(benchmark::State& state)
{
    const Method fast;
    const Method literal{.literal = true};
    std::atomic<qint64> mismatches = 0;
    std::atomic<qint64> checked = 0;
    std::string firstMismatch;
    std::mutex mismatchLock;
    const auto mismatch = [&](const QString& what) {
        if (mismatches++ == 0) {
            const std::lock_guard lock(mismatchLock);
            firstMismatch = what.toStdString();
        }
    };
    for (auto _ : state) {
        const unsigned workers = std::max(1U, std::thread::hardware_concurrency());
        std::vector<std::thread> threads;
        for (unsigned w = 0; w < workers; ++w) {
            threads.emplace_back([&, w] {
                for (qint64 i = w; i <= kFirst.daysTo(kLast); i += workers) {
                    const QDate d = kFirst.addDays(i);
                    if (describeSolarDay(dateOf(d), fast) != describeSolarDay(dateOf(d), literal))
                        mismatch(d.toString(Qt::ISODate));
                    ++checked;
                }
                for (int year = kFirst.year() + int(w); year <= kLast.year(); year += int(workers)) {
                    for (int month = 1; month <= 12; ++month) {
                        for (const int day : {1, 2, 15, 29, 30, 31}) {
                            for (const bool leap : {false, true}) {
                                if (LunarToSolar(year, month, day, leap, fast) != LunarToSolar(year, month, day, leap, literal))
                                    mismatch(QStringLiteral("lunar %1 leap %2").arg(dateText(year, month, day)).arg(leap));
                                ++checked;
                            }
                        }
                    }
                }
            });
        }
        for (std::thread& t : threads)
            t.join();
    }
    state.counters["conversions_checked"] = double(checked.load());
    state.counters["mismatches"] = double(mismatches.load());
    if (mismatches > 0)
        state.SkipWithError(("fast path differs from the step-by-step computation, first at " + firstMismatch).c_str());
}
BENCHMARK(BM_FastPathIdentity)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void summary()
{
    const auto line = [](const char* what, const char* fast, const char* literal, double goal,
                         const char* baseline = "step by step") {
        if (!medians.contains(fast))
            return;
        const double f = medians[fast];
        std::printf("%-22s median %9.1f us  goal %7.0f us  (%.3f of goal)", what, f, goal, f / goal);
        if (medians.contains(literal))
            std::printf("  %s %9.1f us  (%.0fx)", baseline, medians[literal], medians[literal] / f);
        std::printf("\n");
    };
    std::printf("\n");
    line("SolarDate write", "solar", "solar literal", 500);
    line("LunarDate write", "lunar", "lunar literal", 500);
    line("42 calendar notes", "notes", "", 16000);
    line("schedule month", "month", "month cell by cell", 16000, "cell by cell");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    prepareScheduleStore();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    summary();
    scheduleStore->dm.reset();
    delete scheduleStore;
    return 0;
}
