#include "analysis/ui/frm_analyze.h"

#include "analysis/query_steps.h"
#include "analysis/recipients.h"
#include "analysis/ui/frm_fillter.h"
#include "output/grid_export.h"
#include "platform/ini_file.h"
#include "platform/program_home.h"
#include "store/dm.h"
#include "store/store_error.h"
#include "text/clock.h"
#include "text/format_float.h"
#include "text/text_utils.h"
#include "widgets/field_binder.h"
#include "widgets/messages.h"
#include "widgets/print_preview.h"
#include "widgets/query_grid.h"
#include "widgets/save_grid.h"
#include "widgets/screens.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPageLayout>
#include <QPrinter>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSqlRecord>
#include <QVBoxLayout>

namespace kelda::ui {

using namespace kelda::analysis;

namespace {

QDateEdit* dateBox(QWidget* parent, const char* name)
{
    auto* e = named(new QDateEdit(parent), name);
    e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    e->setCalendarPopup(true);
    e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00")) + 48);
    return e;
}

QAction* menuItem(QMenu* menu, const char* name, const QString& text)
{
    QAction* a = menu->addAction(text);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

const QString kLayoutKey = QStringLiteral("Layout");

QString iniPath()
{
    return homeFile(QStringLiteral("Kelda.ini"));
}

} // namespace

TFrmAnalyze::TFrmAnalyze(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmAnalyze"));
    setWindowTitle(QStringLiteral("고객 분석"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);

    sDate_ = dateBox(this, "sDate");
    eDate_ = dateBox(this, "eDate");
    report_ = named(new QComboBox(this), "cbReport");
    report_->setPlaceholderText(QStringLiteral("선택하세요"));
    report_->addItems(reportListTexts());
    report_->setCurrentIndex(-1);
    report_->setMaxVisibleItems(15);
    report_->setMinimumWidth(report_->fontMetrics().horizontalAdvance(QStringLiteral("안전 재고 미달 상품")) + 48);
    count_ = named(new QLabel(this), "lblCount");
    auto* search = makeButton(this, "btnSearch", QStringLiteral("검색"));
    auto* message = makeButton(this, "btnMessage", QStringLiteral("메세지"));
    auto* save = makeButton(this, "btnSave", QStringLiteral("저장"));
    auto* print = makeButton(this, "btnPrint", QStringLiteral("출력"));
    auto* close = makeButton(this, "btnClose", QStringLiteral("닫기"));
    connect(search, &QPushButton::clicked, this, &TFrmAnalyze::search);
    connect(message, &QPushButton::clicked, this,
            [this] { handOff(QStringLiteral("Gono"), QStringLiteral("analysisSurem"), true); });
    connect(save, &QPushButton::clicked, this, &TFrmAnalyze::saveReport);
    connect(print, &QPushButton::clicked, this, &TFrmAnalyze::printReport);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(report_, &QComboBox::currentIndexChanged, this, &TFrmAnalyze::reportChanged);

    auto* top = new QHBoxLayout;
    top->addWidget(sDate_);
    top->addWidget(new QLabel(QStringLiteral("~"), this));
    top->addWidget(eDate_);
    top->addWidget(report_, 1);
    top->addWidget(new QLabel(QStringLiteral("자료수 :"), this));
    top->addWidget(count_);
    for (QPushButton* b : {search, message, save, print, close})
        top->addWidget(b);

    grid_ = named(new QueryGrid(this), "DBGrid1");
    grid_->setModel(Dm->DsAnalyze);
    grid_->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid_->horizontalHeader()->setSectionsMovable(true);
    connect(grid_, &QueryGrid::escapePressed, this, &QDialog::reject);
    progress_ = named(new QProgressBar(grid_), "ProgressBar1");
    progress_->hide();

    lines_ = named(new QListWidget(this), "lstFilter");
    lines_->setMaximumHeight(lines_->fontMetrics().height() * 5);

    menu_ = named(new QMenu(this), "PopupMenu1");
    connect(menuItem(menu_, "mnuFilter", QStringLiteral("조건 지정")), &QAction::triggered, this,
            &TFrmAnalyze::setCondition);
    connect(menuItem(menu_, "mnuFilterClear", QStringLiteral("조건 해제")), &QAction::triggered, this,
            &TFrmAnalyze::clearConditions);
    connect(menuItem(menu_, "mnuHide", QStringLiteral("필드 숨기기")), &QAction::triggered, this,
            &TFrmAnalyze::hideColumn);
    connect(menuItem(menu_, "mnuShow", QStringLiteral("숨긴 필드 보이기")), &QAction::triggered, this,
            &TFrmAnalyze::showColumns);
    QMenu* sortMenu = named(menu_->addMenu(QStringLiteral("필드 정렬")), "mnuSort");
    connect(menuItem(sortMenu, "mnuAsc", QStringLiteral("오름 차순")), &QAction::triggered, this,
            [this] { sortColumn(QStringLiteral("ASC")); });
    connect(menuItem(sortMenu, "mnuDesc", QStringLiteral("내림 차순")), &QAction::triggered, this,
            [this] { sortColumn(QStringLiteral("DESC")); });
    connect(menuItem(menu_, "mnuEmail", QStringLiteral("이메일 발송")), &QAction::triggered, this,
            [this] { handOff(QStringLiteral("Gono"), QStringLiteral("analysisEmail")); });
    QMenu* messageMenu = named(menu_->addMenu(QStringLiteral("메세지 보내기")), "mnuMessage");
    connect(menuItem(messageMenu, "mnuSurem", QStringLiteral("슈어엠 문자 보내기")), &QAction::triggered, this,
            [this] { handOff(QStringLiteral("Gono"), QStringLiteral("analysisSurem"), true); });
    connect(menuItem(messageMenu, "mnuXroshot", QStringLiteral("크로샷 메세지 보내기")), &QAction::triggered, this,
            [this] { handOff(QStringLiteral("Gono"), QStringLiteral("analysisSms")); });
    connect(menuItem(menu_, "mnuLabel", QStringLiteral("우편라벨 인쇄")), &QAction::triggered, this,
            [this] { handOff(QStringLiteral("gono"), QStringLiteral("analysisLabels")); });
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { menu_->popup(grid_->viewport()->mapToGlobal(at)); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(grid_, 1);
    layout->addWidget(lines_);

    sDate_->setDate(Today());
    eDate_->setDate(Today());
}

void TFrmAnalyze::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    setWindowState(windowState() | Qt::WindowMaximized);
    progress_->setGeometry(grid_->width() / 4, grid_->height() / 2 - 12, grid_->width() / 2, 24);
}

int TFrmAnalyze::kind() const
{
    return report_->currentIndex();
}

bool TFrmAnalyze::hasResult() const
{
    return shownKind_ >= 0 && Dm->QrAnalyze->isOpen();
}

QString TFrmAnalyze::layoutSection() const
{
    return QStringLiteral("A") + reportKind(shownKind_).listText;
}

void TFrmAnalyze::saveLayout()
{
    if (!hasResult())
        return;
    IniFile(iniPath()).writeString(layoutSection(), kLayoutKey,
                                   QString::fromLatin1(grid_->horizontalHeader()->saveState().toBase64()));
}

void TFrmAnalyze::restoreLayout()
{
    const IniFile ini(iniPath());
    if (!ini.exists() || !ini.hasKey(layoutSection(), kLayoutKey))
        return;
    grid_->horizontalHeader()->restoreState(QByteArray::fromBase64(ini.readString(layoutSection(), kLayoutKey).toLatin1()));
}

void TFrmAnalyze::drawConditions()
{
    lines_->clear();
    lines_->addItems(conditions_.Lines());
}

void TFrmAnalyze::reportChanged()
{
    conditions_.Clear();
    sort_ = {};
    drawConditions();
    saveLayout();
    runReport();
}

void TFrmAnalyze::search()
{
    reportChanged();
}

void TFrmAnalyze::runReport()
{
    const int k = kind();
    if (k < 0)
        return;
    // The query runs in steps: the window stays alive, a busy box shows that work goes on and
    // its "취소" stops the query. The grid lets go of the model meanwhile, so that nothing paints
    // rows that are being fetched.
    QProgressDialog busy(QStringLiteral("자료를 조회하고 있습니다."), QStringLiteral("취소"), 0, 0, this);
    busy.setObjectName(QStringLiteral("BusyDialog"));
    busy.setWindowModality(Qt::ApplicationModal);
    busy.setMinimumDuration(500);
    busy.setAutoReset(false);
    grid_->setModel(nullptr);
    shownKind_ = -1;
    QString failure;
    bool cancelled = false;
    int rows = 0;
    {
        QuerySteps steps(Dm->database, [&busy] {
            busy.setValue(0);
            QApplication::processEvents();
            return !busy.wasCanceled();
        });
        try {
            const QString from = DateText(sDate_->date()), to = DateText(eDate_->date());
            RunReportQuery(*Dm->QrAnalyze, k, conditions_, sort_, from, to);
            rows = CountReportRows(Dm->database, k, conditions_, from, to);
        } catch (const StoreError& e) {
            failure = e.message();
        }
        cancelled = steps.stopped();
    }
    busy.close();
    grid_->setModel(Dm->DsAnalyze);
    if (!failure.isEmpty() || cancelled) {
        Dm->QrAnalyze->close();
        count_->setText(FormatFloat(QStringLiteral("###,##0"), 0));
        if (!cancelled)
            ShowError(this, failure);
        return;
    }
    shownKind_ = k;
    restoreLayout();
    count_->setText(FormatFloat(QStringLiteral("###,##0"), rows));
}

void TFrmAnalyze::setCondition()
{
    if (!hasResult())
        return;
    const QModelIndex current = grid_->currentIndex();
    const int column = current.isValid() ? current.column() : grid_->horizontalHeader()->logicalIndex(0);
    const QString field = Dm->QrAnalyze->model()->record().fieldName(column);
    if (field.isEmpty())
        return;
    const QString title = Dm->DsAnalyze->headerData(column, Qt::Horizontal).toString();
    const QString startValue =
        current.isValid() ? Dm->DsAnalyze->data(current, Qt::EditRole).toString() : QString();
    TFrmFillter dialog(this, title, startValue);
    if (dialog.exec() == QDialog::Accepted)
        PutRange(conditions_, MakeRangeItem(title, field, valueKindOf(shownKind_, field), dialog.low(), dialog.high()));
    drawConditions();
    runReport();
}

void TFrmAnalyze::clearConditions()
{
    conditions_.Clear();
    drawConditions();
    runReport();
}

void TFrmAnalyze::sortColumn(const QString& direction)
{
    if (!hasResult() || !grid_->currentIndex().isValid())
        return;
    sort_ = {Dm->QrAnalyze->model()->record().fieldName(grid_->currentIndex().column()), direction};
    runReport();
}

void TFrmAnalyze::hideColumn()
{
    if (!hasResult() || !grid_->currentIndex().isValid())
        return;
    grid_->horizontalHeader()->hideSection(grid_->currentIndex().column());
}

void TFrmAnalyze::showColumns()
{
    if (!hasResult())
        return;
    QHeaderView* header = grid_->horizontalHeader();
    for (int i = 0; i < header->count(); ++i)
        header->showSection(i);
}

QString TFrmAnalyze::reportTitle() const
{
    const ReportKind& k = reportKind(shownKind_);
    if (!k.period)
        return k.listText;
    return k.listText + QStringLiteral("[%1~%2]").arg(DateText(sDate_->date()), DateText(eDate_->date()));
}

void TFrmAnalyze::paintReport(QPrinter* printer)
{
    GridReportSpec spec;
    spec.title = reportTitle();
    spec.subtitle = QStringLiteral("출력일 : %1").arg(DateText(Today()));
    spec.paperMm = printer->pageLayout().fullRect(QPageLayout::Millimeter).size();
    // The layout sets the footer under the bottom margin: 0.5 mm below the footer line.
    spec.marginsMm = QMarginsF(0.5, 10, 0.5, 8);
    spec.font.family = QStringLiteral("굴림");
    PrintDocument(printer, layoutGridReport(*grid_->model(), visibleColumns(grid_), spec));
}

void TFrmAnalyze::printReport()
{
    if (!hasResult())
        return;
    ShowPrintPreview(this, reportTitle(), [this](QPrinter* p) { paintReport(p); });
}

namespace {
// The analysis names its file types in Korean; the spreadsheet is a workbook (.xlsx) as
// everywhere in the program.
const QList<ExportType>& analyzeExportTypes()
{
    static const QList<ExportType> types = {
        {ExportFormat::Text, QStringLiteral("txt"), QStringLiteral("텍스트 파일(*.txt)")},
        {ExportFormat::Csv, QStringLiteral("csv"), QStringLiteral("쉼표 구분자 텍스트 파일 (*.csv)")},
        {ExportFormat::Html, QStringLiteral("htm"), QStringLiteral("HTML file (*.htm)")},
        {ExportFormat::Rtf, QStringLiteral("rtf"), QStringLiteral("서식있는 텍스트 파일 (*.rtf)")},
        {ExportFormat::Spreadsheet, QStringLiteral("xlsx"), QStringLiteral("엑셀 파일 (*.xlsx)")},
    };
    return types;
}
} // namespace

void TFrmAnalyze::saveReport()
{
    if (!hasResult())
        return;
    SaveGridAs(this, grid_, analyzeExportTypes());
}

void TFrmAnalyze::handOff(const QString& order, const QString& screen, bool withProgress)
{
    const int k = kind();
    if (k < 0)
        return;
    try {
        BuildRecipientList(*Dm->DmQuery, k, conditions_, order, DateText(sDate_->date()), DateText(eDate_->date()));
    } catch (const StoreError& e) {
        Dm->DmQuery->close();
        ShowError(this, e.message());
        return;
    }
    if (!Dm->DmQuery->isOpen() || Dm->DmQuery->recordCount() == 0)
        return;
    HandRecipients(ReadRecipients(*Dm->DmQuery));
    if (withProgress) {
        progress_->setRange(0, int(HandedRecipients().size()));
        progress_->setValue(0);
        progress_->show();
    }
    openScreenOrSay(screen, this);
    progress_->hide();
}

void TFrmAnalyze::done(int result)
{
    saveLayout();
    Dm->QrAnalyze->close();
    shownKind_ = -1;
    QDialog::done(result);
}

} // namespace kelda::ui
