#pragma once
// The login: a staff name (chosen or typed) and the password. Failures show on the login
// button; the dialog closes only on success or "취소".
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace kelda::ui {

class TFrmLogIn : public QDialog {
    Q_OBJECT
public:
    explicit TFrmLogIn(QWidget* parent = nullptr);

    QPushButton* loginButton() const { return btnLogin_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void login();
    // A name typed by its initial consonants becomes the staff name it stands for.
    void completeUser();
    void cancelLogin();

    QPixmap background_;
    QComboBox* edtUser_;
    QLineEdit* edtPasswd_;
    QPushButton* btnLogin_;
    QPushButton* btnCancel_;
};

// "비밀번호 변경": a new password for the member who just logged in, typed twice.
class TFrmPasswdChange : public QDialog {
    Q_OBJECT
public:
    explicit TFrmPasswdChange(QWidget* parent = nullptr);

private:
    void confirm();

    QLineEdit* edtNewPasswd_;
    QLineEdit* edtNewPasswd2_;
};

// Shows the login; at start when nobody is logged in yet, or as "사용자 변경" over the running
// program, where a cancel keeps the previous name and level on show.
void showLogin(QWidget* owner);

} // namespace kelda::ui
