// The login, the staff screens, the shop identity and the settings dialog, driven by their
// controls' names.
#include "app/ui/frm_setup.h"
#include "app/ui/frm_user.h"
#include "dialog_driver.h"
#include "fixed_clock.h"
#include "platform/ini_file.h"
#include "platform/ui/printers.h"
#include "qtest_main.h"
#include "staff/password.h"
#include "staff/session.h"
#include "staff/staff.h"
#include "staff/ui/frm_damdang.h"
#include "staff/ui/frm_login.h"
#include "store/connection.h"
#include "store/create_db.h"
#include "store/dm.h"
#include "temp_home.h"
#include "type_text.h"
#include "widgets/db_grid.h"
#include "widgets/messages.h"
#include "widgets/screens.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

using namespace kelda;
using namespace kelda::ui;

using test::child;
using test::whenModal;

namespace {

const QString kChangeInitialPassword = QStringLiteral("초기 비밀번호로 로그인했습니다.\r\r비밀번호를 지금 바꾸시겠습니까?");

} // namespace

class TestLoginStaffSetup : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::TempHome> home_;
    std::unique_ptr<TDm> dm_;
    QStringList messages_;
    bool answer_ = true;

    QString iniValue(const char* section, const char* key)
    {
        return IniFile(home_->file("Kelda.ini")).readString(section, key, "<none>");
    }

