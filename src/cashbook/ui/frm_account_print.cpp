#include "cashbook/ui/frm_account_print.h"

#include "cashbook/ui/period_group.h"

#include "store/dm.h"
#include "store/store_error.h"
#include "text/clock.h"
#include "text/text_utils.h"
#include "widgets/date_edit.h"
#include "widgets/field_binder.h"
#include "widgets/messages.h"
#include "widgets/print_preview.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kelda::ui {

TFrmAccountPrint::TFrmAccountPrint(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmAccountPrint"));
    setWindowTitle(QStringLiteral("인쇄"));
    auto* choice = new QGroupBox(QStringLiteral("[출력물 선택]"), this);
    radio1_ = named(new QRadioButton(QStringLiteral("현금 출납부"), choice), "RadioButton1");
    radio2_ = named(new QRadioButton(QStringLiteral("계정별 합계"), choice), "RadioButton2");
    radio3_ = named(new QRadioButton(QStringLiteral("계정별 원장"), choice), "RadioButton3");
    radio1_->setChecked(true);
    auto* choiceLayout = new QVBoxLayout(choice);
    for (QRadioButton* r : {radio1_, radio2_, radio3_})
        choiceLayout->addWidget(r);

    const PeriodGroup period = MakePeriodGroup(this, QStringLiteral("[기간 설정]"), QStringLiteral("에서"), QStringLiteral("까지"));
    sDate_ = period.from;
    eDate_ = period.to;
    auto [buttons, ok, cancel] = makeOkCancelRow(this, QStringLiteral("출력"));
    connect(ok, &QPushButton::clicked, this, &TFrmAccountPrint::btnOkClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(choice);
    layout->addWidget(period.group);
    layout->addLayout(buttons);
    FitCaption(this);
}

void TFrmAccountPrint::setPeriod(const QString& from, const QString& to)
{
    sDate_->setDateText(from);
    eDate_->setDateText(to);
}

cashbook::Report TFrmAccountPrint::chosen() const
{
    if (radio2_->isChecked())
        return cashbook::Report::AccountTotals;
    if (radio3_->isChecked())
        return cashbook::Report::Ledger;
    return cashbook::Report::CashBook;
}

void TFrmAccountPrint::btnOkClick()
{
    const QString from = sDate_->dateText(), to = eDate_->dateText();
    if (!IsDateText(from) || !IsDateText(to)) {
        ShowMessage(this, QStringLiteral("기간을 설정하세요..."));
        return;
    }
    const cashbook::Report report = chosen();
    print::Document document;
    try {
        document = cashbook::BuildReport(Dm->database, report, from, to, Now());
    } catch (const StoreError& e) {
        ShowError(this, e.message());
        return;
    }
    ShowPrintPreview(this, cashbook::reportCaption(report),
                     [document](QPrinter* printer) { PrintDocument(printer, document); });
}

} // namespace kelda::ui
