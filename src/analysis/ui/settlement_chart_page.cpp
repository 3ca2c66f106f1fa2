#include "analysis/ui/settlement_chart_page.h"

#include "analysis/ui/page_preview.h"
#include "output/grid_export.h"
#include "store/connection.h"
#include "store/dm.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QHBoxLayout>
#include <QHorizontalBarSeries>
#include <QHorizontalStackedBarSeries>
#include <QImage>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPushButton>
#include <QStackedBarSeries>
#include <QVBoxLayout>

#include <cmath>

namespace kelda::ui {

using namespace analysis;

namespace {

// Fills told apart by more than colour: each series of bars gets its own pattern over its
// colour, so grey print and colour-blind eyes still separate them.
enum class Pattern { Solid, Diagonal, Cross, Dots, Horizontal };

QBrush patternBrush(QColor colour, Pattern pattern, int alpha = 255)
{
    if (pattern == Pattern::Solid) {
        colour.setAlpha(alpha);
        return QBrush(colour);
    }
    QImage tile(12, 12, QImage::Format_ARGB32_Premultiplied);
    QColor fill = colour;
    fill.setAlpha(alpha);
    tile.fill(fill);
    QPainter p(&tile);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255, 200), 1.6));
    switch (pattern) {
    case Pattern::Diagonal:
        p.drawLine(QPointF(-1, 13), QPointF(13, -1));
        p.drawLine(QPointF(-1, 1), QPointF(1, -1));
        p.drawLine(QPointF(11, 13), QPointF(13, 11));
        break;
    case Pattern::Cross:
        p.drawLine(QPointF(6, 0), QPointF(6, 12));
        p.drawLine(QPointF(0, 6), QPointF(12, 6));
        break;
    case Pattern::Dots:
        p.setBrush(QColor(255, 255, 255, 220));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(3, 3), 1.8, 1.8);
        p.drawEllipse(QPointF(9, 9), 1.8, 1.8);
        break;
    case Pattern::Horizontal:
        p.drawLine(QPointF(0, 3), QPointF(12, 3));
        p.drawLine(QPointF(0, 9), QPointF(12, 9));
        break;
    case Pattern::Solid:
        break;
    }
    p.end();
    return QBrush(tile);
}

// Beyond this many categories the bars are a few pixels wide: the chart draws plainer (solid
// fills without outlines, a solid line, no antialiasing of the shapes), which is also what keeps
// a year of days quick to draw.
constexpr int kDenseCategories = 60;

// Shapes are drawn antialiased unless there are so many that the edges would cost more than
// they show; text always is.
bool smoothShapes(const SettlementChart& data)
{
    return data.categories.size() <= kDenseCategories;
}

QColor paletteColour(int index)
{
    const QList<unsigned int>& palette = settlementChartPalette();
    return QColor::fromRgba(palette.value(index % palette.size()));
}

// The n-th series of bars in a chart gets the n-th pattern.
Pattern barPattern(int n)
{
    static const Pattern patterns[] = {Pattern::Solid, Pattern::Diagonal, Pattern::Cross, Pattern::Dots,
                                       Pattern::Horizontal};
    return patterns[n % 5];
}

QFont chartFont(double pointSize, bool bold = false)
{
    QFont f(QStringLiteral("굴림"));
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    return f;
}

// The amount axis: round ticks labelled with separators and "원".
QCategoryAxis* valueAxis(const SettlementChart& data)
{
    auto* axis = new QCategoryAxis;
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    const double span = data.maxValue - data.minValue;
    axis->setStartValue(data.minValue - span * 1e-9);
    for (const SettlementChartTick& t : data.ticks)
        axis->append(t.label, t.value);
    axis->setRange(data.minValue, data.maxValue);
    axis->setLabelsFont(chartFont(8));
    axis->setTitleText(data.valueTitle);
    axis->setTitleFont(chartFont(9));
    return axis;
}

// Days and months along the bottom: every labelStep-th one labelled, turned upright when many.
QCategoryAxis* timeAxis(const SettlementChart& data)
{
    auto* axis = new QCategoryAxis;
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axis->setStartValue(-0.5);
    const int n = int(data.categories.size());
    for (int i = 0; i < n; i += std::max(1, data.labelStep))
        axis->append(data.categories[i], i);
    if (n == 0)
        axis->append(QStringLiteral(" "), 0); // an axis without a category loses its place
    axis->setRange(-0.5, std::max(0, n - 1) + 0.5);
    axis->setGridLineVisible(false);
    axis->setLabelsFont(chartFont(8));
    const int labels = (n + data.labelStep - 1) / std::max(1, data.labelStep);
    qsizetype widest = 0;
    for (const QString& c : data.categories)
        widest = std::max(widest, c.size());
    if (labels * widest > 90)
        axis->setLabelsAngle(-90);
    axis->setTitleText(data.categoryTitle);
    axis->setTitleFont(chartFont(9));
    return axis;
}