private slots:
    void init()
    {
        home_ = std::make_unique<test::TempHome>();
        messages_.clear();
        answer_ = true;
        setMessageHandler([this](MessageKind, const QString& text) {
            messages_.append(text);
            return answer_;
        });
        CreateDB();
        dm_ = std::make_unique<TDm>();
        LoggedIn = false;
        CurrentUserName.clear();
        CurrentUserLevel.clear();
    }

    void initTestCase() { registerAllScreens(); }

    void cleanup()
    {
        test::endDialogs();
        setMessageHandler({});
        resetPrinterNamesOverride();
        dm_.reset();
        home_.reset();
    }

    void firstStartShowsTheInitialPasswordAndLogsIn()
    {
        TFrmLogIn dlg;
        dlg.show();
        QCOMPARE(dlg.loginButton()->text(), QStringLiteral("로 그 인(초기암호:0857)"));
        auto* user = child<QComboBox>(&dlg, "edtUser");
        QCOMPARE(user->currentText(), level::Master);
        // The initial password is offered to be changed at once; this time the answer is No.
        answer_ = false;
        QTest::keyClicks(child<QLineEdit>(&dlg, "edtPasswd"), "0857");
        QTest::keyClick(child<QLineEdit>(&dlg, "edtPasswd"), Qt::Key_Return);
        QCOMPARE(messages_, QStringList{kChangeInitialPassword});
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QVERIFY(LoggedIn);
        QCOMPARE(CurrentUserLevel, level::Master);

        TFrmLogIn again;
        again.show();
        QCOMPARE(again.loginButton()->text(), QStringLiteral("로그인"));
    }

    void failuresShowOnTheButtonAndTheDialogStays()
    {
        EnsureMasterAccount(*dm_->DbDamdang);
        TFrmLogIn dlg;
        dlg.show();
        auto* passwd = child<QLineEdit>(&dlg, "edtPasswd");
        QTest::keyClicks(passwd, "9999");
        QTest::mouseClick(dlg.loginButton(), Qt::LeftButton);
        QCOMPARE(dlg.loginButton()->text(), QStringLiteral("비밀번호가 틀립니다."));
        QVERIFY(passwd->text().isEmpty());
        QVERIFY(dlg.isVisible());

        child<QComboBox>(&dlg, "edtUser")->setCurrentText(QStringLiteral("없는사람"));
        QTest::keyClicks(passwd, "0857");
        QTest::mouseClick(dlg.loginButton(), Qt::LeftButton);
        QCOMPARE(dlg.loginButton()->text(), QStringLiteral("등록되지 않은 사용자."));
        QVERIFY(!LoggedIn);

        child<QComboBox>(&dlg, "edtUser")->setCurrentText(level::Master);
        passwd->clear(); // an unknown name leaves the typed password in place
        answer_ = false; // the offer of a new password is declined
        QTest::keyClicks(passwd, "0857");
        QTest::mouseClick(dlg.loginButton(), Qt::LeftButton);
        QVERIFY(LoggedIn);
        QVERIFY(!dlg.isVisible());
    }

    void aStaffNameIsTypedByItsInitialConsonants()
    {
        EnsureMasterAccount(*dm_->DbDamdang);
        TableCursor& staff = *dm_->DbDamdang;
        staff.append();
        staff.setValue("dName", QStringLiteral("김직원"));
        staff.setValue("Passwd", HashPassword("pw"));
        staff.setValue("Level", QStringLiteral("사용제한"));
        staff.post();
        TFrmLogIn dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        auto* user = child<QComboBox>(&dlg, "edtUser");
        user->lineEdit()->setFocus();
        user->lineEdit()->selectAll();
        test::typeText(&dlg, QStringLiteral("ㄱㅈㅇ"));
        test::enter(&dlg);
        QCOMPARE(user->currentText(), QStringLiteral("김직원"));
        QCOMPARE(test::focusName(&dlg), QStringLiteral("edtPasswd"));
        test::typeText(&dlg, "pw");
        test::enter(&dlg);
        QVERIFY(LoggedIn);
        QCOMPARE(CurrentUserName, QStringLiteral("김직원"));
        QCOMPARE(CurrentUserLevel, QStringLiteral("사용제한"));
    }

    void loginWithTheInitialPasswordChangesItAtOnce()
    {
        TFrmLogIn dlg;
        dlg.show();
        bool changed = false;
        test::whenModal("FrmPasswdChange", [&](QWidget* w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("비밀번호 변경"));
            // Wide enough for the whole caption beside the title bar's buttons.
            QVERIFY(w->width() >= w->fontMetrics().horizontalAdvance(w->windowTitle()) + 160);
            auto* first = child<QLineEdit>(w, "edtNewPasswd");
            QCOMPARE(first->echoMode(), QLineEdit::Password);
            QCOMPARE(w->focusWidget(), first);
            // Two different texts: refused, typed again from the first box.
            QTest::keyClicks(first, "kelda1");
            QTest::keyClick(first, Qt::Key_Return);
            auto* second = child<QLineEdit>(w, "edtNewPasswd2");
            QCOMPARE(w->focusWidget(), second);
            QTest::keyClicks(second, "kelda2");
            QTest::keyClick(second, Qt::Key_Return);
            QCOMPARE(messages_.value(messages_.size() - 1), QStringLiteral("비밀번호가  일치 하지 않습니다."));
            QVERIFY(w->isVisible());
            QCOMPARE(w->focusWidget(), first);
            QTest::keyClicks(first, "kelda1");
            QTest::keyClick(first, Qt::Key_Return);
            QTest::keyClicks(second, "kelda1");
            QTest::keyClick(second, Qt::Key_Return);
            QVERIFY(!w->isVisible());
            changed = true;
        });
        QTest::keyClicks(child<QLineEdit>(&dlg, "edtPasswd"), "0857");
        QTest::keyClick(child<QLineEdit>(&dlg, "edtPasswd"), Qt::Key_Return);
        QVERIFY(changed);
        QCOMPARE(messages_.first(), kChangeInitialPassword);
        QVERIFY(LoggedIn);
        QVERIFY(!dlg.isVisible());
        const QString stored = store::scalar(dm_->database, "SELECT Passwd FROM Damdang WHERE dName = ?", {level::Master}).toString();
        QVERIFY(VerifyPassword(stored, "kelda1", PasswordKey()).ok);
        QVERIFY(!VerifyPassword(stored, "0857", PasswordKey()).ok);

        // Another password asks nothing.
        messages_.clear();
        TFrmLogIn again;
        again.show();
        QTest::keyClicks(child<QLineEdit>(&again, "edtPasswd"), "kelda1");
        QTest::keyClick(child<QLineEdit>(&again, "edtPasswd"), Qt::Key_Return);
        QVERIFY(LoggedIn);
        QVERIFY(messages_.isEmpty());
    }

    void cancelKeepsThePreviousUser()
    {
        LoggedIn = true;
        CurrentUserName = QStringLiteral("김철수");
        CurrentUserLevel = level::Restricted;
        TFrmLogIn dlg;
        dlg.show();
        QTest::mouseClick(child<QPushButton>(&dlg, "btnCancel"), Qt::LeftButton);
        QVERIFY(!LoggedIn);
        QCOMPARE(CurrentUserName, QStringLiteral("김철수"));
        QCOMPARE(CurrentUserLevel, level::Restricted);
    }

    void restrictedMemberOnTheStaffScreen()
    {
        TableCursor& staff = *dm_->DbDamdang;
        for (const auto& [name, lvl] : {std::pair{"boss", level::Master}, std::pair{"clerk", level::Restricted}}) {
            staff.append();
            staff.setValue("dName", name);
            staff.setValue("Level", lvl);
            QVERIFY(!SaveStaff(staff, {"pw", "pw"}, level::Master, "boss"));
        }
        CurrentUserName = "clerk";
        CurrentUserLevel = level::Restricted;
        TFrmDamdang screen;
        screen.show();

        QTest::mouseClick(child<QToolButton>(&screen, "btnAdd"), Qt::LeftButton);
        QCOMPARE(messages_.last(), QStringLiteral("사용할 권한이 없습니다.\r\r마스터 권한 사용자만 허용되는 기능입니다."));

        QVERIFY(staff.locate("dName", "boss"));
        QTest::keyClick(child<DbGrid>(&screen, "DBGrid1"), Qt::Key_Return);
        QCOMPARE(messages_.last(), QStringLiteral("사용할 권한이 없습니다.\r\r본인의 정보만 수정이 가능합니다."));

        QVERIFY(staff.locate("dName", "clerk"));
        bool levelGreyed = false;
        whenModal("FrmDamdangInput", [&](QWidget* dlg) {
            levelGreyed = !child<QComboBox>(dlg, "cbLevel")->isEnabled();
            // Only the confirmation filled in: refused, the dialog stays.
            child<QLineEdit>(dlg, "edtPasswd2")->setText("new");
            QTest::mouseClick(child<QPushButton>(dlg, "btnOk"), Qt::LeftButton);
            QVERIFY(dlg->isVisible());
            child<QLineEdit>(dlg, "edtPasswd2")->clear();
            child<QLineEdit>(dlg, "edtTel1")->setText("010-1111-2222");
            QTest::mouseClick(child<QPushButton>(dlg, "btnOk"), Qt::LeftButton);
        });
        QTest::mouseClick(child<QToolButton>(&screen, "btnEdit"), Qt::LeftButton);
        QVERIFY(levelGreyed);
        QVERIFY(messages_.contains(QStringLiteral("비밀번호가  일치 하지 않습니다.")));
        QCOMPARE(store::scalar(dm_->database, "SELECT Tel1 FROM Damdang WHERE dName='clerk'").toString(),
                 QStringLiteral("010-1111-2222"));

        QTest::keyClick(child<DbGrid>(&screen, "DBGrid1"), Qt::Key_Delete);
        QCOMPARE(messages_.last(), QStringLiteral("현재 사용중인 담당자는 삭제할 수 없습니다."));
        QCOMPARE(staff.recordCount(), 2);
    }

    void masterAddsStaffWithALunarBirthday()
    {
        test::FixedClock clock(QDate(2031, 7, 14));
        CurrentUserName = level::Master;
        CurrentUserLevel = level::Master;
        TFrmDamdang screen;
        whenModal("FrmDamdangInput", [&](QWidget* dlg) {
            child<QLineEdit>(dlg, "edtName")->setText(QStringLiteral("이영희"));
            child<QLineEdit>(dlg, "edtBirthDay")->setText("19901215");
            auto* em = child<QComboBox>(dlg, "cbEm");
            em->setCurrentIndex(1);
            emit em->activated(1);
            child<QLineEdit>(dlg, "edtPasswd")->setText("pw");
            child<QLineEdit>(dlg, "edtPasswd2")->setText("pw");
            QTest::mouseClick(child<QPushButton>(dlg, "btnOk"), Qt::LeftButton);
        });
        QTest::keyClick(&screen, Qt::Key_Insert); // nothing: the grid takes the key only with focus
        QTest::mouseClick(child<QToolButton>(&screen, "btnAdd"), Qt::LeftButton);
        QSqlQuery q = store::exec(dm_->database, "SELECT Level, BirthDay, Em, YBirthDay, Passwd FROM Damdang WHERE dName=?",
                                  {QStringLiteral("이영희")});
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), level::Restricted);
        QCOMPARE(q.value(1).toString(), QStringLiteral("1990-12-15"));
        QCOMPARE(q.value(2).toString(), QStringLiteral("음"));
        QCOMPARE(q.value(3).toString(), QStringLiteral("2031-01-08")); // lunar 2031-12-15 is in 2032
        QVERIFY(VerifyPassword(q.value(4).toString(), "pw", PasswordKey()).ok);
    }

    void aStaffBirthdayThatIsNoDateKeepsTheDialogOpen()
    {
        test::FixedClock clock(QDate(2031, 7, 14));
        CurrentUserName = level::Master;
        CurrentUserLevel = level::Master;
        TFrmDamdang screen;
        bool refused = false;
        bool closed = false;
        whenModal("FrmDamdangInput", [&](QWidget* dlg) {
            QTest::keyClicks(child<QLineEdit>(dlg, "edtName"), "clerk");
            auto* birth = child<QLineEdit>(dlg, "edtBirthDay");
            birth->setFocus();
            QTest::keyClick(birth, Qt::Key_Home);
            QTest::keyClicks(birth, "19991345");
            QTest::keyClicks(child<QLineEdit>(dlg, "edtPasswd"), "pw");
            QTest::keyClicks(child<QLineEdit>(dlg, "edtPasswd2"), "pw");
            QTest::mouseClick(child<QPushButton>(dlg, "btnOk"), Qt::LeftButton);
            QVERIFY(messages_.contains(QStringLiteral("생일 날짜가 올바르지 않습니다.")));
            QVERIFY(dlg->isVisible());
            refused = true;

            // The 30th of a lunar month is a date; choosing "음" fills this year's birthday.
            birth->selectAll();
            QTest::keyClick(birth, Qt::Key_Delete);
            QTest::keyClick(birth, Qt::Key_Home);
            QTest::keyClicks(birth, "19900230");
            auto* em = child<QComboBox>(dlg, "cbEm");
            em->setFocus();
            QKeyEvent lunar(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("음"));
            QApplication::sendEvent(em, &lunar);
            QCOMPARE(em->currentText(), QStringLiteral("음"));
            QCOMPARE(child<QLineEdit>(dlg, "edtYBirthDay")->text(), QStringLiteral("2031-03-23"));
            QTest::mouseClick(child<QPushButton>(dlg, "btnOk"), Qt::LeftButton);
            closed = !dlg->isVisible();
        });
        QTest::mouseClick(child<QToolButton>(&screen, "btnAdd"), Qt::LeftButton);
        QVERIFY(refused);
        QVERIFY(closed);
        QCOMPARE(messages_.size(), 1);
        QSqlQuery q = store::exec(dm_->database, "SELECT BirthDay, Em, YBirthDay FROM Damdang WHERE dName='clerk'");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("1990-02-30"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("음"));
        QCOMPARE(q.value(2).toString(), QStringLiteral("2031-03-23"));
    }

    void staffDialogRefusesAMemberWithoutAPassword()
    {
        CurrentUserName = level::Master;
        CurrentUserLevel = level::Master;
        TFrmDamdang screen;
        screen.show();
        bool refused = false;
        test::whenModal("FrmDamdangInput", [&](QWidget* dlg) {
            auto* name = child<QLineEdit>(dlg, "edtName");
            name->setFocus();
            test::typeText(name, QStringLiteral("박신입"));
            QTest::mouseClick(child<QPushButton>(dlg, "btnOk"), Qt::LeftButton);
            QCOMPARE(messages_.value(messages_.size() - 1), QStringLiteral("비밀번호를 입력하십시오."));
            QVERIFY(dlg->isVisible());
            auto* passwd = child<QLineEdit>(dlg, "edtPasswd");
            QCOMPARE(dlg->focusWidget(), passwd);
            QTest::keyClicks(passwd, "pw");
            QTest::keyClick(passwd, Qt::Key_Return);
            QTest::keyClicks(child<QLineEdit>(dlg, "edtPasswd2"), "pw");
            QTest::mouseClick(child<QPushButton>(dlg, "btnOk"), Qt::LeftButton);
            QVERIFY(!dlg->isVisible());
            refused = true;
        });
        QTest::mouseClick(child<QToolButton>(&screen, "btnAdd"), Qt::LeftButton);
        QVERIFY(refused);
        const QString stored = store::scalar(dm_->database, "SELECT Passwd FROM Damdang WHERE dName = ?",
                                             {QStringLiteral("박신입")}).toString();
        QVERIFY(VerifyPassword(stored, "pw", PasswordKey()).ok);
    }

    // Enter through each entry dialog of this part of the program and past its last box lands
    // on the button that confirms it, and Enter there confirms.
    void enterRunsThroughTheStaffDialog()
    {
        CurrentUserName = level::Master;
        CurrentUserLevel = level::Master;
        TFrmDamdang screen;
        screen.show();
        QStringList walk;
        whenModal("FrmDamdangInput", [&](QWidget* w) {
            // A member needs a password: typed first, then the walk from the name on.
            test::clickInto(w, "edtPasswd");
            test::typeText(w, "pw");
            test::clickInto(w, "edtPasswd2");
            test::typeText(w, "pw");
            test::clickInto(w, "edtName");
            test::typeText(w, QStringLiteral("박지원"));
            walk = test::enterWalk(w);
            test::enter(w);
        });
        QTest::mouseClick(child<QToolButton>(&screen, "btnAdd"), Qt::LeftButton);
        QCOMPARE(walk, QStringList({"edtBirthDay", "cbEm", "edtYBirthDay", "edtTel1", "edtTel2", "edtHandphone",
                                    "cbLevel", "edtPasswd", "edtPasswd2", "btnOk"}));
        QCOMPARE(store::scalar(dm_->database, "SELECT COUNT(*) FROM Damdang WHERE dName = ?", {QStringLiteral("박지원")})
                     .toInt(),
                 1);
    }

    void enterRunsThroughTheShopIdentity()
    {
        QStringList walk;
        whenModal("FrmUser", [&](QWidget* w) {
            test::clickInto(w, "edtSangho");
            test::typeText(w, QStringLiteral("행복마트"));
            walk = test::enterWalk(w);
            test::enter(w);
            test::esc(w);
        });
        QVERIFY(openScreen("menuUser", nullptr));
        QCOMPARE(walk, QStringList({"edtSaNo", "edtUptae", "edtJongmok", "edtName", "edtTel", "edtFax", "edtPost",
                                    "edtJuso1", "edtJuso2", "btnApply"}));
        QCOMPARE(store::scalar(dm_->database, "SELECT Sangho FROM User").toString(), QStringLiteral("행복마트"));
    }

    void enterRunsThroughTheSettings()
    {
        setPrinterNamesOverride({"Receipt-80mm", "Office Laser"});
        QStringList walk;
        whenModal("FrmSetup", [&](QWidget* w) {
            test::clickInto(w, "edtCashVIP");
            test::press(w, Qt::Key_A, Qt::ControlModifier);
            test::typeText(w, "7");
            walk = test::enterWalk(w);
            test::enter(w);
            test::esc(w);
        });
        QVERIFY(openScreen("menuSetup", nullptr));
        QCOMPARE(walk, QStringList({"edtCreditVIP", "edtCashGOLD", "edtCreditGOLD", "edtCashSILVER", "edtCreditSILVER",
                                    "clbPrinter", "edtEventChk", "edtBackupChk", "edtBackupPath", "edtTitle",
                                    "chkUpdate", "btnApply"}));
        QCOMPARE(store::scalar(dm_->database, "SELECT CashVIP FROM Setup").toDouble(), 7.0);
    }

    void shopIdentityIsOneRow()
    {
        {
            TFrmUser dlg;
            dlg.show();
            child<QLineEdit>(&dlg, "edtSangho")->setText(QStringLiteral("행복마트"));
            QTest::mouseClick(child<QPushButton>(&dlg, "btnApply"), Qt::LeftButton);
        }
        // Typed over and closed with Esc from the menu item: the program drops the change.
        QString shown;
        whenModal("FrmUser", [&](QWidget* w) {
            shown = child<QLineEdit>(w, "edtSangho")->text();
            test::retype(w, "edtSangho", QStringLiteral("바뀐마트"));
            test::esc(w);
        });
        QVERIFY(openScreen("menuUser", nullptr));
        QCOMPARE(shown, QStringLiteral("행복마트"));
        QCOMPARE(dm_->DbUser->state(), TableCursor::State::Browse);
        QCOMPARE(store::scalar(dm_->database, "SELECT COUNT(*) FROM User").toInt(), 1);
        QCOMPARE(store::scalar(dm_->database, "SELECT Sangho FROM User").toString(), QStringLiteral("행복마트"));
    }

    void settingsPrinterChoiceAndUpdateSwitch()
    {
        setPrinterNamesOverride({"Receipt-80mm", "Office Laser", "PDF"});
        {
            TFrmSetup dlg;
            dlg.show();
            auto* list = child<QListWidget>(&dlg, "clbPrinter");
            QCOMPARE(list->item(0)->checkState(), Qt::Checked); // a fresh installation: the first printer
            QCOMPARE(messages_.size(), 1); // the update question, asked once
            QVERIFY(child<QCheckBox>(&dlg, "chkUpdate")->isChecked());
            list->item(2)->setCheckState(Qt::Checked);
            child<QLineEdit>(&dlg, "edtCashVIP")->setText("12");
            QTest::mouseClick(child<QPushButton>(&dlg, "btnApply"), Qt::LeftButton);
        }
        QCOMPARE(iniValue("Printer", "indx"), QStringLiteral("2")); // the last checked one
        QCOMPARE(iniValue("UPDATE", "AUTO"), QStringLiteral("1"));
        QCOMPARE(store::scalar(dm_->database, "SELECT CashVIP FROM Setup").toDouble(), 12.0);

        // From the menu item, closed by the close box: the row edit is dropped, the switch kept.
        whenModal("FrmSetup", [](QWidget* w) {
            auto* list = child<QListWidget>(w, "clbPrinter");
            QCOMPARE(list->item(2)->checkState(), Qt::Checked);
            list->item(2)->setCheckState(Qt::Unchecked);
            test::retype(w, "edtCashVIP", "50");
            child<QCheckBox>(w, "chkUpdate")->setChecked(false);
            w->close();
        });
        QVERIFY(openScreen("menuSetup", nullptr));
        QCOMPARE(dm_->DbSetUp->state(), TableCursor::State::Browse);
        QCOMPARE(iniValue("Printer", "indx"), QStringLiteral("2"));
        QCOMPARE(iniValue("UPDATE", "AUTO"), QStringLiteral("0"));
        QCOMPARE(store::scalar(dm_->database, "SELECT CashVIP FROM Setup").toDouble(), 12.0);

        {
            TFrmSetup dlg;
            dlg.show();
            child<QListWidget>(&dlg, "clbPrinter")->item(2)->setCheckState(Qt::Unchecked);
            QTest::mouseClick(child<QPushButton>(&dlg, "btnApply"), Qt::LeftButton);
        }
        QCOMPARE(iniValue("Printer", "indx"), QStringLiteral("2")); // none checked keeps the old position
    }

    void settingsDialogPutsBackALostRow()
    {
        store::exec(dm_->database, "DELETE FROM Setup");
        dm_->DbSetUp->refresh();
        QVERIFY(dm_->DbSetUp->isEmpty());
        registerAllScreens();
        bool applied = false;
        test::whenModal("FrmSetup", [&](QWidget* dlg) {
            // The defaults of a new row show, and the typed values are kept with them.
            QCOMPARE(child<QComboBox>(dlg, "cbReader")->currentText(), QString("KBTYPE"));
            QCOMPARE(child<QComboBox>(dlg, "cbPort")->currentText(), QString("NONE"));
            QCOMPARE(child<QLineEdit>(dlg, "edtReadEnd")->text(), QString("5"));
            QCOMPARE(child<QLineEdit>(dlg, "edtCreditGOLD")->text(), QString("5"));
            auto* rate = child<QLineEdit>(dlg, "edtCashVIP");
            QCOMPARE(rate->text(), QString("10"));
            rate->setFocus();
            rate->selectAll();
            QTest::keyClicks(rate, "150");
            QTest::mouseClick(child<QPushButton>(dlg, "btnApply"), Qt::LeftButton);
            QCOMPARE(messages_.value(messages_.size() - 1), QStringLiteral("VIP 현금 적립율은 0에서 100 사이로 입력하십시오."));
            QVERIFY(dlg->isVisible());
            QCOMPARE(dlg->focusWidget(), rate);
            rate->selectAll();
            QTest::keyClicks(rate, "12");
            QTest::mouseClick(child<QPushButton>(dlg, "btnApply"), Qt::LeftButton);
            QVERIFY(!dlg->isVisible());
            applied = true;
        });
        QVERIFY(openScreen("menuSetup", nullptr));
        QVERIFY(applied);
        QSqlQuery q = store::exec(dm_->database, "SELECT COUNT(*), MAX(Reader), MAX(ReadEnd), MAX(CashVIP), "
                                                 "MAX(CreditVIP), MAX(EventChk), MAX(BackupPath) FROM Setup");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        QCOMPARE(q.value(1).toString(), QString("KBTYPE"));
        QCOMPARE(q.value(2).toDouble(), 5.0);
        QCOMPARE(q.value(3).toDouble(), 12.0);
        QCOMPARE(q.value(4).toDouble(), 5.0);
        QCOMPARE(q.value(5).toInt(), 1);
        const QFileInfo backup(q.value(6).toString());
        QCOMPARE(backup.fileName(), QString("Backup"));
        QCOMPARE(QFileInfo(backup.path()).canonicalFilePath(), QFileInfo(home_->path()).canonicalFilePath());

        // Closed without "적용", a lost row stays lost: nothing is written behind the user's back.
        store::exec(dm_->database, "DELETE FROM Setup");
        dm_->DbSetUp->refresh();
        test::whenModal("FrmSetup", [](QWidget* dlg) { QTest::keyClick(dlg, Qt::Key_Escape); });
        QVERIFY(openScreen("menuSetup", nullptr));
        dm_->DbSetUp->cancel(); // what the main window does after the dialog
        QCOMPARE(store::scalar(dm_->database, "SELECT COUNT(*) FROM Setup").toInt(), 0);
    }

    void settingsPickTheReceiptPrinterByItsName()
    {
        IniFile(home_->file("Kelda.ini")).writeInteger("Printer", "indx", 5); // names no printer
        setPrinterNamesOverride({"Receipt-80mm", "Office Laser"});
        {
            TFrmSetup dlg;
            dlg.show();
            QVERIFY(child<QLabel>(&dlg, "lbNoPrinter")->isVisible());
            auto* list = child<QListWidget>(&dlg, "clbPrinter");
            QCOMPARE(list->item(0)->checkState(), Qt::Unchecked);
            const QRect name = list->visualItemRect(list->item(1));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, name.center());
            QCOMPARE(list->item(1)->checkState(), Qt::Checked);
            list->setCurrentRow(0);
            QTest::keyClick(list, Qt::Key_Space);
            QTest::keyClick(list, Qt::Key_Space);
            QCOMPARE(list->item(0)->checkState(), Qt::Unchecked);
            QTest::mouseClick(child<QPushButton>(&dlg, "btnApply"), Qt::LeftButton);
        }
        QCOMPARE(iniValue("Printer", "indx"), QStringLiteral("1"));
        TFrmSetup dlg;
        dlg.show();
        QVERIFY(!child<QLabel>(&dlg, "lbNoPrinter")->isVisible());
    }
};

KELDA_QTEST_MAIN(TestLoginStaffSetup)
#include "tst_login_staff_setup.moc"
