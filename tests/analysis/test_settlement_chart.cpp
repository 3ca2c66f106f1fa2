// What the settlement charts show, worked out from the report rows: each series is a column of
// the grid (its bars add up to the totals row), the lists keep their top entries and one bar
// for the rest, stock is grouped by supplier, long periods are labelled sparsely, the amount
// axis has round ticks in won.
#include "analysis/settlement_chart.h"

#include <QDate>

#include <gtest/gtest.h>

using namespace kelda::analysis;

namespace {

// A day, month or weekday row: cost, sales, discount, cash, card, receivable, points, profit.
QList<double> paySums(double sales)
{
    return {sales * 0.6, sales, sales * 0.1, sales * 0.5, sales * 0.3, sales * 0.05, sales * 0.05, sales * 0.3};
}

SettlementReport payReport(int kind, const QList<QPair<QString, double>>& rows)
{
    SettlementReport r = emptySettlementReport(kind);
    for (const auto& [key, sales] : rows)
        addSettlementRow(r, {key}, paySums(sales));
    return r;
}

int seriesIndex(const SettlementChart& chart, const QString& name)
{
    for (int i = 0; i < chart.series.size(); ++i)
        if (chart.series[i].name == name)
            return i;
    ADD_FAILURE() << "no series " << name.toStdString();
    return -1;
}

} // namespace

TEST(SettlementChart, DailyBarsLineAndAreaAreTheGridColumnsAndAddUpToTheTotals)
{
    const SettlementReport r = payReport(kDaily, {{"2031-07-10", 4000}, {"2031-07-11", -500}, {"2031-07-14", 3000}});
    const SettlementChart c = settlementChart(r);
    EXPECT_EQ(c.categories, (QStringList{"2031-07-10", "2031-07-11", "2031-07-14"}));
    EXPECT_EQ(c.categoryTitle, QStringLiteral("월일"));
    EXPECT_FALSE(c.horizontal);
    EXPECT_FALSE(c.stacked);
    // Sales as bars, cost as a line, profit shaded: each the grid's column, row by row.
    const struct {
        const char* name;
        ChartSeriesStyle style;
        int column;
    } expected[] = {{"매출합계", ChartSeriesStyle::Bars, 1}, {"매입합계", ChartSeriesStyle::Line, 0},
                    {"수익금액", ChartSeriesStyle::Shade, 7}};
    ASSERT_EQ(c.series.size(), 3);
    for (const auto& e : expected) {
        const int s = seriesIndex(c, QString::fromUtf8(e.name));
        ASSERT_GE(s, 0);
        EXPECT_EQ(c.series[s].style, e.style) << e.name;
        for (int row = 0; row < r.rows.size(); ++row)
            EXPECT_DOUBLE_EQ(c.series[s].values[row], r.rows[row].values[e.column]) << e.name << " row " << row;
        EXPECT_DOUBLE_EQ(c.seriesSum(s), *r.totals[e.column]) << e.name;
    }
    // The axis reaches below the negative day and above the best one.
    EXPECT_LE(c.minValue, -500);
    EXPECT_GE(c.maxValue, 4000);
    // Rows to show: the screen puts no note over these bars.
    EXPECT_FALSE(c.isEmpty());
}

TEST(SettlementChart, WeekdaysComeInTheOrderOfTheWeekWithTheirOwnValues)
{
    // The grid sorts the syllables as text: 금, 목, 월, 일.
    const SettlementReport r = payReport(kWeekday, {{"금", 500}, {"목", 400}, {"월", 100}, {"일", 700}});
    const SettlementChart c = settlementChart(r);
    EXPECT_EQ(c.categories, (QStringList{"일", "월", "목", "금"}));
    EXPECT_EQ(c.series[seriesIndex(c, "매출합계")].values, (QList<double>{700, 100, 400, 500}));
    EXPECT_DOUBLE_EQ(c.seriesSum(0), *r.totals[1]);
}