QBarSet* barSet(const SettlementChartSeries& s, int n, bool dense)
{
    auto* set = new QBarSet(s.name);
    for (double v : s.values)
        set->append(v);
    const QColor colour = paletteColour(s.colour);
    // Patterns and outlines help on paper, but on hundreds of thin bars they would hide the fill.
    set->setBrush(patternBrush(colour, dense ? Pattern::Solid : barPattern(n)));
    set->setPen(dense ? QPen(Qt::NoPen) : QPen(colour.darker(140), 0.8));
    return set;
}

void addToChart(QChart* chart, QAbstractSeries* series, QAbstractAxis* x, QAbstractAxis* y)
{
    chart->addSeries(series);
    series->attachAxis(x);
    series->attachAxis(y);
}

void addNote(QChart* chart, const QString& note)
{
    auto* text = new QGraphicsSimpleTextItem(note, chart);
    text->setFont(chartFont(14, true));
    text->setBrush(QColor(0x44, 0x44, 0x44));
    auto place = [chart, text] {
        const QRectF area = chart->plotArea();
        const QRectF box = text->boundingRect();
        text->setPos(area.center() - QPointF(box.width() / 2, box.height() / 2));
    };
    QObject::connect(chart, &QChart::plotAreaChanged, chart, place);
    place();
}

// Over many days a bar is a few pixels wide and a box inside it would not show, and an area of
// hundreds of edges costs more to fill than all the bars: there each day's bar is in two parts,
// stacked, the profit from zero (shaded) and the rest of the takings on it, so that the whole
// bar still reaches the day's takings. A profit of the other sign than the takings (a loss, or
// a day of returns) goes its own way from zero, the takings the other; a profit larger than the
// takings fills the bar alone.
void addDenseTakings(QChart* chart, const SettlementChart& data, QAbstractAxis* x, QAbstractAxis* y)
{
    const SettlementChartSeries* takings = nullptr;
    const SettlementChartSeries* profit = nullptr;
    for (const SettlementChartSeries& s : data.series) {
        if (s.style == ChartSeriesStyle::Bars && !takings)
            takings = &s;
        else if (s.style == ChartSeriesStyle::Shade && !profit)
            profit = &s;
    }
    if (!takings)
        return;
    auto* bars = new QStackedBarSeries;
    auto* rest = new QBarSet(takings->name);
    auto* shade = profit ? new QBarSet(profit->name) : nullptr;
    for (qsizetype i = 0; i < takings->values.size(); ++i) {
        const double sales = takings->values[i];
        const double p = profit ? profit->values.value(i) : 0.0;
        if ((p >= 0) != (sales >= 0))
            rest->append(sales);
        else
            rest->append(std::abs(p) <= std::abs(sales) ? sales - p : 0.0);
        if (shade)
            shade->append(p);
    }
    rest->setBrush(paletteColour(takings->colour));
    rest->setPen(Qt::NoPen);
    if (shade) {
        shade->setBrush(paletteColour(profit->colour));
        shade->setPen(Qt::NoPen);
        bars->append(shade);
    }
    bars->append(rest);
    bars->setBarWidth(0.9);
    addToChart(chart, bars, x, y);
}

// The suppliers' names by code, from the register of suppliers; none when it cannot be read
// (the chart then shows the codes).
QHash<QString, QString> supplierNames()
{
    QHash<QString, QString> names;
    if (!Dm)
        return names;
    try {
        QSqlQuery q = store::exec(Dm->database, QStringLiteral("SELECT Code, Sangho FROM Company"));
        while (q.next())
            names.insert(q.value(0).toString().trimmed(), q.value(1).toString());
    } catch (const StoreError&) {
    }
    return names;
}

} // namespace

