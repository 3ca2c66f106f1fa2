#pragma once
// The chart beside the settlement grid: drawn with Qt Charts from the report the grid shows,
// with a choice between the takings and the payment split where the report has both, "출력"
// (the chart alone on an A4 landscape page) and "저장" (a PNG or a PDF of the same drawing).
#include "analysis/settlement_chart.h"

#include <QRectF>
#include <QSizeF>
#include <QStringList>
#include <QWidget>

class QChart;
class QChartView;
class QComboBox;
class QPainter;
class QPrinter;
class QPushButton;

namespace kelda::ui {

// A new chart of the data (the caller owns it).
QChart* buildSettlementChart(const analysis::SettlementChart& data);
// The size in which charts are laid out for files and paper: A4 landscape at screen density,
// so that text keeps its proportions whatever the output's resolution.
constexpr QSizeF kSettlementChartSheet(1123, 794);
// Draws the chart laid out at kSettlementChartSheet into the target rectangle of the painter;
// every output (PNG, PDF, printer) goes through here, so they show the same drawing.
void renderSettlementChart(QPainter& painter, const QRectF& target, const analysis::SettlementChart& data);
// The file types of the chart's "저장": a picture or a page.
enum class ChartFileType { Png, Pdf };
// The save dialog's entries, in the order of ChartFileType.
const QStringList& settlementChartFileFilters();
// Writes the chart in the type under the chosen name, ".png" or ".pdf" appended unless the name
// ends so (letter case ignored); gives the name written. Throws ExportError with what went wrong.
QString saveSettlementChart(const analysis::SettlementChart& data, const QString& chosen, ChartFileType type);

class TSettlementChartPage : public QWidget {
    Q_OBJECT
public:
    explicit TSettlementChartPage(QWidget* parent = nullptr);

    // Shows the chart of the report; `period` ("2031-07-01 ~ 2031-07-14") goes under the title.
    void setReport(const analysis::SettlementReport& report, const QString& period);
    void clear();
    bool hasChart() const { return has_; }
    // What the chart shows now.
    const analysis::SettlementChart& chart() const { return data_; }
    QChart* qchart() const;
    QChartView* view() const { return view_; }
    void setView(analysis::SettlementChartView view);

    void printChart();
    void saveChart();
    // Prints on the printer as it is set up (A4 landscape unless changed).
    void printTo(QPrinter& printer) const;

signals:
    // "저장": the screen asks for the file name and writes the chart.
    void saveRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    // Draws data_ into the view; while the page is hidden that waits until it shows.
    void draw();

    analysis::SettlementReport report_;
    QString period_;
    bool has_ = false;
    bool drawn_ = true;
    analysis::SettlementChart data_;
    // The view last chosen by the user, kept across reports that offer it.
    analysis::SettlementChartView chosen_ = analysis::SettlementChartView::Takings;
    QComboBox* views_;
    QPushButton* print_;
    QPushButton* save_;
    QChartView* view_;
};

} // namespace kelda::ui
