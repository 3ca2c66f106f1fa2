#include "cashbook/ui/frm_data_delete.h"

#include "cashbook/cash_book.h"
#include "store/dm.h"
#include "store/store.h"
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
    auto* group = new QGroupBox(QStringLiteral("기간선택"), this);
    sDate_ = named(new DateEdit(group), "sDate");
    eDate_ = named(new DateEdit(group), "eDate");
    for (DateEdit* e : {sDate_, eDate_})
        e->setMinimumWidth(e->maximumWidth());
    auto* row = new QHBoxLayout(group);
    row->addWidget(sDate_);
    row->addWidget(new QLabel(QStringLiteral("에서"), group));
    row->addWidget(eDate_);
    row->addWidget(new QLabel(QStringLiteral("까지"), group));

    auto* del = makeButton(this, "btnDelete", QStringLiteral("삭제"));
    auto* cancel = makeButton(this, "btnCancel", QStringLiteral("취소"));
    connect(del, &QPushButton::clicked, this, &TFrmDataDelete::btndeleteClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(del);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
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
