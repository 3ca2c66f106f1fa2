// The chart tab of the settlement screen, driven as a user does: the screen opened by its menu
// name, a report chosen with the keys, the tab switched from the keyboard, the chart read back
// from Qt Charts and compared with the grid beside it, an empty and a one-day period, a long
// period whose labels must not run into each other, "저장" (PNG and PDF) and "출력" (one A4
// landscape page). Each chart kind is grabbed to a PNG; KELDA_SCREENSHOT_DIR keeps them.
#include "analysis/ui/frm_pay_analyze.h"
#include "analysis/ui/page_preview.h"
#include "analysis/ui/settlement_chart_page.h"
#include "dialog_driver.h"
#include "program_output.h"
#include "qtest_main.h"
#include "settlement_driver.h"
#include "store_fixture.h"
#include "text/clock.h"
#include "widgets/date_edit.h"
#include "widgets/screens.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGraphicsSimpleTextItem>
#include <QHorizontalBarSeries>
#include <QLineSeries>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStackedBarSeries>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace kelda;
using namespace kelda::ui;
using kelda::test::child;
using kelda::test::whenModal;

namespace {

// A series the test looks for is not on the chart: that fails the test, as an empty list
// would pass for a chart without the series.
void missingSeries(const char* kind, const QString& name)
{
    QTest::qFail(qPrintable(QStringLiteral("no %1 %2").arg(QLatin1String(kind), name)), __FILE__, __LINE__);
}

// The bar sets, the line and the shaded area of a chart by their legend names.
QList<double> barValues(QChart* chart, const QString& name)
{
    for (QAbstractSeries* s : chart->series())
        if (auto* bars = qobject_cast<QAbstractBarSeries*>(s))
            for (QBarSet* set : bars->barSets())
                if (set->label() == name) {
                    QList<double> v;
                    for (int i = 0; i < set->count(); ++i)
                        v.append(set->at(i));
                    return v;
                }
    missingSeries("bars", name);
    return {};
}

QList<double> linePoints(QChart* chart, const QString& name)
{
    for (QAbstractSeries* s : chart->series()) {
        if (auto* line = qobject_cast<QLineSeries*>(s); line && line->name() == name) {
            QList<double> v;
            for (const QPointF& p : line->points())
                v.append(p.y());
            return v;
        }
    }
    missingSeries("line", name);
    return {};
}

// Text out of a PDF without its blanks, whatever kind of space they came out as.
QString squeezed(const QString& text)
{
    QString out;
    for (QChar c : text)
        if (!c.isSpace() && c != QLatin1Char('?') && c != QChar::ReplacementCharacter && c.unicode() >= 0x20)
            out.append(c);
    return out;
}

// The profit shaded inside the bars, a value per category.
QList<double> shadeValues(QChart* chart, const QString& name)
{
    for (QAbstractSeries* s : chart->series())
        if (auto* area = qobject_cast<QAreaSeries*>(s); area && area->name() == name) {
            const QList<QPointF> points = area->upperSeries()->points();
            // Boxes go up and down at each bar's edges; over many days the area runs through
            // the bars' middles, a point each.
            const bool boxes = points.size() >= 2 && points[0].x() == points[1].x();
            QList<double> v;
            for (int i = boxes ? 1 : 0; i < points.size(); i += boxes ? 4 : 1)
                v.append(points[i].y());
            return v;
        }
    // Over many days: the lower part of each stacked bar, under the rest of the takings.
    for (QAbstractSeries* s : chart->series())
        if (auto* bars = qobject_cast<QStackedBarSeries*>(s); bars && bars->count() == 2 && bars->barSets()[0]->label() == name) {
            QList<double> v;
            for (int i = 0; i < bars->barSets()[0]->count(); ++i)
                v.append(bars->barSets()[0]->at(i));
            return v;
        }
    missingSeries("shade", name);
    return {};
}

// The takings a bar reaches: over many days the bar is the profit and the rest stacked.
QList<double> takingsValues(QChart* chart)
{
    QList<double> v = barValues(chart, QStringLiteral("매출합계"));
    for (QAbstractSeries* s : chart->series())
        if (auto* bars = qobject_cast<QStackedBarSeries*>(s); bars && bars->count() == 2) {
            const QBarSet* profit = bars->barSets()[0];
            for (int i = 0; i < v.size(); ++i) {
                const double p = profit->at(i), rest = v[i];
                v[i] = rest == 0 ? p : (p >= 0) == (rest >= 0) ? rest + p : rest;
            }
        }
    return v;
}

double amount(const QString& cell)
{
    return QString(cell).remove(',').toDouble();
}

} // namespace