QChart* buildSettlementChart(const SettlementChart& data)
{
    auto* chart = new QChart;
    chart->setTitle(data.title);
    chart->setTitleFont(chartFont(13, true));
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setBackgroundRoundness(0);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->legend()->setFont(chartFont(9));
    chart->legend()->setMarkerShape(QLegend::MarkerShapeRectangle);

    const int n = int(data.categories.size());
    QCategoryAxis* values = valueAxis(data);

    if (data.horizontal) {
        // Largest first, from the top down: the axis draws its first category at the bottom.
        QAbstractBarSeries* bars = data.stacked ? static_cast<QAbstractBarSeries*>(new QHorizontalStackedBarSeries)
                                                : new QHorizontalBarSeries;
        int b = 0;
        for (const SettlementChartSeries& s : data.series) {
            SettlementChartSeries reversed = s;
            std::reverse(reversed.values.begin(), reversed.values.end());
            bars->append(barSet(reversed, b++, false));
        }
        bars->setBarWidth(data.stacked ? 0.6 : 0.8);
        auto* names = new QBarCategoryAxis;
        QStringList labels = data.categories;
        std::reverse(labels.begin(), labels.end());
        names->append(labels.isEmpty() ? QStringList{QStringLiteral(" ")} : labels);
        names->setLabelsFont(chartFont(8));
        names->setTitleText(data.categoryTitle);
        names->setTitleFont(chartFont(9));
        chart->addAxis(names, Qt::AlignLeft);
        chart->addAxis(values, Qt::AlignBottom);
        addToChart(chart, bars, names, values);
    } else {
        QCategoryAxis* time = timeAxis(data);
        chart->addAxis(time, Qt::AlignBottom);
        chart->addAxis(values, Qt::AlignLeft);
        // The bars, the profit shaded inside them, the cost line on top (later series draw over
        // earlier ones).
        const bool dense = n > kDenseCategories;
        if (dense && !data.stacked) {
            addDenseTakings(chart, data, time, values);
        } else {
            QAbstractBarSeries* bars =
                data.stacked ? static_cast<QAbstractBarSeries*>(new QStackedBarSeries) : new QBarSeries;
            int b = 0;
            for (const SettlementChartSeries& s : data.series)
                if (s.style == ChartSeriesStyle::Bars)
                    bars->append(barSet(s, b++, dense));
            bars->setBarWidth(dense ? 0.9 : 0.7);
            addToChart(chart, bars, time, values);
        }
        // A shade is a narrower box inside each bar: bars of two series would stand side by
        // side, so it is an area traced round the boxes, down to zero between them.
        for (const SettlementChartSeries& s : data.series) {
            if (s.style != ChartSeriesStyle::Shade || dense)
                continue;
            const double half = 0.7 * 0.3;
            auto* outline = new QLineSeries;
            for (int i = 0; i < n; ++i)
                outline->append({QPointF(i - half, 0), QPointF(i - half, s.values[i]), QPointF(i + half, s.values[i]),
                                 QPointF(i + half, 0)});
            auto* shade = new QAreaSeries(outline);
            outline->setParent(shade);
            shade->setName(s.name);
            shade->setBrush(patternBrush(paletteColour(s.colour), Pattern::Diagonal));
            shade->setPen(QPen(QColor(Qt::white), 1.2));
            addToChart(chart, shade, time, values);
        }
        for (const SettlementChartSeries& s : data.series) {
            if (s.style != ChartSeriesStyle::Line)
                continue;
            auto* line = new QLineSeries;
            line->setName(s.name);
            for (int i = 0; i < n; ++i)
                line->append(i, s.values[i]);
            // Dashes over hundreds of points cost more than the rest of the chart: a solid line
            // then, told apart from the bars by its colour and shape.
            line->setPen(QPen(paletteColour(s.colour), dense ? 2 : 3, dense ? Qt::SolidLine : Qt::DashLine,
                              Qt::RoundCap, Qt::RoundJoin));
            line->setPointsVisible(!dense);
            addToChart(chart, line, time, values);
        }
    }
    if (data.isEmpty())
        addNote(chart, data.note);
    return chart;
}

void renderSettlementChart(QPainter& painter, const QRectF& target, const SettlementChart& data)
{
    QGraphicsScene scene;
    // Drawn once and thrown away: an index of where the items are would cost more than it saves.
    scene.setItemIndexMethod(QGraphicsScene::NoIndex);
    QChart* chart = buildSettlementChart(data);
    scene.addItem(chart); // the scene owns it
    const QRectF sheet(QPointF(0, 0), kSettlementChartSheet);
    chart->setGeometry(sheet);
    // The chart lays out its axes and series on posted layout requests: let them run before
    // drawing (only those, so that nothing else of the program runs in between).
    for (int i = 0; i < 3; ++i)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    scene.setSceneRect(sheet);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, smoothShapes(data));
    painter.setRenderHint(QPainter::TextAntialiasing);
    scene.render(&painter, target, sheet, Qt::KeepAspectRatio);
    painter.restore();
}

const QStringList& settlementChartFileFilters()
{
    static const QStringList filters = {QStringLiteral("PNG 그림 (*.png)"), QStringLiteral("PDF 문서 (*.pdf)")};
    return filters;
}

