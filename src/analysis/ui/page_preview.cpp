#include "analysis/ui/page_preview.h"

#include "text/clock.h"
#include "text/text_utils.h"
#include "widgets/dialog_keys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelda::ui {

using namespace analysis;

namespace {

TPagePreview::PrinterChooser& printerChooser()
{
    static TPagePreview::PrinterChooser chooser;
    return chooser;
}

QPushButton* button(QWidget* parent, const char* name, const char* text)
{
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

} // namespace

void PageView::setPage(const print::Page& page, QSizeF paperMm)
{
    page_ = page;
    paperMm_ = paperMm;
    update();
}

void PageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().dark());
    // The sheet as large as the widget allows, keeping the paper's shape.
    const double scale = std::min((width() - 20) / paperMm_.width(), (height() - 20) / paperMm_.height());
    if (scale <= 0)
        return;
    const QSizeF sheet = paperMm_ * scale;
    const QPointF origin((width() - sheet.width()) / 2, (height() - sheet.height()) / 2);
    painter.fillRect(QRectF(origin, sheet), Qt::white);
    // paintPage places millimetres by the device's resolution: map them onto the sheet.
    const double mmPerPixel = 25.4 / logicalDpiX();
    painter.translate(origin);
    painter.scale(scale * mmPerPixel, scale * 25.4 / logicalDpiY());
    print::paintPage(painter, page_);
}

