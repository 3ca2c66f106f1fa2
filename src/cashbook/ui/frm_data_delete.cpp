#include "cashbook/ui/frm_data_delete.h"

#include "cashbook/cash_book.h"
#include "cashbook/ui/period_group.h"
#include "store/dm.h"
#include "store/store_error.h"
#include "text/text_utils.h"
#include "widgets/date_edit.h"
#include "widgets/dialog_keys.h"
#include "widgets/field_binder.h"
#include "widgets/messages.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelda::ui {

TFrmDataDelete::TFrmDataDelete(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmDataDelete"));
    setWindowTitle(QStringLiteral("기간 자료 삭제"));
    const PeriodGroup period = MakePeriodGroup(this, QStringLiteral("기간선택"), QStringLiteral("에서"), QStringLiteral("까지"));
    sDate_ = period.from;
    eDate_ = period.to;
    auto [buttons, del, cancel] = makeOkCancelRow(this, QStringLiteral("삭제"));
    del->setObjectName(QStringLiteral("btnDelete"));
    connect(del, &QPushButton::clicked, this, &TFrmDataDelete::btndeleteClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(period.group);
    layout->addLayout(buttons);
    auto* keys = new DialogKeys(this);
    keys->setOrder({sDate_, eDate_});
    FitCaption(this);
}

void TFrmDataDelete::btndeleteClick()
{
    const QString from = sDate_->dateText(), to = eDate_->dateText();
    if (!IsDateText(from) || !IsDateText(to)) {
        ShowMessage(this, cashbook::kPeriodMessage);
        return;
    }
    if (!AskYesNo(this, QStringLiteral("선택한 기간의 자료를 삭제합니다.\r\r삭제 할까요?.")))
        return;
    try {
        cashbook::DeletePeriod(Dm->database, from, to);
        Dm->DbAccount->refresh();
    } catch (const StoreError& e) {
        ShowError(this, e.message());
        return;
    }
    accept();
}

} // namespace kelda::ui
