// The customer sales screen driven as the shop uses it: the keys of the three lists, deletion
// by the list that has the focus (and not at all for a restricted member), the lines of a
// transaction, the totals beside the list, the customer sheet and the text message hook.
#include "../customers/customer_test_support.h"
#include "dialog_driver.h"
#include "program_output.h"
#include "qtest_main.h"
#include "sales/transactions.h"
#include "sales/ui/frm_sales.h"
#include "staff/session.h"
#include "store/connection.h"
#include "store/dm.h"
#include "store_fixture.h"
#include "text/clock.h"
#include "widgets/db_grid.h"
#include "widgets/print_preview.h"
#include "widgets/screens.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace kelda;
using namespace kelda::ui;
using kelda::test::child;
using kelda::test::whenModal;

// Drives a shown TFrmSales with keys, clicks and direct calls and checks both what it displays and
// what ends up in the store. init() builds a store with three customers and two goods, fixes the
// clock and captures message boxes; cleanup() undoes this. Tests that need sales make them with
// sell(), which books on whichever customer is current, so goTo() has to come first. Tests and
// screen share the cursors of the global Dm, so a cursor moved in a test moves the screen too.
// Dialog handlers are registered before the action that opens the dialog.
class TestSalesScreen : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::StoreFixture> f_;
    // Captures the message boxes: texts collects what was asked and answer is the reply given. The
    // customer deletion test doesn't set answer and relies on its initial value meaning yes.
    std::unique_ptr<test::Messages> messages_;
    const QString today_ = QStringLiteral("2026-12-15");

    // Reads one value straight from the store rather than from the screen. A null or non-numeric
    // value comes out as 0.
    double number(const QString& sql, const QVariantList& binds = {})
    {
        return store::scalar(f_->db(), sql, binds).toDouble();
    }

    // A sale of the cart lines (code, name, quantity, unit price) to the current customer.
    QString sell(const QList<std::tuple<QString, QString, int, double>>& lines, double cash, double card = 0)
    {
        double total = 0;
        for (const auto& [code, name, su, danga] : lines) {
            // The cart table is filled directly. Quantity and unit price change places between the
            // tuple and the column list, and each line carries a fixed InPay of 500 and no
            // discount.
            f_->sql("INSERT INTO SalesTmp (SangCode, SangName, InPay, Danga, Su, DcRate, DcPay, SumPay) "
                    "VALUES (?, ?, 500, ?, ?, 0, 0, ?)",
                    {code, name, danga, su, su * danga});
            total += su * danga;
        }
        SaleFigures figures;
        figures.total = total;
        figures.cash = cash;
        figures.card = card;
        // What cash and card don't cover is owed: 7000 sold with 5000 cash leaves 2000.
        figures.receivable = total - cash - card;
        const QString code =
            CommitSale(*Dm, {Dm->DbGomast->text(QStringLiteral("Gono")), today_, ReadCart(Dm->database), figures}).code;
        // The cart is emptied here, or the next call's ReadCart() would pick up these lines as
        // well. The statement goes round the cursor, hence the refresh.
        f_->sql("DELETE FROM SalesTmp");
        Dm->DbSalesTemp->refresh();
        return code;
    }

    void goTo(const QString& gono)
    {
        // QVERIFY returns only from this helper, so after a failed locate the test is marked as
        // failed but runs on with whatever customer is current.
        QVERIFY(Dm->DbGomast->locate(QStringLiteral("Gono"), gono));
    }

