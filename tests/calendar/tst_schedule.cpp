// The schedule calendar driven as a user does: opened from the menu's screen registry, keys
// and the wheel on the grid, the memo dialog typed into, "삭제" answered, the month menu of
// the month buttons, the colour schemes painted and the bounds kept, on a real store.
#include "calendar/day_memo.h"
#include "calendar/ui/calendar_settings.h"
#include "calendar/ui/dalmoro_calendar.h"
#include "calendar/ui/frm_memo.h"
#include "calendar/ui/frm_scedule.h"
#include "dialog_driver.h"
#include "fixed_clock.h"
#include "qtest_main.h"
#include "store/connection.h"
#include "store_fixture.h"
#include "widgets/screens.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>

#include <memory>

using namespace kelda;
using namespace kelda::ui;
using kelda::test::child;
using kelda::test::whenModal;

class TestSchedule : public QObject {
    Q_OBJECT

private:
    // Rebuilt by init() for each test function, so no memo row carries over from one to the next.
    std::unique_ptr<test::StoreFixture> f_;
    // Takes the place of the user at message boxes: answer is the reply to give, texts collects
    // what was asked.
    std::unique_ptr<test::Messages> messages_;
    std::unique_ptr<test::FixedClock> clock_;
    // Lives as long as the test object, unlike the three members above; init() empties the
    // settings in it instead of replacing the folder.
    QTemporaryDir config_;

    // Reads the stored text directly, past the screen and the grid. The key is the date as eight
    // digits, such as 20240214.
    QVariant memoRow(const QString& key)
    {
        return store::scalar(f_->db(), QStringLiteral("SELECT Memo FROM Scedule WHERE SDate = ?"), {key});
    }
    static QString monthText(QWidget* screen) { return child<QLabel>(screen, "lblMonth")->text(); }
    static QString yearText(QWidget* screen) { return child<QLabel>(screen, "lblYear")->text(); }
    // Sends one wheel event to the middle of the widget. A delta of 120 is one notch up and -120
    // one notch down; only the angle is filled in, the pixel delta stays empty. sendEvent returns
    // after the widget has handled it, so the date can be compared at once.
    static void wheel(QWidget* w, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QPointF at(w->width() / 2.0, w->height() / 2.0);
        QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &e);
    }
    // Paints February 2024 into an image without showing a window, since grab() renders a hidden
    // widget too. The size and date must match those of the probe in schemesPaintTheirColours(),
    // which tells where the cells are in this image.
    static QImage paintedMonth(int skin)
    {
        TDalmoroCalendar grid;
        grid.setSkin(skin);
        grid.resize(980, 620);
        grid.setDate(QDate(2024, 2, 14));
        return grid.grab().toImage();
    }
    // Counts the pixels of the area that satisfy the predicate. QRect's right() and bottom() are
    // the last pixels inside it, hence the <= in both loops. The area has to lie within the image.
    static int pixelsLike(const QImage& image, const QRect& area, const std::function<bool(QColor)>& like)
    {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                n += like(image.pixelColor(x, y)) ? 1 : 0;
        return n;
    }

