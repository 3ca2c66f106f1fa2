#include "staff/ui/frm_damdang.h"

#include "calendar/this_year_date.h"
#include "staff/session.h"
#include "staff/staff.h"
#include "store/dm.h"
#include "store/store_error.h"
#include "text/clock.h"
#include "widgets/date_edit.h"
#include "widgets/db_grid.h"
#include "widgets/dialog_keys.h"
#include "widgets/field_binder.h"
#include "widgets/messages.h"

#include <QComboBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelda::ui {

TFrmDamdangInput::TFrmDamdangInput(bool levelEditable, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmDamdangInput"));
    setWindowTitle(QStringLiteral("담당자 등록"));
    TableCursor& staff = *Dm->DbDamdang;
    binder_ = std::make_unique<FieldBinder>(staff);

    edtName_ = new QLineEdit(this);
    edtName_->setObjectName(QStringLiteral("edtName"));
    edtBirthDay_ = new DateEdit(this);
    edtBirthDay_->setObjectName(QStringLiteral("edtBirthDay"));
    cbEm_ = new QComboBox(this);
    cbEm_->setObjectName(QStringLiteral("cbEm"));
    cbEm_->addItems({QStringLiteral("양"), QStringLiteral("음")});
    edtYBirthDay_ = new QLineEdit(this);
    edtYBirthDay_->setObjectName(QStringLiteral("edtYBirthDay"));
    auto* edtTel1 = new QLineEdit(this);
    edtTel1->setObjectName(QStringLiteral("edtTel1"));
    auto* edtTel2 = new QLineEdit(this);
    edtTel2->setObjectName(QStringLiteral("edtTel2"));
    auto* edtHand = new QLineEdit(this);
    edtHand->setObjectName(QStringLiteral("edtHandphone"));
    cbLevel_ = new QComboBox(this);
    cbLevel_->setObjectName(QStringLiteral("cbLevel"));
    cbLevel_->addItems({level::Master, level::Restricted, level::Denied});
    cbLevel_->setEnabled(levelEditable);
    edtPasswd_ = new QLineEdit(this);
    edtPasswd_->setObjectName(QStringLiteral("edtPasswd"));
    edtPasswd_->setEchoMode(QLineEdit::Password);
    edtPasswd2_ = new QLineEdit(this);
    edtPasswd2_->setObjectName(QStringLiteral("edtPasswd2"));
    edtPasswd2_->setEchoMode(QLineEdit::Password);

    setFieldBox(edtPasswd_, QStringLiteral("Passwd"));
    binder_->bind(edtName_, QStringLiteral("dName"));
    binder_->bind(edtYBirthDay_, QStringLiteral("YBirthDay"));
    binder_->bind(edtTel1, QStringLiteral("Tel1"));
    binder_->bind(edtTel2, QStringLiteral("Tel2"));
    binder_->bind(edtHand, QStringLiteral("handphone"));
    binder_->bind(cbLevel_, QStringLiteral("Level"));
    binder_->bind(cbEm_, QStringLiteral("Em"));
    binder_->load();
    edtBirthDay_->setDateText(staff.text(QStringLiteral("BirthDay")));
    // A new member starts solar; a stored row keeps what it holds, no calendar included.
    if (staff.state() == TableCursor::State::Insert && cbEm_->currentIndex() < 0)
        cbEm_->setCurrentIndex(0);
    // The choice fills this year's birthday only when the user makes it.
    connect(cbEm_, &QComboBox::activated, this, &TFrmDamdangInput::fillThisYearBirthday);

    auto* birth = new QHBoxLayout;
    birth->addWidget(edtBirthDay_);
    birth->addWidget(cbEm_);
    birth->addStretch();
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("담당성명"), edtName_);
    form->addRow(QStringLiteral("생일"), birth);
    form->addRow(QStringLiteral("금년생일"), edtYBirthDay_);
    form->addRow(QStringLiteral("전화번호1"), edtTel1);
    form->addRow(QStringLiteral("전화번호2"), edtTel2);
    form->addRow(QStringLiteral("이동전화"), edtHand);
    form->addRow(QStringLiteral("사용권한"), cbLevel_);
    form->addRow(QStringLiteral("비밀번호"), edtPasswd_);
    form->addRow(QStringLiteral("확인"), edtPasswd2_);

    const OkCancelRow buttons = makeOkCancelRow(this, QStringLiteral("확인"));
    connect(buttons.ok, &QPushButton::clicked, this, &TFrmDamdangInput::confirm);
    connect(buttons.cancel, &QPushButton::clicked, this, &TFrmDamdangInput::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons.layout);
    (new DialogKeys(this))->install(true);
}

void TFrmDamdangInput::fillThisYearBirthday()
{
    if (edtBirthDay_->isBlank())
        return;
    const auto date = StaffBirthdayThisYear(edtBirthDay_->dateText(), cbEm_->currentText(), Today().year());
    if (date)
        edtYBirthDay_->setText(*date);
}