QString saveSettlementChart(const SettlementChart& data, const QString& chosen, ChartFileType type)
{
    const QString ext = type == ChartFileType::Png ? QStringLiteral("png") : QStringLiteral("pdf");
    const QString path = chosen.endsWith(u'.' + ext, Qt::CaseInsensitive) ? chosen : chosen + u'.' + ext;

    if (type == ChartFileType::Png) {
        QImage image((kSettlementChartSheet * 2).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            renderSettlementChart(painter, QRectF(QPointF(0, 0), image.size()), data);
        }
        if (!image.save(path, "PNG"))
            throw ExportError(QStringLiteral("파일을 저장할 수 없습니다: %1").arg(QDir::toNativeSeparators(path)));
        return path;
    }

    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageOrientation(QPageLayout::Landscape);
    writer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    writer.setResolution(300);
    writer.setTitle(data.title);
    QPainter painter;
    if (!painter.begin(&writer))
        throw ExportError(QStringLiteral("파일을 만들 수 없습니다: %1").arg(QDir::toNativeSeparators(path)));
    renderSettlementChart(painter, QRectF(QPointF(0, 0), QSizeF(writer.width(), writer.height())), data);
    painter.end();
    return path;
}

// ---- the page ----------------------------------------------------------------------------

TSettlementChartPage::TSettlementChartPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnlChart"));
    views_ = new QComboBox(this);
    views_->setObjectName(QStringLiteral("cbChartView"));
    print_ = new QPushButton(QStringLiteral("출력"), this);
    print_->setObjectName(QStringLiteral("btnChartPrint"));
    print_->setAutoDefault(false);
    save_ = new QPushButton(QStringLiteral("저장"), this);
    save_->setObjectName(QStringLiteral("btnChartSave"));
    save_->setAutoDefault(false);
    connect(print_, &QPushButton::clicked, this, &TSettlementChartPage::printChart);
    connect(save_, &QPushButton::clicked, this, &TSettlementChartPage::saveChart);
    connect(views_, &QComboBox::activated, this, [this] {
        chosen_ = SettlementChartView(views_->currentData().toInt());
        rebuild();
    });

    view_ = new QChartView(this);
    view_->setObjectName(QStringLiteral("chartView"));
    view_->setRenderHint(QPainter::Antialiasing);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("차트"), this));
    top->addWidget(views_);
    top->addStretch(1);
    top->addWidget(print_);
    top->addWidget(save_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top);
    layout->addWidget(view_, 1);
    clear();
}

QChart* TSettlementChartPage::qchart() const
{
    return view_->chart();
}

void TSettlementChartPage::clear()
{
    has_ = false;
    report_ = SettlementReport();
    data_ = SettlementChart();
    views_->clear();
    views_->setEnabled(false);
    print_->setEnabled(false);
    save_->setEnabled(false);
    drawn_ = false;
    draw();
}

void TSettlementChartPage::setReport(const SettlementReport& report, const QString& period)
{
    report_ = report;
    period_ = period;
    has_ = true;
    views_->clear();
    for (SettlementChartView v : settlementChartViews(report.kind))
        views_->addItem(settlementChartViewName(v), int(v));
    // The view chosen before stays when the new report has it.
    views_->setCurrentIndex(std::max(0, views_->findData(int(chosen_))));
    views_->setEnabled(views_->count() > 1);
    print_->setEnabled(true);
    save_->setEnabled(true);
    rebuild();
}

void TSettlementChartPage::setView(SettlementChartView view)
{
    const int i = views_->findData(int(view));
    if (i < 0)
        return;
    views_->setCurrentIndex(i);
    chosen_ = view;
    rebuild();
}

void TSettlementChartPage::rebuild()
{
    if (!has_)
        return;
    data_ = settlementChart(report_, SettlementChartView(views_->currentData().toInt()), kSettlementChartTop,
                            report_.kind == kStockValue ? supplierNames() : QHash<QString, QString>());
    if (!period_.isEmpty())
        data_.title += QStringLiteral("  (%1)").arg(period_);
    drawn_ = false;
    draw();
}

void TSettlementChartPage::draw()
{
    if (drawn_ || !isVisible())
        return;
    drawn_ = true;
    QChart* old = view_->chart();
    view_->setRenderHint(QPainter::Antialiasing, smoothShapes(data_));
    view_->setChart(has_ ? buildSettlementChart(data_) : new QChart);
    delete old;
}

void TSettlementChartPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    draw();
}

void TSettlementChartPage::printTo(QPrinter& printer) const
{
    QPainter painter;
    if (!painter.begin(&printer))
        return;
    // The painter starts at the printable area's corner.
    const QSizeF area = printer.pageLayout().paintRectPixels(printer.resolution()).size();
    renderSettlementChart(painter, QRectF(QPointF(0, 0), area), data_);
    painter.end();
}

void TSettlementChartPage::printChart()
{
    if (!has_)
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setDocName(data_.title);
    if (!TPagePreview::choosePrinter(printer, this))
        return;
    printTo(printer);
}

void TSettlementChartPage::saveChart()
{
    if (has_)
        emit saveRequested();
}

} // namespace kelda::ui