private slots:
    void init()
    {
        setClock(QDateTime(QDate(2026, 12, 15), QTime(10, 30)));
        f_ = std::make_unique<test::StoreFixture>();
        messages_ = std::make_unique<test::Messages>();
        CurrentUserLevel = level::Master;
        test::setSetup(*f_, "CashSILVER", 10);
        test::addCustomer(*f_, "000001", "김하나", {{"gLevel", "실버"}, {"HandPhone", "010-1234-5678"}, {"Memo", "단골"}});
        test::addCustomer(*f_, "000002", "이두리", {{"gLevel", "실버"}, {"Tel1", "02-555-0101"}});
        test::addCustomer(*f_, "000003", "박세나", {{"gLevel", "실버"}});
        f_->sql("INSERT INTO Sangpum (SangCode, BarCode, SangName, InPay, Danga, DcRate, Jaego) "
                "VALUES ('A001', '880001', '우유', 500, 1000, 0, 50), ('A002', '880002', '빵', 800, 2000, 0, 30)");
        test::refreshCursors(*Dm);
        // deletingCustomerRemovesTheirRowsOnly() counts on 000002 following 000001 in this order.
        Dm->DbGomast->setIndexName(QStringLiteral("iGono"));
    }

    void cleanup()
    {
        // Dialogs go first, while messages_ and the store they may still use exist.
        test::endDialogs();
        messages_.reset();
        f_.reset();
        CurrentUserLevel.clear();
        setClock({});
    }

    void enterOnCustomerOpensSaleForCurrentCustomer()
    {
        TFrmSales screen;
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        auto* grid = child<DbGrid>(&screen, "DBGrid");
        QCOMPARE(child<QLabel>(&screen, "lbSu")->text(), QStringLiteral("인원 : 3"));
        // Moves the shared cursor after the screen is shown; the phone number proves that the
        // screen follows moves it didn't make itself.
        goTo("000002");
        QCOMPARE(child<QLineEdit>(&screen, "edtTel1")->text(), QStringLiteral("02-555-0101"));

        QString seenName;
        bool opened = false;
        // The dialog is rejected from inside its own modal loop, otherwise the key press below
        // would not return. The opened flag tells a dialog that never came from one with the wrong
        // customer.
        whenModal(QStringLiteral("FrmSalesInPut"), [&](QWidget* dialog) {
            opened = true;
            seenName = Dm->DbGomast->text(QStringLiteral("gName"));
            qobject_cast<QDialog*>(dialog)->reject();
        });
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Return);
        QVERIFY(opened);
        QCOMPARE(seenName, QStringLiteral("이두리"));
        // Esc on the list closes the screen.
        QTest::keyClick(grid, Qt::Key_Escape);
        QVERIFY(!screen.isVisible());
    }

    void cardCompaniesOfOldRowsShowAsStored()
    {
        // Issuers since merged away were stored by earlier versions; their rows keep the name.
        f_->sql("INSERT INTO Pay (Gjong, Gono, GDate, SumPay, CreditPay, CardSa) VALUES "
                "('판매', '000001', '2009-03-02', 5000, 5000, '외환'), ('판매', '000001', '2007-05-01', 3000, 3000, 'LG')");
        test::refreshCursors(*Dm);
        TFrmSales screen;
        screen.show();
        goTo("000001");
        auto* pays = child<DbGrid>(&screen, "DBGrid2");
        // The column is looked up by field name and must be visible, as the model would return
        // data for a hidden one too.
        const int column = pays->source()->columnOf("CardSa");
        QVERIFY(!pays->isColumnHidden(column));
        QStringList shown;
        for (int row = 0; row < pays->model()->rowCount(); ++row)
            shown.append(pays->model()->index(row, column).data().toString());
        QCOMPARE(shown, QStringList({QStringLiteral("외환"), QStringLiteral("LG")}));
        // Proves that the text came from the row and not from the current list of companies.
        QVERIFY(!CardCompanies().contains(QStringLiteral("외환")));
    }

    void emptyRegisterDoesNothing()
    {
        // init() has already added three customers, so the cursors need the refresh to notice that
        // none is left.
        f_->sql("DELETE FROM Gomast");
        test::refreshCursors(*Dm);
        TFrmSales screen;
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QCOMPARE(child<QLabel>(&screen, "lbSu")->text(), QStringLiteral("인원 : 0"));
        // None of these may open a dialog or ask anything on an empty register.
        screen.sell();
        screen.giveGifts();
        screen.takePayment();
        screen.newConsultation();
        screen.editByFocus();
        screen.deleteByFocus();
        screen.printSheet();
        // The screen itself is allowed as the active modal widget; anything else would be a dialog
        // that one of the calls opened.
        QVERIFY(QApplication::activeModalWidget() == nullptr || QApplication::activeModalWidget() == &screen);
        QVERIFY(messages_->texts.isEmpty());
    }

    void deletingSaleRestoresStockAndTotals()
    {
        goTo("000001");
        // 3 x 1000 + 2 x 2000 = 7000 sold, 5000 paid, 2000 owed; stock of A001 drops from 50 to 47
        // and of A002 from 30 to 28.
        sell({{"A001", "우유", 3, 1000}, {"A002", "빵", 2, 2000}}, 5000);
        goTo("000001");
        QCOMPARE(number("SELECT Jaego FROM Sangpum WHERE SangCode = 'A001'"), 47.0);
        QCOMPARE(test::customerField(*f_, "000001", "Outpay").toDouble(), 7000.0);
        QCOMPARE(test::customerField(*f_, "000001", "MiPay").toDouble(), 2000.0);

        TFrmSales screen;
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        goTo("000001");
        auto* pays = child<DbGrid>(&screen, "DBGrid2");
        // Delete acts on the list with the focus; with it on the customer list the same key would
        // ask to delete the customer.
        pays->setFocus();
        QCOMPARE(Dm->DbPay->recordCount(), 1);

        // No to the question: nothing changes.
        messages_->answer = false;
        QTest::keyClick(pays, Qt::Key_Delete);
        QCOMPARE(messages_->texts.value(0), QStringLiteral("선택한 판매 내역을 삭제합니다.\r\r삭제 할까요?"));
        QCOMPARE(f_->count("Pay"), 1);

        messages_->answer = true;
        QTest::keyClick(pays, Qt::Key_Delete);
        QCOMPARE(f_->count("Pay"), 0);
        QCOMPARE(f_->count("Sales"), 0);
        // The reversal puts 3 and 2 back in stock, 47 to 50 and 28 to 30, and takes the 7000 and
        // the 2000 off the customer again.
        QCOMPARE(number("SELECT Jaego FROM Sangpum WHERE SangCode = 'A001'"), 50.0);
        QCOMPARE(number("SELECT Jaego FROM Sangpum WHERE SangCode = 'A002'"), 30.0);
        QCOMPARE(test::customerField(*f_, "000001", "Outpay").toDouble(), 0.0);
        QCOMPARE(test::customerField(*f_, "000001", "MiPay").toDouble(), 0.0);
        QCOMPARE(test::customerField(*f_, "000001", "BonusJanPay").toDouble(), 0.0);
        QCOMPARE(child<QLineEdit>(&screen, "edtOutpay")->text(), QStringLiteral("0"));
    }

    void deletingCustomerRemovesTheirRowsOnly()
    {
        goTo("000001");
        // One sale line and one transaction for each customer, so the counts below can expect
        // exactly 0 and 1. Stock goes to 48 here and to 29 with the next sale.
        sell({{"A001", "우유", 2, 1000}}, 2000);
        goTo("000002");
        sell({{"A002", "빵", 1, 2000}}, 2000);
        f_->sql("INSERT INTO Yeyak (Gono, GDate, Bigo) VALUES ('000001', ?, '상담'), ('000002', ?, '상담')",
                {today_, today_});
        test::refreshCursors(*Dm);

        TFrmSales screen;
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        goTo("000001");
        auto* grid = child<DbGrid>(&screen, "DBGrid");
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Delete);
        QCOMPARE(messages_->texts.value(0), QStringLiteral("선택된 고객을 삭제합니다.\r\r삭제 할까요?"));

        QCOMPARE(f_->count("Gomast"), 2);
        for (const char* table : {"Pay", "Sales", "Yeyak"}) {
            QCOMPARE(number(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Gono = '000001'").arg(table)), 0.0);
            QCOMPARE(number(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Gono = '000002'").arg(table)), 1.0);
        }
        // The goods left the shop: stock stays as the sales left it.
        QCOMPARE(number("SELECT Jaego FROM Sangpum WHERE SangCode = 'A001'"), 48.0);
        QCOMPARE(number("SELECT Jaego FROM Sangpum WHERE SangCode = 'A002'"), 29.0);
        QCOMPARE(child<QLabel>(&screen, "lbSu")->text(), QStringLiteral("인원 : 2"));
        // The next customer is current and the lists below follow it.
        QCOMPARE(Dm->DbGomast->text(QStringLiteral("Gono")), QStringLiteral("000002"));
        QCOMPARE(Dm->DbPay->recordCount(), 1);
    }

    void restrictedMemberDeletesNothing()
    {
        goTo("000001");
        sell({{"A001", "우유", 1, 1000}}, 1000);
        f_->sql("INSERT INTO Yeyak (Gono, GDate, Bigo) VALUES ('000001', ?, '상담')", {today_});
        test::refreshCursors(*Dm);
        goTo("000001");
        // Lowered only after the sale is booked and before the screen is built, whose delete
        // button is expected to be disabled from the start.
        CurrentUserLevel = level::Restricted;

        TFrmSales screen;
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QVERIFY(!child<QToolButton>(&screen, "btnDelete")->isEnabled());
        // The key and the direct call are both tried with each of the three lists holding the
        // focus, since deleteByFocus() picks its target by focus.
        for (const char* name : {"DBGrid", "DBGrid2", "DBGrid3"}) {
            auto* grid = child<DbGrid>(&screen, name);
            grid->setFocus();
            QTest::keyClick(grid, Qt::Key_Delete);
            screen.deleteByFocus(); // the button's action, reached another way
        }
        // The refusal has to come before the question: even a confirmation prompt would count as a
        // failure.
        QVERIFY2(messages_->texts.isEmpty(), qPrintable(messages_->texts.join(" | ")));
        QCOMPARE(f_->count("Gomast"), 3);
        QCOMPARE(f_->count("Pay"), 1);
        QCOMPARE(f_->count("Yeyak"), 1);

        // The operations refuse it themselves.
        QVERIFY_THROWS_EXCEPTION(StoreError, DeleteCustomer(*Dm, Dm->DbGomast->text(QStringLiteral("Gono")), level::Restricted));
        QVERIFY_THROWS_EXCEPTION(StoreError, ReverseTransaction(*Dm, Dm->DbPay->currentKey(), level::Restricted));
        // A throw alone isn't enough; the rows must still be there afterwards.
        QCOMPARE(f_->count("Gomast"), 3);
        QCOMPARE(f_->count("Pay"), 1);
    }

    void transactionLinesOpenForSaleNotForPayment()
    {
        goTo("000001");
        sell({{"A001", "우유", 2, 1000}, {"A002", "빵", 1, 2000}}, 1000);
        goTo("000001");
        // Pays the 3000 left over from 4000 sold less 1000 cash. It is dated a day after the sale,
        // which puts it on top of the list.
        CommitReceivablePayment(*Dm, {QStringLiteral("000001"), "2026-12-16", 3000, 0, 0, QStringLiteral("완납"), QString()});
        goTo("000001");

        TFrmSales screen;
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        goTo("000001");
        auto* pays = child<DbGrid>(&screen, "DBGrid2");
        pays->setFocus();
        // Newest first: the payment, then the sale.
        QVERIFY(Dm->DbPay->first());
        QCOMPARE(Dm->DbPay->text(QStringLiteral("Gjong")), QStringLiteral("입금"));
        // Return on a payment must open no window; modalsOpenedBy() reports those that did open,
        // so the list has to be empty.
        QCOMPARE(test::modalsOpenedBy([&] { QTest::keyClick(pays, Qt::Key_Return); }), QStringList());
        bool opened = false;

        QVERIFY(Dm->DbPay->next());
        QCOMPARE(Dm->DbPay->text(QStringLiteral("Gjong")), QStringLiteral("판매"));
        QStringList headers;
        int rows = 0;
        whenModal(QStringLiteral("FrmDetailSales"), [&](QWidget* w) {
            opened = true;
            auto* view = child<QTableView>(w, "DBGrid1");
            rows = view->model()->rowCount();
            // Titles are gathered in model order and hidden columns left out, so the list compared
            // below is what the user can see.
            for (int c = 0; c < view->model()->columnCount(); ++c)
                if (!view->isColumnHidden(c))
                    headers.append(view->model()->headerData(c, Qt::Horizontal).toString());
            // A double click on a line closes the window.
            int name = 0;
            // Looks the column up by its title, since hidden columns count in the index as well.
            while (name < view->model()->columnCount()
                   && view->model()->headerData(name, Qt::Horizontal).toString() != QStringLiteral("상품명"))
                ++name;
            QVERIFY(!view->isColumnHidden(name));
            const QRect cell = view->visualRect(view->model()->index(0, name));
            QVERIFY(view->viewport()->rect().contains(cell.center()));
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        });
        QTest::keyClick(pays, Qt::Key_Return);
        QVERIFY(opened);
        QCOMPARE(rows, 2);
        QCOMPARE(headers, QStringList({"구분", "거래일", "요일", "시간", "상품코드", "바코드", "상품명", "입고단가",
                                       "판매단가", "수량", "할인금액", "판매금액"}));
        QVERIFY(QApplication::activeModalWidget() == nullptr || QApplication::activeModalWidget() == &screen);
    }

    // After a dialog the customer list has the keys again; a click into another list moves
    // them there, so that Enter and Delete act on the list the user clicked.
    void keysFollowTheListClickedAfterADialog()
    {
        goTo("000001");
        sell({{"A001", "우유", 1, 1000}}, 1000);
        TFrmSales screen;
        screen.show();
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        goTo("000001");
        whenModal(QStringLiteral("FrmSaun"), [](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
        QTest::mouseClick(child<QToolButton>(&screen, "btnSaun"), Qt::LeftButton);
        screen.activateWindow(); // what the window manager does when the dialog closes
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        QCOMPARE(QApplication::focusWidget(), child<DbGrid>(&screen, "DBGrid"));

        auto* pays = child<DbGrid>(&screen, "DBGrid2");
        QTest::mouseClick(pays->viewport(), Qt::LeftButton, {}, pays->visualRect(pays->model()->index(0, 1)).center());
        QCOMPARE(QApplication::focusWidget(), pays);
        bool detail = false;
        whenModal(QStringLiteral("FrmDetailSales"), [&](QWidget* w) {
            detail = true;
            qobject_cast<QDialog*>(w)->reject();
        });
        // Sent to whatever has the focus rather than to pays, so the key takes the route a real
        // one would.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(detail);
    }

    void customerSheetPrintsParticularsAndTransactions()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath("sheet.pdf");
        QString title;
        // Takes the place of the preview and paints into a PDF with a set page size, so that the
        // page count doesn't depend on the default printer.
        setPreviewHandler([&](const QString& t, const PaintFunction& paint) {
            title = t;
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            printer.setPageSize(QPageSize(QPageSize::Letter));
            paint(&printer);
        });
        goTo("000001");
        // 70 sales of 1000 each give the 70,000 looked for in the text and enough rows to overflow
        // one page.
        for (int i = 0; i < 70; ++i) {
            sell({{"A001", "우유", 1, 1000}}, 1000);
            goTo("000001");
        }
        TFrmSales screen;
        screen.show();
        goTo("000001");
        QTest::mouseClick(child<QToolButton>(&screen, "btnPrint"), Qt::LeftButton);
        // Removed before the title and text checks, because the handler holds references to local
        // variables and a failing QCOMPARE returns at once.
        setPreviewHandler({});
        QCOMPARE(title, QStringLiteral("고객정보"));
        QString text = test::programOutput("pdftotext", {pdf, "-"});
        // Extraction may break the text at layout gaps and page ends, so white space and control
        // characters are dropped; that is why the expected strings have none, as in
        // "2026-12-1510:30".
        text.remove(QRegularExpression("[\\s\\x00-\\x1f]"));
        for (const char* expected : {"고객정보및거래내역", "출력일시:2026-12-1510:30", "김하나", "010-1234-5678", "단골",
                                     "매출액", "70,000", "내용", "판매"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), qPrintable(text.left(400)));
        // Seventy transactions run onto a second page, with the column titles again.
        QCOMPARE(text.count(QStringLiteral("현금입금")), 2);
        const QString info = test::programOutput("pdfinfo", {pdf});
        QVERIFY2(info.contains(QRegularExpression("Pages:\\s+2")), qPrintable(info));
    }

    void summaryDeviceLogAndMessages()
    {
        TFrmSales screen;
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        goTo("000001");
        QCOMPARE(child<QPlainTextEdit>(&screen, "edtMemo")->toPlainText(), QStringLiteral("단골"));
        QCOMPARE(child<QLineEdit>(&screen, "edtHandPhone")->text(), QStringLiteral("010-1234-5678"));

        QVERIFY(!screen.deviceLogVisible());
        // Two different labels work the log: a click on lbOutpay opens it, one on lbBonusJanPay
        // closes it.
        QTest::mouseClick(child<QLabel>(&screen, "lbOutpay"), Qt::LeftButton);
        QVERIFY(screen.deviceLogVisible());
        screen.appendDeviceLog(QStringLiteral("카드 읽음"));
        QCOMPARE(child<QPlainTextEdit>(&screen, "memLog")->toPlainText(), QStringLiteral("카드 읽음"));
        QTest::mouseClick(child<QLabel>(&screen, "lbBonusJanPay"), Qt::LeftButton);
        QVERIFY(!screen.deviceLogVisible());

        // The text message screen opens with the customer's name and the parts of the mobile
        // number filled in.
        registerAllScreens();
        QVERIFY(!isScreenToCome("oneCustomerSms"));
        QStringList shown;
        // No text message library in the test home: its download is offered first.
        test::whenModal("FrmDllDownLoad", [](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
        // Both handlers are in place before sendMessage(), as the second dialog follows the first
        // within the same call.
        test::whenModal("FrmSuremOnece", [&](QWidget* w) {
            shown << child<QLineEdit>(w, "edtCustName")->text();
            for (const char* part : {"edtTel1", "edtTel2", "edtTel3"}) shown << child<QLineEdit>(w, part)->text();
            test::esc(w);
        });
        screen.sendMessage();
        QCOMPARE(shown, QStringList({"김하나", "010", "1234", "5678"}));
        QCOMPARE(messages_->texts, QStringList());
        const QVariantMap recipient = screen.messageRecipient();
        QCOMPARE(recipient.value("name").toString(), QStringLiteral("김하나"));
        QCOMPARE(recipient.value("phone").toStringList(), QStringList({"010", "1234", "5678"}));
        goTo("000002"); // no mobile number
        QCOMPARE(screen.messageRecipient().value("name").toString(), QStringLiteral("이두리"));
        // 000002 has only Tel1, which isn't used instead: the phone list is empty, not three empty
        // strings.
        QCOMPARE(screen.messageRecipient().value("phone").toStringList(), QStringList());
    }
};

// Q_OBJECT in a .cpp file needs the matching .moc included at the end, or the class's meta-object
// is left undefined at link time.
KELDA_QTEST_MAIN(TestSalesScreen)
#include "tst_sales_screen.moc"
