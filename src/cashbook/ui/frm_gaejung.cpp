#include "cashbook/ui/frm_gaejung.h"

#include "cashbook/cash_book.h"
#include "store/dm.h"
#include "store/store_error.h"
#include "widgets/db_grid.h"
#include "widgets/dialog_keys.h"
#include "widgets/field_binder.h"
#include "widgets/messages.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelda::ui {

TFrmGaejungInput::TFrmGaejungInput(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmGaejungInput"));
    setWindowTitle(QStringLiteral("계정 [등록/수정]"));
    TableCursor* c = Dm->DbGaejung;
    code_ = named(new QLineEdit(c->text(QStringLiteral("GaejungCode")), this), "suiDBEdit1");
    code_->setReadOnly(true);
    code_->setFocusPolicy(Qt::NoFocus); // handed out by the program, never typed
    name_ = named(new QLineEdit(c->text(QStringLiteral("GaejungName")), this), "suiDBEdit2");
    limitBytes(name_, c->table().field(QStringLiteral("GaejungName"))->width);
    setFieldBox(name_, QStringLiteral("GaejungName"));
    gubun_ = named(new QComboBox(this), "suiDBComboBox1");
    gubun_->addItems({cashbook::kIncome, cashbook::kExpense});
    gubun_->setCurrentIndex(gubun_->findText(c->text(QStringLiteral("Gubun"))));

    auto [buttons, ok, cancel] = makeOkCancelRow(this, QStringLiteral("확인"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &TFrmGaejungInput::confirm);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("계정코드"), code_);
    form->addRow(QStringLiteral("계정내용"), name_);
    form->addRow(QStringLiteral("계정구분"), gubun_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    auto* keys = new DialogKeys(this);
    // Up and Down choose 수입 or 지출 in the list box; they move only from the name box.
    keys->setOrder({name_, gubun_}, false);
    FitCaption(this);
}

void TFrmGaejungInput::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    name_->setFocus();
}

void TFrmGaejungInput::confirm()
{
    TableCursor* c = Dm->DbGaejung;
    try {
        writeIfChanged(*c, QStringLiteral("GaejungName"), name_->text());
        if (gubun_->currentIndex() >= 0)
            writeIfChanged(*c, QStringLiteral("Gubun"), gubun_->currentText());
        c->checkRow();
    } catch (const StoreError& e) {
        ShowStoreError(this, e);
        return;
    }
    accept();
}

TFrmGaejung::TFrmGaejung(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmGaejung"));
    setWindowTitle(QStringLiteral("계정"));
    auto* add = makeButton(this, "btnInsert", QStringLiteral("추가"));
    auto* edit = makeButton(this, "btnEdit", QStringLiteral("수정"));
    auto* del = makeButton(this, "btnDelete", QStringLiteral("삭제"));
    auto* quit = makeButton(this, "btnQuit", QStringLiteral("닫기"));
    connect(add, &QPushButton::clicked, this, &TFrmGaejung::btnInsertClick);
    connect(edit, &QPushButton::clicked, this, &TFrmGaejung::btnEditClick);
    connect(del, &QPushButton::clicked, this, &TFrmGaejung::btnDeleteClick);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);

    Dm->DbGaejung->setIndexName(QStringLiteral("iGaejungCode"));
    Dm->DbGaejung->refresh();
    grid_ = named(new DbGrid(this), "DBGrid1");
    grid_->setSource(Dm->DsGaejung, {QStringLiteral("GaejungCode"), QStringLiteral("GaejungName"), QStringLiteral("Gubun"),
                                     QStringLiteral("Num")});
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(grid_, &DbGrid::insertPressed, this, &TFrmGaejung::btnInsertClick);
    connect(grid_, &DbGrid::enterPressed, this, &TFrmGaejung::btnEditClick);
    connect(grid_, &DbGrid::deletePressed, this, &TFrmGaejung::btnDeleteClick);
    connect(grid_, &DbGrid::escapePressed, this, &QDialog::reject);
    connect(grid_, &DbGrid::doubleClicked, this, &TFrmGaejung::btnEditClick);

    auto* bar = new QHBoxLayout;
    for (QPushButton* b : {add, edit, del, quit})
        bar->addWidget(b);
    bar->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(grid_, 1);
    grid_->setFocus(); // the keys of the list work from the start
    resize(520, 480);
}

void TFrmGaejung::runDialog()
{
    TableCursor* c = Dm->DbGaejung;
    TFrmGaejungInput dialog(this);
    if (dialog.exec() == QDialog::Accepted) {
        try {
            c->post();
            return;
        } catch (const StoreError& e) {
            ShowError(this, e.message());
        }
    }
    c->cancel();
}

void TFrmGaejung::btnInsertClick()
{
    TableCursor* c = Dm->DbGaejung;
    try {
        const QString code = cashbook::NextGaejungCode(c->database());
        c->append();
        c->setValue(QStringLiteral("GaejungCode"), code);
        c->setValue(QStringLiteral("Gubun"), cashbook::kExpense);
    } catch (const StoreError& e) {
        c->cancel();
        ShowError(this, e.message());
        return;
    }
    runDialog();
}

void TFrmGaejung::btnEditClick()
{
    TableCursor* c = Dm->DbGaejung;
    if (c->isEmpty())
        return;
    c->edit();
    runDialog();
}

void TFrmGaejung::btnDeleteClick()
{
    TableCursor* c = Dm->DbGaejung;
    if (c->isEmpty())
        return;
    if (!AskYesNo(this, QStringLiteral("계정코드를 삭제하시겠습니까?")))
        return;
    try {
        c->remove(); // entries booked to it keep their copied code and name
    } catch (const StoreError& e) {
        ShowError(this, e.message());
    }
}

} // namespace kelda::ui
