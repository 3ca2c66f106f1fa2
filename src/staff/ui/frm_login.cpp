#include "staff/ui/frm_login.h"

#include "platform/program_home.h"
#include "staff/password.h"
#include "staff/session.h"
#include "staff/staff.h"
#include "store/dm.h"
#include "store/store_error.h"
#include "widgets/dialog_keys.h"
#include "widgets/field_binder.h"
#include "widgets/messages.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelda::ui {

TFrmLogIn::TFrmLogIn(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("FrmLogIn"));
    setWindowTitle(QStringLiteral("로그인"));
    setFixedSize(372, 249);

    const QString pic = homeFile(QStringLiteral("pic/login.jpg"));
    if (QFileInfo::exists(pic))
        background_.load(pic);
    if (background_.isNull())
        background_.load(QStringLiteral(":/images/login.jpg"));

    auto* lblUser = new QLabel(QStringLiteral("사 용 자"), this);
    auto* lblPasswd = new QLabel(QStringLiteral("비밀번호"), this);
    for (QLabel* l : {lblUser, lblPasswd})
        l->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));

    edtUser_ = new QComboBox(this);
    edtUser_->setObjectName(QStringLiteral("edtUser"));
    edtUser_->setEditable(true);
    edtUser_->setInsertPolicy(QComboBox::NoInsert);
    edtUser_->installEventFilter(this);
    edtUser_->lineEdit()->installEventFilter(this);

    edtPasswd_ = new QLineEdit(this);
    edtPasswd_->setObjectName(QStringLiteral("edtPasswd"));
    edtPasswd_->setEchoMode(QLineEdit::Password);
    connect(edtPasswd_, &QLineEdit::returnPressed, this, &TFrmLogIn::login);

    btnCancel_ = new QPushButton(QStringLiteral("취소"), this);
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));
    btnLogin_ = new QPushButton(QStringLiteral("로그인"), this);
    btnLogin_->setObjectName(QStringLiteral("btnLogin"));
    btnLogin_->setDefault(false);
    btnLogin_->setAutoDefault(false);
    btnCancel_->setAutoDefault(false);
    connect(btnLogin_, &QPushButton::clicked, this, &TFrmLogIn::login);
    connect(btnCancel_, &QPushButton::clicked, this, &TFrmLogIn::cancelLogin);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(34, 104, 34, 16);
    grid->setHorizontalSpacing(12);
    grid->addWidget(lblUser, 0, 0);
    grid->addWidget(edtUser_, 0, 1, 1, 2);
    grid->addWidget(lblPasswd, 1, 0);
    grid->addWidget(edtPasswd_, 1, 1, 1, 2);
    grid->setRowStretch(2, 1);
    grid->addWidget(btnCancel_, 3, 1);
    grid->addWidget(btnLogin_, 3, 2);
    grid->setColumnStretch(2, 2);
    grid->setColumnStretch(1, 1);

    if (const QWidget* w = parentWidget())
        move(w->geometry().center() - rect().center());
}

void TFrmLogIn::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.drawPixmap(rect(), background_);
    QDialog::paintEvent(event);
}

void TFrmLogIn::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    LoggedIn = false;
    edtUser_->clear();
    if (!Dm)
        return;
    try {
        TableCursor& staff = *Dm->DbDamdang;
        if (EnsureMasterAccount(staff))
            btnLogin_->setText(QStringLiteral("로 그 인(초기암호:%1)").arg(InitialPassword()));
        for (bool ok = staff.first(); ok && !staff.eof(); ok = staff.next())
            edtUser_->addItem(staff.text(QStringLiteral("dName")));
        edtUser_->setCurrentIndex(0);
        staff.first();
    } catch (const StoreError& e) {
        ShowError(this, e.message());
    }
    edtPasswd_->setFocus();
}

bool TFrmLogIn::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == edtUser_ || watched == edtUser_->lineEdit()) && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            completeUser();
            edtPasswd_->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmLogIn::login()
{
    if (!Dm)
        return;
    completeUser();
    try {
        const LoginResult r = TryLogin(*Dm->DbDamdang, edtUser_->currentText(), edtPasswd_->text());
        switch (r.outcome) {
        case LoginOutcome::UnknownUser:
            btnLogin_->setText(QStringLiteral("등록되지 않은 사용자."));
            return;
        case LoginOutcome::WrongPassword:
            btnLogin_->setText(QStringLiteral("비밀번호가 틀립니다."));
            edtPasswd_->clear();
            edtPasswd_->setFocus();
            return;
        case LoginOutcome::LoggedIn:
            // Everyone knows the initial password: offer a new one before the work begins.
            if (IsInitialPassword(edtPasswd_->text())
                && AskYesNo(this, QStringLiteral("초기 비밀번호로 로그인했습니다.\r\r비밀번호를 지금 바꾸시겠습니까?"))) {
                TFrmPasswdChange change(this);
                change.exec();
            }
            accept();
            return;
        }
    } catch (const std::exception& e) {
        ShowError(this, QString::fromStdString(e.what()));
    }
}

void TFrmLogIn::completeUser()
{
    QStringList names;
    for (int i = 0; i < edtUser_->count(); ++i)
        names.append(edtUser_->itemText(i));
    const QString typed = edtUser_->currentText();
    const QString name = CompleteStaffName(names, typed);
    if (name != typed)
        edtUser_->setEditText(name);
}

void TFrmLogIn::cancelLogin()
{
    LoggedIn = false;
    reject();
}

TFrmPasswdChange::TFrmPasswdChange(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmPasswdChange"));
    setWindowTitle(QStringLiteral("비밀번호 변경"));
    auto passwordBox = [this](const char* name) {
        auto* e = named(new QLineEdit(this), name);
        e->setEchoMode(QLineEdit::Password);
        setFieldBox(e, QStringLiteral("Passwd"));
        return e;
    };
    edtNewPasswd_ = passwordBox("edtNewPasswd");
    edtNewPasswd2_ = passwordBox("edtNewPasswd2");
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("새 비밀번호"), edtNewPasswd_);
    form->addRow(QStringLiteral("확인"), edtNewPasswd2_);
    const OkCancelRow buttons = makeOkCancelRow(this, QStringLiteral("확인"));
    connect(buttons.ok, &QPushButton::clicked, this, &TFrmPasswdChange::confirm);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons.layout);
    auto* keys = new DialogKeys(this);
    keys->setOrder({edtNewPasswd_, edtNewPasswd2_});
    keys->onEnter(edtNewPasswd2_, [this] { confirm(); }); // Enter in the last box is "확인"
    keys->onF9([this] { confirm(); });
    FitCaption(this);
    edtNewPasswd_->setFocus();
}

void TFrmPasswdChange::confirm()
{
    try {
        if (const auto refusal = ChangeOwnPassword(*Dm->DbDamdang, {edtNewPasswd_->text(), edtNewPasswd2_->text()})) {
            ShowMessage(this, *refusal);
            edtNewPasswd2_->clear();
            edtNewPasswd_->setFocus();
            edtNewPasswd_->selectAll();
            return;
        }
    } catch (const StoreError& e) {
        ShowStoreError(this, e);
        return;
    }
    ShowMessage(this, QStringLiteral("비밀번호를 바꾸었습니다."));
    accept();
}

void showLogin(QWidget* owner)
{
    TFrmLogIn dlg(owner);
    dlg.exec();
}

} // namespace kelda::ui
