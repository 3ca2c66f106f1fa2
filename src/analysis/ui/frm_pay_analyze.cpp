#include "analysis/ui/frm_pay_analyze.h"

#include "analysis/ui/page_preview.h"
#include "analysis/ui/settlement_chart_page.h"
#include "output/grid_export.h"
#include "store/connection.h"
#include "store/create_db.h"
#include "store/dm.h"
#include "text/clock.h"
#include "text/text_utils.h"
#include "widgets/date_edit.h"
#include "widgets/messages.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace kelda::ui {

using namespace analysis;

namespace {

template <typename T> T* named(T* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

} // namespace

TFrmPayAnalyze::TFrmPayAnalyze(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmPayAnalyze"));
    setWindowTitle(QStringLiteral("결산 분석"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setWindowState(Qt::WindowMaximized);

    auto* menu = named(new QMenuBar(this), "MainMenu1");
    QMenu* saveMenu = menu->addMenu(QStringLiteral("저   장"));
    saveMenu->setObjectName(QStringLiteral("menuSave"));
    QAction* excel = saveMenu->addAction(QStringLiteral("엑셀파일 저장"));
    excel->setObjectName(QStringLiteral("menuExcel"));
    QAction* text = saveMenu->addAction(QStringLiteral("텍스트 파일 저장"));
    text->setObjectName(QStringLiteral("menuText"));
    QMenu* printMenu = menu->addMenu(QStringLiteral("출  력"));
    printMenu->setObjectName(QStringLiteral("menuOutput"));
    QAction* print = printMenu->addAction(QStringLiteral("인  쇄"));
    print->setObjectName(QStringLiteral("menuPrint"));
    connect(excel, &QAction::triggered, this, &TFrmPayAnalyze::saveSpreadsheet);
    connect(text, &QAction::triggered, this, &TFrmPayAnalyze::saveText);
    connect(print, &QAction::triggered, this, &TFrmPayAnalyze::printReport);

    sDate_ = named(new DateEdit(this), "edtSDate");
    eDate_ = named(new DateEdit(this), "edtEDate");
    sDate_->setDateText(DateText(Today()));
    eDate_->setDateText(DateText(Today()));

    list_ = named(new QComboBox(this), "cbReport");
    list_->addItems(settlementReportNames());
    list_->setPlaceholderText(QStringLiteral("선택하세요"));
    list_->setCurrentIndex(-1);
    list_->setMinimumContentsLength(16);
    // Choosing a report runs it; a changed date waits for the next choice.
    connect(list_, &QComboBox::activated, this, &TFrmPayAnalyze::RunSettlementReport);

    auto* close = named(new QPushButton(QStringLiteral("닫기"), this), "btnClose");
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    busyLabel_ = named(new QLabel(QStringLiteral("조회 중입니다..."), this), "lblBusy");
    busyBar_ = named(new QProgressBar(this), "pbBusy");
    busyBar_->setRange(0, 0); // the engine gives no progress: a moving bar says it works
    busyBar_->setMaximumWidth(160);
    cancel_ = named(new QPushButton(QStringLiteral("취소"), this), "btnCancel");
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, &TFrmPayAnalyze::cancelReport);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("기간"), this));
    top->addWidget(sDate_);
    top->addWidget(new QLabel(QStringLiteral("~"), this));
    top->addWidget(eDate_);
    top->addSpacing(16);
    top->addWidget(new QLabel(QStringLiteral("보고서"), this));
    top->addWidget(list_);
    top->addSpacing(16);
    top->addWidget(busyLabel_);
    top->addWidget(busyBar_);
    top->addWidget(cancel_);
    top->addStretch(1);
    top->addWidget(close);

    model_ = new SettlementModel(this);
    worker_ = new SettlementWorker(DataDir, this);
    connect(worker_, &SettlementWorker::finished, this, &TFrmPayAnalyze::finish);
    worker_->open(); // while the user picks the period
    grid_ = named(new QTableView(this), "StringGrid1");
    grid_->setModel(model_);
    grid_->horizontalHeader()->hide();
    grid_->verticalHeader()->hide();
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 8);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setWordWrap(false);
    // Widths from the first rows: measuring every row of a long report would cost more than
    // reading it.
    grid_->horizontalHeader()->setResizeContentsPrecision(200);

    // The chart beside the grid, drawn from the same report.
    chart_ = new TSettlementChartPage(this);
    connect(chart_, &TSettlementChartPage::saveRequested, this, &TFrmPayAnalyze::saveChart);
    tabs_ = named(new QTabWidget(this), "tabView");
    tabs_->addTab(grid_, QStringLiteral("표"));
    tabs_->addTab(chart_, QStringLiteral("차트"));

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menu);
    layout->addLayout(top);
    layout->addWidget(tabs_, 1);
    setBusy(false);
    resize(1000, 640);
}

