#include "stock/ui/frm_saunpum.h"

#include "stock/stock_codes.h"
#include "stock/ui/stock_widgets.h"
#include "store/dm.h"
#include "store/store_error.h"
#include "widgets/db_grid.h"
#include "widgets/field_binder.h"
#include "widgets/messages.h"
#include "widgets/money_edit.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelda::ui {

TFrmSaunpumInput::TFrmSaunpumInput(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmSaunpumInput"));
    setWindowTitle(QStringLiteral("사은품 등록"));
    TableCursor* c = Dm->DbSaunpum;
    auto* code = new QLineEdit(c->text(QStringLiteral("SaunCode")), this);
    code->setObjectName(QStringLiteral("edtSaunCode"));
    code->setReadOnly(true);
    name_ = new QLineEdit(c->text(QStringLiteral("SaunName")), this);
    name_->setObjectName(QStringLiteral("edtSaunName"));
    limitBytes(name_, 40);
    point_ = new MoneyEdit(this);
    point_->setObjectName(QStringLiteral("edtPoint"));
    point_->setDisplayFormat(c->table().field(QStringLiteral("Point"))->displayFormat);
    point_->setValue(c->number(QStringLiteral("Point")));
    auto* ok = makeButton(this, "btnOk", "확인");
    auto* cancel = makeButton(this, "btnCancel", "취소");
    connect(ok, &QPushButton::clicked, this, &TFrmSaunpumInput::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* keys = new DialogKeys(this);
    keys->setOrder({code, name_, point_});

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("코  드"), code);
    form->addRow(QStringLiteral("사은품명"), name_);
    form->addRow(QStringLiteral("차감 포인트"), point_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    resize(380, 160);
}

void TFrmSaunpumInput::confirm()
{
    TableCursor* c = Dm->DbSaunpum;
    try {
        const double point = point_->number();
        writeIfChanged(*c, QStringLiteral("SaunName"), name_->text());
        writeIfChanged(*c, QStringLiteral("Point"), point);
        c->post();
    } catch (const StoreError& e) {
        ShowError(this, e.message());
        return;
    }
    accept();
}

void TFrmSaunpumInput::done(int result)
{
    TableCursor* c = Dm->DbSaunpum;
    if (c->state() == TableCursor::State::Insert || c->state() == TableCursor::State::Edit)
        c->cancel();
    QDialog::done(result);
}

TFrmSaunpum::TFrmSaunpum(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmSaunpum"));
    setWindowTitle(QStringLiteral("사은품 등록"));
    grid_ = BuildRegisterScreen(this, Dm->DsSaunpum,
                                {QStringLiteral("SaunCode"), QStringLiteral("SaunName"), QStringLiteral("Point")},
                                {[this] { addGift(); }, [this] { editGift(); }, [this] { deleteGift(); }, {}});
    grid_->setColumn(QStringLiteral("SaunName"), QString(), 24);
    resize(600, 480);
}

void TFrmSaunpum::addGift()
{
    TableCursor* c = Dm->DbSaunpum;
    try {
        const QString code = stock::NextGiftCode(Dm->database);
        c->append();
        c->setValue(QStringLiteral("SaunCode"), code);
        c->setValue(QStringLiteral("Point"), 0);
    } catch (const StoreError& e) {
        c->cancel();
        ShowError(this, e.message());
        return;
    }
    TFrmSaunpumInput dialog(this);
    dialog.exec();
}

void TFrmSaunpum::editGift()
{
    TableCursor* c = Dm->DbSaunpum;
    if (c->isEmpty())
        return;
    c->edit();
    TFrmSaunpumInput dialog(this);
    dialog.exec();
}

void TFrmSaunpum::deleteGift()
{
    TableCursor* c = Dm->DbSaunpum;
    if (c->isEmpty())
        return;
    if (!AskYesNo(this, QStringLiteral("선택된 사은품이 삭제됩니다.\r\r사은품을 삭제할까요?")))
        return;
    try {
        c->remove();
    } catch (const StoreError& e) {
        ShowError(this, e.message());
    }
}

} // namespace kelda::ui