void TFrmDamdangInput::confirm()
{
    TableCursor& staff = *Dm->DbDamdang;
    try {
        binder_->store();
        WriteDateText(staff, QStringLiteral("BirthDay"), edtBirthDay_->dateText());
        const auto refusal = SaveStaff(staff, {edtPasswd_->text(), edtPasswd2_->text()}, CurrentUserLevel, CurrentUserName);
        if (refusal) {
            ShowMessage(this, *refusal);
            return;
        }
        accept();
    } catch (const StoreError& e) {
        ShowStoreError(this, e);
    }
}

void TFrmDamdangInput::reject()
{
    Dm->DbDamdang->cancel();
    QDialog::reject();
}

TFrmDamdang::TFrmDamdang(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmDamdang"));
    setWindowTitle(QStringLiteral("담당자 관리"));
    resize(720, 420);

    auto* bar = new QToolBar(this);
    auto button = [&](const char* name, const QString& text, const QString& hint) {
        auto* b = new QToolButton(bar);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setToolTip(normaliseBreaks(hint));
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setMinimumWidth(64);
        bar->addWidget(b);
        return b;
    };
    QToolButton* add = button("btnAdd", QStringLiteral("추가"), QStringLiteral("사용자를 추가 합니다.\r\n단축키 : INSERT"));
    QToolButton* edit = button("btnEdit", QStringLiteral("수정"), QStringLiteral("등록된 사용자 정보를 수정합니다.\r\n단축키 : Enter"));
    QToolButton* del = button("btnDelete", QStringLiteral("삭제"), QStringLiteral("등록된 사용자를 삭제합니다.\r\n단축키 : DELETE "));
    QToolButton* close = button("btnClose", QStringLiteral("닫기"), QStringLiteral("프로그램을 종료합니다.\r\n단축키:ESC"));
    connect(add, &QToolButton::clicked, this, &TFrmDamdang::addStaff);
    connect(edit, &QToolButton::clicked, this, &TFrmDamdang::editStaff);
    connect(del, &QToolButton::clicked, this, &TFrmDamdang::deleteStaff);
    connect(close, &QToolButton::clicked, this, &QDialog::accept);

    grid_ = new DbGrid(this);
    grid_->setObjectName(QStringLiteral("DBGrid1"));
    grid_->setSource(Dm->DsDamdang, {QStringLiteral("dName"), QStringLiteral("Level"), QStringLiteral("YBirthDay"),
                                     QStringLiteral("Tel1"), QStringLiteral("Tel2"), QStringLiteral("handphone")});
    connect(grid_, &DbGrid::insertPressed, this, &TFrmDamdang::addStaff);
    connect(grid_, &DbGrid::enterPressed, this, &TFrmDamdang::editStaff);
    connect(grid_, &DbGrid::deletePressed, this, &TFrmDamdang::deleteStaff);
    connect(grid_, &DbGrid::escapePressed, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(grid_);
}

void TFrmDamdang::addStaff()
{
    if (const auto refusal = RefuseAddStaff(CurrentUserLevel)) {
        ShowMessage(this, *refusal);
        return;
    }
    try {
        TableCursor& staff = *Dm->DbDamdang;
        staff.append();
        staff.setValue(QStringLiteral("Level"), level::Restricted);
        TFrmDamdangInput dlg(true, this);
        dlg.exec();
    } catch (const StoreError& e) {
        Dm->DbDamdang->cancel();
        ShowError(this, e.message());
    }
}

void TFrmDamdang::editStaff()
{
    TableCursor& staff = *Dm->DbDamdang;
    if (staff.isEmpty())
        return;
    const QString rowName = staff.text(QStringLiteral("dName"));
    if (const auto refusal = RefuseEditStaff(CurrentUserLevel, CurrentUserName, rowName)) {
        ShowMessage(this, *refusal);
        return;
    }
    try {
        staff.edit();
        TFrmDamdangInput dlg(MayChangeLevel(CurrentUserLevel, CurrentUserName, rowName), this);
        dlg.exec();
    } catch (const StoreError& e) {
        staff.cancel();
        ShowError(this, e.message());
    }
}

void TFrmDamdang::deleteStaff()
{
    TableCursor& staff = *Dm->DbDamdang;
    if (staff.isEmpty())
        return;
    if (const auto refusal = RefuseDeleteStaff(CurrentUserLevel, CurrentUserName, staff.text(QStringLiteral("dName")))) {
        ShowMessage(this, *refusal);
        return;
    }
    if (!AskYesNo(this, QStringLiteral("선택된 담당자가 삭제됩니다.\r\r담당자를 삭제할까요?")))
        return;
    try {
        if (const auto refusal = DeleteStaff(staff, CurrentUserLevel, CurrentUserName))
            ShowMessage(this, *refusal);
    } catch (const StoreError& e) {
        ShowError(this, e.message());
    }
}

} // namespace kelda::ui
