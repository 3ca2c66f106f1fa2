// The customer sales screen shows what another counter did to the current customer as soon as
// the screen is activated again, another customer becomes current or a transaction dialog opens;
// on the file store and on the server, the other counter on a connection of its own.
#include "../customers/customer_test_support.h"
#include "dialog_driver.h"
#include "qtest_main.h"
#include "sales/ui/frm_sales.h"
#include "staff/session.h"
#include "store/create_db.h"
#include "store/dm.h"
#include "store/transaction.h"
#include "store_fixture.h"
#include "type_text.h"
#include "text/clock.h"
#include "widgets/db_grid.h"

#include <QDialog>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace kelda;
using namespace kelda::ui;
using kelda::test::child;

// Changes customer rows behind an open TFrmSales and checks which user action brings the new
// figures up. init() builds a store with two customers and a fixed clock for each run, and
// cleanup() takes it down. Apart from the edit test, the tests write through a second connection,
// then switch windows, move the cursor or press a dialog button, and compare the texts with the
// sums written. Screen and tests meet in the global Dm, whose customer cursor decides who is
// current.
class TestSalesRefresh : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::StoreFixture> f_;

    // The other counter: its own connection to the same store, its own transaction.
    static void otherCounter(const QString& statement)
    {
        const QString name = QStringLiteral("other counter");
        {
            // Handle and transaction live in an inner block so that both are gone before
            // store::close(). Qt warns about a connection removed while a QSqlDatabase for it
            // still exists, and later calls use the same name again.
            const QSqlDatabase other = store::open(DataDir, name);
            Transaction tx(other);
            store::exec(other, statement);
            tx.commit();
        }
        store::close(name);
    }

    static void bothStores()
    {
        // QTest::newRow() needs a table with a column, yet only the row's tag matters: init()
        // compares it with "postgres".
        QTest::addColumn<int>("unused");
        QTest::newRow("sqlite") << 0;
        QTest::newRow("postgres") << 0;
    }

    // Reads customer 000001 from the store, past the screen, and formats the number the way the
    // line edits show it: 9000 becomes "9,000".
    QString stored(const char* field)
    {
        return QLocale(QLocale::English)
            .toString(test::customerField(*f_, QStringLiteral("000001"), QLatin1String(field)).toDouble(), 'f', 0);
    }

