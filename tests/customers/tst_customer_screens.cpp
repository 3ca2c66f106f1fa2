// The customer screens driven by their controls' names on a real store: the customer dialog
// with its keys, derivations, postal lookup and renumbering; the search; postal codes;
// consultations and the greeting; the yearly recomputation.
#include "customer_test_support.h"
#include "customers/ui/frm_birth_day_calcu.h"
#include "customers/ui/frm_go_find.h"
#include "customers/ui/frm_go_input.h"
#include "customers/ui/frm_yeyak.h"
#include "customers/ui/frm_zipcode.h"
#include "dialog_driver.h"
#include "platform/ini_file.h"
#include "qtest_main.h"
#include "store/settings.h"
#include "text/clock.h"
#include "type_text.h"
#include "widgets/date_edit.h"
#include "widgets/db_grid.h"
#include "widgets/messages.h"
#include "widgets/screens.h"

#include <QApplication>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

using namespace kelda;
using namespace kelda::ui;

namespace {

using test::child;
using test::closeModals;
using test::whenModal;

// The offscreen platform does not hand activation back reliably between nested dialogs.
void activate(QWidget* w)
{
    // A focus change shows in QApplication::focusWidget only while its window is the active one,
    // so the focus checks after a nested dialog need this.
    QApplication::setActiveWindow(w);
    (void)QTest::qWaitForWindowActive(w, 500); // the keys go to the window all the same
}

// Delivers a single key press directly to the widget, whether or not it has the focus, and returns
// once it is handled. There is no release event. A press the widget ignores travels on to its
// parents, which is how a dialog can act on a key sent to one of its boxes.
void pressKey(QWidget* w, int key, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
}

// Builds a date in the year of the program's clock, so with the clock of init "-05-17" gives
// "2031-05-17".
QString thisYear(const char* monthDay)
{
    return QString::number(Today().year()) + QLatin1String(monthDay);
}

// Types a date into a date box from its start, digits only, as the mask takes them.
void typeDate(DateEdit* box, const QString& digits)
{
    // The old content is deleted and the cursor put at the first position before typing, because a
    // masked box takes digits from where the cursor stands. "19700230" then reads "1970-02-30".
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClick(box, Qt::Key_Home);
    QTest::keyClicks(box, digits);
}

// Presses Down in a list box until it shows the text; false when it never does.
bool chooseByKeys(QComboBox* box, const QString& text)
{
    box->setFocus();
    // At most count + 1 presses, enough to get from no selection to the last entry. The bound ends
    // the loop when the text is not in the list.
    for (int i = 0; i <= box->count() && box->currentText() != text; ++i)
        pressKey(box, Qt::Key_Down);
    return box->currentText() == text;
}

} // namespace

// Each private slot is one test, run between init and cleanup. The handler for a modal dialog is
// set up before the call that opens it, because that call returns only after the dialog has
// closed. A failed QCOMPARE or QVERIFY inside such a handler leaves only the handler, so several
// tests set a flag in it and check the flag afterwards.
class TestCustomerScreens : public QObject {
    Q_OBJECT

private:
    // Made anew by init and released by cleanup, so no test sees the rows of another. It is null
    // outside the two.
    std::unique_ptr<test::StoreFixture> f_;
    // The texts of the messages the program wanted to show, oldest first, since the start of the
    // current test.
    QStringList messages_;
    // The reply given to every question; true stands for yes. A test may change it between two
    // calls.
    bool answer_ = true;

    TDm& dm() { return f_->dm(); }
    // Reads the stored value of a customer's column, not what a box or the cursor shows. A null
    // comes back as an empty string, so the two cannot be told apart here.
    QString customer(const QString& gono, const QString& column) { return test::customerField(*f_, gono, column).toString(); }

private slots:
    // Runs once before the first test; the hasScreen checks further down depend on it.
    void initTestCase() { registerAllScreens(); }

    // Runs before every test, and before every row of a test with data. The fixed clock makes
    // defaults such as the registration date predictable, and a value taken from the machine's
    // date would show up as a mismatch.
    void init()
    {
        // The program's today, far from the machine's.
        setClock(QDateTime(QDate(2031, 7, 14), QTime(10, 30)));
        f_ = std::make_unique<test::StoreFixture>();
        messages_.clear();
        answer_ = true;
        // Takes the place of the message boxes, so nothing waits for a click. It reads answer_ at
        // the moment of the question, and it holds a pointer to this object, so cleanup has to
        // remove it.
        setMessageHandler([this](MessageKind, const QString& text) {
            messages_.append(text);
            return answer_;
        });
    }

    // Dialogs are ended first, while the store they work on still exists. The handler goes next,
    // then the store, and the clock is given back last.
    void cleanup()
    {
        test::endDialogs();
        setMessageHandler({});
        f_.reset();
        setClock(std::nullopt);
    }

