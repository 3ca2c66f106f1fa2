#pragma once
// What the chart of a settlement report shows, worked out from the report's own rows (no query
// of its own): the categories, the series with their values and how each is drawn, the titles
// and the value axis ticks. The screen draws it; tests check it against the grid.
#include "analysis/settlement.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace kelda::analysis {

// The two pictures a report can give: its takings (sales, cost, profit; per customer, product or
// supplier for the lists) and, for the reports over transactions, how they were paid.
enum class SettlementChartView { Takings = 0, Payments = 1 };

// Bars; a line over them; or a shade: narrower hatched bars drawn inside the bars, for the part
// of the takings that is profit.
enum class ChartSeriesStyle { Bars, Line, Shade };

struct SettlementChartSeries {
    QString name;
    ChartSeriesStyle style = ChartSeriesStyle::Bars;
    QList<double> values; // one per category
    int colour = 0;       // index into settlementChartPalette()
};

struct SettlementChartTick {
    double value = 0;
    QString label; // "1,000원"
};

struct SettlementChart {
    int kind = kDaily;
    SettlementChartView view = SettlementChartView::Takings;
    QString title;
    QString categoryTitle;
    QString valueTitle = QStringLiteral("금액 (원)");
    QStringList categories;
    QList<SettlementChartSeries> series;
    bool horizontal = false; // categories down the side, largest first
    bool stacked = false;
    // Shown over an empty chart.
    QString note;
    // Every n-th category is labelled, so that long periods stay legible.
    int labelStep = 1;
    // The value axis: its range and labelled ticks.
    double minValue = 0, maxValue = 1;
    QList<SettlementChartTick> ticks;

    bool isEmpty() const { return categories.isEmpty(); }
    // The sum of a series over the categories.
    double seriesSum(int index) const;
};

// How many customers, products or suppliers the list charts show before the rest is one bar.
constexpr int kSettlementChartTop = 15;
// Up to this many categories every one is labelled (a month of days)...
constexpr int kSettlementChartMaxLabels = 31;
// ...beyond, at most this many: a label every week over a hundred days, every three weeks or so
// over a year; more would crowd the axis and cost more to lay out than the bars.
constexpr int kSettlementChartSparseLabels = 16;

// The views a report kind offers (the list reports of products and stock have no payments).
QList<SettlementChartView> settlementChartViews(int kind);
QString settlementChartViewName(SettlementChartView view);

// The stock chart groups the products by their supplier (ComCode) and names the suppliers by
// `supplierNames` (code → name, from the register of suppliers); a code without a name is shown
// as "입고처" and the code.
SettlementChart settlementChart(const SettlementReport& report,
                                SettlementChartView view = SettlementChartView::Takings,
                                int top = kSettlementChartTop, const QHash<QString, QString>& supplierNames = {});

// Amounts as the chart labels them: separators and "원".
QString wonText(double value);
// The step between labels: 1 while `count` categories fit in `maxLabels`, else one that keeps
// at most `sparse` of them labelled.
int chartLabelStep(int count, int maxLabels = kSettlementChartMaxLabels, int sparse = kSettlementChartSparseLabels);
// Round ticks (1, 2 or 5 times a power of ten) covering [lo, hi] and zero.
QList<SettlementChartTick> chartValueTicks(double lo, double hi, int maxTicks = 8);

// The colours (ARGB) of the series: the Okabe-Ito palette, told apart without red against
// green and in grey print, with patterns and line styles on top.
const QList<unsigned int>& settlementChartPalette();

} // namespace kelda::analysis
