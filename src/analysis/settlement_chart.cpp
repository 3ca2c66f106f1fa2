#include "analysis/settlement_chart.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace kelda::analysis {

namespace {

// Okabe-Ito: blue, vermillion, bluish green, orange, sky blue, reddish purple, yellow, black.
constexpr unsigned int kBlue = 0xff0072b2, kVermillion = 0xffd55e00, kGreen = 0xff009e73, kOrange = 0xffe69f00,
                       kSky = 0xff56b4e9, kPurple = 0xffcc79a7, kYellow = 0xfff0e442, kBlack = 0xff000000;
enum Colour { cBlue, cVermillion, cGreen, cOrange, cSky, cPurple, cYellow, cBlack };

// Value positions in the rows of each kind (see emptySettlementReport).
enum PaySum { sCost = 0, sSales = 1, sCash = 3, sCard = 4, sReceivable = 5, sPoints = 6, sProfit = 7 };
enum ProductValue { pSales = 2, pProfit = 4 };
constexpr int kStockAmount = 2;

double valueAt(const SettlementRow& row, int i)
{
    return i < row.values.size() ? row.values[i] : 0.0;
}

// One category of a chart before it is cut to the top ones: its label and a value per series.
struct Category {
    QString label;
    QString code; // added to a label that is already taken
    QList<double> values;
    double rank = 0; // what "top" means for the kind
};

QString weekdayOrder()
{
    return QStringLiteral("일월화수목금토");
}

QString emptyNote(int kind)
{
    return kind == kStockValue ? QStringLiteral("재고 자산이 없습니다.") : QStringLiteral("조회한 기간에 자료가 없습니다.");
}

// Largest first; beyond `top` the rest becomes one category named by `rest` with its count.
void keepTop(QList<Category>& cats, int top, const QString& rest)
{
    std::stable_sort(cats.begin(), cats.end(), [](const Category& a, const Category& b) { return a.rank > b.rank; });
    if (top <= 0 || cats.size() <= top)
        return;
    Category others;
    others.label = rest.arg(cats.size() - top);
    others.values = QList<double>(cats[0].values.size(), 0.0);
    for (qsizetype i = top; i < cats.size(); ++i)
        for (qsizetype s = 0; s < others.values.size(); ++s)
            others.values[s] += cats[i].values[s];
    cats.resize(top);
    cats.append(others);
}

// Axis categories must differ: a label seen before gets its code added.
void makeUnique(QList<Category>& cats)
{
    QHash<QString, int> seen;
    for (Category& c : cats) {
        if (seen.contains(c.label) && !c.code.isEmpty())
            c.label += QStringLiteral(" (%1)").arg(c.code);
        while (seen.contains(c.label))
            c.label += QLatin1Char(' ');
        seen.insert(c.label, 1);
    }
}

void setRange(SettlementChart& chart)
{
    double lo = 0, hi = 0;
    const int n = int(chart.categories.size());
    for (int c = 0; c < n; ++c) {
        double pos = 0, neg = 0;
        for (const SettlementChartSeries& s : chart.series) {
            const double v = s.values.value(c);
            if (chart.stacked) {
                (v >= 0 ? pos : neg) += v;
            } else {
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        }
        lo = std::min(lo, neg);
        hi = std::max(hi, pos);
    }
    // A little room above the highest bar (and below the lowest) so it does not touch the frame.
    const double room = (hi - lo) * 0.05;
    hi += hi > 0 ? room : 0;
    lo -= lo < 0 ? room : 0;
    chart.ticks = chartValueTicks(lo, hi);
    chart.minValue = chart.ticks.first().value;
    chart.maxValue = chart.ticks.last().value;
}

void addSeries(SettlementChart& chart, const QString& name, ChartSeriesStyle style, int colour)
{
    SettlementChartSeries s;
    s.name = name;
    s.style = style;
    s.colour = colour;
    chart.series.append(s);
}

void fillSeries(SettlementChart& chart, const QList<Category>& cats)
{
    for (const Category& c : cats) {
        chart.categories.append(c.label);
        for (qsizetype s = 0; s < chart.series.size(); ++s)
            chart.series[s].values.append(c.values.value(s));
    }
}

} // namespace

double SettlementChart::seriesSum(int index) const
{
    double sum = 0;
    for (double v : series.value(index).values)
        sum += v;
    return sum;
}

QList<SettlementChartView> settlementChartViews(int kind)
{
    if (kind == kPerProduct || kind == kStockValue)
        return {SettlementChartView::Takings};
    return {SettlementChartView::Takings, SettlementChartView::Payments};
}

QString settlementChartViewName(SettlementChartView view)
{
    return view == SettlementChartView::Payments ? QStringLiteral("결제 구성") : QStringLiteral("매출 현황");
}

const QList<unsigned int>& settlementChartPalette()
{
    static const QList<unsigned int> palette = {kBlue, kVermillion, kGreen, kOrange, kSky, kPurple, kYellow, kBlack};
    return palette;
}

QString wonText(double value)
{
    const long long n = std::llround(value);
    QString digits = QString::number(n < 0 ? -n : n);
    for (int i = int(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    return (n < 0 ? QStringLiteral("-") : QString()) + digits + QStringLiteral("원");
}

int chartLabelStep(int count, int maxLabels, int sparse)
{
    if (count <= maxLabels || sparse <= 0)
        return 1;
    return (count + sparse - 1) / sparse;
}

QList<SettlementChartTick> chartValueTicks(double lo, double hi, int maxTicks)
{
    lo = std::min(lo, 0.0);
    hi = std::max(hi, 0.0);
    if (hi - lo < 1)
        hi = lo + 1000; // nothing to show: a plain axis rather than one of fractions of a won
    const double raw = (hi - lo) / std::max(1, maxTicks - 1);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    double step = power;
    for (double m : {1.0, 2.0, 5.0, 10.0}) {
        step = m * power;
        if (step >= raw)
            break;
    }
    step = std::max(1.0, std::round(step));
    const double first = std::floor(lo / step) * step, last = std::ceil(hi / step) * step;
    QList<SettlementChartTick> ticks;
    for (double v = first; v <= last + step / 2; v += step)
        ticks.append({v, wonText(v)});
    return ticks;
}

SettlementChart settlementChart(const SettlementReport& report, SettlementChartView view, int top,
                                const QHash<QString, QString>& supplierNames)
{
    SettlementChart chart;
    chart.kind = report.kind;
    chart.view = settlementChartViews(report.kind).contains(view) ? view : SettlementChartView::Takings;
    chart.title = report.title;
    if (chart.view == SettlementChartView::Payments)
        chart.title += QStringLiteral(" - ") + settlementChartViewName(chart.view);
    chart.note = emptyNote(report.kind);

    QList<Category> cats;
    const bool payments = chart.view == SettlementChartView::Payments;
    const QList<int> paySums = payments ? QList<int>{sCash, sCard, sReceivable, sPoints}
                                        : QList<int>{sSales, sCost, sProfit};
    if (payments) {
        addSeries(chart, QStringLiteral("현금"), ChartSeriesStyle::Bars, cBlue);
        addSeries(chart, QStringLiteral("카드"), ChartSeriesStyle::Bars, cOrange);
        addSeries(chart, QStringLiteral("미수"), ChartSeriesStyle::Bars, cSky);
        addSeries(chart, QStringLiteral("적립사용"), ChartSeriesStyle::Bars, cPurple);
        chart.stacked = true;
    }

    switch (report.kind) {
    case kDaily:
    case kMonthly:
    case kWeekday: {
        chart.categoryTitle = report.columns.value(0);
        if (!payments) {
            addSeries(chart, QStringLiteral("매출합계"), ChartSeriesStyle::Bars, cBlue);
            addSeries(chart, QStringLiteral("매입합계"), ChartSeriesStyle::Line, cVermillion);
            addSeries(chart, QStringLiteral("수익금액"), ChartSeriesStyle::Shade, cGreen);
        }
        for (const SettlementRow& row : report.rows) {
            Category c;
            c.label = row.keys.value(0);
            for (int i : paySums)
                c.values.append(valueAt(row, i));
            cats.append(c);
        }
        if (report.kind == kWeekday) {
            // The week in its own order: 일 to 토 (the grid sorts the syllables as text).
            const QString week = weekdayOrder();
            std::stable_sort(cats.begin(), cats.end(), [&](const Category& a, const Category& b) {
                auto pos = [&](const QString& day) {
                    const qsizetype i = day.size() == 1 ? week.indexOf(day) : -1;
                    return i < 0 ? 7 : int(i);
                };
                return pos(a.label) < pos(b.label);
            });
        }
        break;
    }
    case kPerCustomer:
        chart.categoryTitle = QStringLiteral("고객");
        chart.horizontal = true;
        if (!payments) {
            addSeries(chart, QStringLiteral("매출합계"), ChartSeriesStyle::Bars, cBlue);
            addSeries(chart, QStringLiteral("수익금액"), ChartSeriesStyle::Bars, cGreen);
        }
        for (const SettlementRow& row : report.rows) {
            Category c;
            const QString name = row.keys.value(1).trimmed(), number = row.keys.value(0);
            c.label = name.isEmpty() ? number : QStringLiteral("%1 (%2)").arg(name, number);
            for (int i : payments ? paySums : QList<int>{sSales, sProfit})
                c.values.append(valueAt(row, i));
            c.rank = valueAt(row, sSales);
            cats.append(c);
        }
        keepTop(cats, top, QStringLiteral("그 외 %1명"));
        break;
    case kPerProduct:
        chart.categoryTitle = QStringLiteral("상품");
        chart.horizontal = true;
        addSeries(chart, QStringLiteral("판매금액"), ChartSeriesStyle::Bars, cBlue);
        addSeries(chart, QStringLiteral("수익금액"), ChartSeriesStyle::Bars, cGreen);
        for (const SettlementRow& row : report.rows) {
            Category c;
            const QString name = row.keys.value(2).trimmed();
            c.label = name.isEmpty() ? row.keys.value(0) : name;
            c.code = row.keys.value(0);
            c.values = {valueAt(row, pSales), valueAt(row, pProfit)};
            c.rank = c.values[0];
            cats.append(c);
        }
        keepTop(cats, top, QStringLiteral("그 외 %1개"));
        break;
    default: {
        // By the supplier the product has now: the code inside the product code is the one it
        // was registered with, and stays when the product moves to another supplier.
        chart.categoryTitle = QStringLiteral("입고처");
        chart.horizontal = true;
        addSeries(chart, QStringLiteral("자산금액"), ChartSeriesStyle::Bars, cBlue);
        QHash<QString, int> bySupplier;
        for (const SettlementRow& row : report.rows) {
            const QString supplier = row.supplier.trimmed();
            auto it = bySupplier.find(supplier);
            if (it == bySupplier.end()) {
                Category c;
                const QString name = supplierNames.value(supplier).trimmed();
                c.label = supplier.isEmpty() ? QStringLiteral("입고처 없음")
                          : name.isEmpty()   ? QStringLiteral("입고처 %1").arg(supplier)
                                             : name;
                c.code = supplier; // two suppliers of one name
                c.values = {0.0};
                it = bySupplier.insert(supplier, int(cats.size()));
                cats.append(c);
            }
            cats[*it].values[0] += valueAt(row, kStockAmount);
            cats[*it].rank = cats[*it].values[0];
        }
        keepTop(cats, top, QStringLiteral("그 외 %1곳"));
        break;
    }
    }
    makeUnique(cats);
    fillSeries(chart, cats);
    chart.labelStep = chart.horizontal ? 1 : chartLabelStep(int(chart.categories.size()));
    setRange(chart);
    return chart;
}

} // namespace kelda::analysis