    // Registers a second customer under an existing name, once refused and once accepted, and
    // follows the new record from the defaults through the derived fields to the stored row.
    void newCustomerByNameAfterTheDuplicateQuestion()
    {
        // The width for new numbers. With 10, the number after 0000000123 is written 0000000124.
        test::setSetup(*f_, "ReadEnd", 10);
        test::addCustomer(*f_, "0000000123", QStringLiteral("홍길동"));
        test::refreshCursors(dm());

        // "No" to the duplicate name: nothing happens.
        answer_ = false;
        whenModal("InputBox", [](QWidget* w) {
            auto* box = static_cast<QInputDialog*>(w);
            QCOMPARE(box->windowTitle(), QStringLiteral("신규고객등록"));
            QCOMPARE(box->labelText(), QStringLiteral("성명을 입력하세요"));
            box->setTextValue(QStringLiteral("홍길동"));
            box->accept();
        });
        // False because the question was answered with no; no customer was added and the customer
        // dialog did not open.
        QVERIFY(!RegisterCustomerByName(nullptr));
        QCOMPARE(messages_, QStringList{QStringLiteral("같은 이름이 이미 있습니다.\r\r 등록하시겠습니까?")});
        QCOMPARE(f_->count("Gomast"), 1);

        // "Yes": the dialog on a new customer with the next number and the defaults.
        answer_ = true;
        bool shown = false;
        whenModal("InputBox", [](QWidget* w) {
            static_cast<QInputDialog*>(w)->setTextValue(QStringLiteral("홍길동"));
            static_cast<QInputDialog*>(w)->accept();
        });
        // Both handlers are in place before the call, since the name prompt and the customer
        // dialog open one after the other inside RegisterCustomerByName.
        whenModal("FrmGoInput", [&](QWidget* w) {
            shown = true;
            QCOMPARE(w->windowTitle(), QStringLiteral("고객정보 [등록/수정]"));
            QCOMPARE(child<QLineEdit>(w, "edtGono")->text(), QString("0000000124"));
            QCOMPARE(child<QLineEdit>(w, "edtgName")->text(), QStringLiteral("홍길동"));
            QCOMPARE(child<QComboBox>(w, "cbgLevel")->currentText(), QStringLiteral("실버"));
            QCOMPARE(child<QComboBox>(w, "cbDmto")->currentText(), QStringLiteral("자택"));
            QCOMPARE(child<QComboBox>(w, "cbDmyn")->currentText(), QStringLiteral("허용"));
            QCOMPARE(child<QTabWidget>(w, "PageControl1")->currentIndex(), 0);
            QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(w, "edtgName"));

            // A change of "양음" derives this year's birthday and the age; nothing else does.
            auto* birth = child<DateEdit>(w, "edtBirthDay");
            birth->setDateText("1980-05-17");
            child<QComboBox>(w, "cbBEm")->setCurrentText(QStringLiteral("양"));
            // The solar flag moves 1980-05-17 into the clock's year, giving 2031-05-17. The age
            // counts the birth year as one, so it is 2031 - 1980 + 1 = 52.
            QCOMPARE(child<QLineEdit>(w, "edtYbirthDay")->text(), thisYear("-05-17"));
            QCOMPARE(child<QLineEdit>(w, "edtNai")->text(), QString::number(Today().year() - 1980 + 1));
            birth->setDateText("1990-01-01");
            // The new birth date alone leaves the derived day as it was. Only a change of the flag
            // box computes it again, so the stored row below has a birthday and a yearly date that
            // do not match.
            QCOMPARE(child<QLineEdit>(w, "edtYbirthDay")->text(), thisYear("-05-17"));

            // An anniversary box left empty derives nothing.
            child<QComboBox>(w, "cbMEm")->setCurrentText(QStringLiteral("음"));
            QCOMPARE(child<QLineEdit>(w, "edtYMarryDay")->text(), QString(""));

            // Entering a money box shows the plain number.
            child<QTabWidget>(w, "PageControl1")->setCurrentIndex(2);
            auto* outpay = child<QLineEdit>(w, "edtOutpay");
            child<QLineEdit>(w, "edtMiPay")->setFocus(); // the page gives its first box the focus
            // The box keeps its commas while it is not focused, drops them on entry and puts them
            // back when the focus leaves.
            outpay->setText("1,234,567");
            outpay->setFocus();
            QCOMPARE(outpay->text(), QString("1234567"));
            child<QLineEdit>(w, "edtMiPay")->setFocus();
            QCOMPARE(outpay->text(), QString("1,234,567"));

            // F9 confirms the dialog from any page; here it is pressed on the third one.
            pressKey(child<QLineEdit>(w, "edtMiPay"), Qt::Key_F9);
        });
        QVERIFY(RegisterCustomerByName(nullptr));
        QVERIFY(shown);
        QCOMPARE(f_->count("Gomast"), 2);
        const QString gono = "0000000124";
        QCOMPARE(customer(gono, "gName"), QStringLiteral("홍길동"));
        QCOMPARE(customer(gono, "BirthDay"), QString("1990-01-01")); // the box as it was at OK
        QCOMPARE(customer(gono, "YbirthDay"), thisYear("-05-17"));
        QCOMPARE(customer(gono, "BEm"), QStringLiteral("양"));
        // An empty date is stored as the blank mask, four, two and two blanks with the hyphens
        // between, and not as an empty string.
        QCOMPARE(customer(gono, "MarryDay"), QString("    -  -  "));
        // The commas shown in the box do not reach the store; the amount is saved as a number.
        QCOMPARE(test::customerField(*f_, gono, "Outpay").toDouble(), 1234567.0);
        QCOMPARE(customer(gono, "FirstDate"), QString("2031-07-14"));
        QCOMPARE(customer(gono, "LastDate"), QString("2031-07-14"));
        // The cursor is left on the new customer, so the caller can go on with it.
        QCOMPARE(dm().DbGomast->text("Gono"), gono);
    }

    // The next number is derived from the last one, and "12A" cannot be counted on. The message
    // must name the number at fault, and the cursor must not be left in an unfinished insert.
    void aLastNumberThatIsNotANumberAddsNoCustomer()
    {
        test::addCustomer(*f_, "12A", QStringLiteral("이상한번호"));
        test::refreshCursors(dm());
        whenModal("InputBox", [](QWidget* w) {
            static_cast<QInputDialog*>(w)->setTextValue(QStringLiteral("새고객"));
            static_cast<QInputDialog*>(w)->accept();
        });
        QVERIFY(!RegisterCustomerByName(nullptr));
        QCOMPARE(messages_.size(), 1);
        QVERIFY2(messages_[0].contains("'12A'"), qPrintable(messages_[0]));
        QCOMPARE(f_->count("Gomast"), 1);
        QCOMPARE(dm().DbGomast->state(), TableCursor::State::Browse);
    }

    void aCustomerIsNotSavedWithoutAName()
    {
        // A card read for an unknown number opens the dialog with no name.
        bool refused = false;
        whenModal("FrmGoInput", [&](QWidget* w) {
            auto* pages = child<QTabWidget>(w, "PageControl1");
            // Leaves the first page before pressing F9, so that the jump back to the page with the
            // name box can be seen.
            pages->setCurrentIndex(1);
            auto* company = child<QLineEdit>(w, "edtCompany");
            company->setFocus();
            pressKey(company, Qt::Key_F9);
            // value(0) gives an empty string when no message came, so the comparison fails instead
            // of indexing past the end.
            QCOMPARE(messages_.value(0), QStringLiteral("성명을 입력하십시오."));
            QVERIFY(w->isVisible());
            QCOMPARE(pages->currentIndex(), 0);
            auto* name = child<QLineEdit>(w, "edtgName");
            QCOMPARE(QApplication::focusWidget(), name);
            test::typeText(name, QStringLiteral("최카드"));
            pressKey(name, Qt::Key_F9);
            // Set last, so it stays false when one of the checks above has already left the
            // handler.
            refused = true;
        });
        // The number is taken as it was read, with no padding: the customer is found below under
        // 00077.
        QVERIFY(RegisterCustomerWithNumber(nullptr, QStringLiteral("00077")));
        QVERIFY(refused);
        QCOMPARE(messages_.size(), 1);
        QCOMPARE(customer("00077", "gName"), QStringLiteral("최카드"));

        // Nor can an edit clear the name.
        whenModal("FrmGoInput", [&](QWidget* w) {
            auto* name = child<QLineEdit>(w, "edtgName");
            name->setFocus();
            name->selectAll();
            pressKey(name, Qt::Key_Backspace);
            pressKey(name, Qt::Key_F9);
            QVERIFY(w->isVisible());
            // After the refusal Escape still closes the dialog without saving, so EditCustomer
            // returns false and the stored name stays.
            pressKey(name, Qt::Key_Escape);
        });
        QVERIFY(!EditCustomer(nullptr));
        QCOMPARE(messages_.size(), 2);
        QCOMPARE(messages_.value(messages_.size() - 1), QStringLiteral("성명을 입력하십시오."));
        QCOMPARE(customer("00077", "gName"), QStringLiteral("최카드"));
    }

    void keysMoveAndCancelDiscards()
    {
        test::addCustomer(*f_, "00001", QStringLiteral("김민수"), {{"Tel1", "02-111-2222"}, {"BirthDay", "1970-03-04"}});
        test::refreshCursors(dm());
        whenModal("FrmGoInput", [&](QWidget* w) {
            QCOMPARE(child<DateEdit>(w, "edtBirthDay")->dateText(), QString("1970-03-04"));
            auto* name = child<QLineEdit>(w, "edtgName");
            auto* tel1 = child<QLineEdit>(w, "edtTel1");
            name->setFocus();
            // Enter and Down both go to the next box and Up goes back, so the round ends on the
            // telephone box it started from.
            pressKey(name, Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), tel1);
            pressKey(tel1, Qt::Key_Down);
            QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(w, "edtHandPhone"));
            pressKey(QApplication::focusWidget(), Qt::Key_Up);
            QCOMPARE(QApplication::focusWidget(), tel1);
            // In a list box the arrows choose; Enter moves on.
            auto* sex = child<QComboBox>(w, "cbSex");
            sex->setFocus();
            // A list box keeps Down for choosing its entries, so only Enter leaves it.
            pressKey(sex, Qt::Key_Down);
            QCOMPARE(QApplication::focusWidget(), sex);
            pressKey(sex, Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(w, "edtPost1"));
            // The read-only yearly dates are outside the tab order.
            child<DateEdit>(w, "edtBirthDay")->setFocus();
            // From the birth date Enter goes to the flag and from there to the age, passing over
            // the yearly date that lies between them.
            pressKey(QApplication::focusWidget(), Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), child<QComboBox>(w, "cbBEm"));
            pressKey(QApplication::focusWidget(), Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(w, "edtNai"));

            name->setText(QStringLiteral("바뀐이름"));
            // The name was changed but Escape goes to a different box: cancelling works from
            // anywhere and discards the edits of the whole dialog.
            pressKey(tel1, Qt::Key_Escape);
        });
        QVERIFY(!EditCustomer(nullptr));
        QCOMPARE(customer("00001", "gName"), QStringLiteral("김민수"));
        QCOMPARE(dm().DbGomast->state(), TableCursor::State::Browse);
    }

    // Enter in the postal code box has three outcomes: a code of digits only moves on, a text
    // without a match gives a message and keeps the focus, and a text with matches opens a list to
    // pick from.
    void postalLookupFillsTheAddress()
    {
        test::insertRow(f_->db(), "Zipcode", {{"Zipcode", "135080"}, {"Sido", QStringLiteral("서울")}, {"Gugun", QStringLiteral("강남구")},
                                              {"Dong", QStringLiteral("역삼동")}, {"abulk", QStringLiteral("역삼빌딩")}});
        test::insertRow(f_->db(), "Zipcode", {{"Zipcode", "135081"}, {"Sido", QStringLiteral("서울")}, {"Gugun", QStringLiteral("강남구")},
                                              {"Dong", QStringLiteral("역삼1동")}});
        test::addCustomer(*f_, "00001", QStringLiteral("김민수"));
        test::refreshCursors(dm());
        whenModal("FrmGoInput", [&](QWidget* w) {
            auto* post = child<QLineEdit>(w, "edtPost1");
            // A code typed by hand: Enter only moves on.
            post->setText("135");
            post->setFocus();
            pressKey(post, Qt::Key_Return);
            QVERIFY(QApplication::focusWidget() != post);
            QVERIFY(messages_.isEmpty());

            // A text that is not a code is looked up as part of an address. No row matches this
            // one, so the focus stays for another try.
            post->setText(QStringLiteral("없는"));
            post->setFocus();
            pressKey(post, Qt::Key_Return);
            QCOMPARE(messages_, QStringList{QStringLiteral("자료가 없습니다.")});
            QCOMPARE(QApplication::focusWidget(), post);

            bool picked = false;
            whenModal("FrmPostFind", [&](QWidget* pick) {
                QCOMPARE(pick->windowTitle(), QStringLiteral("우편번호 찾기(선택 후 엔터를 누르세요)"));
                auto* grid = child<QTableView>(pick, "DBGrid1");
                QCOMPARE(grid->model()->rowCount(), 2);
                QCOMPARE(grid->model()->headerData(7, Qt::Horizontal).toString(), QStringLiteral("대량발송처"));
                // Picks the second row, so a lookup that always took the first would fill in
                // 135080 and fail.
                grid->setCurrentIndex(grid->model()->index(1, 0));
                pressKey(grid, Qt::Key_Return);
                picked = true;
            });
            post->setText(QStringLiteral("역삼"));
            post->setFocus();
            pressKey(post, Qt::Key_Return);
            QVERIFY(picked);
            activate(w);
            QCOMPARE(post->text(), QString("135081"));
            // The two blanks at the end belong to the filled text. Saving keeps them, as the check
            // on the stored column below shows.
            QCOMPARE(child<QLineEdit>(w, "edtJuso11")->text(), QStringLiteral("서울 강남구 역삼1동  "));
            auto* second = child<QLineEdit>(w, "edtJuso12");
            QCOMPARE(second->text(), QString(""));
            // The focus goes on to the second address line, which is left empty for the user to
            // complete.
            QCOMPARE(QApplication::focusWidget(), second);
            // The lookup ran on the data module's DmQuery, which the customer search uses too, so
            // it must be closed afterwards.
            QVERIFY(!dm().DmQuery->isOpen());
            child<QPushButton>(w, "btnOk")->click();
        });
        QVERIFY(EditCustomer(nullptr));
        QCOMPARE(customer("00001", "Post1"), QString("135081"));
        QCOMPARE(customer("00001", "Juso11"), QStringLiteral("서울 강남구 역삼1동  "));
    }

    // Enter through the customer dialog's first page and past its last box lands on "확인";
    // Enter there saves.
    void enterRunsThroughTheCustomerDialog()
    {
        test::addCustomer(*f_, "00001", QStringLiteral("김민수"));
        test::refreshCursors(dm());
        QList<QStringList> walks;
        whenModal("FrmGoInput", [&](QWidget* w) {
            test::clickInto(w, "cbgLevel");
            // The walk stops at the postal code and starts again behind it, at the second address
            // line.
            walks << test::enterWalk(w, "edtPost1"); // Enter in the postal code looks it up
            test::clickInto(w, "edtJuso12");
            walks << test::enterWalk(w);
            // Reads the stored value while the focus is on the confirm button. The empty string
            // recorded here shows that arriving there by Enter has not saved yet.
            walks << QStringList{customer("00001", "Chuimi")};
            test::clickInto(w, "edtChuimi");
            test::typeText(w, QStringLiteral("등산"));
            // Puts the focus on the button as the Tab key would, so the Enter that follows presses
            // it and the hobby text is saved.
            child<QPushButton>(w, "btnOk")->setFocus(Qt::TabFocusReason);
            test::enter(w);
        });
        QVERIFY(EditCustomer(nullptr));
        QCOMPARE(walks, (QList<QStringList>{{"edtgName", "edtTel1", "edtHandPhone", "edtBirthDay", "cbBEm", "edtNai",
                                             "edtMarryDay", "cbMEm", "cbSex", "edtPost1"},
                                            {"edtEmail", "edtChuimi", "cbDmto", "cbDmyn", "btnOk"},
                                            {""}}));
        QCOMPARE(customer("00001", "Chuimi"), QStringLiteral("등산"));
    }

    // The consultation: Enter from the date to the notes, where Enter starts a new line.
    void enterRunsThroughTheConsultation()
    {
        test::addCustomer(*f_, "00007", QStringLiteral("상담고객"));
        test::refreshCursors(dm());
        QStringList walk;
        QString notes;
        whenModal("FrmYeyak", [&](QWidget* w) {
            QCOMPARE(test::focusName(w), QStringLiteral("edtGDate"));
            // The walk ends at the notes, because from there on Enter belongs to the text: the two
            // typed lines come back separated by a line break.
            walk = test::enterWalk(w, "memBigo");
            test::typeText(w, QStringLiteral("첫줄"));
            test::enter(w);
            test::typeText(w, QStringLiteral("둘째"));
            notes = child<QPlainTextEdit>(w, "memBigo")->toPlainText();
            test::esc(w);
        });
        // Escape discards the consultation even after text was typed, so the call returns false
        // and no row is left.
        QVERIFY(!NewConsultation(nullptr));
        QCOMPARE(walk, QStringList({"edtYDate", "cbDamdang", "memBigo"}));
        QCOMPARE(notes, QStringLiteral("첫줄\n둘째"));
        QCOMPARE(f_->count("Yeyak"), 0);
    }

    // The postal code dialog: Enter to the end lands on "적용", and Enter there saves.
    void enterRunsThroughThePostalCodeDialog()
    {
        // This screen is shown without blocking, unlike the dialogs, so the test can click its
        // buttons directly.
        TFrmZipcode screen;
        screen.show();
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        QStringList walk;
        whenModal("FrmZipcodeInput", [&](QWidget* w) {
            test::clickInto(w, "edtSido");
            test::typeText(w, QStringLiteral("서울"));
            // Starts in the first box and records each stop up to the confirm button. The next
            // Enter presses that button and closes the dialog.
            walk = test::enterWalk(w);
            test::enter(w);
        });
        child<QToolButton>(&screen, "btnAdd")->click();
        QCOMPARE(walk, QStringList({"edtGugun", "edtDong", "edtRi", "edtBunji", "edtiland", "edtabulk", "edtZipcode",
                                    "edtDoro", "btnOk"}));
        // The condition is true for every row, which is enough because the table holds only the
        // one just added.
        QCOMPARE(test::field(*f_, "Zipcode", "Sido", "1 = 1", {}).toString(), QStringLiteral("서울"));
    }

    // The number change inside the dialog saves the customer first. After it the dialog edits an
    // existing customer, so cancelling can only discard what was typed later.
    void changeSavesAndRenumbersThenTheDialogGoesOn()
    {
        test::setSetup(*f_, "ReadEnd", 10);
        test::addCustomer(*f_, "0000000005", QStringLiteral("기존고객"));
        test::refreshCursors(dm());
        whenModal("InputBox", [](QWidget* w) {
            static_cast<QInputDialog*>(w)->setTextValue(QStringLiteral("새고객"));
            static_cast<QInputDialog*>(w)->accept();
        });
        whenModal("FrmGoInput", [&](QWidget* w) {
            QCOMPARE(child<QLineEdit>(w, "edtGono")->text(), QString("0000000006"));
            // Not saved by hand anywhere below. It is in the store at the end because the number
            // change saved the record before renumbering it.
            child<QLineEdit>(w, "edtTel1")->setText("02-999-8888");
            // Registered from inside the outer handler, because this dialog is opened by a button
            // of the customer dialog.
            whenModal("FrmGonoEdit", [&](QWidget* r) {
                QCOMPARE(r->windowTitle(), QStringLiteral("고객번호 변경"));
                QCOMPARE(child<QLineEdit>(r, "edtOldGono")->text(), QString("0000000006"));
                auto* fresh = child<QLineEdit>(r, "edtNewGono");
                QCOMPARE(QApplication::focusWidget(), fresh);
                // A number another customer has: the message, and the dialog stays.
                fresh->setText("0000000005");
                // A taken number is refused with a message and the dialog stays open, so a second
                // number can be entered in the same round.
                child<QPushButton>(r, "btnOk")->click();
                QCOMPARE(messages_.last(), QStringLiteral("이미 있는 번호입니다.\r\r다른 번호를 입력하세요"));
                QVERIFY(r->isVisible());
                fresh->setText("0000000099");
                // Enter in the number box only moves to the button; the change itself needs the
                // click that follows.
                pressKey(fresh, Qt::Key_Return);
                QCOMPARE(QApplication::focusWidget(), child<QPushButton>(r, "btnOk"));
                child<QPushButton>(r, "btnOk")->click();
            });
            child<QPushButton>(w, "btnGonoEdit")->click();
            QCOMPARE(child<QLineEdit>(w, "edtGono")->text(), QString("0000000099"));
            QCOMPARE(dm().DbGomast->state(), TableCursor::State::Edit);
            // Typed after the save, so it is the one change that the cancel below throws away.
            child<QLineEdit>(w, "edtChuimi")->setText(QStringLiteral("등산"));
            // Cancel after the change no longer removes the customer saved by "변경".
            child<QPushButton>(w, "btnCancel")->click();
        });
        // False means here that the dialog was cancelled, not that no customer was added: the
        // count below is two, and 0000000099 is one of them.
        QVERIFY(!RegisterCustomerByName(nullptr));
        QCOMPARE(f_->count("Gomast"), 2);
        QCOMPARE(customer("0000000099", "gName"), QStringLiteral("새고객"));
        QCOMPARE(customer("0000000099", "Tel1"), QString("02-999-8888"));
        QCOMPARE(customer("0000000099", "Chuimi"), QString(""));
    }

    // The first dialog searches by name and remembers its kind; the second starts with that kind,
    // then searches by number. They are in separate blocks so the first is gone before the second
    // is made.
    void searchKindsNumbersAndTheRememberedKind()
    {
        test::setSetup(*f_, "ReadEnd", 10);
        test::addCustomer(*f_, "0000000124", QStringLiteral("김민수"));
        test::addCustomer(*f_, "0000000125", QStringLiteral("이민호"));
        test::addCustomer(*f_, "0000000126", QStringLiteral("박지성"));
        test::refreshCursors(dm());
        {
            TFrmGoFind dlg;
            dlg.show();
            QVERIFY(QTest::qWaitForWindowActive(&dlg));
            QCOMPARE(dlg.windowTitle(), QStringLiteral("고객찾기"));
            QVERIFY(child<QRadioButton>(&dlg, "rbKind0")->isChecked()); // no INI file yet
            child<QRadioButton>(&dlg, "rbKind2")->click();
            auto* text = child<QLineEdit>(&dlg, "edtFind");
            // Choosing a kind puts the focus into the text box, so typing can start at once.
            QCOMPARE(QApplication::focusWidget(), text);
            text->setText(QStringLiteral(" 민 "));
            pressKey(text, Qt::Key_Return);
            // The search empties its box, so the next text does not have to overwrite the old one.
            QCOMPARE(text->text(), QString(""));
            auto* grid = child<QTableView>(&dlg, "DBGrid1");
            QCOMPARE(grid->model()->rowCount(), 2);
            QCOMPARE(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("성명"));
            QCOMPARE(QApplication::focusWidget(), grid);
            // Two names contain the text; the second row is taken to show that the selection, and
            // not the first match, decides the customer.
            grid->setCurrentIndex(grid->model()->index(1, 0));
            pressKey(grid, Qt::Key_Return);
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            QCOMPARE(dm().DbGomast->text("gName"), QStringLiteral("이민호"));
            // Accepting a match leaves the customer table ordered by iGono and positioned on the
            // chosen customer, with the search query closed.
            QCOMPARE(dm().DbGomast->indexName(), QString("iGono"));
            QVERIFY(!dm().DmQuery->isOpen());
        }
        // The kind of the last search is kept outside the dialog, which is how the next one can
        // start with it.
        QCOMPARE(settings::goFind(), 2);
        {
            TFrmGoFind dlg;
            dlg.show();
            QVERIFY(QTest::qWaitForWindowActive(&dlg));
            QVERIFY(child<QRadioButton>(&dlg, "rbKind2")->isChecked());
            child<QRadioButton>(&dlg, "rbKind3")->click();
            auto* text = child<QLineEdit>(&dlg, "edtFind");
            // Refused as text that is not a number. 999 below is a valid number that no customer
            // has, so it gets another message, and both leave the dialog open.
            text->setText("12a");
            pressKey(text, Qt::Key_Return);
            QCOMPARE(messages_.last(), QStringLiteral("고객번호를 잘못 입력하였습니다."));
            text->setText("999");
            pressKey(text, Qt::Key_Return);
            QCOMPARE(messages_.last(), QStringLiteral("행당고객번호가 없습니다."));
            QVERIFY(dlg.isVisible());
            // Padded to the ten digits of ReadEnd before the lookup, so 124 finds 0000000124. One
            // match is enough to close the dialog without a grid selection.
            text->setText("124");
            pressKey(text, Qt::Key_Return);
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            QCOMPARE(dm().DbGomast->text("Gono"), QString("0000000124"));
        }
        // Reads the file itself. The default of -1 is none of the kinds, so a missing entry would
        // fail the comparison.
        QCOMPARE(IniFile(f_->home().file("Kelda.ini")).readInteger("GoFind", "0", -1), 3);
    }

    void postalCodeScreen()
    {
        QVERIFY(hasScreen("menuZipcode"));
        TFrmZipcode screen;
        screen.show();
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        QCOMPARE(screen.windowTitle(), QStringLiteral("우편번호 "));
        auto* grid = child<DbGrid>(&screen, "DBGrid1");
        // Edit and delete do nothing on an empty table.
        pressKey(grid, Qt::Key_Delete);
        pressKey(grid, Qt::Key_Return);
        QVERIFY(messages_.isEmpty());

        // Insert opens the input dialog; cancelling it must not leave an empty row behind,
        // although a field was filled in.
        whenModal("FrmZipcodeInput", [](QWidget* w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("우편번호 수정"));
            child<QLineEdit>(w, "edtDong")->setText(QStringLiteral("역삼동"));
            child<QPushButton>(w, "btnCancel")->click();
        });
        pressKey(grid, Qt::Key_Insert);
        QCOMPARE(f_->count("Zipcode"), 0);

        // Added in an order that is not alphabetical, so the row position checked after the search
        // shows the order of the grid.
        for (const QString& dong : {QStringLiteral("청담동"), QStringLiteral("가락동"), QStringLiteral("논현동")}) {
            whenModal("FrmZipcodeInput", [dong](QWidget* w) {
                auto* sido = child<QLineEdit>(w, "edtSido");
                sido->setFocus();
                sido->setText(QStringLiteral("서울"));
                pressKey(sido, Qt::Key_Return);
                QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(w, "edtGugun"));
                child<QLineEdit>(w, "edtDong")->setText(dong);
                child<QLineEdit>(w, "edtZipcode")->setText("135000");
                child<QPushButton>(w, "btnOk")->click();
            });
            child<QToolButton>(&screen, "btnAdd")->click();
        }
        QCOMPARE(f_->count("Zipcode"), 3);

        whenModal("InputBox", [](QWidget* w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("우편번호 찾기"));
            // The search goes to the first entry that does not sort before the text. "나" lies
            // between "가락동" and "논현동", so it lands on "논현동", the second row, without an exact
            // match.
            static_cast<QInputDialog*>(w)->setTextValue(QStringLiteral("나"));
            static_cast<QInputDialog*>(w)->accept();
        });
        pressKey(grid, Qt::Key_Space);
        QCOMPARE(screen.zipcodes().text("Dong"), QStringLiteral("논현동"));
        QCOMPARE(grid->currentIndex().row(), 1);

        answer_ = true;
        pressKey(grid, Qt::Key_Delete);
        QCOMPARE(messages_.last(), QStringLiteral("선택된 우편번호가 삭제됩니다.\r\r우편번호를 삭제할까요?"));
        // The position reached by the search decides what is deleted, and only that one row goes.
        QCOMPARE(f_->count("Zipcode"), 2);
        QCOMPARE(test::field(*f_, "Zipcode", "COUNT(*)", "Dong = ?", {QStringLiteral("논현동")}).toInt(), 0);
    }

    void consultationsNewCancelSaveDelete()
    {
        // A consultation needs a customer to belong to, so with an empty customer table the call
        // returns false and opens nothing.
        QVERIFY(!NewConsultation(nullptr)); // no customer
        test::addCustomer(*f_, "00007", QStringLiteral("상담고객"));
        test::insertRow(f_->db(), "Damdang", {{"dName", QStringLiteral("박상담")}, {"Level", QStringLiteral("마스터")}});
        test::refreshCursors(dm());

        whenModal("FrmYeyak", [](QWidget* w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("상담"));
            child<QPushButton>(w, "btnCancel")->click();
        });
        // Cancelling a new consultation leaves no row, even though the dialog was already filled
        // with the customer and the dates.
        QVERIFY(!NewConsultation(nullptr));
        QCOMPARE(f_->count("Yeyak"), 0);

        whenModal("FrmYeyak", [](QWidget* w) {
            QCOMPARE(child<QLineEdit>(w, "edtGono")->text(), QString("00007"));
            QCOMPARE(child<QLineEdit>(w, "edtgName")->text(), QStringLiteral("상담고객"));
            // Both dates start as the clock's today. Only the second is changed below, and the
            // stored row must carry the changed one.
            QCOMPARE(child<DateEdit>(w, "edtGDate")->dateText(), QString("2031-07-14"));
            QCOMPARE(child<DateEdit>(w, "edtYDate")->dateText(), QString("2031-07-14"));
            child<DateEdit>(w, "edtYDate")->setDateText("2030-01-02");
            auto* staff = child<QComboBox>(w, "cbDamdang");
            staff->setCurrentText(QStringLiteral("박상담"));
            auto* memo = child<QPlainTextEdit>(w, "memBigo");
            memo->setPlainText(QString(300, u'가')); // more than the 255 bytes the field holds
            // The limit counts bytes, two for each syllable: 127 syllables take 254 bytes, and one
            // more would make 256, over the limit of 255.
            QCOMPARE(memo->toPlainText().size(), 127);
            child<QPushButton>(w, "btnOk")->click();
        });
        QVERIFY(NewConsultation(nullptr));
        QCOMPARE(test::field(*f_, "Yeyak", "YDate", "Gono = ?", {"00007"}).toString(), QString("2030-01-02"));
        QCOMPARE(test::field(*f_, "Yeyak", "Damdang", "Gono = ?", {"00007"}).toString(), QStringLiteral("박상담"));

        // Deleting asks first. No keeps the row, and the same call with yes removes it.
        answer_ = false;
        QVERIFY(!DeleteConsultation(nullptr));
        QCOMPARE(messages_.last(), QStringLiteral("선택한 상담 내역을 삭제합니다.\r\r삭제 할까요?"));
        QCOMPARE(f_->count("Yeyak"), 1);
        answer_ = true;
        QVERIFY(DeleteConsultation(nullptr));
        QCOMPARE(f_->count("Yeyak"), 0);
    }

    // Follows a lunar 30th of the second month, a day no solar calendar has, from typing through
    // derivation and saving to the greeting.
    void aLunarBirthdayOnTheThirtiethDerivesAndGreets()
    {
        setClock(QDateTime(QDate(2024, 4, 6), QTime(9, 0)));
        // Greets up to three days either side of the day. The clock stands on 2024-04-06 and the
        // derived day is 2024-04-08, two days ahead.
        test::setSetup(*f_, "EventChk", 3);
        test::addCustomer(*f_, "00001", QStringLiteral("김음력"));
        test::refreshCursors(dm());
        bool shown = false;
        whenModal("FrmGoInput", [&](QWidget* w) {
            shown = true;
            auto* birth = child<DateEdit>(w, "edtBirthDay");
            // Typed by keys and not set by a call, so the box itself has to accept the 30th of a
            // second month.
            typeDate(birth, "19700230");
            QCOMPARE(birth->dateText(), QString("1970-02-30"));
            pressKey(birth, Qt::Key_Return);
            auto* flag = child<QComboBox>(w, "cbBEm");
            QCOMPARE(QApplication::focusWidget(), flag);
            QVERIFY(chooseByKeys(flag, QStringLiteral("음")));
            // Lunar 02-30 of 2024 is the solar 2024-04-08. The age is 2024 - 1970 + 1 = 55.
            QCOMPARE(child<QLineEdit>(w, "edtYbirthDay")->text(), QString("2024-04-08"));
            QCOMPARE(child<QLineEdit>(w, "edtNai")->text(), QString("55"));
            pressKey(flag, Qt::Key_F9);
        });
        QVERIFY(EditCustomer(nullptr));
        QVERIFY(shown);
        QCOMPARE(customer("00001", "BirthDay"), QString("1970-02-30"));
        QCOMPARE(customer("00001", "YbirthDay"), QString("2024-04-08"));

        bool greeted = false;
        whenModal("FrmMessage", [&](QWidget* w) {
            greeted = true;
            QCOMPARE(child<QLabel>(w, "lblMessage")->text(), QStringLiteral("생일[2024-04-08] 을 축하드립니다."));
            pressKey(child<QPushButton>(w, "btnClose"), Qt::Key_Escape);
        });
        // The greeting is for the customer the cursor stands on and uses the yearly date just
        // saved, not the birth date.
        QVERIFY(BirthdayReminder(nullptr));
        QVERIFY(greeted);
        QVERIFY(!QApplication::activeModalWidget());
    }

    void aDateThatIsNoDateKeepsTheDialogOpen()
    {
        test::addCustomer(*f_, "00001", QStringLiteral("김민수"), {{"BirthDay", "1970-03-04"}, {"BEm", QStringLiteral("양")}});
        test::refreshCursors(dm());
        bool refused = false;
        whenModal("FrmGoInput", [&](QWidget* w) {
            auto* birth = child<DateEdit>(w, "edtBirthDay");
            // Month 13 fits the mask, so typing it is possible and the refusal comes only when the
            // dialog is confirmed.
            typeDate(birth, "19991345");
            pressKey(birth, Qt::Key_F9);
            QCOMPARE(messages_, QStringList{QStringLiteral("생일 날짜가 올바르지 않습니다.")});
            QVERIFY(w->isVisible());
            QCOMPARE(QApplication::focusWidget(), birth);
            refused = true;

            // The anniversary names its own box; a lunar date is judged by lunar rules.
            typeDate(birth, "19991231");
            auto* marry = child<DateEdit>(w, "edtMarryDay");
            // A 30th of February is refused until the flag says lunar. The same text is then
            // accepted and saved unchanged.
            typeDate(marry, "20010230");
            pressKey(marry, Qt::Key_F9);
            QCOMPARE(messages_.last(), QStringLiteral("기념일 날짜가 올바르지 않습니다."));
            QVERIFY(w->isVisible());
            pressKey(marry, Qt::Key_Return);
            QVERIFY(chooseByKeys(child<QComboBox>(w, "cbMEm"), QStringLiteral("음")));
            pressKey(QApplication::focusWidget(), Qt::Key_F9);
        });
        QVERIFY(EditCustomer(nullptr));
        QVERIFY(refused);
        QVERIFY(!QApplication::activeModalWidget());
        // One refusal for each box; the last F9 passed without a message.
        QCOMPARE(messages_.size(), 2);
        QCOMPARE(customer("00001", "BirthDay"), QString("1999-12-31"));
        QCOMPARE(customer("00001", "MarryDay"), QString("2001-02-30"));
        QCOMPARE(customer("00001", "MEm"), QStringLiteral("음"));
    }

    // The number change must save the record first, so a date that cannot be saved has to stop it
    // before its dialog opens.
    void aWrongRegistrationDateStopsTheNumberChange()
    {
        test::addCustomer(*f_, "00001", QStringLiteral("김민수"), {{"FirstDate", "2024-01-02"}});
        test::refreshCursors(dm());
        // "변경" saves before it renumbers: a refused date must not open the number change.
        bool renumberShown = false;
        // Watches from within the event loop for the dialog that must not appear. If it does, it
        // is closed and noted, so the test fails instead of waiting for ever.
        QTimer guard;
        guard.setInterval(20);
        connect(&guard, &QTimer::timeout, this, [&] {
            QWidget* m = QApplication::activeModalWidget();
            if (m && m->objectName() == QLatin1String("FrmGonoEdit")) {
                renumberShown = true;
                static_cast<QDialog*>(m)->reject();
            }
        });
        guard.start();
        bool refused = false;
        whenModal("FrmGoInput", [&](QWidget* w) {
            auto* pages = child<QTabWidget>(w, "PageControl1");
            pages->setCurrentIndex(2);
            auto* first = child<QLineEdit>(w, "edtFirstDate");
            first->setFocus();
            first->selectAll();
            QTest::keyClicks(first, "2024-02-30");
            // Goes back to the first page, so the refusal has to bring up the third page again to
            // show the wrong box.
            pages->setCurrentIndex(0);
            child<QPushButton>(w, "btnGonoEdit")->click();
            QCOMPARE(messages_, QStringList{QStringLiteral("최초등록 날짜가 올바르지 않습니다.")});
            QCOMPARE(pages->currentIndex(), 2);
            QCOMPARE(QApplication::focusWidget(), first);
            refused = true;
            // Gives up the edit; the stored registration date is still the old one below.
            pressKey(first, Qt::Key_Escape);
        });
        QVERIFY(!EditCustomer(nullptr));
        QVERIFY(refused);
        QVERIFY(!renumberShown);
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(customer("00001", "FirstDate"), QString("2024-01-02"));
    }

    // Two names that differ only in the apostrophe. "O'B" must find just the one that has it, both
    // in the grid and as the customer chosen.
    void aNameWithAnApostropheIsFound()
    {
        test::addCustomer(*f_, "00001", QStringLiteral("OBrien"));
        test::addCustomer(*f_, "00002", QStringLiteral("O'Brien"));
        test::refreshCursors(dm());
        TFrmGoFind dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        child<QRadioButton>(&dlg, "rbKind2")->click();
        auto* text = child<QLineEdit>(&dlg, "edtFind");
        QTest::keyClicks(text, "O'B");
        QTest::keyClick(text, Qt::Key_Return);
        auto* grid = child<QTableView>(&dlg, "DBGrid1");
        QCOMPARE(grid->model()->rowCount(), 1);
        QCOMPARE(QApplication::focusWidget(), grid);
        QTest::keyClick(grid, Qt::Key_Return);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dm().DbGomast->text("gName"), QStringLiteral("O'Brien"));
    }

    void aNameIsFoundByItsInitialConsonants()
    {
        // Customers as the customer dialog saves them, through the data module.
        TableCursor& customers = *dm().DbGomast;
        for (const auto& [gono, name] : {std::pair{"00001", u"김수민"}, std::pair{"00002", u"김민수"},
                                         std::pair{"00003", u"강미숙"}, std::pair{"00004", u"이민수"}}) {
            // Each customer goes through append, setValue and post on the cursor, the path on
            // which the data module takes part in the save, and not through an insert in SQL.
            customers.append();
            customers.setValue("Gono", gono);
            customers.setValue("gName", QString::fromUtf16(name));
            customers.post();
        }
        // A lone consonant matches any syllable that begins with it, and a full syllable matches
        // itself. "ㄱㅁㅅ" fits 김민수 and 강미숙 but not 김수민, whose consonants run ㄱㅅㅁ. "김ㅁ" mixes the two
        // and leaves only 김민수.
        const struct {
            const char16_t* typed;
            QStringList names;
        } cases[] = {
            {u"ㄱㅁㅅ", {QStringLiteral("김민수"), QStringLiteral("강미숙")}},
            {u"김ㅁ", {QStringLiteral("김민수")}},
            {u"민수", {QStringLiteral("김민수"), QStringLiteral("이민수")}},
        };
        for (const auto& c : cases) {
            // A new dialog for each text, because accepting a match closes it.
            TFrmGoFind dlg;
            dlg.show();
            QVERIFY(QTest::qWaitForWindowActive(&dlg));
            child<QRadioButton>(&dlg, "rbKind2")->click();
            test::typeText(&dlg, QString::fromUtf16(c.typed));
            test::enter(&dlg);
            auto* grid = child<QTableView>(&dlg, "DBGrid1");
            QStringList found;
            for (int row = 0; row < grid->model()->rowCount(); ++row)
                found.append(grid->model()->index(row, 1).data().toString());
            QCOMPARE(found, c.names);
            // Enter in the grid takes the first of them.
            QCOMPARE(QApplication::focusWidget(), grid);
            test::enter(&dlg);
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            // The grid starts on its first row, so Enter without moving takes the first name of
            // the list.
            QCOMPARE(dm().DbGomast->text("gName"), c.names.first());
        }
    }

    // Guards a staff name of fourteen bytes: it must be selectable by keys, pass the save without
    // a message and be stored uncut.
    void aLongStaffNameConsults()
    {
        const QString name = QStringLiteral("남궁가나다라마"); // seven syllables, fourteen bytes
        test::addCustomer(*f_, "00007", QStringLiteral("상담고객"));
        test::insertRow(f_->db(), "Damdang", {{"dName", QStringLiteral("박상담")}, {"Level", QStringLiteral("마스터")}});
        test::insertRow(f_->db(), "Damdang", {{"dName", name}, {"Level", QStringLiteral("사용제한")}});
        test::refreshCursors(dm());
        bool shown = false;
        whenModal("FrmYeyak", [&](QWidget* w) {
            shown = true;
            auto* staff = child<QComboBox>(w, "cbDamdang");
            QVERIFY(chooseByKeys(staff, name));
            child<QPushButton>(w, "btnOk")->click();
            QVERIFY(messages_.isEmpty());
        });
        QVERIFY(NewConsultation(nullptr));
        QVERIFY(shown);
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(test::field(*f_, "Yeyak", "Damdang", "Gono = ?", {"00007"}).toString(), name);
    }

    // birthdayIn counts days from the clock's 2031-07-14. The rows stand on both sides of the
    // limit: with 3, a distance of three days greets in either direction and four does not; with
    // 0, only the day itself does.
    void greetingWindowForEventChk_data()
    {
        QTest::addColumn<int>("eventChk");
        QTest::addColumn<int>("birthdayIn");
        QTest::addColumn<bool>("greets");
        QTest::newRow("3: three days ahead") << 3 << 3 << true;
        QTest::newRow("3: three days ago") << 3 << -3 << true;
        QTest::newRow("3: four days ahead") << 3 << 4 << false;
        QTest::newRow("0: the day itself") << 0 << 0 << true;
        QTest::newRow("0: tomorrow") << 0 << 1 << false;
    }

    void greetingWindowForEventChk()
    {
        QFETCH(int, eventChk);
        QFETCH(int, birthdayIn);
        QFETCH(bool, greets);
        // For example 3 gives 2031-07-17 and -3 gives 2031-07-11.
        const QString date = QDate(2031, 7, 14).addDays(birthdayIn).toString("yyyy-MM-dd");
        test::addCustomer(*f_, "00001", QStringLiteral("김생일"), {{"YbirthDay", date}});
        test::refreshCursors(dm());
        test::setSetup(*f_, "EventChk", eventChk);
        bool shown = false;
        // A handler is registered only where a greeting is due; in the other rows the call has to
        // return without opening a window.
        if (greets)
            whenModal("FrmMessage", [&](QWidget* w) {
                shown = true;
                QVERIFY(w->windowFlags() & Qt::FramelessWindowHint);
                QCOMPARE(child<QLabel>(w, "lblName")->text(), QStringLiteral("김생일님의"));
                QCOMPARE(child<QLabel>(w, "lblMessage")->text(), QStringLiteral("생일[%1] 을 축하드립니다.").arg(date));
                pressKey(child<QPushButton>(w, "btnClose"), Qt::Key_Escape);
            });
        // The return value tells whether a greeting was shown, so it must agree with the flag set
        // in the handler.
        QCOMPARE(BirthdayReminder(nullptr), greets);
        QCOMPARE(shown, greets);
    }

    void yearlyRecomputationScreen()
    {
        QVERIFY(hasScreen("menuEventDay"));
        TFrmBirthDayCalcu screen;
        screen.show();
        QCOMPARE(screen.windowTitle(), QStringLiteral("금년 생일 정리"));
        auto* gauge = child<QProgressBar>(&screen, "Gauge1");
        QVERIFY(!gauge->isVisible());
        // An empty register is no error: the run ends at once with the same closing message.
        child<QPushButton>(&screen, "btnRun")->click();
        QCOMPARE(messages_, QStringList{QStringLiteral("완료 되었습니다.")}); // also on an empty register

        for (int i = 1; i <= 25; ++i)
            test::addCustomer(*f_, QString::number(i).rightJustified(5, u'0'), "X",
                              {{"BirthDay", "1975-03-09"}, {"BEm", QStringLiteral("양")}});
        test::refreshCursors(dm());
        int maximum = 0;
        QList<int> seen;
        // The checks run on each step of the gauge, which is the only moment at which the test can
        // look at the screen in the middle of a run. Closing must be disabled for that time.
        connect(gauge, &QProgressBar::valueChanged, this, [&](int v) {
            seen.append(v);
            maximum = gauge->maximum();
            QVERIFY(screen.isRunning());
            QVERIFY(!child<QPushButton>(&screen, "btnClose")->isEnabled());
        });
        screen.run(10);
        QVERIFY(gauge->isVisible());
        QCOMPARE(maximum, 25);
        // Steps of ten over 25 customers, starting from zero; the last step is the short rest of
        // five.
        QCOMPARE(seen, (QList<int>{0, 10, 20, 25}));
        QCOMPARE(messages_.last(), QStringLiteral("완료 되었습니다."));
        QCOMPARE(customer("00025", "YbirthDay"), QString("2031-03-09"));
        // The test does not refresh the cursors after the run, so the screen itself has to bring
        // the new dates into the customer table.
        QCOMPARE(dm().DbGomast->text("YbirthDay"), thisYear("-03-09")); // the customer table shows it
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so its moc output is
// included here, after the class.
KELDA_QTEST_MAIN(TestCustomerScreens)
#include "tst_customer_screens.moc"