TEST(SettlementChart, ThePaymentSplitStacksCashCardReceivableAndPoints)
{
    const SettlementReport r = payReport(kMonthly, {{"2031-06", 8000}, {"2031-07", 7000}});
    const SettlementChart c = settlementChart(r, SettlementChartView::Payments);
    EXPECT_TRUE(c.stacked);
    EXPECT_TRUE(c.title.endsWith(QStringLiteral("결제 구성")));
    const QStringList names = {"현금", "카드", "미수", "적립사용"};
    ASSERT_EQ(c.series.size(), 4);
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(c.series[s].name, names[s]);
        EXPECT_DOUBLE_EQ(c.seriesSum(s), *r.totals[3 + s]) << names[s].toStdString();
        EXPECT_DOUBLE_EQ(c.series[s].values[1], r.rows[1].values[3 + s]);
    }
    // Stacked: the axis holds the whole of each stack.
    EXPECT_GE(c.maxValue, 8000 * 0.9);
    // Reports of products and stock have no payments: they show their takings.
    EXPECT_EQ(settlementChartViews(kPerProduct), QList<SettlementChartView>{SettlementChartView::Takings});
    SettlementReport products = emptySettlementReport(kPerProduct);
    EXPECT_EQ(settlementChart(products, SettlementChartView::Payments).view, SettlementChartView::Takings);
}

TEST(SettlementChart, TopCustomersComeFirstAndTheRestIsOneBarSoTheBarsStillAddUp)
{
    SettlementReport r = emptySettlementReport(kPerCustomer);
    // The grid lists the smallest first.
    for (int i = 1; i <= 6; ++i)
        addSettlementRow(r, {QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("고객%1").arg(i)},
                         paySums(1000.0 * i));
    const SettlementChart c = settlementChart(r, SettlementChartView::Takings, 3);
    EXPECT_TRUE(c.horizontal);
    EXPECT_EQ(c.categories, (QStringList{"고객6 (0006)", "고객5 (0005)", "고객4 (0004)", "그 외 3명"}));
    const int sales = seriesIndex(c, "매출합계"), profit = seriesIndex(c, "수익금액");
    EXPECT_EQ(c.series[sales].values, (QList<double>{6000, 5000, 4000, 6000}));
    EXPECT_DOUBLE_EQ(c.seriesSum(sales), *r.totals[1]);
    EXPECT_DOUBLE_EQ(c.seriesSum(profit), *r.totals[7]);
    // Not more than there are: no "rest" bar.
    EXPECT_EQ(settlementChart(r, SettlementChartView::Takings, 6).categories.size(), 6);
    // Payments per customer, same order.
    const SettlementChart pay = settlementChart(r, SettlementChartView::Payments, 3);
    EXPECT_TRUE(pay.horizontal && pay.stacked);
    EXPECT_DOUBLE_EQ(pay.series[0].values[0], r.rows[5].values[3]);
    EXPECT_DOUBLE_EQ(pay.seriesSum(1), *r.totals[4]);
}

TEST(SettlementChart, TopProductsShowSalesAndProfitAndTellSameNamesApart)
{
    SettlementReport r = emptySettlementReport(kPerProduct);
    // Code, barcode, name; quantity, purchase, sales, discount.
    addSettlementRow(r, {"000100001", "8801", "사과"}, {2, 2000, 5000, 500});
    addSettlementRow(r, {"000200002", "8802", "사과"}, {1, 1000, 9000, 0});
    addSettlementRow(r, {"000100003", "8803", ""}, {1, 100, 300, 0});
    const SettlementChart c = settlementChart(r);
    EXPECT_EQ(c.categories, (QStringList{"사과", "사과 (000100001)", "000100003"}));
    EXPECT_EQ(c.series[seriesIndex(c, "판매금액")].values, (QList<double>{9000, 5000, 300}));
    EXPECT_EQ(c.series[seriesIndex(c, "수익금액")].values, (QList<double>{8000, 2500, 200}));
    EXPECT_DOUBLE_EQ(c.seriesSum(0), *r.totals[2]);
    EXPECT_DOUBLE_EQ(c.seriesSum(1), *r.totals[4]);
}

TEST(SettlementChart, StockValueIsGroupedByTheSupplierTheProductHasNow)
{
    SettlementReport r = emptySettlementReport(kStockValue);
    // Code, barcode, name; purchase price, stock, value; the product's supplier. The product
    // 000100003 was registered with supplier 0001 and moved to 0002 since: it counts for 0002.
    addSettlementRow(r, {"000100001", "1", "a"}, {100, 10, 1000}, "0001");
    addSettlementRow(r, {"000200002", "2", "b"}, {100, 30, 3000}, "0002");
    addSettlementRow(r, {"000100003", "3", "c"}, {100, 5, 500}, "0002");
    addSettlementRow(r, {"000100004", "4", "d"}, {100, -2, -200}, "0001");
    const SettlementChart c = settlementChart(r);
    EXPECT_EQ(c.categoryTitle, QStringLiteral("입고처"));
    EXPECT_EQ(c.categories, (QStringList{"입고처 0002", "입고처 0001"}));
    EXPECT_EQ(c.series[0].values, (QList<double>{3500, 800}));
    EXPECT_DOUBLE_EQ(c.seriesSum(0), *r.totals[2]);

    // Named from the register where it has the supplier; two of one name told apart by code; a
    // product without a supplier has its own bar.
    addSettlementRow(r, {"000300005", "5", "e"}, {100, 1, 100}, "0003");
    addSettlementRow(r, {"000300006", "6", "f"}, {100, 1, 50}, "");
    const SettlementChart named = settlementChart(r, SettlementChartView::Takings, kSettlementChartTop,
                                                  {{"0001", QStringLiteral("한빛상사")}, {"0003", QStringLiteral("한빛상사")}});
    EXPECT_EQ(named.categories, (QStringList{QStringLiteral("입고처 0002"), QStringLiteral("한빛상사"),
                                             QStringLiteral("한빛상사 (0003)"), QStringLiteral("입고처 없음")}));
}

