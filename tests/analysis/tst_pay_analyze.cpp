// The settlement screen driven as a user would: opened from the menu's name, a report chosen
// from the list with the keys, the grid with its totals row, the two saves, the page preview
// with its page buttons, settings and printout, a report stopped while it runs, and an engine
// error that leaves the screen usable.
#include "analysis/ui/frm_pay_analyze.h"
#include "analysis/ui/page_preview.h"
#include "dialog_driver.h"
#include "endless_stock.h"
#include "program_output.h"
#include "qtest_main.h"
#include "settlement_driver.h"
#include "store/dm.h"
#include "store_fixture.h"
#include "text/clock.h"
#include "widgets/date_edit.h"
#include "widgets/screens.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace kelda;
using namespace kelda::ui;
using kelda::test::child;
using kelda::test::whenModal;

// Runs the settlement screen against a fresh store for each private slot, with init and cleanup
// around every one. The slots put rows in through addPay, pick a report by its list index, and
// read the result back as text through gridRow or from the files written. Saving, previewing and
// printing block in modal dialogs, so the handler that will answer a dialog is handed to whenModal
// before the action that opens it. The store, the recorded messages, the pinned clock and the
// printer chooser are shared state that cleanup puts back.
class TestPayAnalyze : public QObject {
    Q_OBJECT

private:
    // Held by pointer so that a test can swap in a store on another backend halfway through.
    std::unique_ptr<test::StoreFixture> f_;
    std::unique_ptr<test::Messages> messages_;
    // The screen opens with both dates on this day, so a test that leaves them alone sees only the
    // rows of 2031-07-14.
    const QDate today_{2031, 7, 14};

    // Adds one sale paid wholly in cash, with cost and profit each half of the amount: 1000 gives
    // 500 and 500. The month is cut from the day, "2031-07-14" to "2031-07", so days must be
    // written as yyyy-MM-dd. The weekday and time are the same for every row, whatever the day.
    void addPay(const QString& gono, const QString& day, double sumPay)
    {
        f_->sql("INSERT INTO Pay (Gjong, Gono, GDate, GMonth, GWeek, GTime, SalesCode, InSumPay, SumPay, DcPay, "
                "CashPay, CreditPay, MiPay, UsePoint, BonusPoint, NetPay, Bigo, CardSa) "
                "VALUES ('판매', ?, ?, ?, '월', '10:00', '', ?, ?, 0, ?, 0, 0, 0, 0, ?, '', '')",
                {gono, day, day.left(7), sumPay / 2, sumPay, sumPay, sumPay / 2});
    }

    // Chooses the report by moving down the closed list, as a user does with the arrows.
    static void choose(TFrmPayAnalyze& screen, int kind)
    {
        test::chooseSettlementReport(screen, kind);
    }

    // Row 0 is the headings, so data starts at row 1 and the totals come last. Cells are the
    // displayed text, with thousands separators, not raw numbers.
    static QStringList gridRow(TFrmPayAnalyze& screen, int row)
    {
        auto* grid = child<QTableView>(&screen, "StringGrid1");
        QStringList cells;
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            cells.append(grid->model()->index(row, c).data().toString());
        return cells;
    }

    // Fires the action without opening its menu. For the saves and the preview it returns once the
    // dialog has closed, which is why callers can check files and messages on the next line.
    static void triggerMenu(TFrmPayAnalyze& screen, const char* name)
    {
        child<QAction>(&screen, name)->trigger();
    }

