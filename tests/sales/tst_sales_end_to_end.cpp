// A day at the counter from end to end, through the screens only: a new customer is
// registered, buys three products scanned by barcode and pays by card, cash and a receivable,
// pays the receivable off, takes a gift for points, and the sale is deleted again. Every table
// the steps touch is checked after each step.
#include "../customers/customer_test_support.h"
#include "dialog_driver.h"
#include "qtest_main.h"
#include "sales/ui/frm_sales.h"
#include "staff/session.h"
#include "store/connection.h"
#include "store/dm.h"
#include "store_fixture.h"
#include "text/clock.h"
#include "widgets/db_grid.h"

#include <QComboBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace kelda;
using namespace kelda::ui;
using kelda::test::child;
using kelda::test::whenModal;

namespace {

// Typed over what the box holds and ended with Enter.
void typeInto(QWidget* dialog, const char* box, const QString& text)
{
    test::retype(dialog, box, text);
    test::enter(dialog);
}

} // namespace

class TestSalesEndToEnd : public QObject {
    Q_OBJECT

    std::unique_ptr<test::StoreFixture> f_;
    std::unique_ptr<test::Messages> messages_;

    QVariant one(const QString& sql, const QVariantList& binds = {}) { return store::scalar(f_->db(), sql, binds); }
    double stock(const QString& code) { return one("SELECT Jaego FROM Sangpum WHERE SangCode = ?", {code}).toDouble(); }
    double customer(const char* field) { return one(QStringLiteral("SELECT %1 FROM Gomast").arg(field)).toDouble(); }
    // The Pay.DB row of a kind: the money fields in a fixed order.
    QVariantList pay(const QString& kind)
    {
        QSqlQuery q = f_->sql("SELECT SumPay, DcPay, CashPay, CreditPay, MiPay, UsePoint, BonusPoint, InSumPay, CardSa "
                              "FROM Pay WHERE Gjong = ?",
                              {kind});
        if (!q.next())
            return {};
        QVariantList v;
        for (int i = 0; i < 8; ++i)
            v.append(q.value(i).toDouble());
        v.append(q.value(8).toString());
        return v;
    }
    QStringList lines()
    {
        QStringList out;
        QSqlQuery q = f_->sql("SELECT Gjong, SangCode, Su, SumPay FROM Sales ORDER BY Num");
        while (q.next())
            out.append(QStringLiteral("%1 %2 %3 %4").arg(q.value(0).toString(), q.value(1).toString())
                           .arg(q.value(2).toDouble()).arg(q.value(3).toDouble()));
        return out;
    }

private slots:
    void init()
    {
        setClock(QDateTime(QDate(2026, 12, 15), QTime(11, 0)));
        f_ = std::make_unique<test::StoreFixture>();
        messages_ = std::make_unique<test::Messages>();
        CurrentUserLevel = level::Master;
        test::setSetup(*f_, "CashSILVER", 10);
        test::setSetup(*f_, "CreditSILVER", 5);
        f_->sql("INSERT INTO Sangpum (SangCode, BarCode, SangName, InPay, Danga, DcRate, Jaego) VALUES "
                "('P001', '8801000000017', '한우 선물세트', 8000, 12000, 10, 20), "
                "('P002', '8801000000024', '녹차 티백', 2000, 3000, 0, 10), "
                "('P003', '8801000000031', '생수 2L', 1000, 1500, 0, 5)");
        f_->sql("INSERT INTO Saunpum (SaunCode, SaunName, Point) VALUES ('G01', '머그컵', 500), ('G02', '우산', 5000)");
        test::refreshCursors(*Dm);
    }

    void cleanup()
    {
        test::endDialogs();
        messages_.reset();
        f_.reset();
        CurrentUserLevel.clear();
        setClock({});
    }