TPagePreview::TPagePreview(QWidget* parent, const SettlementReport& report)
    : QDialog(parent), report_(report), settings_(loadSettlementPrintSettings())
{
    setObjectName(QStringLiteral("PagePreview"));
    setWindowTitle(QStringLiteral("인쇄 미리보기"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);

    view_ = new PageView(this);
    view_->setObjectName(QStringLiteral("PageView"));
    view_->setMinimumSize(420, 560);
    pageLabel_ = new QLabel(this);
    pageLabel_->setObjectName(QStringLiteral("lblPage"));
    auto* prior = button(this, "btnPrior", "이전");
    auto* next = button(this, "btnNext", "다음");
    auto* printIt = button(this, "btnPrint", "인쇄");
    auto* setup = button(this, "btnSetup", "설정");
    auto* close = button(this, "btnClose", "닫기");
    connect(prior, &QPushButton::clicked, this, &TPagePreview::priorPage);
    connect(next, &QPushButton::clicked, this, &TPagePreview::nextPage);
    connect(printIt, &QPushButton::clicked, this, &TPagePreview::printPages);
    connect(setup, &QPushButton::clicked, this, &TPagePreview::openSettings);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto* bar = new QHBoxLayout;
    bar->addWidget(pageLabel_);
    bar->addStretch(1);
    for (QPushButton* b : {prior, next, printIt, setup, close})
        bar->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(view_, 1);
    relayout();
    resize(760, 900);
}

void TPagePreview::setPrinterChooser(PrinterChooser chooser)
{
    printerChooser() = std::move(chooser);
}

bool TPagePreview::choosePrinter(QPrinter& printer, QWidget* parent)
{
    if (printerChooser())
        return printerChooser()(printer, parent);
    QPrintDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    return dialog.exec() == QDialog::Accepted;
}

void TPagePreview::relayout()
{
    settings_.dateTimeText = DateText(Today()) + QLatin1Char(' ') + Now().time().toString(QStringLiteral("hh:mm"));
    document_ = layoutSettlementReport(report_, settings_);
    page_ = std::clamp(page_, 0, int(document_.pages.size()) - 1);
    showPage();
}

void TPagePreview::showPage()
{
    pageLabel_->setText(QStringLiteral("Page : %1").arg(page_ + 1));
    view_->setPage(document_.pages.value(page_), document_.paperMm);
}

void TPagePreview::priorPage()
{
    if (page_ > 0)
        --page_;
    showPage();
}

void TPagePreview::nextPage()
{
    if (page_ + 1 < pageCount())
        ++page_;
    showPage();
}

void TPagePreview::printPages()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(settings_.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setDocName(report_.title);
    if (!choosePrinter(printer, this))
        return;
    // The chosen paper may differ from A4: lay the pages out for it.
    const QSizeF paper = printer.pageLayout().fullRect(QPageLayout::Millimeter).size();
    SettlementPrintSettings s = settings_;
    s.landscape = paper.width() > paper.height();
    print::paintDocument(printer, layoutSettlementReport(report_, s, paper));
}

void TPagePreview::openSettings()
{
    TFrmPrintSettings dialog(this, settings_);
    if (dialog.exec() != QDialog::Accepted)
        return;
    settings_ = dialog.settings();
    saveSettlementPrintSettings(settings_);
    relayout();
}

// ---- print settings --------------------------------------------------------------------------

namespace {

QDoubleSpinBox* mmBox(QWidget* parent, const char* name, double value, double max = 100)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(0, max);
    box->setDecimals(1);
    box->setSuffix(QStringLiteral(" mm"));
    box->setValue(value);
    return box;
}

QCheckBox* check(QWidget* parent, const char* name, const char* text, bool on)
{
    auto* box = new QCheckBox(QString::fromUtf8(text), parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(on);
    return box;
}

} // namespace

TFrmPrintSettings::TFrmPrintSettings(QWidget* parent, const SettlementPrintSettings& s) : QDialog(parent), base_(s)
{
    setObjectName(QStringLiteral("PrintSettings"));
    setWindowTitle(QStringLiteral("인쇄 설정"));
    auto* form = new QFormLayout;
    auto* orientation = new QComboBox(this);
    orientation->setObjectName(QStringLiteral("cbOrientation"));
    orientation->addItems({QStringLiteral("세로"), QStringLiteral("가로")});
    orientation->setCurrentIndex(s.landscape ? 1 : 0);
    form->addRow(QStringLiteral("용지 방향"), orientation);
    form->addRow(QStringLiteral("왼쪽 여백"), mmBox(this, "edtMarginLeft", s.marginLeftMm));
    form->addRow(QStringLiteral("위쪽 여백"), mmBox(this, "edtMarginTop", s.marginTopMm));
    form->addRow(QStringLiteral("오른쪽 여백"), mmBox(this, "edtMarginRight", s.marginRightMm));
    form->addRow(QStringLiteral("아래쪽 여백"), mmBox(this, "edtMarginBottom", s.marginBottomMm));
    form->addRow(QStringLiteral("머리글 높이"), mmBox(this, "edtHeader", s.headerMm));
    form->addRow(QStringLiteral("제목 아래 간격"), mmBox(this, "edtTitleSpacing", s.titleSpacingMm));
    auto* font = new QDoubleSpinBox(this);
    font->setObjectName(QStringLiteral("edtFontSize"));
    font->setRange(5, 24);
    font->setDecimals(1);
    font->setSuffix(QStringLiteral(" pt"));
    font->setValue(s.fontPointSize);
    form->addRow(QStringLiteral("글자 크기"), font);
    form->addRow(check(this, "chkTitle", "제목 인쇄", s.title));
    form->addRow(check(this, "chkBorders", "테두리 인쇄", s.borders));
    form->addRow(check(this, "chkDateTime", "날짜와 시간 인쇄", s.dateTime));

    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton(QStringLiteral("확인"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setAutoDefault(false);
    auto* cancel = buttons->addButton(QStringLiteral("취소"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // Enter walks the boxes down to "확인"; Enter there accepts.
    (new DialogKeys(this))->install();
}

SettlementPrintSettings TFrmPrintSettings::settings() const
{
    SettlementPrintSettings s = base_;
    auto mm = [this](const char* name) { return findChild<QDoubleSpinBox*>(QString::fromLatin1(name))->value(); };
    auto on = [this](const char* name) { return findChild<QCheckBox*>(QString::fromLatin1(name))->isChecked(); };
    s.landscape = findChild<QComboBox*>(QStringLiteral("cbOrientation"))->currentIndex() == 1;
    s.marginLeftMm = mm("edtMarginLeft");
    s.marginTopMm = mm("edtMarginTop");
    s.marginRightMm = mm("edtMarginRight");
    s.marginBottomMm = mm("edtMarginBottom");
    s.headerMm = mm("edtHeader");
    s.titleSpacingMm = mm("edtTitleSpacing");
    s.fontPointSize = mm("edtFontSize");
    s.title = on("chkTitle");
    s.borders = on("chkBorders");
    s.dateTime = on("chkDateTime");
    return s;
}

} // namespace kelda::ui