    // Types the name into the save dialog in the folder and presses Enter.
    static void saveAs(const QString& folder, const QString& name)
    {
        // Folder and name are captured by value because the handler runs after saveAs has
        // returned, when the dialog is up.
        whenModal("SaveDialog", [folder, name](QWidget* w) {
            static_cast<QFileDialog*>(w)->setDirectory(folder);
            test::clickInto(w, "fileNameEdit");
            test::typeText(w, name);
            test::enter(w);
        });
    }

private slots:
    void init()
    {
        // The clock is pinned before any screen is built, since the screen takes its opening dates
        // from it.
        setClock(QDateTime(today_, QTime(14, 5)));
        f_ = std::make_unique<test::StoreFixture>();
        messages_ = std::make_unique<test::Messages>();
        QFont::insertSubstitution(QStringLiteral("굴림"), QStringLiteral("NanumGothic"));
        // Two sales today, one earlier this month and one last month, in amounts that double.
        // Every subset has its own sum, so a total shows exactly which rows a date range took in:
        // 7000 is July, 15000 is all four.
        addPay("0001", "2031-07-14", 1000);
        addPay("0002", "2031-07-14", 2000);
        addPay("0001", "2031-07-10", 4000);
        addPay("0001", "2031-06-30", 8000);
    }
    void cleanup()
    {
        test::endDialogs();
        // The chooser set by the preview test captures that test's locals by reference, so it must
        // not outlive the test.
        TPagePreview::setPrinterChooser({});
        messages_.reset();
        f_.reset();
        setClock(std::nullopt);
    }

    void opensFromTheMenuNameOnToday()
    {
        registerAllScreens();
        QVERIFY(!isScreenToCome("menuReport2"));
        // A failed check inside the handler leaves only the handler, and a handler that never ran
        // would check nothing. This flag, tested after openScreen returns, proves that the dialog
        // came up.
        bool shown = false;
        whenModal("FrmPayAnalyze", [&](QWidget* w) {
            shown = true;
            QCOMPARE(w->windowTitle(), QStringLiteral("결산 분석"));
            QVERIFY(w->windowState() & Qt::WindowMaximized);
            QCOMPARE(child<DateEdit>(w, "edtSDate")->dateText(), QStringLiteral("2031-07-14"));
            QCOMPARE(child<DateEdit>(w, "edtEDate")->dateText(), QStringLiteral("2031-07-14"));
            auto* list = child<QComboBox>(w, "cbReport");
            // No report is chosen at first, so the first Down key lands on index 0. The six
            // reports have indexes 0 to 5.
            QCOMPARE(list->currentIndex(), -1);
            QCOMPARE(list->placeholderText(), QStringLiteral("선택하세요"));
            QCOMPARE(list->count(), 6);
            QCOMPARE(child<QTableView>(w, "StringGrid1")->model()->rowCount(), 0);
            test::esc(w);
        });
        QVERIFY(openScreen("menuReport2", nullptr));
        QVERIFY(shown);
    }

