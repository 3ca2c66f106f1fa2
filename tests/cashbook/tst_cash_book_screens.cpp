// The cash book screens driven as a user would, on a real store: the screen from the menu with
// its period totals, entries typed with Enter, F8 and F9, an entry changed and deleted, "고침"
// with its progress and its stop, the period deletion, the accounts, the three reports printed
// to PDF and the export of the list.
#include "cashbook/ui/frm_account.h"
#include "dialog_driver.h"
#include "pdf_preview.h"
#include "program_output.h"
#include "qtest_main.h"
#include "store/connection.h"
#include "store/dm.h"
#include "store_fixture.h"
#include "text/clock.h"
#include "widgets/screens.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QLineEdit>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace kelda;
using namespace kelda::ui;
using kelda::test::child;
using kelda::test::whenModal;

using kelda::test::PdfPreview;

// Drives the cash book windows with keys and clicks, then reads the Account rows back by SQL, so a
// test sees both what the screen shows and what was stored. Each test slot runs between init() and
// cleanup(), which build and drop the store, the message recorder and the fixed clock that the
// slots share. A test registers its callback with whenModal before the key or click that opens the
// dialog, because that call returns once the dialog has closed. The callback does the typing and
// the checks inside the dialog, and it must also leave the dialog by saving, cancelling or Esc.
// entries() then gives the result in one comparable list.
class TestCashBookScreens : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::StoreFixture> f_;
    std::unique_ptr<test::Messages> messages_;
    // The tests choose their dates around this day: the screen opens with it as both ends of its
    // period, so an entry of 2031-07-01 lies outside the list while still counting in the running
    // balances.
    const QDate today_{2031, 7, 14};

    // Writes an entry straight into the table, leaving Janpay unset. Until something recomputes
    // the balances, entries() shows -1 for such a row, which is how the tests tell whether a
    // recompute ran.
    qlonglong book(const QString& date, double in, double out, const QString& code = "0001",
                   const QString& name = QStringLiteral("식비"))
    {
        f_->sql("INSERT INTO Account (GDate, GaejungCode, GaejungName, InOutText, Inpay, Outpay, Bigo) "
                "VALUES (?, ?, ?, ?, ?, ?, '')",
                {date, code, name, QStringLiteral("메모"), in, out});
        // The row went in by plain SQL, so DbAccount is refreshed here for a screen to list it.
        Dm->DbAccount->refresh();
        return store::scalar(f_->db(), "SELECT MAX(Num) FROM Account").toLongLong();
    }
    // Num, income, expense and balance (-1 for none) of every entry, in date order, ties by Num.
    QStringList entries()
    {
        // Each string holds the account code, description, income, expense and balance, as in
        // "0002 메모 10000 0 10000". The numbers are formatted to six significant digits, so an
        // amount of 1,000,000 would read 1e+06; tests that compare through this list keep their
        // amounts below that. A description must not contain a percent sign followed by a digit,
        // since the later arg() calls would fill it in.
        QStringList out;
        // Balances run in this same order, so each one can be checked as the balance before it
        // plus income less expense. Num settles the order of entries on one day.
        QSqlQuery q = f_->sql("SELECT GaejungCode, InOutText, Inpay, Outpay, Janpay FROM Account ORDER BY GDate, Num");
        while (q.next())
            out.append(QStringLiteral("%1 %2 %3 %4 %5")
                           .arg(q.value(0).toString(), q.value(1).toString())
                           .arg(q.value(2).toDouble())
                           .arg(q.value(3).toDouble())
                           .arg(q.value(4).isNull() ? -1 : q.value(4).toDouble()));
        return out;
    }
    // With KELDA_KEEP_PAGES set, the window as a picture in that folder, to look at.
    static void keepPicture(QWidget* w, const char* name)
    {
        // Without the variable the string is empty and nothing is drawn or written, so ordinary
        // runs leave no pictures behind.
        const QString dir = qEnvironmentVariable("KELDA_KEEP_PAGES");
        if (!dir.isEmpty())
            w->grab().save(dir + u'/' + QString::fromLatin1(name) + QStringLiteral(".png"));
    }
    static QString boxText(QWidget* w, const char* name) { return child<QLineEdit>(w, name)->text(); }
    static void selectRow(QWidget* screen, int row)
    {
        // Rows count from 0 in the order the list shows them, which is not the entry's Num.
        auto* grid = child<QTableView>(screen, "DBGrid1");
        grid->setCurrentIndex(grid->model()->index(row, 1));
        // The grid takes the focus as it would after a user's click, ready for the Enter or Delete
        // that follows.
        grid->setFocus();
    }
    // In the entry dialog from its code box: the account, Enter, the description, Enter, the amount.
    static void typeEntry(QWidget* w, const QString& code, const QString& text, const QString& amount)
    {
        // The focus must already be in the code box. The first Enter takes the account and moves
        // to the description, the second moves to the income or the expense box according to the
        // account's kind. The amount is left typed but not saved, so the caller decides between
        // F8, F9 and Esc.
        test::typeText(w, code);
        test::enter(w);
        test::typeText(w, text);
        test::enter(w);
        test::typeText(w, amount);
    }
    // The entry dialog's date box emptied and typed anew, digits only.
    static void typeDate(QWidget* w, const QString& digits)
    {
        test::retype(w, "DateEdit1", "");
        // The cursor goes to the first position so that the digits fill the date from the year on.
        // With an empty string nothing is typed afterwards, which leaves the box empty for the
        // test of a missing date.
        child<QLineEdit>(w, "DateEdit1")->home(false);
        test::typeText(w, digits);
    }
    static void setPeriod(QWidget* screen, const QString& from, const QString& to)
    {
        // The start date goes in first because the list reacts to the end date: by then both ends
        // of the period are in place.
        child<QLineEdit>(screen, "sDate")->setText(from);
        child<QLineEdit>(screen, "eDate")->setText(to); // the list follows the end date
    }