    void aDayAtTheCounter()
    {
        TFrmSales screen;
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));

        // 1. A new customer by name.
        whenModal("InputBox", [](QWidget* w) {
            static_cast<QInputDialog*>(w)->setTextValue(QStringLiteral("홍길동"));
            static_cast<QInputDialog*>(w)->accept();
        });
        whenModal("FrmGoInput", [](QWidget* w) { QTest::mouseClick(child<QPushButton>(w, "btnOk"), Qt::LeftButton); });
        QTest::mouseClick(child<QToolButton>(&screen, "btnInsert"), Qt::LeftButton);
        QCOMPARE(f_->count("Gomast"), 1);
        QCOMPARE(one("SELECT gName FROM Gomast").toString(), QStringLiteral("홍길동"));
        for (const char* table : {"Pay", "Sales", "SalesTmp", "SalesCode", "Yeyak"})
            QCOMPARE(f_->count(table), 0);
        const double visits = customer("Incount");

        // 2. Three products by barcode; card 5,000 with a company, cash 8,300, the rest open.
        whenModal("FrmSalesInPut", [this](QWidget* w) {
            for (const char* code : {"8801000000017", "8801000000024", "8801000000031"})
                typeInto(w, "edtbarcode", QString::fromLatin1(code));
            QCOMPARE(f_->count("SalesTmp"), 3);
            QCOMPARE(child<QLineEdit>(w, "edtSumPay")->text(), QStringLiteral("16,500"));
            QCOMPARE(child<QLineEdit>(w, "edtSumDcPay")->text(), QStringLiteral("1,200"));
            typeInto(w, "edtCardPay", "5000");
            child<QComboBox>(w, "edtCardSa")->setCurrentIndex(0);
            typeInto(w, "edtCashPay", "8300");
            QCOMPARE(child<QLineEdit>(w, "edtMiPay")->text(), QStringLiteral("2,000"));
            QTest::keyClick(w->focusWidget(), Qt::Key_F9);
        });
        QTest::keyClick(child<DbGrid>(&screen, "DBGrid"), Qt::Key_Return);
        QCOMPARE(f_->count("Pay"), 1);
        // SumPay, DcPay, CashPay, CreditPay, MiPay, UsePoint, BonusPoint (830 + 250), cost, company
        QCOMPARE(pay("판매"), QVariantList({16500.0, 1200.0, 8300.0, 5000.0, 2000.0, 0.0, 1080.0, 11000.0, "BC"}));
        QCOMPARE(lines(), QStringList({"판매 P001 1 12000", "판매 P002 1 3000", "판매 P003 1 1500"}));
        QCOMPARE(stock("P001"), 19.0);
        QCOMPARE(stock("P002"), 9.0);
        QCOMPARE(stock("P003"), 4.0);
        QCOMPARE(customer("Outpay"), 16500.0);
        QCOMPARE(customer("MiPay"), 2000.0);
        QCOMPARE(customer("BonusJanPay"), 1080.0);
        QCOMPARE(customer("Incount"), visits); // registered today: today's visit is counted already
        QCOMPARE(f_->count("SalesTmp"), 0);
        QCOMPARE(one("SELECT Cnt FROM SalesCode WHERE GDate = '2026-12-15'").toInt(), 1);

        // 3. The receivable paid off in cash.
        whenModal("FrmInPay", [](QWidget* w) {
            QCOMPARE(child<QLineEdit>(w, "DBEdit2")->text(), QStringLiteral("2,000"));
            typeInto(w, "edtCashPay", "2000");
            QTest::mouseClick(child<QPushButton>(w, "btnOk"), Qt::LeftButton);
        });
        QTest::mouseClick(child<QToolButton>(&screen, "btnInpay"), Qt::LeftButton);
        QCOMPARE(f_->count("Pay"), 2);
        QCOMPARE(pay("입금"), QVariantList({0.0, 0.0, 2000.0, 0.0, -2000.0, 0.0, 200.0, 0.0, ""}));
        QCOMPARE(customer("MiPay"), 0.0);
        QCOMPARE(customer("BonusJanPay"), 1280.0);
        QCOMPARE(customer("Outpay"), 16500.0);
        QCOMPARE(f_->count("Sales"), 3);
        QCOMPARE(stock("P001"), 19.0);

        // 4. A gift for 500 points; the 5,000-point umbrella is out of reach.
        whenModal("FrmSaun", [](QWidget* w) {
            auto* gifts = child<QTableView>(w, "ODBGrid1");
            QCOMPARE(gifts->model()->rowCount(), 1);
            gifts->setFocus();
            QTest::keyClick(gifts, Qt::Key_Return);
            QCOMPARE(child<QLineEdit>(w, "edtSumPay")->text(), QStringLiteral("500"));
            QTest::mouseClick(child<QPushButton>(w, "btnOk"), Qt::LeftButton);
        });
        QTest::mouseClick(child<QToolButton>(&screen, "btnSaun"), Qt::LeftButton);
        QCOMPARE(f_->count("Pay"), 3);
        QCOMPARE(pay("사은"), QVariantList({0.0, 0.0, 0.0, 0.0, 0.0, 500.0, 0.0, 0.0, ""}));
        QCOMPARE(lines().last(), QStringLiteral("사은 G01 0 500"));
        QCOMPARE(customer("BonusJanPay"), 780.0);
        QCOMPARE(stock("P001"), 19.0);
        QCOMPARE(f_->count("SalesTmp"), 0);
        QCOMPARE(one("SELECT Cnt FROM SalesCode WHERE GDate = '2026-12-15'").toInt(), 3);

        // 5. The sale deleted from the transaction list: stock and totals go back; the payment
        // and the gift stay, so the customer now has money and points to their credit.
        auto* pays = child<DbGrid>(&screen, "DBGrid2");
        pays->setFocus();
        QVERIFY(Dm->DbPay->locate(QStringLiteral("Gjong"), QStringLiteral("판매")));
        messages_->answer = true;
        QTest::keyClick(pays, Qt::Key_Delete);
        QCOMPARE(messages_->texts.last(), QStringLiteral("선택한 판매 내역을 삭제합니다.\r\r삭제 할까요?"));
        QCOMPARE(f_->count("Pay"), 2);
        QVERIFY(pay("판매").isEmpty());
        QCOMPARE(lines(), QStringList({"사은 G01 0 500"}));
        QCOMPARE(stock("P001"), 20.0);
        QCOMPARE(stock("P002"), 10.0);
        QCOMPARE(stock("P003"), 5.0);
        QCOMPARE(customer("Outpay"), 0.0);
        QCOMPARE(customer("MiPay"), -2000.0);
        QCOMPARE(customer("BonusJanPay"), -300.0);
        QCOMPARE(f_->count("Gomast"), 1);
    }
};

KELDA_QTEST_MAIN(TestSalesEndToEnd)
#include "tst_sales_end_to_end.moc"