    void aChosenReportFillsTheGridAndADateChangeWaitsForTheNextChoice()
    {
        TFrmPayAnalyze screen;
        screen.show();
        test::retype(&screen, "edtSDate", "20310701");
        choose(screen, 0);
        auto* grid = child<QTableView>(&screen, "StringGrid1");
        // Headings, two days and the totals. The sale of 2031-06-30 lies before the start date and
        // is left out.
        QCOMPARE(grid->model()->rowCount(), 4);
        QCOMPARE(gridRow(screen, 0).join('|'),
                 QStringLiteral("월일|매입합계|매출합계|할인합계|현금합계|카드합계|미수합계|적립사용|수익금액"));
        QCOMPARE(gridRow(screen, 1).join('|'), QStringLiteral("2031-07-10|2,000|4,000|0|4,000|0|0|0|2,000"));
        // Both sales of the day are summed: 1000 and 2000 give 3,000, with cost and profit of
        // 1,500 each.
        QCOMPARE(gridRow(screen, 2).join('|'), QStringLiteral("2031-07-14|1,500|3,000|0|3,000|0|0|0|1,500"));
        QCOMPARE(gridRow(screen, 3).join('|'), QStringLiteral("총계|3,500|7,000|0|7,000|0|0|0|3,500"));
        // Alignment and colours as the grid shows them.
        const QModelIndex key = grid->model()->index(1, 0), amount = grid->model()->index(1, 2),
                          total = grid->model()->index(3, 2);
        QCOMPARE(key.data(Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask, int(Qt::AlignLeft));
        QCOMPARE(amount.data(Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask, int(Qt::AlignRight));
        // The totals row centres its amounts, unlike the right-aligned amounts above it.
        QCOMPARE(total.data(Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask, int(Qt::AlignHCenter));
        QCOMPARE(total.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
        QCOMPARE(total.data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::yellow));

        // A new start date alone changes nothing; choosing the customer report runs it with it.
        test::retype(&screen, "edtSDate", "20310601");
        // Had the daily report run again from June 1, the day 2031-06-30 would have made this 5.
        QCOMPARE(grid->model()->rowCount(), 4);
        f_->sql("INSERT INTO Gomast (Gono, gName) VALUES ('0001', '김철수'), ('0002', '이영희')");
        choose(screen, 3);
        // Again 4, now headings, two customers and the totals, so the count alone can't tell the
        // reports apart and the rows below have to.
        QCOMPARE(grid->model()->rowCount(), 4);
        QCOMPARE(gridRow(screen, 1).mid(0, 4).join('|'), QStringLiteral("0002|이영희|1,000|2,000"));
        // Customer 0001 now includes the June sale: 1000 + 4000 + 8000 = 13,000, with half of it,
        // 6,500, as cost.
        QCOMPARE(gridRow(screen, 2).mid(0, 4).join('|'), QStringLiteral("0001|김철수|6,500|13,000"));
        QCOMPARE(gridRow(screen, 3).mid(0, 4).join('|'), QStringLiteral("총계||7,500|15,000"));
        // The totals label stretches over the number and name columns, while ordinary rows keep
        // them apart.
        QCOMPARE(grid->columnSpan(3, 0), 2);
        QCOMPARE(grid->columnSpan(1, 0), 1);
    }

    void theSavesWriteTheGridAndSaySo()
    {
        TFrmPayAnalyze screen;
        screen.show();
        choose(screen, 0);
        QTemporaryDir dir;

        saveAs(dir.path(), "report.TXT");
        triggerMenu(screen, "menuText");
        // The text save adds its own extension even when the typed name already ends in one, hence
        // the doubled ending.
        QFile text(dir.filePath("report.TXT.TXT"));
        QVERIFY(text.open(QIODevice::ReadOnly));
        // The first three bytes are the UTF-8 byte order mark and are skipped. With only today in
        // range the lines are headings, one day, totals, so index 2 is the totals line.
        QCOMPARE(QString::fromUtf8(text.readAll().mid(3)).split("\r\n").value(2),
                 QStringLiteral("총계\t1,500\t3,000\t0\t3,000\t0\t0\t0\t1,500"));
        QCOMPARE(messages_->texts, QStringList{QStringLiteral("저장이 완료되었습니다.")});

        saveAs(dir.path(), QStringLiteral("결산"));
        triggerMenu(screen, "menuExcel");
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("결산")))); // the name as typed
        // An xlsx workbook is a zip archive, so listing its sheet shows that a real workbook was
        // written although the name has no extension.
        QVERIFY(test::programOutput("unzip", {"-l", dir.filePath(QStringLiteral("결산"))}).contains("sheet1.xml"));
        QCOMPARE(messages_->texts.size(), 2);

        // A save dialog closed with Esc writes nothing and says nothing.
        whenModal("SaveDialog", [](QWidget* w) { test::esc(w); });
        triggerMenu(screen, "menuText");
        QCOMPARE(messages_->texts.size(), 2);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
    }

