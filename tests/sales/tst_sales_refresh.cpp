// The customer sales screen shows what another counter did to the current customer as soon as
// the screen is activated again.
#include "../customers/customer_test_support.h"
#include "dialog_driver.h"
#include "qtest_main.h"
#include "sales/ui/frm_sales.h"
#include "staff/session.h"
#include "store/create_db.h"
#include "store/dm.h"
#include "store/store.h"
#include "store_fixture.h"
#include "text/clock.h"
#include "widgets/db_grid.h"

#include <QLineEdit>
#include <QtTest>

#include <memory>

using namespace kelda;
using namespace kelda::ui;
using kelda::test::child;

class TestSalesRefresh : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::StoreFixture> f_;

private slots:
    void init()
    {
        setClock(QDateTime(QDate(2026, 12, 15), QTime(10, 30)));
        f_ = std::make_unique<test::StoreFixture>();
        CurrentUserLevel = level::Master;
        test::addCustomer(*f_, "000001", "김하나", {{"gLevel", "실버"}, {"Outpay", 1000}, {"MiPay", 0}});
        test::addCustomer(*f_, "000002", "이두리", {{"gLevel", "실버"}});
        test::refreshCursors(*Dm);
    }

    void cleanup()
    {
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

        test::switchAwayAndBack(screen);
        QCOMPARE(child<QLineEdit>(&screen, "edtOutpay")->text(), QStringLiteral("26,000"));
        QCOMPARE(child<QLineEdit>(&screen, "edtMiPay")->text(), QStringLiteral("5,000"));
        // The same customer stays current.
        QCOMPARE(Dm->DbGomast->text(QStringLiteral("Gono")), QStringLiteral("000001"));
        QCOMPARE(Dm->DbPay->recordCount(), 1);
    }

    void aCustomerBeingEditedIsNotThrownAway()
    {
        TFrmSales screen;
        screen.show();
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        QVERIFY(Dm->DbGomast->locate(QStringLiteral("Gono"), QStringLiteral("000002")));
        Dm->DbGomast->edit();
        Dm->DbGomast->setValue(QStringLiteral("gName"), QStringLiteral("이두리2"));
        test::switchAwayAndBack(screen);
        QVERIFY(Dm->DbGomast->state() == TableCursor::State::Edit);
        QCOMPARE(Dm->DbGomast->text(QStringLiteral("gName")), QStringLiteral("이두리2"));
        Dm->DbGomast->cancel();
    }
};

KELDA_QTEST_MAIN(TestSalesRefresh)
#include "tst_sales_refresh.moc"
