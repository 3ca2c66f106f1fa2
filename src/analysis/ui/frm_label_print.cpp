#include "analysis/ui/frm_label_print.h"

#include "analysis/recipients.h"
#include "store/dm.h"
#include "widgets/field_binder.h"
#include "widgets/messages.h"
#include "widgets/print_preview.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace kelda::ui {

using namespace kelda::analysis;

TFrmLabelPrint::TFrmLabelPrint(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmLabelPrint"));
    setWindowTitle(QStringLiteral("DM 라벨 출력"));
    blanks_ = named(new QSpinBox(this), "seBlank");
    blanks_->setRange(0, std::numeric_limits<int>::max());
    recipientBar_ = named(new QProgressBar(this), "ProgressBar1");
    blankBar_ = named(new QProgressBar(this), "ProgressBar2");
    auto* print = makeButton(this, "btnPrint", QStringLiteral("출력"));
    auto* close = makeButton(this, "btnClose", QStringLiteral("닫기"));
    connect(print, &QPushButton::clicked, this, &TFrmLabelPrint::print);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("라벨 공란수"), blanks_);
    form->addRow(recipientBar_);
    form->addRow(blankBar_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(print);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    blanks_->setFocus();
    FitCaption(this);
}

void TFrmLabelPrint::print()
{
    const QList<Recipient>& recipients = HandedRecipients();
    const int blanks = blanks_->value();
    blankBar_->setRange(0, std::max(1, blanks));
    recipientBar_->setRange(0, std::max<int>(1, int(recipients.size())));
    rows_ = BuildLabelRows(recipients, blanks);
    blankBar_->setValue(std::max(1, blanks));
    recipientBar_->setValue(std::max<int>(1, int(recipients.size())));
    const print::Document doc = LayoutLabelSheet(rows_);
    ShowPrintPreview(this, windowTitle(), [doc](QPrinter* p) { PrintDocument(p, doc); }, true);
}

void TFrmLabelPrint::done(int result)
{
    rows_.clear();
    Dm->DmQuery->close();
    ClearHandedRecipients();
    QDialog::done(result);
}

} // namespace kelda::ui