private slots:
    void init()
    {
        setClock(QDateTime(QDate(2026, 12, 15), QTime(10, 30)));
        // currentDataTag() is null for a test without a data function, which then gets the Sqlite
        // store. The tag must match the row name in bothStores() exactly.
        const bool server = QTest::currentDataTag() && QByteArray(QTest::currentDataTag()) == "postgres";
        f_ = std::make_unique<test::StoreFixture>(server ? test::Backend::Postgres : test::Backend::Sqlite);
        CurrentUserLevel = level::Master;
        test::addCustomer(*f_, "000001", "김하나", {{"gLevel", "실버"}, {"Outpay", 1000}, {"MiPay", 0}, {"BonusJanPay", 0}});
        test::addCustomer(*f_, "000002", "이두리", {{"gLevel", "실버"}});
        test::refreshCursors(*Dm);
    }

    void cleanup()
    {
        // A check that fails inside a test returns early and may leave a dialog open, so dialogs
        // go before the store.
        test::closeModals();
        f_.reset();
        CurrentUserLevel.clear();
        setClock({});
    }

    void activationShowsAnotherCountersSale()
    {
        TFrmSales screen;
        screen.show();
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        QVERIFY(Dm->DbGomast->locate(QStringLiteral("Gono"), QStringLiteral("000001")));
        QCOMPARE(child<QLineEdit>(&screen, "edtOutpay")->text(), QStringLiteral("1,000"));
        QCOMPARE(Dm->DbPay->recordCount(), 0);

        // Another counter sells to the same customer through its own connection.
        {
            // Both statements share one transaction, which otherCounter() can't offer with its
            // single statement, so the new total and its Pay row become visible together.
            const QSqlDatabase other = store::open(DataDir, QStringLiteral("other counter"));
            Transaction tx(other);
            store::exec(other, "UPDATE Gomast SET Outpay = Outpay + 25000, MiPay = 5000, Incount = 1 WHERE Gono = '000001'");
            store::exec(other,
                        "INSERT INTO Pay (Gjong, Gono, GDate, SalesCode, SumPay, MiPay) "
                        "VALUES ('판매', '000001', '2026-12-15', '2026121500001', 25000, 5000)");
            tx.commit();
        }
        store::close(QStringLiteral("other counter"));
        // Nothing moves while the screen stays active.
        QCOMPARE(child<QLineEdit>(&screen, "edtOutpay")->text(), QStringLiteral("1,000"));

        // Outpay was 1000 and grew by 25000, hence 26,000; the texts may change only through this
        // switch.
        test::switchAwayAndBack(screen);
        QCOMPARE(child<QLineEdit>(&screen, "edtOutpay")->text(), QStringLiteral("26,000"));
        QCOMPARE(child<QLineEdit>(&screen, "edtMiPay")->text(), QStringLiteral("5,000"));
        // The same customer stays current.
        QCOMPARE(Dm->DbGomast->text(QStringLiteral("Gono")), QStringLiteral("000001"));
        QCOMPARE(Dm->DbPay->recordCount(), 1);
    }

    // Moving to another customer and back in the list shows the stored totals, not the ones the
    // list read before another counter sold.
    void movingBackToACustomerShowsTheStoredTotals_data() { bothStores(); }
    void movingBackToACustomerShowsTheStoredTotals()
    {
        TFrmSales screen;
        screen.show();
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        auto* list = child<DbGrid>(&screen, "DBGrid");
        list->setFocus();
        QCOMPARE(Dm->DbGomast->text(QStringLiteral("Gono")), QStringLiteral("000001"));
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(Dm->DbGomast->text(QStringLiteral("Gono")), QStringLiteral("000002"));

        // Written while 000002 is current, so the list still holds the old row of 000001. 1000 +
        // 9000 gives the 10,000 expected after the move back.
        otherCounter("UPDATE Gomast SET Outpay = Outpay + 9000, MiPay = 9000 WHERE Gono = '000001'");
        QTest::keyClick(list, Qt::Key_Up);
        QCOMPARE(Dm->DbGomast->text(QStringLiteral("Gono")), QStringLiteral("000001"));
        QCOMPARE(child<QLineEdit>(&screen, "edtOutpay")->text(), QStringLiteral("10,000"));
        QCOMPARE(child<QLineEdit>(&screen, "edtMiPay")->text(), QStringLiteral("9,000"));
        QVERIFY(screen.isActiveWindow()); // no window switch did it
    }

    // A dialog opened while the screen stayed active shows the figures stored at that moment;
    // a payment of the whole receivable it shows leaves nothing owing.
    void paymentDialogShowsTheStoredReceivable_data() { bothStores(); }
    void paymentDialogShowsTheStoredReceivable()
    {
        otherCounter("UPDATE Gomast SET MiPay = 8000 WHERE Gono = '000001'");
        // The screen has to start out from 8,000, so that the later 9,000 can only come from a
        // fresh read.
        test::refreshCursors(*Dm);
        TFrmSales screen;
        screen.show();
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        QCOMPARE(child<QLineEdit>(&screen, "edtMiPay")->text(), QStringLiteral("8,000"));

        otherCounter("UPDATE Gomast SET MiPay = MiPay + 1000, BonusJanPay = 500 WHERE Gono = '000001'");
        QString shown, bonus;
        // Has to be set up before the click, which returns only once the dialog is closed. The
        // texts are kept in outer variables because a failing QCOMPARE in the lambda would leave
        // only the lambda, not the test.
        test::whenModal(QStringLiteral("FrmInPay"), [&](QWidget* dialog) {
            shown = child<QLineEdit>(dialog, "DBEdit2")->text();
            bonus = child<QLineEdit>(dialog, "DBEdit3")->text();
            auto* cash = child<QLineEdit>(dialog, "edtCashPay");
            cash->setFocus();
            cash->selectAll();
            // The comma is removed from a copy: "9000" is typed while shown keeps "9,000" for the
            // comparison.
            test::typeText(cash, QString(shown).remove(u','));
            child<QPushButton>(dialog, "btnOk")->click();
        });
        child<QToolButton>(&screen, "btnInpay")->click();
        QCOMPARE(shown, QStringLiteral("9,000"));
        QCOMPARE(bonus, QStringLiteral("500"));
        // 9000 owed less 9000 paid. Had the dialog started from the 8,000 on the screen, 1,000
        // would remain.
        QCOMPARE(stored("MiPay"), QStringLiteral("0"));
        QCOMPARE(child<QLineEdit>(&screen, "edtMiPay")->text(), QStringLiteral("0"));
    }

    // The gift and the sale dialog show the point balance stored when they open.
    void giftAndSaleDialogsShowTheStoredPoints_data() { bothStores(); }
    void giftAndSaleDialogsShowTheStoredPoints()
    {
        TFrmSales screen;
        screen.show();
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        QCOMPARE(child<QLineEdit>(&screen, "edtBonusJanPay")->text(), QStringLiteral("0"));

        otherCounter("UPDATE Gomast SET BonusJanPay = 700 WHERE Gono = '000001'");
        QString gift;
        test::whenModal(QStringLiteral("FrmSaun"), [&](QWidget* dialog) {
            gift = child<QLineEdit>(dialog, "DBEdit2")->text();
            qobject_cast<QDialog*>(dialog)->reject();
        });
        child<QToolButton>(&screen, "btnSaun")->click();
        QCOMPARE(gift, QStringLiteral("700"));

        // Changed again between the two dialogs, so that the sale dialog can't pass with the 700
        // read for the gift dialog.
        otherCounter("UPDATE Gomast SET BonusJanPay = 1200 WHERE Gono = '000001'");
        QString sale;
        test::whenModal(QStringLiteral("FrmSalesInPut"), [&](QWidget* dialog) {
            sale = child<QLineEdit>(dialog, "dbBonusJanPay")->text();
            qobject_cast<QDialog*>(dialog)->reject();
        });
        child<QToolButton>(&screen, "btnSales")->click();
        QCOMPARE(sale, QStringLiteral("1,200"));
    }

    void aCustomerBeingEditedIsNotThrownAway()
    {
        TFrmSales screen;
        screen.show();
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        QVERIFY(Dm->DbGomast->locate(QStringLiteral("Gono"), QStringLiteral("000002")));
        Dm->DbGomast->edit();
        Dm->DbGomast->setValue(QStringLiteral("gName"), QStringLiteral("이두리2"));
        // The same switch makes the screen read the customer again in the activation test; with
        // the cursor in Edit state that would lose the typed name.
        test::switchAwayAndBack(screen);
        QVERIFY(Dm->DbGomast->state() == TableCursor::State::Edit);
        QCOMPARE(Dm->DbGomast->text(QStringLiteral("gName")), QStringLiteral("이두리2"));
        Dm->DbGomast->cancel();
    }
};

KELDA_QTEST_MAIN(TestSalesRefresh)
#include "tst_sales_refresh.moc"