    void thePreviewPagesPrintsAndKeepsItsSettings()
    {
        // Enough days for several pages.
        for (int d = 1; d <= 28; ++d)
            for (int m = 1; m <= 6; ++m)
                addPay("0003", QDate(2031, m, d).toString("yyyy-MM-dd"), 100 * d);
        // The range from January 1 gives 171 day rows: 6 months of 28 days, plus June 30, July 10
        // and July 14 from init. Stopping at day 28 keeps every date valid, February included.
        TFrmPayAnalyze screen;
        screen.show();
        test::retype(&screen, "edtSDate", "20310101");
        choose(screen, 0);
        QTemporaryDir dir;
        const QString pdf = dir.filePath("report.pdf");
        // Stands in for the printer dialog: it points the printer at a PDF file and returns true
        // so that printing goes ahead.
        TPagePreview::setPrinterChooser([&](QPrinter& printer, QWidget*) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        });
        int pages = 0;
        whenModal("PagePreview", [&](QWidget* w) {
            auto* preview = static_cast<TPagePreview*>(w);
            QCOMPARE(w->windowTitle(), QStringLiteral("인쇄 미리보기"));
            auto* page = child<QLabel>(w, "lblPage");
            QCOMPARE(page->text(), QStringLiteral("Page : 1"));
            pages = preview->pageCount();
            QVERIFY(pages >= 3);
            QTest::mouseClick(child<QPushButton>(w, "btnNext"), Qt::LeftButton);
            QCOMPARE(page->text(), QStringLiteral("Page : 2"));
            // Two clicks more than there are pages, so the button is surely pressed while already
            // on the last page.
            for (int i = 0; i < pages + 2; ++i)
                QTest::mouseClick(child<QPushButton>(w, "btnNext"), Qt::LeftButton);
            QCOMPARE(page->text(), QStringLiteral("Page : %1").arg(pages)); // not past the last
            for (int i = 0; i < pages + 2; ++i)
                QTest::mouseClick(child<QPushButton>(w, "btnPrior"), Qt::LeftButton);
            QCOMPARE(page->text(), QStringLiteral("Page : 1")); // not before the first

            // "설정": landscape, no borders; Enter walks the boxes down to "확인".
            whenModal("PrintSettings", [](QWidget* s) {
                auto* orientation = child<QComboBox>(s, "cbOrientation");
                orientation->setFocus();
                QTest::keyClick(orientation, Qt::Key_Down);
                child<QCheckBox>(s, "chkBorders")->setChecked(false);
                const QStringList walked = test::enterWalk(s);
                QCOMPARE(walked.last(), QStringLiteral("btnOk"));
                test::enter(s);
            });
            QTest::mouseClick(child<QPushButton>(w, "btnSetup"), Qt::LeftButton);
            // A4 in millimetres with the long side across, which shows that the Down key moved the
            // orientation to landscape.
            QCOMPARE(preview->document().paperMm, QSizeF(297, 210));
            QVERIFY(preview->pageCount() > pages); // fewer rows fit across
            QCOMPARE(page->text(), QStringLiteral("Page : 1"));

            QTest::mouseClick(child<QPushButton>(w, "btnPrint"), Qt::LeftButton);
            QTest::mouseClick(child<QPushButton>(w, "btnClose"), Qt::LeftButton);
        });
        triggerMenu(screen, "menuPrint");
        QVERIFY(QFile::exists(pdf));
        const QString info = test::programOutput("pdfinfo", {pdf});
        // The preview had at least 3 pages and landscape needs more, so at least 4 are expected.
        // The pattern tests the first digit only, so a count such as 12 would not match.
        QVERIFY2(info.contains(QRegularExpression("Pages:\\s+[4-9]")), qPrintable(info));
        // 297 mm is 841.89 points and 210 mm is 595.28; the pattern takes 841 or 842 to allow for
        // rounding.
        QVERIFY2(info.contains(QRegularExpression("Page size:\\s+84[12] x 595")), qPrintable(info)); // landscape A4 in points
        QString text = test::programOutput("pdftotext", {pdf, "-"});
        // pdftotext puts spaces, line ends and form feeds between pieces of text. Removing them
        // lets a title or neighbouring headings be found as one unbroken string.
        text.remove(QRegularExpression("[\\s\\x00-\\x1f]"));
        QVERIFY(text.contains(QStringLiteral("기간일별매출현황")));
        QVERIFY(text.contains(QStringLiteral("총계")));
        QVERIFY(text.contains(QStringLiteral("2031-06-28")));
        // The first two headings, run together, must occur once per page, so the heading row is
        // repeated on every page.
        QCOMPARE(text.count(QStringLiteral("월일매입합계")), preview_pages_from(info));
        QVERIFY(test::programOutput("pdftoppm", {"-r", "40", "-f", "1", "-l", "1", "-png", pdf, dir.filePath("p")}).isEmpty());