TFrmPayAnalyze::~TFrmPayAnalyze() = default;

bool TFrmPayAnalyze::isBusy() const
{
    return run_ != 0;
}

void TFrmPayAnalyze::setBusy(bool busy)
{
    busyLabel_->setVisible(busy);
    busyBar_->setVisible(busy);
    cancel_->setVisible(busy);
    if (busy)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

void TFrmPayAnalyze::RunSettlementReport(int kind)
{
    if (kind < 0 || kind >= kSettlementKinds)
        return;
    // A newer choice replaces a report still running: the worker stops it first.
    const QString from = sDate_->dateText(), to = eDate_->dateText();
    runPeriod_ = kind == kStockValue ? QString() : QStringLiteral("%1 ~ %2").arg(from, to);
    run_ = worker_->start(kind, from, to);
    model_->clear();
    chart_->clear();
    setBusy(true);
}

void TFrmPayAnalyze::finish(quint64 run, const SettlementReport& report, const QString& error, bool cancelled)
{
    if (run != run_)
        return; // a report that was replaced or stopped
    run_ = 0;
    setBusy(false);
    if (!error.isEmpty()) {
        ShowError(this, error);
    } else if (!cancelled) {
        model_->setReport(report);
        grid_->clearSpans();
        if (report.totalsSpan > 1)
            grid_->setSpan(report.gridRowCount() - 1, 0, 1, report.totalsSpan);
        grid_->resizeColumnsToContents();
        chart_->setReport(report, runPeriod_);
    }
    emit reportFinished();
}

void TFrmPayAnalyze::cancelReport()
{
    if (!run_)
        return;
    run_ = 0; // whatever it still delivers is dropped
    worker_->cancel();
    setBusy(false);
    emit reportFinished();
}

QPair<QString, int> TFrmPayAnalyze::askSaveName(const QStringList& filters)
{
    QFileDialog dialog(this, QStringLiteral("저장"));
    dialog.setObjectName(QStringLiteral("SaveDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilters(filters);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return {dialog.selectedFiles().first(), std::max(0, int(filters.indexOf(dialog.selectedNameFilter())))};
}

void TFrmPayAnalyze::saveReport(const QString& filter, const std::function<void(const QString& chosen)>& write)
{
    if (!model_->hasReport())
        return;
    const QString chosen = askSaveName({QStringLiteral("%1 (%1)").arg(filter)}).first;
    if (chosen.isEmpty())
        return;
    try {
        write(chosen);
        ShowMessage(this, QStringLiteral("저장이 완료되었습니다."));
    } catch (const ExportError& e) {
        ShowError(this, e.message());
    }
}

void TFrmPayAnalyze::saveSpreadsheet()
{
    saveReport(QStringLiteral("*.XLS"), [this](const QString& chosen) { saveSettlementSpreadsheet(model_->report(), chosen); });
}

void TFrmPayAnalyze::saveText()
{
    saveReport(QStringLiteral("*.TXT"), [this](const QString& chosen) {
        saveSettlementText(model_->report(), settlementTextFileName(chosen));
    });
}

void TFrmPayAnalyze::saveChart()
{
    if (!model_->hasReport())
        return;
    const auto [chosen, type] = askSaveName(settlementChartFileFilters());
    if (chosen.isEmpty())
        return;
    try {
        const QString written = saveSettlementChart(chart_->chart(), chosen, ChartFileType(type));
        // Named, so the user knows which file of which kind to look for.
        ShowMessage(this, QStringLiteral("저장이 완료되었습니다.\r%1").arg(QDir::toNativeSeparators(written)));
    } catch (const ExportError& e) {
        ShowError(this, e.message());
    }
}

void TFrmPayAnalyze::printReport()
{
    if (!model_->hasReport())
        return;
    TPagePreview preview(this, model_->report());
    preview.exec();
}

void TFrmPayAnalyze::done(int result)
{
    run_ = 0;
    worker_->cancel();
    if (Dm)
        Dm->QrAnalyze->close();
    QDialog::done(result);
}

} // namespace kelda::ui