TEST(SettlementChart, AnEmptyPeriodGivesAnEmptyChartWithANote)
{
    for (int kind = 0; kind < kSettlementKinds; ++kind) {
        const SettlementChart c = settlementChart(emptySettlementReport(kind));
        EXPECT_TRUE(c.isEmpty()) << kind;
        EXPECT_FALSE(c.note.isEmpty()) << kind;
        for (const SettlementChartSeries& s : c.series)
            EXPECT_TRUE(s.values.isEmpty()) << kind;
        // A plain axis from nothing, not one of fractions of a won.
        EXPECT_EQ(c.minValue, 0) << kind;
        EXPECT_GE(c.maxValue, 1000) << kind;
        EXPECT_EQ(c.ticks.first().label, QStringLiteral("0원")) << kind;
    }
}

TEST(SettlementChart, OneDayIsOneCategory)
{
    const SettlementReport r = payReport(kDaily, {{"2031-07-14", 1234567}});
    const SettlementChart c = settlementChart(r);
    EXPECT_EQ(c.categories, QStringList{"2031-07-14"});
    EXPECT_EQ(c.labelStep, 1);
    EXPECT_DOUBLE_EQ(c.series[0].values[0], 1234567);
    EXPECT_GE(c.maxValue, 1234567);
}

TEST(SettlementChart, LongPeriodsAreLabelledSparsely)
{
    const struct {
        int days, step;
    } cases[] = {{1, 1}, {31, 1}, {32, 2}, {100, 7}, {365, 23}, {3650, 229}};
    for (const auto& c : cases) {
        QList<QPair<QString, double>> rows;
        for (int d = 0; d < c.days; ++d)
            rows.append({QDate(2030, 1, 1).addDays(d).toString("yyyy-MM-dd"), 100.0 + d});
        const SettlementChart chart = settlementChart(payReport(kDaily, rows));
        EXPECT_EQ(chart.labelStep, c.step) << c.days;
        const int labels = (c.days + chart.labelStep - 1) / chart.labelStep;
        EXPECT_LE(labels, c.days <= kSettlementChartMaxLabels ? c.days : kSettlementChartSparseLabels) << c.days;
        EXPECT_EQ(chart.categories.size(), c.days); // every day still has its bar
    }
}

TEST(SettlementChart, TheAmountAxisHasRoundTicksInWon)
{
    const struct {
        double lo, hi, step;
    } cases[] = {{0, 7000, 1000}, {0, 1234567, 200000}, {-500, 4000, 1000}, {-3000, 0, 500}, {0, 3, 1}};
    for (const auto& c : cases) {
        const QList<SettlementChartTick> ticks = chartValueTicks(c.lo, c.hi);
        ASSERT_GE(ticks.size(), 2) << c.hi;
        EXPECT_LE(ticks.first().value, c.lo) << c.hi;
        EXPECT_GE(ticks.last().value, c.hi) << c.hi;
        EXPECT_LE(ticks.size(), 10) << c.hi;
        EXPECT_DOUBLE_EQ(ticks[1].value - ticks[0].value, c.step) << c.lo << ".." << c.hi;
        bool zero = false;
        for (const SettlementChartTick& t : ticks)
            zero = zero || t.value == 0;
        EXPECT_TRUE(zero) << c.hi;
    }
    EXPECT_EQ(wonText(0), QStringLiteral("0원"));
    EXPECT_EQ(wonText(1000), QStringLiteral("1,000원"));
    EXPECT_EQ(wonText(-1234567), QStringLiteral("-1,234,567원"));
    EXPECT_EQ(wonText(999.6), QStringLiteral("1,000원"));
}