private slots:
    void initTestCase()
    {
        // The calendar's own settings go to a folder of this run, never the user's.
        QStandardPaths::setTestModeEnabled(true);
        // Has to be set before the first calendarSettings() call, which settles the file name that
        // is checked next.
        qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
        const QString file = calendarSettings()->fileName();
        // init() clears these settings before each test, so a path outside both the temporary
        // folder and Qt's test folder must stop the run here.
        if (!file.startsWith(config_.path()) && !file.contains(QStringLiteral(".qttest")))
            QFAIL(qPrintable(QStringLiteral("calendar settings would go to ") + file));
        // Once for the whole run; openScreen() finds the schedule by its menu name in this
        // registry.
        registerAllScreens();
    }
    void init()
    {
        calendarSettings()->clear();
        f_ = std::make_unique<test::StoreFixture>();
        messages_ = std::make_unique<test::Messages>();
        // "Today" is Saturday 10 February 2024, the lunar new year, for whatever is opened after
        // this.
        clock_ = std::make_unique<test::FixedClock>(QDate(2024, 2, 10));
    }
    void cleanup()
    {
        // A comparison that fails inside a whenModal callback returns from the callback alone and
        // can leave its dialog open. Dialogs are therefore ended first, while the messages, the
        // clock and the store still exist.
        test::endDialogs();
        messages_.reset();
        clock_.reset();
        f_.reset();
    }

    void menuOpensTodaysMonthMaximised()
    {
        QVERIFY(!isScreenToCome(QStringLiteral("menuSchecdule")));
        // Set inside the callback and checked at the end; without it the test would pass if the
        // screen had not appeared.
        bool seen = false;
        // Has to be arranged before openScreen(), which does not come back until the modal screen
        // closes. The click on btnClose at the end of the callback is what lets it return.
        whenModal("TFrmScedule", [&](QWidget* w) {
            seen = true;
            QCOMPARE(w->windowTitle(), QStringLiteral("일정관리"));
            QVERIFY(w->windowState() & Qt::WindowMaximized);
            QCOMPARE(monthText(w), QStringLiteral("2"));
            QCOMPARE(yearText(w), QStringLiteral("2024 "));
            auto* grid = child<TDalmoroCalendar>(w, "TDalmoroCalendar");
            QCOMPARE(grid->date(), QDate(2024, 2, 10));
            // February 2024 starts on a Thursday: 4 blank cells and 29 days make 33, which fit in
            // 5 rows of 7.
            QCOMPARE(grid->weekRows(), 5);
            QCOMPARE(grid->noteOf(10), (DayNote{QStringLiteral(" 설날 1.1"), true}));
            // A day off without a name of its own has a note of a single space, which differs from
            // the empty note of an ordinary day such as the 8th.
            QCOMPARE(grid->noteOf(9), (DayNote{QStringLiteral(" "), true}));
            QCOMPARE(grid->noteOf(8), (DayNote{}));
            QCOMPARE(grid->noteOf(12), (DayNote{QStringLiteral(" 대체공휴일"), true}));
            QList<QString> captions;
            // The captions are gathered in this order and compared as one list, so the two lists
            // must be changed together.
            for (const char* name : {"btnPrevMonth", "btnToday", "btnNextMonth", "btnMemo", "btnDelete", "btnClose"})
                captions << child<QPushButton>(w, name)->text();
            QCOMPARE(captions, (QList<QString>{"이전달", "오늘", "다음달", "메모 ", "삭제", "닫기"}));
            child<QPushButton>(w, "btnClose")->click();
        });
        QVERIFY(openScreen(QStringLiteral("menuSchecdule"), nullptr));
        QVERIFY(seen);
    }

    // A one-off day off written into the program home while the program runs shows when the
    // screen opens again.
    void oneOffDaysOffAreReadWhenTheScreenOpens()
    {
        { TFrmScedule before; QCOMPARE(before.calendar()->noteOf(14), (DayNote{})); }
        QFile file(f_->home().file(QStringLiteral("Holidays.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One line holds the date, a space and the name; the grid shows the name with a space in
        // front and marks the day as off.
        file.write(QStringLiteral("2024-02-14 임시공휴일\n").toUtf8());
        // Closed first, so that the text is on disk when the next screen reads it.
        file.close();
        TFrmScedule after;
        QCOMPARE(after.calendar()->noteOf(14), (DayNote{QStringLiteral(" 임시공휴일"), true}));
    }

    void keysButtonsAndWheelCrossMonthEnds()
    {
        TFrmScedule screen;
        screen.show();
        // Keys are sent to the screen as a whole, so it has to be up, with the focus on the grid,
        // before the first one.
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        TDalmoroCalendar* grid = screen.calendar();
        QCOMPARE(test::focusName(&screen), QStringLiteral("TDalmoroCalendar"));

        // March 2024 has 5 blank cells before the 1st, and 5 + 31 = 36 is one more than 5 rows
        // hold.
        grid->setDate(QDate(2024, 3, 1));
        QCOMPARE(monthText(&screen), QStringLiteral("3"));
        QCOMPARE(grid->weekRows(), 6); // a 31-day month from a Friday
        test::press(&screen, Qt::Key_Left);
        QCOMPARE(grid->date(), QDate(2024, 2, 29));
        QCOMPARE(monthText(&screen), QStringLiteral("2"));
        test::press(&screen, Qt::Key_Down); // within the last seven days: the 1st of the next month
        QCOMPARE(grid->date(), QDate(2024, 3, 1));
        test::press(&screen, Qt::Key_Down);
        QCOMPARE(grid->date(), QDate(2024, 3, 8));
        // The first Up goes a plain week back, from the 8th to the 1st; the second is the one that
        // leaves the month.
        test::press(&screen, Qt::Key_Up);
        test::press(&screen, Qt::Key_Up); // within the first seven days: the last day before
        QCOMPARE(grid->date(), QDate(2024, 2, 29));
        test::press(&screen, Qt::Key_Right);
        QCOMPARE(grid->date(), QDate(2024, 3, 1));

        wheel(grid, -120); // down: a day on
        QCOMPARE(grid->date(), QDate(2024, 3, 2));
        wheel(grid, 120);
        wheel(grid, 120); // up across the month's start
        QCOMPARE(grid->date(), QDate(2024, 2, 29));
        wheel(grid, -120, Qt::ControlModifier); // Ctrl: the next month
        QCOMPARE(grid->date(), QDate(2024, 3, 29));
        // Two months back, from 29 March over 29 February to 29 January. The 29th exists in each
        // of these months, so the day is kept all the way.
        wheel(grid, 120, Qt::ControlModifier);
        wheel(grid, 120, Qt::ControlModifier);
        QCOMPARE(grid->date(), QDate(2024, 1, 29));
        QCOMPARE(monthText(&screen), QStringLiteral("1"));

        // Crosses the year's start, so the year label has to follow as well as the month.
        child<QPushButton>(&screen, "btnPrevMonth")->click();
        QCOMPARE(grid->date(), QDate(2023, 12, 29));
        QCOMPARE(yearText(&screen), QStringLiteral("2023 "));
        child<QPushButton>(&screen, "btnNextMonth")->click();
        child<QPushButton>(&screen, "btnNextMonth")->click();
        QCOMPARE(grid->date(), QDate(2024, 2, 29));
        // Moves well away from the current month first, so that the button has both month and day
        // to change.
        grid->setDate(QDate(2024, 5, 31));
        child<QPushButton>(&screen, "btnToday")->click();
        QCOMPARE(grid->date(), QDate(2024, 2, 10));

        // A click on a day selects it; a click on a blank cell leaves the selection.
        QTest::mouseClick(grid, Qt::LeftButton, {}, grid->dayRect(20).center());
        QCOMPARE(grid->date(), QDate(2024, 2, 20));
        // The 1st is a Thursday, so the leftmost cell of its row, at x = 5, holds no day.
        QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(5, grid->dayRect(1).center().y()));
        QCOMPARE(grid->date(), QDate(2024, 2, 20));
    }

    // A window made very small keeps a grid that can be clicked: a click on every cell of the
    // shrunk grid selects a day of the month shown (it used to divide by a row of 0 pixels).
    void aSmallWindowKeepsAGridThatCanBeClicked()
    {
        TFrmScedule screen;
        // The screen would otherwise open maximised, and the resize below is meant for a normal
        // window.
        screen.setWindowState(Qt::WindowNoState);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        TDalmoroCalendar* grid = screen.calendar();
        // March 2024 needs 6 rows, the most a month can take, which makes its cells the lowest.
        grid->setDate(QDate(2024, 3, 14));
        screen.resize(40, 30);
        grid->resize(6, 24); // as a layout squeezed below the minimum would leave it
        QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(3, 22));
        QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(5, 23));
        QCOMPARE(grid->date().month(), 3);
        screen.resize(40, 30);
        // Lets the pending layout run, so that the grid has its final size when it is measured.
        QCoreApplication::processEvents();
        // Seven columns and six rows of at least 24 pixels below a title row of 20: 168 by 164 at
        // the least.
        QVERIFY2(grid->width() >= 7 * 24 && grid->height() >= 20 + 6 * 24,
                 qPrintable(QStringLiteral("%1x%2").arg(grid->width()).arg(grid->height())));
        // A ninth of the width is less than a column and a ninth of the height less than a row, so
        // no cell is stepped over. Blank cells leave the selection, and the month must still be
        // March afterwards.
        for (int x = 2; x < grid->width(); x += grid->width() / 9)
            for (int y = 22; y < grid->height(); y += grid->height() / 9)
                QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(x, y));
        QCOMPARE(grid->date().month(), 3);
    }

    void monthMenuOfTheMonthButtons()
    {
        TFrmScedule screen;
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        for (const char* button : {"btnNextMonth", "btnPrevMonth"}) {
            auto* b = child<QPushButton>(&screen, button);
            // Built by hand with both the local and the global position of the same point, as a
            // right click would deliver them.
            QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), b->mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(b, &click);
            auto* menu = child<QMenu>(&screen, "monthMenu");
            // The menu pops up without blocking, so its appearance is waited for.
            QTRY_VERIFY(menu->isVisible());
            QStringList items;
            QString checked;
            for (QAction* a : menu->actions()) {
                items << a->text();
                if (a->isChecked())
                    checked = a->text();
            }
            QCOMPARE(items, (QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}));
            // The mark follows the month shown: 2 in the first round, and 5 in the second, after
            // the first round's choice.
            QCOMPARE(checked, QString::number(screen.calendar()->month()));
            // Actions count from 0: index 4 is May, chosen from the next button, and index 10 is
            // November, chosen from the previous one.
            menu->actions().at(button == QByteArray("btnNextMonth") ? 4 : 10)->trigger();
            // trigger() from code does not close the menu, so it is hidden before the next round.
            menu->hide();
        }
        // The choice changes the month alone; the year and the 10th stay.
        QCOMPARE(screen.calendar()->date(), QDate(2024, 11, 10));
        QCOMPARE(monthText(&screen), QStringLiteral("11"));
        QCOMPARE(yearText(&screen), QStringLiteral("2024 "));
    }

    void memoIsTypedKeptEmptiedAndDeleted()
    {
        TFrmScedule screen;
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        TDalmoroCalendar* grid = screen.calendar();
        grid->setDate(QDate(2024, 2, 14));

        // Enter on the grid opens the memo; Enter in the box is a new line.
        whenModal("TFrmMemo", [](QWidget* w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("메모"));
            QCOMPARE(test::focusName(w), QStringLiteral("Memo"));
            test::typeText(w, QStringLiteral("거래처 방문"));
            test::enter(w);
            // 똠 is not among the syllables of KS X 1001, so the comparison below also fails if the
            // text passes through that character set on its way to the store.
            test::typeText(w, QStringLiteral("오후 3시 똠얌"));
            child<QPushButton>(w, "btnOk")->click();
        });
        test::enter(&screen);
        // Line ends are stored as CR LF, while the edit box gives LF and memoOf() gives a list of
        // lines.
        QCOMPARE(memoRow("20240214").toString(), QStringLiteral("거래처 방문\r\n오후 3시 똠얌"));
        QCOMPARE(grid->memoOf(14), (QStringList{"거래처 방문", "오후 3시 똠얌"}));

        // Esc, "취소" and Alt+Enter leave it as it was.
        for (const int way : {0, 1, 2}) {
            whenModal("TFrmMemo", [way](QWidget* w) {
                // Also shows that the round before left nothing behind: its added text would
                // appear here.
                QCOMPARE(child<QPlainTextEdit>(w, "Memo")->toPlainText(), QStringLiteral("거래처 방문\n오후 3시 똠얌"));
                test::typeText(w, QStringLiteral("덧붙임"));
                if (way == 0)
                    test::esc(w);
                else if (way == 1)
                    child<QPushButton>(w, "btnCancel")->click();
                else
                    test::press(w, Qt::Key_Return, Qt::AltModifier);
            });
            child<QPushButton>(&screen, "btnMemo")->click();
            QCOMPARE(memoRow("20240214").toString(), QStringLiteral("거래처 방문\r\n오후 3시 똠얌"));
        }

        // Emptied and kept: the row stays, empty.
        whenModal("TFrmMemo", [](QWidget* w) {
            test::press(w, Qt::Key_A, Qt::ControlModifier);
            test::press(w, Qt::Key_Delete);
            child<QPushButton>(w, "btnOk")->click();
        });
        // The third way into the memo, after Enter on the grid and btnMemo.
        QTest::mouseDClick(grid, Qt::LeftButton, {}, grid->dayRect(14).center());
        // An emptied memo still has its row, though the grid shows nothing; only the deletion
        // below takes the count to 0.
        QCOMPARE(f_->count("Scedule"), 1);
        QCOMPARE(memoRow("20240214").toString(), QString());
        QVERIFY(grid->memoOf(14).isEmpty());

        // "삭제" asks; No keeps the row, Yes removes it.
        messages_->answer = false;
        child<QPushButton>(&screen, "btnDelete")->click();
        // The whole list is compared, so the question must have been asked exactly once.
        QCOMPARE(messages_->texts, QStringList{"메모를 삭제 할까요?"});
        QCOMPARE(f_->count("Scedule"), 1);
        messages_->answer = true;
        child<QPushButton>(&screen, "btnDelete")->click();
        QCOMPARE(f_->count("Scedule"), 0);
        QVERIFY(!HasDayMemo(QDate(2024, 2, 14)));
    }

    void schemeAndBoundsAreKept()
    {
        {
            const auto s = calendarSettings();
            s->setValue("Calendar/Skin", 1);
            s->setValue("Memo/Left", 40);
            s->setValue("Memo/Top", 50);
            s->setValue("Memo/Width", 420);
            s->setValue("Memo/Height", 330);
        }
        {
            TFrmScedule screen;
            // The stored scheme is taken up while the screen is constructed, before it is shown.
            QCOMPARE(screen.calendar()->skin(), 1);
            // Changed on the open screen, so the 0 read back further down can only come from the
            // screen's own writing over the stored 1.
            screen.calendar()->setSkin(0);
            screen.show();
            screen.reject();
        }
        {
            const auto s = calendarSettings();
            QCOMPARE(s->value("Calendar/Skin").toInt(), 0);
            // 2 marks the maximised screen; the memo window, closed at normal size, has 0 below.
            QCOMPARE(s->value("Window/State").toInt(), 2);
            QVERIFY(!s->contains("Window/Width")); // maximised: bounds not written
        }
        {
            // The memo is not shown; the stored size must already hold after construction. Its new
            // bounds are read back after the block, when the object is gone.
            TFrmMemo memo({QStringLiteral("가")});
            QCOMPARE(memo.geometry().size(), QSize(420, 330));
            memo.setGeometry(60, 70, 400, 300);
        }
        const auto s = calendarSettings();
        QCOMPARE(s->value("Memo/Width").toInt(), 400);
        QCOMPARE(s->value("Memo/Height").toInt(), 300);
        QCOMPARE(s->value("Memo/State").toInt(), 0);
    }

    // The three schemes as painted: title colours, the day off in red, the memo under the
    // number and cut at the cell's bottom.
    void schemesPaintTheirColours()
    {
        // Twelve lines are more than a cell of this grid can hold, which the check of the bottom
        // margin depends on.
        QStringList lines;
        for (int i = 1; i <= 12; ++i)
            lines << QStringLiteral("메모 %1번째 줄").arg(i);
        // Has to be stored before a grid loads the month, or there is no memo to paint.
        SaveDayMemo(lines, QDate(2024, 2, 14));
        // Pictures are written when this variable names a folder; the colour checks run either
        // way.
        const QByteArray shots = qgetenv("KELDA_SCREENSHOT_DIR");
        for (const int skin : {0, 1, 2}) {
            const QImage image = paintedMonth(skin);
            // Used for its cell rectangles alone, so its scheme does not matter, but its size and
            // date do.
            TDalmoroCalendar probe;
            probe.resize(980, 620);
            probe.setDate(QDate(2024, 2, 14));
            // 980 pixels over 7 columns are 140 each, so Monday's title starts at x = 140 and
            // Sunday's at 0.
            const QRect monday = QRect(140 + 10, 2, 20, 4);
            const QRect sunday = QRect(10, 2, 20, 4);
            if (skin == 1) {
                QCOMPARE(image.pixelColor(monday.topLeft()), QColor(24, 195, 160));
                QCOMPARE(image.pixelColor(sunday.topLeft()), QColor(18, 141, 117));
            } else if (skin == 2) {
                QCOMPARE(image.pixelColor(monday.topLeft()), QColor(192, 192, 192));
            }
            // Bounds instead of one exact value, because smoothed text edges mix the red with the
            // background.
            const auto red = [](QColor c) { return c.red() > 180 && c.green() < 80 && c.blue() < 80; };
            QVERIFY2(pixelsLike(image, probe.dayRect(10), red) > 10, "lunar new year in red");
            QVERIFY2(pixelsLike(image, probe.dayRect(9), red) > 10, "its eve in red");
            QCOMPARE(pixelsLike(image, probe.dayRect(8), red), 0);
            // The selected 14th carries the memo; no line is drawn into the bottom margin.
            const QRect cell = probe.dayRect(14);
            // The background is read from a corner of the cell itself, so the same test works in
            // each scheme, also with the colour of the selected day.
            const QColor back = image.pixelColor(cell.right() - 1, cell.bottom() - 1);
            const auto ink = [back](QColor c) { return c != back; };
            QVERIFY(pixelsLike(image, QRect(cell.left() + 3, cell.top() + 40, cell.width() - 6, 30), ink) > 20);
            // Covers the last three pixel rows of the cell, from bottom() - 2 to bottom(), kept
            // clear of the side borders.
            QCOMPARE(pixelsLike(image, QRect(cell.left() + 8, cell.bottom() - 2, cell.width() - 16, 3), ink), 0);
            if (!shots.isEmpty())
                image.save(QStringLiteral("%1/calendar-skin%2.png").arg(QString::fromLocal8Bit(shots)).arg(skin));
        }
        if (!shots.isEmpty()) {
            TFrmScedule screen;
            // Without this the maximised state would override the picture's size.
            screen.setWindowState(Qt::WindowNoState);
            screen.resize(1100, 760);
            screen.show();
            QVERIFY(QTest::qWaitForWindowExposed(&screen));
            screen.calendar()->setDate(QDate(2024, 2, 14));
            screen.grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/schedule-screen.png"));
        }
    }
};

// The test class is declared in this .cpp, so the moc file included below has to be part of the
// same unit for its slots to be found.
KELDA_QTEST_MAIN(TestSchedule)
#include "tst_schedule.moc"