private slots:
    // Qt Test calls this before each test slot, and before each data row of a slot that has them,
    // so no entry, message or changed answer carries over from one case to the next.
    void init()
    {
        // The clock stands still before any screen is built, so default dates and the print time
        // are predictable. The time is checked too: the reports must carry 09:30:15.
        setClock(QDateTime(today_, QTime(9, 30, 15)));
        f_ = std::make_unique<test::StoreFixture>();
        // Records the text of each message shown and replies to questions with its answer flag, so
        // no test waits for a person to press a button.
        messages_ = std::make_unique<test::Messages>();
        // Where the font 굴림 is not installed, Qt draws its text in NanumGothic instead, which
        // keeps the Korean text readable in the pictures and PDFs.
        QFont::insertSubstitution(QStringLiteral("굴림"), QStringLiteral("NanumGothic"));
        // One expense account and one income account: the kind decides which amount box the entry
        // dialog moves to. The order matters as well, since a test picks 0002 as the second row of
        // the account list.
        f_->sql("INSERT INTO GaeJung (GaejungCode, GaejungName, Gubun) VALUES ('0001', ?, ?), ('0002', ?, ?)",
                {QStringLiteral("식비"), QStringLiteral("지출"), QStringLiteral("매출"), QStringLiteral("수입")});
        Dm->DbGaejung->refresh();
        registerAllScreens();
    }
    // Runs after a failed test too. A failed check inside a dialog callback returns from that
    // callback alone, before the key that would have closed the dialog, so leftover dialogs are
    // dealt with first, while the store they work on still exists. The clock is released last.
    void cleanup()
    {
        test::endDialogs();
        messages_.reset();
        f_.reset();
        setClock(std::nullopt);
    }

    void emptyBookFromTheMenu()
    {
        // Proves that the callback ran. If the menu opened nothing, the checks inside would be
        // skipped and the test would pass without having looked at the screen.
        bool seen = false;
        whenModal("FrmAccount", [&](QWidget* w) {
            seen = true;
            QCOMPARE(w->windowTitle(), QStringLiteral("금전출납부"));
            QCOMPARE(child<QLineEdit>(w, "sDate")->text(), QStringLiteral("2031-07-14"));
            QCOMPARE(child<QLineEdit>(w, "eDate")->text(), QStringLiteral("2031-07-14"));
            QCOMPARE(child<QTableView>(w, "DBGrid1")->model()->rowCount(), 0);
            for (const char* box : {"dspInPay", "dspOutPay", "dspJanPay"})
                QCOMPARE(boxText(w, box), QStringLiteral("0"));
            // 고침 on an empty book does nothing at all.
            QCOMPARE(test::modalsOpenedBy([&] { child<QPushButton>(w, "btnReFresh")->click(); }), QStringList());
            QVERIFY(messages_->texts.isEmpty());
            test::esc(w);
        });
        QVERIFY(openScreen("menuAccount", nullptr));
        QVERIFY(seen);
        QVERIFY(!isScreenToCome("menuAccount"));
    }

    // Three entries in one visit to the dialog: F8 posts an entry and starts the next, F9 posts
    // the last one and closes. The balances are recomputed with that final save.
    void continueContinueSaveBalancesEveryEntry()
    {
        book("2031-07-01", 10000, 0, "0002", QStringLiteral("매출")); // before the period: moves the balances
        TFrmAccount screen;
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        whenModal("FrmAccountInPut", [&](QWidget* w) {
            QCOMPARE(test::focusName(w), QStringLiteral("Edit1"));
            QCOMPARE(child<QLineEdit>(w, "DateEdit1")->text(), QStringLiteral("2031-07-14"));
            test::typeText(w, "1");
            test::enter(w); // the account the list stands on, then on to the description
            QCOMPARE(boxText(w, "DBEdit2"), QStringLiteral("식비"));
            QCOMPARE(test::focusName(w), QStringLiteral("DBEdit3"));
            test::typeText(w, QStringLiteral("점심"));
            test::enter(w);
            QCOMPARE(test::focusName(w), QStringLiteral("DBEdit5")); // an expense account
            test::typeText(w, "8000");
            test::press(w, Qt::Key_F8);
            QCOMPARE(test::focusName(w), QStringLiteral("Edit1"));
            QCOMPARE(boxText(w, "Edit1"), QStringLiteral("0001")); // kept for the next entry

            // The second entry is made with Down in place of Enter, to show that both keys take
            // the account and move on in the same way.
            test::retype(w, "Edit1", "2");
            test::press(w, Qt::Key_Down);
            QCOMPARE(boxText(w, "DBEdit2"), QStringLiteral("매출"));
            test::typeText(w, QStringLiteral("판매"));
            test::press(w, Qt::Key_Down);
            QCOMPARE(test::focusName(w), QStringLiteral("DBEdit4")); // an income account
            // The thousands separator is accepted in typed money: this is stored as 50000.
            test::typeText(w, "50,000");
            test::press(w, Qt::Key_F8);

            test::retype(w, "Edit1", "1");
            test::enter(w);
            test::typeText(w, QStringLiteral("간식"));
            test::enter(w);
            test::typeText(w, "2000");
            test::enter(w);
            // Enter in the amount box leads on to the remarks, and what is typed there must arrive
            // in Bigo, which is read back further down.
            QCOMPARE(test::focusName(w), QStringLiteral("DBEdit1"));
            test::typeText(w, QStringLiteral("현금"));
            keepPicture(w, "entry");
            test::press(w, Qt::Key_F9);
        });
        child<QPushButton>(&screen, "btnInsert")->click();
        // The entry of 1 July opens the balance at 10000; then 10000 - 8000 = 2000, 2000 + 50000 =
        // 52000 and 52000 - 2000 = 50000.
        QCOMPARE(entries(), (QStringList{QStringLiteral("0002 메모 10000 0 10000"), QStringLiteral("0001 점심 0 8000 2000"),
                                         QStringLiteral("0002 판매 50000 0 52000"),
                                         QStringLiteral("0001 간식 0 2000 50000")}));
        QCOMPARE(store::scalar(f_->db(), "SELECT Bigo FROM Account WHERE InOutText = ?", {QStringLiteral("간식")}).toString(),
                 QStringLiteral("현금"));
        // The list shows the period: the entry before it is left out of the sums.
        QCOMPARE(child<QTableView>(&screen, "DBGrid1")->model()->rowCount(), 3);
        // Sums of the listed period: income 50,000, expense 8,000 + 2,000 = 10,000, and the
        // difference 40,000. The last stored balance is 50000 because it also includes the 10000
        // booked before the period.
        QCOMPARE(boxText(&screen, "dspInPay"), QStringLiteral("50,000"));
        QCOMPARE(boxText(&screen, "dspOutPay"), QStringLiteral("10,000"));
        QCOMPARE(boxText(&screen, "dspJanPay"), QStringLiteral("40,000"));
        keepPicture(&screen, "book");
    }

    // Esc drops the entry being typed but not those already posted with F8. Leaving this way runs
    // no recompute, so the posted entry has no balance until 고침 is pressed.
    void continueThenCancelWaitsForRefresh()
    {
        TFrmAccount screen;
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        whenModal("FrmAccountInPut", [&](QWidget* w) {
            typeEntry(w, "2", QStringLiteral("입금"), "7000");
            test::press(w, Qt::Key_F8);
            // The code box still holds the account of the entry just posted, so Enter alone is
            // enough to start the second one.
            test::enter(w);
            test::typeText(w, QStringLiteral("버려질 글"));
            test::esc(w); // the pending entry goes, the one posted stays
        });
        test::press(child<QTableView>(&screen, "DBGrid1"), Qt::Key_Insert);
        // The -1 stands for an empty Janpay: the row is stored, its balance is not.
        QCOMPARE(entries(), QStringList{QStringLiteral("0002 입금 7000 0 -1")});
        child<QPushButton>(&screen, "btnReFresh")->click();
        QCOMPARE(entries(), QStringList{QStringLiteral("0002 입금 7000 0 7000")});
    }

    void enterInTheCodeBoxOfAChangedEntryZeroesItsAmounts()
    {
        // Two entries, so that a change to the first also shows in the balance of the second.
        book("2031-07-14", 0, 5000);
        book("2031-07-14", 0, 1000);
        TFrmAccount screen;
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        // Leaving the code box with Tab keeps the amounts.
        whenModal("FrmAccountInPut", [&](QWidget* w) {
            QCOMPARE(boxText(w, "Edit1"), QStringLiteral("0001"));
            // Tab moves to the account name without taking the account again, which is the step
            // that sets the amounts to 0.
            test::press(w, Qt::Key_Tab);
            QCOMPARE(test::focusName(w), QStringLiteral("DBEdit2"));
            test::press(w, Qt::Key_F9);
        });
        selectRow(&screen, 0);
        test::enter(child<QTableView>(&screen, "DBGrid1"));
        // Saving an unchanged entry still recomputes the book: both rows had no balance before and
        // now read -5000 and -5000 - 1000 = -6000.
        QCOMPARE(entries(), (QStringList{QStringLiteral("0001 메모 0 5000 -5000"), QStringLiteral("0001 메모 0 1000 -6000")}));

        whenModal("FrmAccountInPut", [&](QWidget* w) {
            // The code is the same as before, yet Enter takes the account afresh and clears the
            // 5000. The new amount has to be typed after this step, not before it.
            test::enter(w);
            QCOMPARE(boxText(w, "DBEdit5"), QStringLiteral("0"));
            test::enter(w);
            test::typeText(w, "300");
            test::press(w, Qt::Key_F9);
        });
        selectRow(&screen, 0);
        child<QPushButton>(&screen, "btnEdit")->click();
        // The changed entry now gives -300, and the untouched one follows with -300 - 1000 =
        // -1300.
        QCOMPARE(entries(), (QStringList{QStringLiteral("0001 메모 0 300 -300"), QStringLiteral("0001 메모 0 1000 -1300")}));
    }

    void theAccountListCopiesItsAccountIntoTheEntry()
    {
        book("2031-07-14", 0, 5000);
        TFrmAccount screen;
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        whenModal("FrmAccountInPut", [&](QWidget* w) {
            auto* accounts = child<QTableView>(w, "DBGrid1");
            // Enter in the list: the account without touching the amounts.
            accounts->setCurrentIndex(accounts->model()->index(1, 0));
            // The focus has to be in the account list, since the same Enter in the code box would
            // clear the amounts.
            accounts->setFocus();
            test::enter(w);
            QCOMPARE(boxText(w, "Edit1"), QStringLiteral("0002"));
            QCOMPARE(boxText(w, "DBEdit2"), QStringLiteral("매출"));
            // The expense stays at 5,000 even though 0002 is an income account: Enter in the list
            // replaces the code and the name and leaves the amounts alone.
            QCOMPARE(boxText(w, "DBEdit5"), QStringLiteral("5,000"));
            QCOMPARE(test::focusName(w), QStringLiteral("DBEdit3"));
            // A double click: the account and both amounts 0.
            int shown = 0;
            while (accounts->isColumnHidden(shown))
                ++shown;
            // A hidden column has no area on the screen to click, so the cell is taken from the
            // first visible column found above.
            const QRect cell = accounts->visualRect(accounts->model()->index(0, shown));
            // A plain click comes before the double click, as it does with a real mouse, and puts
            // the list on the first row.
            QTest::mouseClick(accounts->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(accounts->viewport(), Qt::LeftButton, {}, cell.center());
            QCOMPARE(boxText(w, "Edit1"), QStringLiteral("0001"));
            QCOMPARE(boxText(w, "DBEdit5"), QStringLiteral("0"));
            test::press(w, Qt::Key_Up);
            QCOMPARE(test::focusName(w), QStringLiteral("Edit1"));
            test::esc(w);
        });
        selectRow(&screen, 0);
        child<QPushButton>(&screen, "btnEdit")->click();
        // The balance of -1 also shows that cancelling started no recompute.
        QCOMPARE(entries(), QStringList{QStringLiteral("0001 메모 0 5000 -1")}); // cancelled: as it was
    }

    void anAmountBeyondATrillionWritesNothing()
    {
        TFrmAccount screen;
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        whenModal("FrmAccountInPut", [&](QWidget* w) {
            test::typeText(w, "1");
            test::enter(w);
            test::enter(w);
            test::typeText(w, QStringLiteral("abc"));
            QCOMPARE(boxText(w, "DBEdit5"), QStringLiteral("0")); // only numbers go in
            // One won above the limit of 1,000,000,000,000, so the refusal is tested right at its
            // edge.
            test::typeText(w, "1000000000001");
            test::press(w, Qt::Key_F9);
            // This is the first message recorded, which shows that the letters typed before were
            // dropped without one.
            QCOMPARE(messages_->texts.value(0),
                     QStringLiteral("지출금액이 너무 큽니다.\r\r1,000,000,000,000 이하로 입력하십시오."));
            // After the refusal the dialog stays open with the focus on the amount, so the user
            // can correct it without typing the entry again.
            QCOMPARE(test::focusName(w), QStringLiteral("DBEdit5"));
            QVERIFY(w->isVisible());
            test::esc(w);
        });
        child<QPushButton>(&screen, "btnInsert")->click();
        QCOMPARE(f_->count("Account"), 0);
    }

    // A date box left empty would sort first and lower every balance; an impossible date falls
    // outside every period: both are refused on the date box, and typed money is whole won.
    void anEntryNeedsADateAndWholeWon_data()
    {
        // The date column holds the digits as typed, the last two columns the message expected and
        // the box that must have the focus afterwards.
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("empty date") << "" << "1500" << "날짜를 정확히 입력하세요" << "DateEdit1";
        QTest::newRow("month 13") << "20261345" << "1500" << "날짜를 정확히 입력하세요" << "DateEdit1";
        QTest::newRow("february 30") << "20260230" << "1500" << "날짜를 정확히 입력하세요" << "DateEdit1";
        // This row has a valid date and the other three a valid amount, so each case can be
        // refused for one reason only.
        QTest::newRow("fraction of a won") << "20260215" << "1,500.7" << "지출금액은 원 단위로 입력하십시오."
                                           << "DBEdit5";
    }
    void anEntryNeedsADateAndWholeWon()
    {
        QFETCH(QString, date);
        QFETCH(QString, amount);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        TFrmAccount screen;
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        whenModal("FrmAccountInPut", [&](QWidget* w) {
            typeEntry(w, "1", QStringLiteral("점심"), amount);
            // The refusal must be the same for both keys: F8 may not post a bad entry on its way
            // to the next one, and F9 may not close the dialog over it.
            for (const int key : {Qt::Key_F8, Qt::Key_F9}) { // neither 계속 nor 저장 takes it
                typeDate(w, date);
                // The key is pressed from the amount box, so for the bad dates the focus check
                // proves that the dialog itself went back to the date.
                child<QLineEdit>(w, "DBEdit5")->setFocus();
                test::press(w, key);
                QCOMPARE(messages_->texts.value(messages_->texts.size() - 1), message);
                QCOMPARE(test::focusName(w), focus);
                QVERIFY(w->isVisible());
            }
            // Two keys, two messages: typing a bad date or leaving its box raises none of its own.
            QCOMPARE(messages_->texts.size(), 2);
            // Mended, it is saved.
            typeDate(w, "20260215");
            test::retype(w, "DBEdit5", "1500");
            test::press(w, Qt::Key_F9);
        });
        child<QPushButton>(&screen, "btnInsert")->click();
        // A single row is stored, so the refused F8 and F9 posted nothing on the way.
        QCOMPARE(entries(), QStringList{QStringLiteral("0001 점심 0 1500 -1500")});
        // Typed as eight digits, the date is stored with dashes. Comparing dates as text depends
        // on this form, in which text order is also date order.
        QCOMPARE(store::scalar(f_->db(), "SELECT GDate FROM Account").toString(), QStringLiteral("2026-02-15"));
    }

    // After 수정 the list stays on the entry changed, after 삭제 on the one that followed the
    // entry deleted: the next Enter or Delete acts on the row the user chose.
    void theListStaysOnTheRowAfterAChangeOrADeletion()
    {
        // Four expenses of 1000, 2000, 3000 and 4000 on one day. With equal dates they are listed
        // by Num, so row i - 1 holds i thousand and each row is known by its amount.
        for (int i = 1; i <= 4; ++i)
            book("2031-07-14", 0, 1000 * i);
        TFrmAccount screen;
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        auto* grid = child<QTableView>(&screen, "DBGrid1");
        // Column 6 is the expense; the edit role gives the bare number instead of the text with
        // separators.
        auto outpayAt = [&](int row) { return grid->model()->index(row, 6).data(Qt::EditRole).toDouble(); };
        whenModal("FrmAccountInPut", [&](QWidget* w) {
            child<QLineEdit>(w, "DBEdit5")->setFocus();
            test::retype(w, "DBEdit5", "3500");
            test::press(w, Qt::Key_F9);
        });
        // The third row holds the 3000 that the callback changes to 3500. A list that jumped to
        // the top after the reload would fail the next check.
        selectRow(&screen, 2);
        test::enter(grid);
        QCOMPARE(grid->currentIndex().row(), 2);
        QCOMPARE(outpayAt(grid->currentIndex().row()), 3500.0);

        messages_->answer = true;
        // The 2000 goes. The rows left are 1000, 3500 and 4000, so the row that takes its place is
        // the 3500.
        selectRow(&screen, 1);
        test::press(grid, Qt::Key_Delete);
        QCOMPARE(f_->count("Account"), 3);
        QCOMPARE(grid->currentIndex().row(), 1);
        QCOMPARE(outpayAt(1), 3500.0); // the entry after the one deleted
        // The last one deleted: the list stands on the new last row.
        selectRow(&screen, 2);
        // Deletes the 4000 at the end. No entry follows it, so row 2 no longer exists and the list
        // has to step back to row 1.
        test::press(grid, Qt::Key_Delete);
        QCOMPARE(grid->currentIndex().row(), 1);
        QCOMPARE(outpayAt(grid->currentIndex().row()), 3500.0);
    }

    void deletingAnEntryRebalances()
    {
        book("2031-07-14", 10000, 0, "0002", QStringLiteral("매출"));
        book("2031-07-14", 0, 4000);
        book("2031-07-14", 0, 1000);
        TFrmAccount screen;
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        // The question is declined first: all three entries must remain and the row must stay
        // selected for the second try.
        messages_->answer = false;
        selectRow(&screen, 1);
        test::press(child<QTableView>(&screen, "DBGrid1"), Qt::Key_Delete);
        QCOMPARE(messages_->texts.value(0), QStringLiteral("선택한 자료를 삭제 하시겠습니까?"));
        QCOMPARE(f_->count("Account"), 3);
        messages_->answer = true;
        test::press(child<QTableView>(&screen, "DBGrid1"), Qt::Key_Delete);
        // Without the 4000 the balances are 10000 and 10000 - 1000 = 9000. They were empty before,
        // so the deletion itself ran the recompute.
        QCOMPARE(entries(), (QStringList{QStringLiteral("0002 메모 10000 0 10000"), QStringLiteral("0001 메모 0 1000 9000")}));
        QCOMPARE(child<QTableView>(&screen, "DBGrid1")->model()->rowCount(), 2);
    }

    void refreshShowsProgressAndStopsWithoutAChange()
    {
        // Enough entries for the recompute to still be running when the stop is pressed. Janpay
        // starts at 0 and not empty, so any balance other than 0 left behind shows work that was
        // not undone.
        f_->sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                "INSERT INTO Account (GDate, GaejungCode, GaejungName, InOutText, Inpay, Outpay, Janpay) "
                "SELECT '2031-07-14', '0002', 'x', 'y', 10, 0, 0 FROM n");
        TFrmAccount screen;
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        bool shownWhileRunning = false;
        int maximum = 0;
        // A timer of 0 fires at the next turn of the event loop. The click below blocks until the
        // recompute ends, so the callback can run only if the recompute lets events through on the
        // way.
        QTimer::singleShot(0, &screen, [&] {
            // Runs while the recompute is under way: the window takes events.
            shownWhileRunning = child<QFrame>(&screen, "dspProgress")->isVisible();
            maximum = child<QProgressBar>(&screen, "ProgressBar1")->maximum();
            // The other work of the screen is locked during the run, so no entry can be added
            // while the balances are being written.
            QVERIFY(!child<QPushButton>(&screen, "btnInsert")->isEnabled());
            child<QPushButton>(&screen, "btnStop")->click();
        });
        child<QPushButton>(&screen, "btnReFresh")->click();
        QVERIFY(shownWhileRunning);
        // The bar counts in entries, one step for each of the 5000.
        QCOMPARE(maximum, 5000);
        QVERIFY(!child<QFrame>(&screen, "dspProgress")->isVisible());
        // Stopping takes back every balance already written, so the book is never left half
        // recomputed.
        QCOMPARE(store::scalar(f_->db(), "SELECT COUNT(*) FROM Account WHERE Janpay <> 0").toInt(), 0);

        child<QPushButton>(&screen, "btnReFresh")->click();
        // A second run without a stop completes, so the stop does not linger: 5000 entries of 10
        // end at 50000.
        QCOMPARE(store::scalar(f_->db(), "SELECT MAX(Janpay) FROM Account").toDouble(), 50000.0);
    }

    void periodDeletionNeedsTwoDatesAndRebalances()
    {
        book("2031-06-02", 10000, 0, "0002", QStringLiteral("매출"));
        book("2031-06-20", 0, 3000);
        book("2031-07-01", 0, 500);
        TFrmAccount screen;
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        whenModal("FrmDataDelete", [&](QWidget* w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("기간 자료 삭제"));
            // Pressed before any date is chosen: the dialog refuses and stays open.
            child<QPushButton>(w, "btnDelete")->click();
            QCOMPARE(messages_->texts.value(0), QStringLiteral("기간을 정확히 선택하세요"));
            child<QLineEdit>(w, "sDate")->setFocus();
            child<QLineEdit>(w, "sDate")->home(false);
            test::typeText(w, "20310601");
            test::enter(w);
            QCOMPARE(test::focusName(w), QStringLiteral("eDate"));
            child<QLineEdit>(w, "eDate")->home(false);
            test::typeText(w, "20310630");
            child<QPushButton>(w, "btnDelete")->click();
            QCOMPARE(messages_->texts.value(1), QStringLiteral("선택한 기간의 자료를 삭제합니다.\r\r삭제 할까요?."));
        });
        child<QPushButton>(&screen, "btnAcDelete")->click();
        // The June entries are replaced by one entry under code 0000 that carries their sums,
        // 10000 and 3000. It is dated today and so comes after 1 July: that entry now starts the
        // book at -500, and -500 + 10000 - 3000 gives 6500.
        QCOMPARE(entries(), (QStringList{QStringLiteral("0001 메모 0 500 -500"),
                                         QStringLiteral("0000 2031-06-01~2031-06-30 10000 3000 6500")}));
        // The carry-forward entry is dated today and shows in today's list.
        QCOMPARE(child<QTableView>(&screen, "DBGrid1")->model()->rowCount(), 1);
        // The box sums the listed day alone, 10,000 - 3,000, so it differs from the stored balance
        // of 6500 by the 500 of 1 July.
        QCOMPARE(boxText(&screen, "dspJanPay"), QStringLiteral("7,000"));
    }

    void accountsGetRisingCodesAndStartAsExpense()
    {
        // With no account left, numbering has to begin at 0001.
        f_->sql("DELETE FROM GaeJung");
        Dm->DbGaejung->refresh();
        TFrmAccount screen;
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        whenModal("FrmGaejung", [&](QWidget* w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("계정"));
            // The input dialog opens on top of the account list, so its callback is registered
            // from inside the callback of the list.
            whenModal("FrmGaejungInput", [&](QWidget* input) {
                QCOMPARE(boxText(input, "suiDBEdit1"), QStringLiteral("0001"));
                QCOMPARE(test::focusName(input), QStringLiteral("suiDBEdit2"));
                test::typeText(input, QStringLiteral("교통비"));
                child<QPushButton>(input, "btnOk")->click();
            });
            test::press(child<QTableView>(w, "DBGrid1"), Qt::Key_Insert);
            whenModal("FrmGaejungInput", [&](QWidget* input) {
                // The next code follows the highest one in use. This input is cancelled, so 0002
                // is offered but never stored.
                QCOMPARE(boxText(input, "suiDBEdit1"), QStringLiteral("0002"));
                test::typeText(input, QStringLiteral("없던 일"));
                child<QPushButton>(input, "btnCancel")->click();
            });
            child<QPushButton>(w, "btnInsert")->click();
            test::esc(child<QTableView>(w, "DBGrid1"));
        });
        child<QPushButton>(&screen, "btnGaejung")->click();
        QSqlQuery q = f_->sql("SELECT GaejungCode, GaejungName, Gubun FROM GaeJung");
        QVERIFY(q.next());
        // The kind was not touched in the dialog, so 지출 is what a new account starts with.
        QCOMPARE(q.value(0).toString() + q.value(1).toString() + q.value(2).toString(),
                 QStringLiteral("0001교통비지출"));
        QVERIFY(!q.next());
    }

    // In "계정구분" Up and Down choose 수입 or 지출; from the name box they move.
    void theArrowsChooseTheAccountKind()
    {
        TFrmAccount screen;
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        whenModal("FrmGaejung", [&](QWidget* w) {
            whenModal("FrmGaejungInput", [&](QWidget* input) {
                test::typeText(input, QStringLiteral("이자수입"));
                test::press(input, Qt::Key_Down);
                QCOMPARE(test::focusName(input), QStringLiteral("suiDBComboBox1"));
                auto* kind = child<QComboBox>(input, "suiDBComboBox1");
                QCOMPARE(kind->currentText(), QStringLiteral("지출"));
                // Inside this box the arrows change the kind and the focus stays put, unlike the
                // Down from the name box just above.
                test::press(input, Qt::Key_Up);
                QCOMPARE(test::focusName(input), QStringLiteral("suiDBComboBox1"));
                QCOMPARE(kind->currentText(), QStringLiteral("수입"));
                test::press(input, Qt::Key_Down);
                QCOMPARE(kind->currentText(), QStringLiteral("지출"));
                test::press(input, Qt::Key_Up);
                test::enter(input); // on to 확인
                QCOMPARE(test::focusName(input), QStringLiteral("btnOk"));
                test::enter(input);
            });
            test::press(child<QTableView>(w, "DBGrid1"), Qt::Key_Insert);
            test::esc(child<QTableView>(w, "DBGrid1"));
        });
        child<QPushButton>(&screen, "btnGaejung")->click();
        // The last arrow pressed was Up, so 수입 must be stored. This differs from the starting
        // value 지출, which proves that the choice made by key reaches the table.
        QCOMPARE(store::scalar(f_->db(), "SELECT Gubun FROM GaeJung WHERE GaejungName = ?", {QStringLiteral("이자수입")})
                     .toString(),
                 QStringLiteral("수입"));
    }

    // Long names and descriptions and ten-digit amounts print whole: report 1 and report 3 as
    // PDF, their text read back.
    void longValuesPrintWhole()
    {
        const QString name = QStringLiteral("가나다라마바사아자차카타");
        const QString text = QStringLiteral("하나둘셋넷다섯여섯일곱여덟아홉");
        // The account itself is renamed as well, because the ledger heads its groups with the name
        // from the account list and not the one kept in the entry.
        f_->sql("UPDATE GaeJung SET GaejungName = ? WHERE GaejungCode = '0001'", {name});
        f_->sql("INSERT INTO Account (GDate, GaejungCode, GaejungName, InOutText, Inpay, Outpay, Bigo) VALUES "
                "('2031-07-01', '0001', ?, ?, 1234567890, 0, ''), ('2031-07-02', '0001', ?, ?, 0, 9876543210, ''), "
                "('2031-07-03', '0001', ?, ?, 987654321098, 0, '')",
                {name, text, name, text, name, text});
        // Rows written by SQL carry no balance, and the first report is checked for its balances.
        cashbook::RecalcBalances(f_->db());
        PdfPreview preview;
        TFrmAccount screen;
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        setPeriod(&screen, "2031-07-01", "2031-07-31");
        whenModal("FrmAccountPrint", [&](QWidget* w) {
            // The dialog stays open after printing. The first report is preselected, so PDF 1 is
            // the cash book and PDF 2 the ledger chosen next.
            child<QPushButton>(w, "btnOk")->click();
            child<QRadioButton>(w, "RadioButton3")->setChecked(true);
            child<QPushButton>(w, "btnOk")->click();
            child<QPushButton>(w, "btnCancel")->click();
        });
        child<QPushButton>(&screen, "btnPrint")->click();
        QCOMPARE(preview.calls, 2);
        const QString pages = qEnvironmentVariable("KELDA_KEEP_PAGES");
        if (!pages.isEmpty())
            for (int n = 1; n <= 2; ++n)
                test::programOutput("pdftoppm", {"-r", "100", "-png", preview.pdf(n), pages + QStringLiteral("/long%1").arg(n)});
        // In the order it was drawn: a description that runs on is its lines one after the other.
        auto drawn = [&](int n) {
            QString t = test::programOutput("pdftotext", {"-raw", preview.pdf(n), "-"});
            // White space and control characters go, so a description broken over two lines reads
            // as one string again and can be found with contains().
            return t.remove(QRegularExpression(QStringLiteral("[\\s\\x00-\\x1f]")));
        };
        const QString r1 = drawn(1), r3 = drawn(2);
        for (const QString& r : {r1, r3}) {
            // An ellipsis would mean that a text was cut to fit its column.
            QVERIFY2(!r.contains(u'…'), qPrintable(r));
            QVERIFY2(r.contains(text), qPrintable(r));
        }
        QVERIFY2(r1.contains(name), qPrintable(r1));
        // The three amounts and the balances after the second and third entry: 1,234,567,890 -
        // 9,876,543,210 = -8,641,975,320, and adding 987,654,321,098 gives 979,012,345,778.
        for (const char* amount : {"1,234,567,890", "9,876,543,210", "-8,641,975,320", "987,654,321,098",
                                   "979,012,345,778"})
            QVERIFY2(r1.contains(QString::fromLatin1(amount)), amount);
        // With the spaces gone each label stands directly before its amount, so this also ties the
        // sum to its line. The income is 1,234,567,890 + 987,654,321,098 = 988,888,888,988.
        for (const char* amount : {"수입소계988,888,888,988", "지출소계9,876,543,210", "수입합계988,888,888,988"})
            QVERIFY2(r3.contains(QString::fromUtf8(amount)), amount);
    }

    void reportsPrintWithTheirHeadsAndTotals()
    {
        // Lies before the printed period: it must be missing from the totals but still count in
        // the balances.
        book("2031-07-01", 50000, 0, "0002", QStringLiteral("매출"));
        book("2031-07-10", 0, 7000);
        // Code 0009 is not on the account list. The first two reports work from the entries and
        // print it; the ledger goes by the account list and leaves it out.
        book("2031-07-12", 0, 900, "0009", QStringLiteral("없어진 계정"));
        book("2031-07-13", 20000, 0, "0002", QStringLiteral("매출"));
        // Renamed after its entries were booked, which tells the two sources of the name apart:
        // the totals by account still print 매출 from the entries, the ledger prints 판매수입 from the
        // list.
        f_->sql("UPDATE GaeJung SET GaejungName = ? WHERE GaejungCode = '0002'", {QStringLiteral("판매수입")});
        cashbook::RecalcBalances(f_->db());
        PdfPreview preview;
        TFrmAccount screen;
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        setPeriod(&screen, "2031-07-05", "2031-07-31");
        whenModal("FrmAccountPrint", [&](QWidget* w) {
            QCOMPARE(child<QLineEdit>(w, "sDate")->text(), QStringLiteral("2031-07-05"));
            QVERIFY(child<QRadioButton>(w, "RadioButton1")->isChecked());
            child<QPushButton>(w, "btnOk")->click();
            QCOMPARE(preview.title, QStringLiteral("현금출납부"));
            child<QRadioButton>(w, "RadioButton2")->setChecked(true);
            child<QPushButton>(w, "btnOk")->click();
            QCOMPARE(preview.title, QStringLiteral("계정별 합계"));
            child<QRadioButton>(w, "RadioButton3")->setChecked(true);
            child<QPushButton>(w, "btnOk")->click();
            // An empty end date is refused with a message and prints nothing, so the count of
            // previews below stays at three.
            test::retype(w, "eDate", "");
            child<QPushButton>(w, "btnOk")->click();
            QCOMPARE(messages_->texts.value(0), QStringLiteral("기간을 설정하세요..."));
            child<QPushButton>(w, "btnCancel")->click();
        });
        child<QPushButton>(&screen, "btnPrint")->click();
        QCOMPARE(preview.calls, 3);
        QCOMPARE(preview.title, QStringLiteral("계정별 원장"));
        // Pages to look at.
        const QString pages = qEnvironmentVariable("KELDA_KEEP_PAGES");
        if (!pages.isEmpty())
            for (int n = 1; n <= 3; ++n) {
                QFile::copy(preview.pdf(n), pages + QStringLiteral("/report%1.pdf").arg(n));
                test::programOutput("pdftoppm", {"-r", "70", "-png", preview.pdf(n), pages + QStringLiteral("/report%1").arg(n)});
            }
        const QString r1 = preview.text(1, true), r2 = preview.text(2, true), r3 = preview.text(3, true);
        for (const QString& r : {r1, r2, r3})
            QVERIFY2(r.contains("2031-07-1409:30:15"), qPrintable(r));
        // The balance after the 7,000 is 50,000 - 7,000 = 43,000, with the entry before the period
        // included. The totals cover the period alone: 20,000 income, 7,000 + 900 = 7,900 expense
        // and 12,100 left, run together because the spaces are removed.
        for (const char* t : {"현금출납부", "담당", "과장", "부장", "사장", "잔금", "2031-07-10", "43,000", "총3건",
                              "합계20,0007,90012,100"})
            QVERIFY2(r1.contains(QString::fromUtf8(t)), t);
        for (const char* t : {"계정별합계", "잔여금액", "0001식비07,000-7,000", "0002매출20,000020,000",
                              "0009없어진계정0900-900", "총3건20,0007,90012,100"})
            QVERIFY2(r2.contains(QString::fromUtf8(t)), t);
        // Without the entry of 0009 the ledger counts two entries and 7,000 of expense, where the
        // other reports have three and 7,900.
        for (const char* t : {"계정별원장", "계정코드:0002계정명:판매수입", "소계1건", "수입합계20,000", "지출합계7,000",
                              "총2건"})
            QVERIFY2(r3.contains(QString::fromUtf8(t)), t);
        QVERIFY(!r3.contains(QStringLiteral("없어진계정")));
    }

    void exportKeepsOrAddsTheExtension()
    {
        book("2031-07-14", 0, 5000);
        TFrmAccount screen;
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QTemporaryDir dir;
        // A name without an extension gets .csv added; one that already has it, in whatever case,
        // is kept as typed.
        const QList<QPair<QString, QString>> cases = {{"book", "book.csv"}, {"BOOK2.CsV", "BOOK2.CsV"}};
        for (const auto& [typed, saved] : cases) {
            whenModal("SaveDialog", [&](QWidget* w) {
                // The test works on Qt's own file dialog, whose name box is called fileNameEdit.
                auto* dialog = static_cast<QFileDialog*>(w);
                dialog->selectNameFilter("Comma separated values (*.csv)");
                dialog->setDirectory(dir.path());
                test::clickInto(w, "fileNameEdit");
                test::typeText(w, typed);
                test::enter(w);
            });
            child<QPushButton>(&screen, "btnSave")->click();
            QFile file(dir.filePath(saved));
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(saved));
            const QString csv = QString::fromUtf8(file.readAll());
            QVERIFY(csv.contains(QStringLiteral("월일,코드,계정명,출납 내용,수입 금액,지출 금액,잔 액")));
            QVERIFY(!csv.contains(QStringLiteral("비고")));
        }
        // Exactly one file for each name typed: no second copy such as BOOK2.CsV.csv.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so its moc output
// has to be included after it.
KELDA_QTEST_MAIN(TestCashBookScreens)
#include "tst_cash_book_screens.moc"
