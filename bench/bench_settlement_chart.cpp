// The chart of a year of days against the grid of the same rows. Each iteration times, in turn:
// the grid (the model given the 365 day rows, the totals span set and the columns sized as the
// screen does, then the table drawn into an image) — the baseline — and the chart (its series
// worked out from the rows, the Qt chart built and drawn into an image of the same size).
// Goal: the chart within 2× of the grid. Times are the drawing thread's processor time.
#include "analysis/settlement.h"
#include "analysis/settlement_chart.h"
#include "analysis/ui/settlement_chart_page.h"

#include <QApplication>
#include <QDate>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <vector>

using namespace kelda;
using namespace kelda::analysis;

namespace {

constexpr int kDays = 365;

// A shop's year: every day with takings that wander, some returns, all columns filled.
SettlementReport yearOfDays()
{
    SettlementReport r = emptySettlementReport(kDaily);
    const QDate first(2025, 1, 1);
    for (int d = 0; d < kDays; ++d) {
        const double sales = 300000 + 150000 * ((d * 37) % 11) - (d % 29 == 0 ? 400000 : 0);
        addSettlementRow(r, {first.addDays(d).toString(QStringLiteral("yyyy-MM-dd"))},
                         {sales * 0.6, sales, sales * 0.05, sales * 0.4, sales * 0.45, sales * 0.05, sales * 0.05,
                          sales * 0.3});
    }
    return r;
}

// Both sides draw on this one thread: its processor time, so that other work on a shared
// machine does not count against either.
struct Clock {
    using time_point = double;
    static double now()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1000 + double(t.tv_nsec) / 1e6;
    }
};
double msSince(double start)
{
    return Clock::now() - start;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double gridMs = 0, chartMs = 0;

void BM_SettlementChartYear(benchmark::State& state)
{
    const SettlementReport report = yearOfDays();
    const QSize size = ui::kSettlementChartSheet.toSize();
    std::vector<double> grid, chart;
    SettlementModel model;
    QTableView view;
    view.setModel(&model);
    view.horizontalHeader()->hide();
    view.verticalHeader()->hide();
    view.horizontalHeader()->setResizeContentsPrecision(200);
    view.resize(size);
    for (auto _ : state) {
        QImage gridImage(size, QImage::Format_ARGB32_Premultiplied);
        gridImage.fill(Qt::white);
        auto start = Clock::now();
        model.setReport(report);
        view.clearSpans();
        view.resizeColumnsToContents();
        view.render(&gridImage);
        grid.push_back(msSince(start));
        benchmark::DoNotOptimize(gridImage.constBits());

        QImage chartImage(size, QImage::Format_ARGB32_Premultiplied);
        chartImage.fill(Qt::white);
        start = Clock::now();
        {
            const SettlementChart data = settlementChart(report);
            QPainter painter(&chartImage);
            ui::renderSettlementChart(painter, QRectF(QPointF(0, 0), QSizeF(size)), data);
        }
        const double t = msSince(start);
        chart.push_back(t);
        benchmark::DoNotOptimize(chartImage.constBits());
        state.SetIterationTime(t / 1000);
    }
    gridMs = median(grid);
    chartMs = median(chart);
    state.counters["grid_ms"] = gridMs;
    state.counters["chart_ms"] = chartMs;
    state.counters["ratio"] = chartMs / gridMs;
}
BENCHMARK(BM_SettlementChartYear)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QApplication app(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nChart of %d days drawn to an image: grid %.1f ms, chart %.1f ms, ratio %.2fx (goal 2.0x: %s)\n",
                kDays, gridMs, chartMs, chartMs / gridMs, chartMs / gridMs <= 2.0 ? "met" : "missed");
    return 0;
}