class TestSettlementChart : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::StoreFixture> f_;
    std::unique_ptr<test::Messages> messages_;
    const QDate today_{2031, 7, 14};

    void addPay(const QString& gono, const QDate& day, double sumPay, double card = 0)
    {
        f_->sql("INSERT INTO Pay (Gjong, Gono, GDate, GMonth, GWeek, GTime, SalesCode, InSumPay, SumPay, DcPay, "
                "CashPay, CreditPay, MiPay, UsePoint, BonusPoint, NetPay, Bigo, CardSa) "
                "VALUES ('판매', ?, ?, ?, ?, '10:00', '', ?, ?, 0, ?, ?, ?, ?, 0, ?, '', '')",
                {gono, day.toString("yyyy-MM-dd"), day.toString("yyyy-MM"), WeekdayOf(day), sumPay * 0.6, sumPay,
                 sumPay - card - sumPay * 0.1 - sumPay * 0.05, card, sumPay * 0.1, sumPay * 0.05, sumPay * 0.3});
    }
    static QString WeekdayOf(const QDate& d)
    {
        return QStringLiteral("일월화수목금토").mid(d.dayOfWeek() % 7, 1);
    }

    static void choose(QWidget* screen, int kind)
    {
        test::chooseSettlementReport(*static_cast<TFrmPayAnalyze*>(screen), kind);
    }

    // From the report list to the tab bar and over to the other tab, with the keyboard.
    static void switchTab(QWidget* screen, int index)
    {
        auto* tabs = child<QTabWidget>(screen, "tabView");
        tabs->tabBar()->setFocus();
        QTest::keyClick(tabs->tabBar(), index > tabs->currentIndex() ? Qt::Key_Right : Qt::Key_Left);
        QCOMPARE(tabs->currentIndex(), index);
    }

    static QChart* shownChart(QWidget* screen)
    {
        return child<QChartView>(screen, "chartView")->chart();
    }

    static QStringList gridColumn(QWidget* screen, int column, bool withTotals = false)
    {
        auto* grid = child<QTableView>(screen, "StringGrid1");
        QStringList cells;
        const int rows = grid->model()->rowCount() - (withTotals ? 0 : 1);
        for (int r = 1; r < rows; ++r)
            cells.append(grid->model()->index(r, column).data().toString());
        return cells;
    }
    static double gridTotal(QWidget* screen, int column)
    {
        auto* grid = child<QTableView>(screen, "StringGrid1");
        return amount(grid->model()->index(grid->model()->rowCount() - 1, column).data().toString());
    }
    static QList<double> gridAmounts(QWidget* screen, int column)
    {
        QList<double> v;
        for (const QString& c : gridColumn(screen, column))
            v.append(amount(c));
        return v;
    }

    // The chart view grabbed to a PNG, kept where KELDA_SCREENSHOT_DIR says.
    void shoot(QWidget* screen, const QString& name, bool wholeScreen = false)
    {
        QWidget* view = wholeScreen ? screen : child<QChartView>(screen, "chartView");
        QCoreApplication::processEvents();
        const QImage image = view->grab().toImage();
        QVERIFY(!image.isNull());
        QVERIFY(image.width() > 300);
        const QString dir = qEnvironmentVariable("KELDA_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            QVERIFY(image.save(QDir(dir).filePath(name + ".png")));
    }

    static QString chartNote(QChart* chart)
    {
        for (QGraphicsItem* item : chart->childItems())
            if (auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(item); text && text->isVisible())
                return text->text();
        return {};
    }

private slots:
    void init()
    {
        setClock(QDateTime(today_, QTime(14, 5)));
        f_ = std::make_unique<test::StoreFixture>();
        messages_ = std::make_unique<test::Messages>();
        QFont::insertSubstitution(QStringLiteral("굴림"), QStringLiteral("NanumGothic"));
        addPay("0001", today_, 1000, 500);
        addPay("0002", today_, 2000);
        addPay("0001", today_.addDays(-4), 4000, 4000);
        addPay("0001", today_.addDays(-14), 8000);
        f_->sql("INSERT INTO Gomast (Gono, gName) VALUES ('0001', '김철수'), ('0002', '이영희')");
    }
    void cleanup()
    {
        test::endDialogs();
        TPagePreview::setPrinterChooser({});
        messages_.reset();
        f_.reset();
        setClock(std::nullopt);
    }

    void theChartFollowsTheGridThroughTheScreen()
    {
        registerAllScreens();
        bool shown = false;
        whenModal("FrmPayAnalyze", [&](QWidget* w) {
            shown = true;
            test::retype(w, "edtSDate", "20310701");
            choose(w, 0);
            switchTab(w, 1);
            QChart* chart = shownChart(w);
            QVERIFY(chart->title().startsWith(QStringLiteral("기간 일별 매출 현황")));
            QVERIFY(chart->title().contains(QStringLiteral("2031-07-01 ~ 2031-07-14")));
            // Bars: "매출합계"; line: "매입합계"; shaded: "수익금액", each the grid's column, and
            // the bars add up to the totals row.
            QCOMPARE(barValues(chart, "매출합계"), gridAmounts(w, 2));
            QCOMPARE(linePoints(chart, "매입합계"), gridAmounts(w, 1));
            QCOMPARE(shadeValues(chart, "수익금액"), gridAmounts(w, 8));
            double sum = 0;
            for (double v : barValues(chart, "매출합계"))
                sum += v;
            QCOMPARE(sum, gridTotal(w, 2));
            QCOMPARE(sum, 7000.0);
            auto* days = qobject_cast<QCategoryAxis*>(chart->axes(Qt::Horizontal).value(0));
            QVERIFY(days);
            QCOMPARE(days->categoriesLabels(), gridColumn(w, 0));
            shoot(w, "chart-daily");

            // The payment split of the same days, stacked.
            auto* views = child<QComboBox>(w, "cbChartView");
            views->setFocus();
            QTest::keyClick(views, Qt::Key_Down);
            chart = shownChart(w);
            QCOMPARE(barValues(chart, "현금"), gridAmounts(w, 4));
            QCOMPARE(barValues(chart, "카드"), gridAmounts(w, 5));
            QCOMPARE(barValues(chart, "미수"), gridAmounts(w, 6));
            QCOMPARE(barValues(chart, "적립사용"), gridAmounts(w, 7));
            shoot(w, "chart-daily-payments");

            // Another report: the chart follows, keeping the payment view where there is one.
            choose(w, 1);
            QCOMPARE(child<QTabWidget>(w, "tabView")->currentIndex(), 1);
            chart = shownChart(w);
            QVERIFY(chart->title().startsWith(QStringLiteral("기간 월별 매출 현황 - 결제 구성")));
            QCOMPARE(barValues(chart, "카드"), gridAmounts(w, 5));
            views->setFocus();
            QTest::keyClick(views, Qt::Key_Up);
            QCOMPARE(barValues(shownChart(w), "매출합계"), gridAmounts(w, 2));
            shoot(w, "chart-monthly");

            choose(w, 2);
            chart = shownChart(w);
            QCOMPARE(barValues(chart, "매출합계").size(), gridColumn(w, 0).size());
            shoot(w, "chart-weekday");

            choose(w, 3);
            chart = shownChart(w);
            QVERIFY(qobject_cast<QHorizontalBarSeries*>(chart->series().value(0)));
            // Largest at the top: the axis lists from the bottom up, as the grid (smallest first).
            QCOMPARE(barValues(chart, "매출합계"), gridAmounts(w, 3));
            QCOMPARE(chart->axes(Qt::Vertical).size() + chart->axes(Qt::Horizontal).size(), 2);
            shoot(w, "chart-customers");

            // A new start date takes effect with the next choice, on the chart as on the grid.
            test::retype(w, "edtSDate", "20310710");
            choose(w, 0);
            chart = shownChart(w);
            QCOMPARE(barValues(chart, "매출합계"), (QList<double>{4000, 3000}));
            test::esc(w);
        });
        QVERIFY(openScreen("menuReport2", nullptr));
        QVERIFY(shown);
    }

    void productsAndStockShowTheirTopBars()
    {
        auto product = [&](const QString& code, const QString& name, double inPay, int stock) {
            f_->sql("INSERT INTO Sangpum (ComCode, SangCode, BarCode, SangName, InPay, Danga, DcRate, Jaego, SafeJaego) "
                    "VALUES (?, ?, ?, ?, ?, 0, 0, ?, 0)",
                    {code.left(4), code, "880" + code, name, inPay, stock});
            f_->sql("INSERT INTO Sales (SalesCode, Gjong, Gono, GDate, GMonth, GWeek, GTime, SangCode, Barcode, "
                    "SangName, InPay, Danga, Su, DcPay, SumPay) VALUES ('', '판매', '0001', '2031-07-14', '2031-07', "
                    "'월', '10:00', ?, ?, ?, ?, 0, 2, 0, ?)",
                    {code, "880" + code, name, inPay, inPay * 3});
        };
        f_->sql("INSERT INTO Company (Code, Sangho) VALUES ('0001', ?)", {QStringLiteral("한빛상사")});
        product("000100001", QStringLiteral("사과"), 1000, 10);
        product("000100002", QStringLiteral("배"), 2500, 4);
        product("000200003", QStringLiteral("감"), 700, -3);
        TFrmPayAnalyze screen;
        screen.show();
        choose(&screen, 4);
        switchTab(&screen, 1);
        QChart* chart = shownChart(&screen);
        // Largest sales first, so from the bottom up the smallest.
        QCOMPARE(barValues(chart, "판매금액"), (QList<double>{2100, 3000, 7500}));
        double profit = 0;
        for (double v : barValues(chart, "수익금액"))
            profit += v;
        QCOMPARE(profit, gridTotal(&screen, 7));
        shoot(&screen, "chart-products");

        choose(&screen, 5);
        chart = shownChart(&screen);
        QVERIFY(!chart->title().contains(QStringLiteral("~"))); // the stock has no period
        const QList<double> bySupplier = barValues(chart, "자산금액");
        QCOMPARE(bySupplier, (QList<double>{-2100, 20000}));
        QCOMPARE(bySupplier[0] + bySupplier[1], gridTotal(&screen, 5));
        auto* suppliers = qobject_cast<QBarCategoryAxis*>(chart->axes(Qt::Vertical).value(0));
        QVERIFY(suppliers);
        QCOMPARE(suppliers->categories(), (QStringList{QStringLiteral("입고처 0002"), QStringLiteral("한빛상사")}));
        QVERIFY(!child<QComboBox>(&screen, "cbChartView")->isEnabled()); // no payments of stock
        shoot(&screen, "chart-stock");
        shoot(&screen, "screen-chart-tab", true);
    }

    void anEmptyPeriodShowsAnEmptyChartWithANote()
    {
        TFrmPayAnalyze screen;
        screen.show();
        test::retype(&screen, "edtSDate", "20310801");
        test::retype(&screen, "edtEDate", "20310831");
        choose(&screen, 0);
        QCOMPARE(gridTotal(&screen, 2), 0.0);
        switchTab(&screen, 1);
        QChart* chart = shownChart(&screen);
        QVERIFY(barValues(chart, "매출합계").isEmpty());
        QCOMPARE(chartNote(chart), QStringLiteral("조회한 기간에 자료가 없습니다."));
        QVERIFY(messages_->texts.isEmpty()); // not an error
        shoot(&screen, "chart-empty");
        // With data again the note goes.
        test::retype(&screen, "edtSDate", "20310714");
        test::retype(&screen, "edtEDate", "20310714");
        choose(&screen, 1);
        QVERIFY(chartNote(shownChart(&screen)).isEmpty());
    }

    void aOneDayPeriodIsOneBar()
    {
        TFrmPayAnalyze screen;
        screen.show();
        choose(&screen, 0); // both dates are today
        switchTab(&screen, 1);
        QChart* chart = shownChart(&screen);
        QCOMPARE(barValues(chart, "매출합계"), QList<double>{3000});
        QCOMPARE(linePoints(chart, "매입합계"), QList<double>{1800});
        QCOMPARE(gridTotal(&screen, 2), 3000.0);
        shoot(&screen, "chart-one-day");
    }

    void aHundredDaysKeepTheirLabelsApart()
    {
        for (int d = 0; d < 100; ++d)
            addPay("0003", QDate(2031, 1, 1).addDays(d), 1000 + 37 * d);
        TFrmPayAnalyze screen;
        screen.resize(1280, 800);
        screen.show();
        test::retype(&screen, "edtSDate", "20310101");
        test::retype(&screen, "edtEDate", "20310410");
        choose(&screen, 0);
        switchTab(&screen, 1);
        QCoreApplication::processEvents();
        QChart* chart = shownChart(&screen);
        const QList<double> takings = takingsValues(chart);
        QCOMPARE(takings.size(), 100);
        QCOMPARE(takings.last(), 1000.0 + 37 * 99);
        const QList<double> profit = shadeValues(chart, "수익금액");
        QCOMPARE(profit.size(), 100);
        QCOMPARE(profit.last(), (1000 + 37 * 99) * 0.3);
        auto* days = qobject_cast<QCategoryAxis*>(chart->axes(Qt::Horizontal).value(0));
        QVERIFY(days);
        const int labels = int(days->categoriesLabels().size());
        // A label a week.
        QVERIFY2(labels <= analysis::kSettlementChartSparseLabels && labels >= 14, qPrintable(QString::number(labels)));
        // Upright labels need a line's height each: the room between two labelled days holds one.
        QCOMPARE(days->labelsAngle(), -90);
        const double room = chart->plotArea().width() / 100 * (100.0 / labels);
        QVERIFY2(room >= QFontMetricsF(days->labelsFont()).height(), qPrintable(QString::number(room)));
        shoot(&screen, "chart-100-days");
    }

    void saveWritesTheChosenTypeAndPrintGivesOneLandscapePage()
    {
        TFrmPayAnalyze screen;
        screen.show();
        test::retype(&screen, "edtSDate", "20310701");
        choose(&screen, 0);
        switchTab(&screen, 1);
        QTemporaryDir dir;

        // Each type writes its own file, and only that one; the message names it.
        const QString png = dir.filePath(QStringLiteral("결산차트.png")), pdf = dir.filePath(QStringLiteral("결산차트.pdf"));
        QStringList offered;
        auto saveAs = [&](const QString& type) {
            whenModal("SaveDialog", [&](QWidget* w) {
                auto* dialog = static_cast<QFileDialog*>(w);
                offered = dialog->nameFilters();
                dialog->selectNameFilter(type);
                dialog->setDirectory(dir.path());
                test::clickInto(w, "fileNameEdit");
                test::typeText(w, QStringLiteral("결산차트"));
                test::enter(w);
            });
            QTest::mouseClick(child<QPushButton>(&screen, "btnChartSave"), Qt::LeftButton);
        };
        saveAs(QStringLiteral("PNG 그림 (*.png)"));
        QCOMPARE(offered, (QStringList{QStringLiteral("PNG 그림 (*.png)"), QStringLiteral("PDF 문서 (*.pdf)")}));
        QCOMPARE(messages_->texts, QStringList{QStringLiteral("저장이 완료되었습니다.\r") + QDir::toNativeSeparators(png)});
        QVERIFY(QFile::exists(png));
        QVERIFY(!QFile::exists(pdf));
        saveAs(QStringLiteral("PDF 문서 (*.pdf)"));
        QCOMPARE(messages_->texts.value(1), QStringLiteral("저장이 완료되었습니다.\r") + QDir::toNativeSeparators(pdf));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name),
                 (QStringList{QStringLiteral("결산차트.pdf"), QStringLiteral("결산차트.png")}));
        QImage image(png);
        QCOMPARE(image.size(), QSize(2246, 1588));
        const QString info = test::programOutput("pdfinfo", {pdf});
        QVERIFY2(info.contains(QRegularExpression("Pages:\\s+1\\b")), qPrintable(info));
        QVERIFY2(info.contains(QRegularExpression("Page size:\\s+84[12](\\.\\d+)? x 595")), qPrintable(info));
        const QString text = squeezed(test::programOutput("pdftotext", {pdf, "-"}));
        QVERIFY2(text.contains(QStringLiteral("기간일별매출현황")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("7,000원")) || text.contains(QStringLiteral("4,000원")), qPrintable(text));
        // pdftoppm renders it; the page and the PNG are the same drawing: dark where the other is.
        QVERIFY(test::programOutput("pdftoppm", {"-r", "50", "-png", "-singlefile", pdf, dir.filePath("page")}).isEmpty());
        const QImage page(dir.filePath("page.png"));
        QVERIFY(!page.isNull());
        if (const QString keep = qEnvironmentVariable("KELDA_SCREENSHOT_DIR"); !keep.isEmpty())
            page.save(QDir(keep).filePath("chart-pdf-page.png"));
        QVERIFY(page.width() > page.height());
        auto ink = [](const QImage& img, const QRectF& part) {
            const QRect r(int(part.x() * img.width()), int(part.y() * img.height()), int(part.width() * img.width()),
                          int(part.height() * img.height()));
            int dark = 0;
            for (int y = r.top(); y < r.bottom(); y += 2)
                for (int x = r.left(); x < r.right(); x += 2)
                    dark += qGray(img.pixel(x, y)) < 200;
            return dark;
        };
        QVERIFY(ink(image, QRectF(0.1, 0.1, 0.8, 0.7)) > 100);
        QVERIFY(ink(page, QRectF(0.1, 0.1, 0.8, 0.7)) > 20);

        // "출력": the chart alone on an A4 landscape page.
        const QString printed = dir.filePath("printed.pdf");
        QPageLayout::Orientation asked = QPageLayout::Portrait;
        TPagePreview::setPrinterChooser([&](QPrinter& printer, QWidget*) {
            asked = printer.pageLayout().orientation();
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(printed);
            return true;
        });
        QTest::mouseClick(child<QPushButton>(&screen, "btnChartPrint"), Qt::LeftButton);
        QCOMPARE(asked, QPageLayout::Landscape);
        const QString printedInfo = test::programOutput("pdfinfo", {printed});
        QVERIFY2(printedInfo.contains(QRegularExpression("Pages:\\s+1\\b")), qPrintable(printedInfo));
        QVERIFY2(printedInfo.contains(QRegularExpression("Page size:\\s+84[12](\\.\\d+)? x 595")), qPrintable(printedInfo));
        const QString printedText = squeezed(test::programOutput("pdftotext", {printed, "-"}));
        QVERIFY(printedText.contains(QStringLiteral("기간일별매출현황")));

        // A save dialog closed with Esc writes nothing and says nothing.
        whenModal("SaveDialog", [](QWidget* w) { test::esc(w); });
        QTest::mouseClick(child<QPushButton>(&screen, "btnChartSave"), Qt::LeftButton);
        QCOMPARE(messages_->texts.size(), 2);
    }
};

KELDA_QTEST_MAIN(TestSettlementChart)
#include "tst_settlement_chart.moc"