        // The settings are kept for the next preview.
        const analysis::SettlementPrintSettings kept = analysis::loadSettlementPrintSettings();
        QVERIFY(kept.landscape);
        QVERIFY(!kept.borders);
    }

    void aStoppedReportLeavesTheScreenIdleAndTheNextOneRuns()
    {
        TFrmPayAnalyze screen;
        screen.show();
        // Started and stopped before the event loop runs again, so the worker, whether it has
        // finished or not, is stopped in the middle as far as the screen is concerned.
        screen.RunSettlementReport(0);
        QVERIFY(screen.isBusy());
        QVERIFY(child<QProgressBar>(&screen, "pbBusy")->isVisible());
        child<QPushButton>(&screen, "btnCancel")->click();
        QVERIFY(!screen.isBusy());
        QVERIFY(!child<QProgressBar>(&screen, "pbBusy")->isVisible());
        // Whatever the stopped worker had found never reaches the grid.
        QCoreApplication::processEvents();
        QCOMPARE(child<QTableView>(&screen, "StringGrid1")->model()->rowCount(), 0);
        choose(screen, 1);
        QCOMPARE(gridRow(screen, 1).value(0), QStringLiteral("2031-07"));
    }

    void aStoppedReportStopsOnTheServerAndTheScreenGoesOn()
    {
        // The first store is closed before the second is opened. The rows from init go with it, so
        // one sale is added again for the monthly report at the end.
        f_.reset();
        f_ = std::make_unique<test::StoreFixture>(test::Backend::Postgres);
        addPay("0001", "2031-07-14", 1000);
        test::makeStockEndless(*f_);
        TFrmPayAnalyze screen;
        screen.show();
        auto* list = child<QComboBox>(&screen, "cbReport");
        list->setFocus();
        // Pressed by hand instead of through choose, since the last report is not going to finish
        // here.
        while (list->currentIndex() < 5)
            QTest::keyClick(list, Qt::Key_Down);
        QVERIFY(screen.isBusy());
        // Waits until the statement is seen running on the server, so that the cancel interrupts
        // real work and not a query yet to start.
        QTRY_VERIFY_WITH_TIMEOUT(test::runningOnServer(*f_) == 1, 10000);
        QTest::mouseClick(child<QPushButton>(&screen, "btnCancel"), Qt::LeftButton);
        QVERIFY(!screen.isBusy());
        // The server ends the statement rather than working it out for nobody.
        QTRY_COMPARE_WITH_TIMEOUT(test::runningOnServer(*f_), 0, 5000);
        // Created after the cancel, so only reports finished from here on are counted. The way up
        // from 5 to 1 passes other reports, so the check below asks for more than zero, not
        // exactly one.
        QSignalSpy done(&screen, &TFrmPayAnalyze::reportFinished);
        while (list->currentIndex() > 1)
            QTest::keyClick(list, Qt::Key_Up);
        QTRY_VERIFY_WITH_TIMEOUT(!screen.isBusy(), 10000);
        QVERIFY(done.count() > 0);
        QCOMPARE(gridRow(screen, 1).value(0), QStringLiteral("2031-07"));
        // Stopping a report is not an error, so no message may appear.
        QVERIFY(messages_->texts.isEmpty());
    }

    void anEngineErrorIsShownAndTheScreenStaysUsable()
    {
        // Report 4 reads this table and must fail. The damage ends with the test, because init
        // builds a new store.
        f_->sql("DROP TABLE Sales");
        TFrmPayAnalyze screen;
        screen.show();
        choose(screen, 4);
        QCOMPARE(messages_->texts.size(), 1);
        QVERIFY2(messages_->texts[0].contains("Sales"), qPrintable(messages_->texts[0]));
        QCOMPARE(child<QTableView>(&screen, "StringGrid1")->model()->rowCount(), 0);
        // Up to the stock value, which needs no sale lines.
        choose(screen, 5);
        // Looking up by value gives an empty string for a short row, so a missing column fails the
        // comparison instead of stopping the program.
        QCOMPARE(gridRow(screen, 0).value(5), QStringLiteral("자산금액"));
        // Still the one message from the failed report; the second report added none.
        QCOMPARE(messages_->texts.size(), 1);
    }

private:
    // Reads the page count from pdfinfo's output, "Pages: 7" giving 7. Without a match the capture
    // is empty and the result is 0.
    static int preview_pages_from(const QString& info)
    {
        const QRegularExpressionMatch m = QRegularExpression("Pages:\\s+(\\d+)").match(info);
        return m.captured(1).toInt();
    }
};

KELDA_QTEST_MAIN(TestPayAnalyze)
#include "tst_pay_analyze.moc"
