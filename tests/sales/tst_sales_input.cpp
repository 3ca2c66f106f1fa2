// The sale entry dialog driven as the counter uses it: lines by barcode, code and name, the
// line amounts and the payment split, add / modify / delete, the keys, confirming a sale or a
// return into the real store with its receipt, the cart emptied on every close, the remembered
// choices, unknown barcodes, refused input and a failed commit.
#include "../customers/customer_test_support.h"
#include "customers/ui/customer_widgets.h"
#include "dialog_driver.h"
#include "platform/ui/printers.h"
#include "qtest_main.h"
#include "sales/ui/frm_sales_input.h"
#include "store/connection.h"
#include "store/create_db.h"
#include "store/dm.h"
#include "store/schema_evolution.h"
#include "store/settings.h"
#include "store_fixture.h"
#include "text/clock.h"
#include "widgets/date_edit.h"
#include "widgets/db_grid.h"
#include "widgets/fonts.h"
#include "widgets/money_edit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableView>
#include <QtTest>

#include <memory>

using namespace kelda;
using namespace kelda::ui;
using kelda::test::child;
using kelda::test::whenModal;

namespace {

const QString kGreenTea = QStringLiteral("8801234567890"); // A001 녹차: 12,000 at 10 %, bought at 8,000
const QString kMilk = QStringLiteral("ABC123");            // A002 우유: 1,000, no discount, bought at 500

double money(QWidget* dialog, const char* name)
{
    const std::optional<double> v = child<MoneyEdit>(dialog, name)->value();
    if (!v)
        qFatal("%s holds no number", name);
    return *v;
}

// Replaces a box's text by typing, as the user does (so the box's edit reactions run).
void type(QWidget* dialog, const char* name, const QString& text)
{
    test::retype(dialog, name, text);
}

// A scanner types the code into the barcode box and ends it with Enter.
void scan(QWidget* dialog, const QString& barcode)
{
    test::retype(dialog, "edtbarcode", barcode);
    test::enter(dialog);
}

void key(QWidget* dialog, Qt::Key k)
{
    test::press(dialog, k);
}

} // namespace

class TestSalesInput : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::StoreFixture> f_;
    std::unique_ptr<test::Messages> messages_;

    std::unique_ptr<TFrmSalesInPut> open()
    {
        auto d = std::make_unique<TFrmSalesInPut>();
        d->show();
        if (!QTest::qWaitForWindowActive(d.get()))
            qWarning("sale entry not active");
        return d;
    }
    qlonglong count(const QString& sql, const QVariantList& binds = {})
    {
        return store::scalar(f_->db(), sql, binds).toLongLong();
    }
    QVariant value(const QString& sql, const QVariantList& binds = {})
    {
        return store::scalar(f_->db(), sql, binds);
    }
    QSqlRecord payRow()
    {
        QSqlQuery q = f_->sql("SELECT * FROM Pay ORDER BY Num DESC LIMIT 1");
        return q.next() ? q.record() : QSqlRecord();
    }

private slots:
    void initTestCase() { installFonts(); }

    void init()
    {
        setClock(QDateTime(QDate(2026, 3, 5), QTime(10, 30)));
        f_ = std::make_unique<test::StoreFixture>();
        messages_ = std::make_unique<test::Messages>();
        test::setSetup(*f_, "CashSILVER", 10);
        test::setSetup(*f_, "CreditSILVER", 5);
        test::addCustomer(*f_, "000001", "김하나", {{"gLevel", "실버"}, {"BonusJanPay", 5000}});
        f_->sql("INSERT INTO Sangpum (ComCode, SangCode, BarCode, SangName, InPay, Danga, DcRate, Jaego, SafeJaego, "
                "Prnstatus) VALUES ('0001', 'A001', ?, '녹차', 8000, 12000, 10, 20, 0, 0), "
                "('0001', 'A002', ?, '우유', 500, 1000, 0, 50, 0, 0)",
                {kGreenTea, kMilk});
        test::refreshCursors(*Dm);
        QVERIFY(Dm->DbGomast->locate(QStringLiteral("Gono"), QStringLiteral("000001")));
    }

    void cleanup()
    {
        resetPrinterNamesOverride();
        test::endDialogs();
        messages_.reset();
        f_.reset();
        setClock({});
    }

    void opensForTheCustomerAndFitsTheScreen()
    {
        auto d = open();
        QCOMPARE(d->windowTitle(), QStringLiteral("상품 판매/반품"));
        QCOMPARE(child<QLineEdit>(d.get(), "dbName")->text(), QStringLiteral("김하나"));
        QCOMPARE(child<QLineEdit>(d.get(), "dbBonusJanPay")->text(), QStringLiteral("5,000"));
        QCOMPARE(child<DateEdit>(d.get(), "edtGdate")->dateText(), QStringLiteral("2026-03-05"));
        QVERIFY(child<QRadioButton>(d.get(), "rdGubun0")->isChecked());
        QCOMPARE(child<QPushButton>(d.get(), "btnAdd")->text(), QStringLiteral("추가"));
        QVERIFY(!child<QComboBox>(d.get(), "edtCardSa")->isEnabled());
        QCOMPARE(child<QComboBox>(d.get(), "edtCardSa")->count(), 9);
        // The default focus choice is "2": the product name.
        QCOMPARE(d->focusWidget(), child<QWidget>(d.get(), "edtSangName"));

        // 1366 x 768 less a task bar, and every caption shown whole.
        const QSize min = d->minimumSizeHint();
        QVERIFY2(min.width() <= 1366 && min.height() <= 728, qPrintable(QString("%1x%2").arg(min.width()).arg(min.height())));
        QVERIFY(d->width() <= 1366 && d->height() <= 728);
        for (QAbstractButton* b : d->findChildren<QAbstractButton*>())
            if (b->isVisible() && !b->text().isEmpty())
                QVERIFY2(b->width() >= b->sizeHint().width(), qPrintable(b->text()));
        for (QLabel* l : d->findChildren<QLabel*>())
            if (l->isVisible())
                QVERIFY2(l->width() >= l->sizeHint().width(), qPrintable(l->text()));
        for (QGroupBox* g : d->findChildren<QGroupBox*>())
            QVERIFY2(g->width() >= g->fontMetrics().horizontalAdvance(g->title()) + 16, qPrintable(g->title()));
    }

    void cartLinesByBarcodeModifyAndDelete()
    {
        auto d = open();
        scan(d.get(), kGreenTea);
        QCOMPARE(f_->count("SalesTmp"), 1);
        QSqlQuery line = f_->sql("SELECT SangCode, BarCode, SangName, InPay, Danga, Su, DcRate, DcPay, SumPay FROM SalesTmp");
        QVERIFY(line.next());
        QCOMPARE(line.value(0).toString(), QStringLiteral("A001"));
        QCOMPARE(line.value(1).toString(), kGreenTea);
        QCOMPARE(line.value(2).toString(), QStringLiteral("녹차"));
        QCOMPARE(line.value(3).toDouble(), 8000.0);
        QCOMPARE(line.value(4).toDouble(), 12000.0);
        QCOMPARE(line.value(5).toDouble(), 1.0);
        QCOMPARE(line.value(6).toDouble(), 10.0);
        QCOMPARE(line.value(7).toDouble(), 1200.0);
        QCOMPARE(line.value(8).toDouble(), 12000.0);
        QCOMPARE(child<QLineEdit>(d.get(), "edtbarcode")->text(), QString());
        QCOMPARE(money(d.get(), "edtSumPay"), 12000.0);
        QCOMPARE(money(d.get(), "edtSumDcPay"), 1200.0);
        QCOMPARE(money(d.get(), "edtCashPay"), 10800.0);
        QCOMPARE(money(d.get(), "edtMiPay"), 0.0);
        QCOMPARE(child<QLineEdit>(d.get(), "edtCashPay")->text(), QStringLiteral("10,800"));

        // Case is ignored, and the same product again is a line of its own.
        scan(d.get(), kMilk.toLower());
        scan(d.get(), kMilk);
        QCOMPARE(f_->count("SalesTmp"), 3);
        QCOMPARE(count("SELECT COUNT(*) FROM SalesTmp WHERE SangCode = 'A002' AND Su = 1"), 2);
        QCOMPARE(money(d.get(), "edtSumPay"), 14000.0);

        // Enter on the first line loads it; quantity 3 and "수정" overwrite it.
        auto* grid = child<DbGrid>(d.get(), "DBGrid1");
        QVERIFY(Dm->DbSalesTemp->first());
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Return);
        QCOMPARE(child<QPushButton>(d.get(), "btnAdd")->text(), QStringLiteral("수정"));
        QCOMPARE(child<QLineEdit>(d.get(), "edtSangCode")->text(), QStringLiteral("A001"));
        QCOMPARE(money(d.get(), "edtDanga"), 12000.0);
        type(d.get(), "edtSu", "3");
        QCOMPARE(money(d.get(), "edtDcPay"), 3600.0);
        QCOMPARE(money(d.get(), "edtOutPay"), 36000.0);
        child<QPushButton>(d.get(), "btnAdd")->click();
        QCOMPARE(child<QPushButton>(d.get(), "btnAdd")->text(), QStringLiteral("추가"));
        QCOMPARE(f_->count("SalesTmp"), 3);
        QCOMPARE(value("SELECT Su FROM SalesTmp WHERE SangCode = 'A001'").toDouble(), 3.0);
        QCOMPARE(value("SELECT DcPay FROM SalesTmp WHERE SangCode = 'A001'").toDouble(), 3600.0);
        QCOMPARE(value("SELECT SumPay FROM SalesTmp WHERE SangCode = 'A001'").toDouble(), 36000.0);
        QCOMPARE(value("SELECT MIN(Num) FROM SalesTmp WHERE SangCode = 'A001'"), value("SELECT MIN(Num) FROM SalesTmp"));
        QCOMPARE(money(d.get(), "edtSumPay"), 38000.0);
        QCOMPARE(money(d.get(), "edtSumDcPay"), 3600.0);
        QCOMPARE(money(d.get(), "edtCashPay"), 34400.0);
        QCOMPARE(child<QLineEdit>(d.get(), "edtSangCode")->text(), QString()); // the line fields were cleared
        QCOMPARE(d->focusWidget(), child<QWidget>(d.get(), "edtSangName"));

        // A discount typed directly stays; only the amount follows price and quantity.
        QVERIFY(Dm->DbSalesTemp->first());
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Return);
        type(d.get(), "edtDcPay", "500");
        type(d.get(), "edtSu", "2");
        QCOMPARE(money(d.get(), "edtDcRate"), 10.0);
        QCOMPARE(money(d.get(), "edtDcPay"), 2400.0); // the quantity brings the rate back in
        type(d.get(), "edtDcPay", "500");
        QCOMPARE(money(d.get(), "edtOutPay"), 24000.0);
        QCOMPARE(money(d.get(), "edtDcRate"), 10.0);

        // Delete removes the current line at once and leaves modify mode.
        QVERIFY(Dm->DbSalesTemp->first());
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Delete);
        QCOMPARE(f_->count("SalesTmp"), 2);
        QCOMPARE(count("SELECT COUNT(*) FROM SalesTmp WHERE SangCode = 'A001'"), 0);
        QCOMPARE(child<QPushButton>(d.get(), "btnAdd")->text(), QStringLiteral("추가"));
        QCOMPARE(money(d.get(), "edtSumPay"), 2000.0);
        QCOMPARE(money(d.get(), "edtSumDcPay"), 0.0);
        QVERIFY(messages_->texts.isEmpty());
    }

    void paymentSplit_data()
    {
        QTest::addColumn<QStringList>("typing"); // "box=text", in order
        QTest::addColumn<double>("discount");
        QTest::addColumn<double>("card");
        QTest::addColumn<double>("points");
        QTest::addColumn<double>("cash");
        QTest::addColumn<double>("receivable");
        // Two green teas: total 24,000, discount 2,400.
        QTest::newRow("all cash") << QStringList{} << 2400.0 << 0.0 << 0.0 << 21600.0 << 0.0;
        QTest::newRow("card then points") << QStringList{"edtCardPay=10000", "edtUsePay=800"} << 2400.0 << 10000.0
                                          << 800.0 << 10800.0 << 0.0;
        QTest::newRow("points then card") << QStringList{"edtUsePay=800", "edtCardPay=10000"} << 2400.0 << 10000.0
                                          << 800.0 << 10800.0 << 0.0;
        QTest::newRow("cash under") << QStringList{"edtCashPay=20600"} << 2400.0 << 0.0 << 0.0 << 20600.0 << 1000.0;
        QTest::newRow("cash over") << QStringList{"edtCashPay=22600"} << 2400.0 << 0.0 << 0.0 << 22600.0 << -1000.0;
        QTest::newRow("discount total typed") << QStringList{"edtSumDcPay=5000"} << 5000.0 << 0.0 << 0.0 << 19000.0
                                              << 0.0;
        QTest::newRow("card after cash keeps the split")
            << QStringList{"edtCashPay=1000", "edtCardPay=4000"} << 2400.0 << 4000.0 << 0.0 << 17600.0 << 0.0;
    }
    void paymentSplit()
    {
        QFETCH(QStringList, typing);
        QFETCH(double, discount);
        QFETCH(double, card);
        QFETCH(double, points);
        QFETCH(double, cash);
        QFETCH(double, receivable);
        auto d = open();
        scan(d.get(), kGreenTea);
        scan(d.get(), kGreenTea);
        for (const QString& step : typing) {
            const QStringList parts = step.split(u'=');
            type(d.get(), parts[0].toLatin1().constData(), parts[1]);
        }
        QCOMPARE(money(d.get(), "edtSumDcPay"), discount);
        QCOMPARE(money(d.get(), "edtCashPay"), cash);
        QCOMPARE(money(d.get(), "edtMiPay"), receivable);

        // What the boxes show is what the transaction stores, the typed discount total included.
        key(d.get(), Qt::Key_F9);
        QVERIFY(!d->isVisible());
        const QSqlRecord pay = payRow();
        QVERIFY(!pay.isEmpty());
        QCOMPARE(pay.value("SumPay").toDouble(), 24000.0);
        QCOMPARE(pay.value("DcPay").toDouble(), discount);
        QCOMPARE(pay.value("CreditPay").toDouble(), card);
        QCOMPARE(pay.value("UsePoint").toDouble(), points);
        QCOMPARE(pay.value("CashPay").toDouble(), cash);
        QCOMPARE(pay.value("MiPay").toDouble(), receivable);
        QCOMPARE(pay.value("NetPay").toDouble(), 24000.0 - discount - 16000.0);
    }

    // A discount worked out from a rate is whole won, half a won up, where it is worked out: the
    // boxes show what is stored, and the transaction adds up in whole won.
    void aDiscountFromARateIsWholeWonAsTheBoxesShowIt()
    {
        f_->sql("INSERT INTO Sangpum (ComCode, SangCode, BarCode, SangName, InPay, Danga, DcRate, Jaego, SafeJaego, "
                "Prnstatus) VALUES ('0001', 'A003', 'T12345', '홍차', 8000, 12345, 10, 5, 0, 0), "
                "('0001', 'A004', 'T1235', '보리차', 600, 1235, 10, 5, 0, 0)");
        Dm->DbSangpum->refresh();
        auto d = open();
        scan(d.get(), QStringLiteral("T12345")); // 1,234.5
        QCOMPARE(child<QLineEdit>(d.get(), "edtSumDcPay")->text(), QStringLiteral("1,235"));
        QCOMPARE(money(d.get(), "edtSumDcPay"), 1235.0);
        scan(d.get(), QStringLiteral("T1235")); // 123.5
        QCOMPARE(value("SELECT DcPay FROM SalesTmp WHERE SangCode = 'A004'").toDouble(), 124.0);
        // Three of them, the quantity typed: 370.5 is 371, in the box and in the line.
        auto* grid = child<DbGrid>(d.get(), "DBGrid1");
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(1, 0));
        QTest::keyClick(grid, Qt::Key_Return);
        type(d.get(), "edtSu", "3");
        QCOMPARE(child<QLineEdit>(d.get(), "edtDcPay")->text(), QStringLiteral("371"));
        QCOMPARE(money(d.get(), "edtDcPay"), 371.0);
        child<QPushButton>(d.get(), "btnAdd")->click();
        QCOMPARE(value("SELECT DcPay FROM SalesTmp WHERE SangCode = 'A004'").toDouble(), 371.0);
        QCOMPARE(money(d.get(), "edtSumDcPay"), 1235.0 + 371.0);
        // Passing through the boxes changes nothing.
        for (const char* box : {"edtSumDcPay", "edtCardPay", "edtUsePay", "edtCashPay"}) {
            child<QWidget>(d.get(), box)->setFocus();
            QTest::keyClick(child<QWidget>(d.get(), box), Qt::Key_Down);
        }
        key(d.get(), Qt::Key_F9);
        QVERIFY(!d->isVisible());
        QVERIFY2(messages_->texts.isEmpty(), qPrintable(messages_->texts.join('|')));

        const QSqlRecord pay = payRow();
        const QString code = pay.value("SalesCode").toString();
        QCOMPARE(pay.value("DcPay").toDouble(), 1606.0);
        QCOMPARE(value("SELECT SUM(DcPay) FROM Sales WHERE SalesCode = ?", {code}).toDouble(), 1606.0);
        QCOMPARE(pay.value("CashPay").toDouble(), 12345.0 + 3 * 1235.0 - 1606.0);
        QCOMPARE(pay.value("MiPay").toDouble(), 0.0);
        QCOMPARE(pay.value("CashPay").toDouble() + pay.value("CreditPay").toDouble() + pay.value("UsePoint").toDouble()
                     + pay.value("MiPay").toDouble() + pay.value("DcPay").toDouble(),
                 pay.value("SumPay").toDouble());
    }

    // Money typed with a fraction of a won is refused with a message, on its box; nothing is
    // written. Points may keep their fraction.
    void aTypedFractionOfAWonIsRefused_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("price") << "edtDanga" << "1500.7" << "단가는 원 단위로 입력하십시오.";
        QTest::newRow("line discount") << "edtDcPay" << "10.5" << "할인금액은 원 단위로 입력하십시오.";
        QTest::newRow("discount total") << "edtSumDcPay" << "100.5" << "할인합계는 원 단위로 입력하십시오.";
        QTest::newRow("card") << "edtCardPay" << "1,000.5" << "카드입금은 원 단위로 입력하십시오.";
        QTest::newRow("cash") << "edtCashPay" << "5000.25" << "현금입금은 원 단위로 입력하십시오.";
    }
    void aTypedFractionOfAWonIsRefused()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        auto d = open();
        scan(d.get(), kMilk);
        const bool lineBox = box == "edtDanga" || box == "edtDcPay";
        if (lineBox)
            child<QLineEdit>(d.get(), "edtSangCode")->setText("Z9");
        type(d.get(), qPrintable(box), typed);
        if (lineBox)
            child<QPushButton>(d.get(), "btnAdd")->click();
        else
            key(d.get(), Qt::Key_F9);
        QCOMPARE(messages_->texts, QStringList{message});
        QVERIFY(d->isVisible());
        QCOMPARE(d->focusWidget(), child<QWidget>(d.get(), qPrintable(box)));
        QCOMPARE(f_->count("SalesTmp"), 1);
        QCOMPARE(f_->count("Pay"), 0);
        // Points used may be a fraction: the balance is one.
        if (!lineBox) {
            type(d.get(), qPrintable(box), "0");
            type(d.get(), "edtUsePay", "0.5");
            key(d.get(), Qt::Key_F9);
            QVERIFY(!d->isVisible());
            QCOMPARE(payRow().value("UsePoint").toDouble(), 0.5);
        }
    }

    // A line loaded for "수정" keeps the price it holds when only the quantity is changed.
    void changingTheQuantityKeepsTheFractionalPrice()
    {
        // The entry empties the cart as it opens: the line comes in afterwards.
        auto d = open();
        f_->sql("INSERT INTO SalesTmp (SangCode, BarCode, SangName, InPay, Danga, Su, DcRate, DcPay, SumPay) VALUES "
                "('A009', 'Z9', '국화차', 200.25, 333.33, 3, 12.25, 100.5, 999.99)");
        Dm->DbSalesTemp->refresh();
        auto* grid = child<DbGrid>(d.get(), "DBGrid1");
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Return);
        QCOMPARE(child<QPushButton>(d.get(), "btnAdd")->text(), QStringLiteral("수정"));
        type(d.get(), "edtSu", "2");
        child<QPushButton>(d.get(), "btnAdd")->click();
        QSqlQuery line = f_->sql("SELECT InPay, Danga, Su, DcRate, DcPay, SumPay FROM SalesTmp");
        QVERIFY(line.next());
        QCOMPARE(line.value(0).toDouble(), 200.25);
        QCOMPARE(line.value(1).toDouble(), 333.33);
        QCOMPARE(line.value(2).toDouble(), 2.0);
        QCOMPARE(line.value(3).toDouble(), 12.25);
        QCOMPARE(line.value(4).toDouble(), 82.0); // 81.67, worked out again from the rate: whole won
        QCOMPARE(line.value(5).toDouble(), 2 * 333.33);
    }

    void cardCompanyFollowsTheCardAmountAndStays()
    {
        auto d = open();
        scan(d.get(), kGreenTea);
        auto* company = child<QComboBox>(d.get(), "edtCardSa");
        QCOMPARE(company->currentIndex(), -1);
        type(d.get(), "edtCardPay", "5000");
        QVERIFY(company->isEnabled());
        company->setCurrentIndex(company->findText(QStringLiteral("신한")));
        type(d.get(), "edtCardPay", "0");
        QVERIFY(!company->isEnabled());
        QCOMPARE(company->currentText(), QStringLiteral("신한"));
        // Enter in the discount total sets the card to 0 and moves on.
        type(d.get(), "edtCardPay", "3000");
        type(d.get(), "edtSumDcPay", "1200");
        QTest::keyClick(child<QWidget>(d.get(), "edtSumDcPay"), Qt::Key_Return);
        QCOMPARE(money(d.get(), "edtCardPay"), 0.0);
        QCOMPARE(money(d.get(), "edtCashPay"), 10800.0);
        QCOMPARE(d->focusWidget(), child<QWidget>(d.get(), "edtCardPay"));
        child<QPushButton>(d.get(), "btnOk")->click();
        QCOMPARE(payRow().value("CardSa").toString(), QStringLiteral("신한"));
        QCOMPARE(payRow().value("CreditPay").toDouble(), 0.0);
    }

    void keysMoveJumpAndConfirm()
    {
        auto d = open();
        auto* danga = child<QWidget>(d.get(), "edtDanga");
        danga->setFocus();
        QTest::keyClick(danga, Qt::Key_Return);
        QCOMPARE(d->focusWidget(), child<QWidget>(d.get(), "edtSu"));
        QTest::keyClick(d->focusWidget(), Qt::Key_Down);
        QCOMPARE(d->focusWidget(), child<QWidget>(d.get(), "edtDcRate"));
        QTest::keyClick(d->focusWidget(), Qt::Key_Up);
        QTest::keyClick(d->focusWidget(), Qt::Key_Up);
        QCOMPARE(d->focusWidget(), danga);
        QTest::keyClick(danga, Qt::Key_F2);
        QCOMPARE(d->focusWidget(), child<QWidget>(d.get(), "edtCardPay"));

        // From the cart grid: F2 jumps to the card, F9 confirms.
        scan(d.get(), kMilk);
        auto* grid = child<DbGrid>(d.get(), "DBGrid1");
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_F2);
        QCOMPARE(d->focusWidget(), child<QWidget>(d.get(), "edtCardPay"));
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_F9);
        QVERIFY(!d->isVisible());
        QCOMPARE(f_->count("Pay"), 1);
    }

    // Discount and cash typed, Enter past the cash box and past the receipt box, then F9: what
    // was typed is what is stored, and no line was added on the way.
    void enterPastTheCashBoxKeepsWhatWasTyped()
    {
        auto d = open();
        scan(d.get(), kGreenTea);
        scan(d.get(), kMilk);
        type(d.get(), "edtSumDcPay", "2000");
        type(d.get(), "edtCashPay", "5000");
        QCOMPARE(money(d.get(), "edtMiPay"), 6000.0);
        key(d.get(), Qt::Key_Return);
        QCOMPARE(test::focusName(d.get()), QStringLiteral("ChkPrn"));
        key(d.get(), Qt::Key_Return);
        QCOMPARE(test::focusName(d.get()), QStringLiteral("btnOk"));
        QVERIFY(!child<QCheckBox>(d.get(), "ChkPrn")->isChecked());
        QCOMPARE(f_->count("SalesTmp"), 2);
        QCOMPARE(money(d.get(), "edtSumDcPay"), 2000.0);
        QCOMPARE(money(d.get(), "edtCashPay"), 5000.0);
        QCOMPARE(money(d.get(), "edtMiPay"), 6000.0);
        key(d.get(), Qt::Key_F9);
        QVERIFY(!d->isVisible());
        const QSqlRecord pay = payRow();
        QCOMPARE(pay.value("SumPay").toDouble(), 13000.0);
        QCOMPARE(pay.value("DcPay").toDouble(), 2000.0);
        QCOMPARE(pay.value("CashPay").toDouble(), 5000.0);
        QCOMPARE(pay.value("MiPay").toDouble(), 6000.0);
        QCOMPARE(count("SELECT COUNT(*) FROM Sales"), 2);
        QCOMPARE(count("SELECT COUNT(*) FROM Sales WHERE SumPay = 0"), 0);
    }

    // Enter from box to box through each part of the dialog, the kind, the receipt box and the
    // focus choice included: it moves on, adds no line, changes no choice and presses no button
    // but the one it ends on.
    void enterWalksEveryPart_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("stopAt");
        QTest::addColumn<QStringList>("walk");
        QTest::newRow("kind and date") << "rdGubun0" << "edtSangCode" << QStringList{"edtGdate", "edtSangCode"};
        QTest::newRow("return chosen") << "rdGubun1" << "edtSangCode" << QStringList{"edtGdate", "edtSangCode"};
        QTest::newRow("line") << "edtbarcode" << ""
                              << QStringList{"edtDanga", "edtSu", "edtDcRate", "edtDcPay", "edtOutPay", "btnAdd"};
        QTest::newRow("payment") << "edtSumDcPay" << ""
                                 << QStringList{"edtCardPay", "edtUsePay", "edtCashPay", "ChkPrn", "btnOk"};
        QTest::newRow("receipt box") << "ChkPrn" << "" << QStringList{"btnOk"};
    }
    void enterWalksEveryPart()
    {
        QFETCH(QString, start);
        QFETCH(QString, stopAt);
        QFETCH(QStringList, walk);
        auto d = open();
        if (start.startsWith("rd"))
            child<QRadioButton>(d.get(), start.toLatin1().constData())->click(); // a radio button is reached checked
        test::clickInto(d.get(), start.toLatin1().constData());
        const bool isReturn = child<QRadioButton>(d.get(), "rdGubun1")->isChecked();
        const bool printing = child<QCheckBox>(d.get(), "ChkPrn")->isChecked(); // a click into it ticks it
        QCOMPARE(test::enterWalk(d.get(), stopAt), walk);
        QVERIFY(d->isVisible());
        QCOMPARE(f_->count("SalesTmp"), 0);
        QCOMPARE(f_->count("Pay"), 0);
        QCOMPARE(child<QRadioButton>(d.get(), "rdGubun1")->isChecked(), isReturn);
        QVERIFY(child<QRadioButton>(d.get(), "initSelect1")->isChecked());
        QCOMPARE(child<QCheckBox>(d.get(), "ChkPrn")->isChecked(), printing);
        QCOMPARE(child<QPushButton>(d.get(), "btnAdd")->text(), QStringLiteral("추가"));
        QCOMPARE(money(d.get(), "edtSumPay"), 0.0);
        QVERIFY(messages_->texts.isEmpty());
        // Past the last box: on "확인" Enter confirms, which an empty cart refuses silently.
        if (walk.last() == "btnOk") {
            key(d.get(), Qt::Key_Return);
            QVERIFY(d->isVisible());
            QCOMPARE(f_->count("Pay"), 0);
        }
    }

    // Enter on the focus choice moves off it and keeps the choice.
    void enterOnTheFocusChoiceMovesOn()
    {
        auto d = open();
        test::clickInto(d.get(), "initSelect1");
        key(d.get(), Qt::Key_Return);
        QVERIFY2(!test::focusName(d.get()).startsWith("initSelect"), qPrintable(test::focusName(d.get())));
        QVERIFY(child<QRadioButton>(d.get(), "initSelect1")->isChecked());
        QCOMPARE(f_->count("SalesTmp"), 0);
        QVERIFY(d->isVisible());
    }

    // Enter on "추가" and on "확인" presses them: a line picked, Enter to the end adds it; Enter
    // to the end of the payment confirms.
    void enterToTheEndAddsAndConfirms()
    {
        auto d = open();
        whenModal("FrmSelectSangpum", [](QWidget* w) {
            test::clickInto(w, "DBGrid1");
            test::enter(w);
        });
        test::clickInto(d.get(), "edtSangName");
        test::typeText(d.get(), QStringLiteral("우유"));
        key(d.get(), Qt::Key_Return);
        QCOMPARE(test::focusName(d.get()), QStringLiteral("edtDanga"));
        QCOMPARE(test::enterWalk(d.get()), QStringList({"edtSu", "edtDcRate", "edtDcPay", "edtOutPay", "btnAdd"}));
        QCOMPARE(f_->count("SalesTmp"), 0);
        key(d.get(), Qt::Key_Return);
        QCOMPARE(f_->count("SalesTmp"), 1);
        QCOMPARE(value("SELECT SangName FROM SalesTmp").toString(), QStringLiteral("우유"));
        QCOMPARE(test::focusName(d.get()), QStringLiteral("edtSangName"));
        type(d.get(), "edtSumDcPay", "100");
        QCOMPARE(test::enterWalk(d.get()), QStringList({"edtCardPay", "edtUsePay", "edtCashPay", "ChkPrn", "btnOk"}));
        key(d.get(), Qt::Key_Return);
        QVERIFY(!d->isVisible());
        QCOMPARE(payRow().value("DcPay").toDouble(), 100.0);
        QCOMPARE(payRow().value("CashPay").toDouble(), 900.0);
    }

    // Lines another screen left in the shared cart (a receipt entry's, after a crash) are not
    // sold: the dialog opens on an empty cart.
    void linesLeftInTheCartAreNotSold()
    {
        f_->sql("INSERT INTO SalesTmp (SangCode, SangName, InPay, Danga, Su, DcRate, DcPay, SumPay, Prnstatus) "
                "VALUES ('A001', '녹차', 8000, 12000, 10, 0, 0, 80000, 1)");
        Dm->DbSalesTemp->refresh();
        auto d = open();
        QCOMPARE(f_->count("SalesTmp"), 0);
        QCOMPARE(child<QTableView>(d.get(), "DBGrid1")->model()->rowCount(), 0);
        QCOMPARE(money(d.get(), "edtSumPay"), 0.0);
        QCOMPARE(money(d.get(), "edtCashPay"), 0.0);
        scan(d.get(), kMilk);
        key(d.get(), Qt::Key_F9);
        QVERIFY(!d->isVisible());
        QCOMPARE(payRow().value("SumPay").toDouble(), 1000.0);
        QCOMPARE(payRow().value("InSumPay").toDouble(), 500.0);
        QCOMPARE(count("SELECT COUNT(*) FROM Sales"), 1);
        QCOMPARE(value("SELECT Jaego FROM Sangpum WHERE SangCode = 'A001'").toInt(), 20);
    }

    // What the shop may do on purpose but not by a slip: a question first; No returns to the
    // dialog with nothing written, Yes stores exactly what was typed.
    void slipsAskBeforeCommitting_data()
    {
        QTest::addColumn<bool>("isReturn");
        QTest::addColumn<QStringList>("typing"); // "box=text"; green tea and milk: 13,000 less 1,200
        QTest::addColumn<QString>("question");   // empty: none
        QTest::addColumn<double>("points");
        QTest::addColumn<double>("cash");
        QTest::addColumn<double>("receivable");
        const QString points = QStringLiteral("현재 적립금액이 부족합니다.\r\r계속 진행하시겠습니까?");
        QTest::newRow("points above the balance") << false << QStringList{"edtUsePay=5001"} << points << 5001.0
                                                  << 6799.0 << 0.0;
        QTest::newRow("the whole balance") << false << QStringList{"edtUsePay=5000"} << "" << 5000.0 << 6800.0 << 0.0;
        QTest::newRow("points above, return") << true << QStringList{"edtUsePay=5001"} << "" << 5001.0 << 6799.0
                                              << 0.0;
        QTest::newRow("cash below zero") << false << QStringList{"edtCardPay=12800"}
                                         << "현금입금이 -1,000원입니다.\r\r계속 진행하시겠습니까?" << 0.0 << -1000.0
                                         << 0.0;
        QTest::newRow("receivable below zero") << false << QStringList{"edtCashPay=12800"}
                                               << "미수금액이 -1,000원입니다.\r\r계속 진행하시겠습니까?" << 0.0
                                               << 12800.0 << -1000.0;
        QTest::newRow("receivable below zero, return") << true << QStringList{"edtCashPay=12800"}
                                                       << "미수금액이 -1,000원입니다.\r\r계속 진행하시겠습니까?" << 0.0
                                                       << 12800.0 << -1000.0;
        QTest::newRow("cash exactly the rest") << false << QStringList{"edtCashPay=11800"} << "" << 0.0 << 11800.0
                                               << 0.0;
    }
    void slipsAskBeforeCommitting()
    {
        QFETCH(bool, isReturn);
        QFETCH(QStringList, typing);
        QFETCH(QString, question);
        QFETCH(double, points);
        QFETCH(double, cash);
        QFETCH(double, receivable);
        auto d = open();
        if (isReturn)
            child<QRadioButton>(d.get(), "rdGubun1")->click();
        scan(d.get(), kGreenTea);
        scan(d.get(), kMilk);
        for (const QString& step : typing) {
            const QStringList parts = step.split(u'=');
            type(d.get(), parts[0].toLatin1().constData(), parts[1]);
        }
        if (!question.isEmpty()) {
            messages_->answer = false;
            key(d.get(), Qt::Key_F9);
            QCOMPARE(messages_->texts, QStringList{question});
            QCOMPARE(messages_->kinds.value(0), MessageKind::Confirmation);
            QVERIFY(d->isVisible());
            QCOMPARE(f_->count("Pay"), 0);
            QCOMPARE(f_->count("SalesCode"), 0);
            QCOMPARE(f_->count("SalesTmp"), 2);
            QCOMPARE(money(d.get(), "edtCashPay"), cash);
            QCOMPARE(money(d.get(), "edtMiPay"), receivable);
            messages_->answer = true;
            messages_->texts.clear();
        }
        key(d.get(), Qt::Key_F9);
        QCOMPARE(messages_->texts, question.isEmpty() ? QStringList() : QStringList{question});
        QVERIFY(!d->isVisible());
        const double sign = isReturn ? -1 : 1;
        const QSqlRecord pay = payRow();
        QCOMPARE(pay.value("UsePoint").toDouble(), sign * points);
        QCOMPARE(pay.value("CashPay").toDouble(), sign * cash);
        QCOMPARE(pay.value("MiPay").toDouble(), sign * receivable);
        QCOMPARE(test::customerField(*f_, "000001", "BonusJanPay").toDouble(),
                 5000 + pay.value("BonusPoint").toDouble() - pay.value("UsePoint").toDouble());
    }

    void confirmWritesSaleOrReturn_data()
    {
        QTest::addColumn<bool>("isReturn");
        QTest::newRow("sale") << false;
        QTest::newRow("return") << true;
    }
    void confirmWritesSaleOrReturn()
    {
        QFETCH(bool, isReturn);
        const double sign = isReturn ? -1 : 1;
        // The settings name a receipt printer that is not installed.
        settings::setPrinterIndex(1);
        setPrinterNamesOverride({QStringLiteral("Receipt-80mm")});
        auto d = open();
        if (isReturn)
            child<QRadioButton>(d.get(), "rdGubun1")->click();
        child<QCheckBox>(d.get(), "ChkPrn")->setChecked(true);
        scan(d.get(), kGreenTea);
        scan(d.get(), kMilk);
        scan(d.get(), kMilk);
        type(d.get(), "edtCardPay", "5000");
        auto* company = child<QComboBox>(d.get(), "edtCardSa");
        company->setCurrentIndex(company->findText(QStringLiteral("국민")));
        type(d.get(), "edtUsePay", "1000");
        QCOMPARE(money(d.get(), "edtCashPay"), 6800.0);
        type(d.get(), "edtCashPay", "6000");
        QCOMPARE(money(d.get(), "edtMiPay"), 800.0);
        QCOMPARE(d->costTotal(), 9000.0);
        key(d.get(), Qt::Key_F9);
        QVERIFY(!d->isVisible());
        // No printer here: the receipt went to a PDF, and the user is told so once.
        QCOMPARE(messages_->texts.size(), 1);

        const QSqlRecord pay = payRow();
        QCOMPARE(pay.value("Gjong").toString(), isReturn ? QStringLiteral("반품") : QStringLiteral("판매"));
        QCOMPARE(pay.value("Gono").toString(), QStringLiteral("000001"));
        QCOMPARE(pay.value("GDate").toString(), QStringLiteral("2026-03-05"));
        const QString code = pay.value("SalesCode").toString();
        QCOMPARE(code, QStringLiteral("2026030500001"));
        QCOMPARE(pay.value("SumPay").toDouble(), sign * 14000);
        QCOMPARE(pay.value("DcPay").toDouble(), sign * 1200);
        QCOMPARE(pay.value("InSumPay").toDouble(), sign * 9000);
        QCOMPARE(pay.value("CashPay").toDouble(), sign * 6000);
        QCOMPARE(pay.value("CreditPay").toDouble(), sign * 5000);
        QCOMPARE(pay.value("UsePoint").toDouble(), sign * 1000);
        QCOMPARE(pay.value("MiPay").toDouble(), sign * 800);
        QCOMPARE(pay.value("BonusPoint").toDouble(), sign * 850); // 6,000 x 10 % + 5,000 x 5 %
        QCOMPARE(pay.value("CardSa").toString(), QStringLiteral("국민"));
        QCOMPARE(pay.value("Bigo").toString(), QStringLiteral("녹차 외 2 종"));

        QCOMPARE(count("SELECT COUNT(*) FROM Sales WHERE SalesCode = ?", {code}), 3);
        QCOMPARE(value("SELECT SUM(Su) FROM Sales WHERE SalesCode = ?", {code}).toDouble(), sign * 3);
        QCOMPARE(value("SELECT SUM(SumPay) FROM Sales WHERE SalesCode = ?", {code}).toDouble(), sign * 14000);
        QCOMPARE(value("SELECT Outpay FROM Gomast WHERE Gono = '000001'").toDouble(), sign * 14000);
        QCOMPARE(value("SELECT BonusJanPay FROM Gomast WHERE Gono = '000001'").toDouble(), 5000 + sign * (850 - 1000));
        QCOMPARE(value("SELECT MiPay FROM Gomast WHERE Gono = '000001'").toDouble(), sign * 800);
        QCOMPARE(value("SELECT Jaego FROM Sangpum WHERE SangCode = 'A001'").toInt(), 20 - int(sign) * 1);
        QCOMPARE(value("SELECT Jaego FROM Sangpum WHERE SangCode = 'A002'").toInt(), 50 - int(sign) * 2);
        QCOMPARE(f_->count("SalesTmp"), 0);

        // The receipt went to a PDF (no printer here), with the cart's lines and the right heading.
        const QString pdf = f_->home().file(QStringLiteral("receipt-%1.pdf").arg(code));
        QVERIFY(QFile::exists(pdf));
        const QString notice = messages_->texts.first();
        QVERIFY2(notice.startsWith(QStringLiteral("영수증 프린터가 없어 PDF로 저장했습니다.\r")), qPrintable(notice));
        QVERIFY2(notice.contains(QDir::toNativeSeparators(pdf)), qPrintable(notice));
        QProcess text;
        text.start("pdftotext", {pdf, "-"});
        QVERIFY(text.waitForFinished(60000));
        QString printed = QString::fromUtf8(text.readAllStandardOutput());
        printed.remove(QRegularExpression("[\\s\\p{C}]"));
        QVERIFY2(printed.contains(isReturn ? QStringLiteral("반품합계:14,000") : QStringLiteral("판매합계:14,000")),
                 qPrintable(printed));
        QVERIFY(printed.contains(QStringLiteral("녹차")));
    }

    void theReceiptNoticeComesOncePerSale()
    {
        // No printer installed at all: every sale that prints its receipt says so, once.
        settings::setPrinterIndex(0);
        setPrinterNamesOverride({});
        for (int sale = 1; sale <= 2; ++sale) {
            auto d = open();
            child<QCheckBox>(d.get(), "ChkPrn")->setChecked(true);
            scan(d.get(), kMilk);
            key(d.get(), Qt::Key_F9);
            QVERIFY(!d->isVisible());
            QCOMPARE(messages_->texts.size(), sale);
        }
        // Without "영수증 출력" nothing is printed and nothing is said.
        auto d = open();
        child<QCheckBox>(d.get(), "ChkPrn")->setChecked(false);
        scan(d.get(), kMilk);
        key(d.get(), Qt::Key_F9);
        QVERIFY(!d->isVisible());
        QCOMPARE(messages_->texts.size(), 2);
        QCOMPARE(f_->count("Pay"), 3);
    }

    void cardCompaniesAreTodaysIssuers()
    {
        auto d = open();
        auto* box = child<QComboBox>(d.get(), "edtCardSa");
        QStringList offered;
        for (int i = 0; i < box->count(); ++i)
            offered.append(box->itemText(i));
        for (const char* issuer : {"신한", "삼성", "국민", "현대", "롯데", "하나", "우리", "BC", "NH농협"})
            QVERIFY2(offered.contains(QString::fromUtf8(issuer)), issuer);
        for (const char* gone : {"외환", "씨티", "LG"})
            QVERIFY2(!offered.contains(QString::fromUtf8(gone)), gone);
        QCOMPARE(box->placeholderText(), QStringLiteral("카드사 선택"));
    }

    void aQuantityNoShopCountsIsRefusedOnItsBox()
    {
        auto d = open();
        scan(d.get(), kMilk);
        auto* grid = child<DbGrid>(d.get(), "DBGrid1");
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Return); // the line into the boxes
        type(d.get(), "edtDanga", "0");        // a free sample...
        type(d.get(), "edtSu", "100000000000000000");
        child<QPushButton>(d.get(), "btnAdd")->click();
        QCOMPARE(messages_->texts.value(0), QStringLiteral("수량이 너무 큽니다.\r\r1,000,000,000 이하로 입력하십시오."));
        QCOMPARE(d->focusWidget(), child<QWidget>(d.get(), "edtSu"));
        QCOMPARE(value("SELECT Su FROM SalesTmp").toDouble(), 1.0);
        QCOMPARE(value("SELECT Danga FROM SalesTmp").toDouble(), 1000.0);
        type(d.get(), "edtSu", "3");
        child<QPushButton>(d.get(), "btnAdd")->click();
        QCOMPARE(value("SELECT Su FROM SalesTmp").toDouble(), 3.0);
        QCOMPARE(messages_->texts.size(), 1);
    }

    void closingByAnyPathEmptiesTheCartAndWritesNothing_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("Esc in a box") << "box";
        QTest::newRow("Esc in the cart") << "grid";
        QTest::newRow("cancel button") << "button";
        QTest::newRow("window closed") << "close";
    }
    void closingByAnyPathEmptiesTheCartAndWritesNothing()
    {
        QFETCH(QString, path);
        {
            auto d = open();
            // F9 on an empty cart does nothing.
            key(d.get(), Qt::Key_F9);
            QVERIFY(d->isVisible());
            QCOMPARE(f_->count("Pay"), 0);

            scan(d.get(), kGreenTea);
            QCOMPARE(f_->count("SalesTmp"), 1);
            auto leave = [&] {
                if (path == "box") {
                    test::clickInto(d.get(), "edtCashPay");
                    key(d.get(), Qt::Key_Escape);
                } else if (path == "grid") {
                    test::clickInto(d.get(), "DBGrid1");
                    key(d.get(), Qt::Key_Escape);
                } else if (path == "button") {
                    QTest::mouseClick(child<QPushButton>(d.get(), "btnCancel"), Qt::LeftButton);
                } else {
                    d->close();
                }
            };
            // A cart with lines is not thrown away without a question; No keeps it.
            const QString question = QStringLiteral("입력한 상품 내역이 있습니다.\r\r저장하지 않고 닫을까요?");
            messages_->answer = false;
            leave();
            QCOMPARE(messages_->texts, QStringList{question});
            QVERIFY(d->isVisible());
            QCOMPARE(f_->count("SalesTmp"), 1);
            messages_->answer = true;
            leave();
            QCOMPARE(messages_->texts, QStringList({question, question}));
            QVERIFY(!d->isVisible());
        }
        QCOMPARE(f_->count("SalesTmp"), 0);
        QCOMPARE(f_->count("Pay"), 0);
        QCOMPARE(f_->count("Sales"), 0);
        QCOMPARE(value("SELECT Jaego FROM Sangpum WHERE SangCode = 'A001'").toInt(), 20);
        auto again = open();
        QCOMPARE(child<QTableView>(again.get(), "DBGrid1")->model()->rowCount(), 0);
        QCOMPARE(money(again.get(), "edtSumPay"), 0.0);
        // An empty cart closes at once.
        messages_->texts.clear();
        test::clickInto(again.get(), "edtCashPay");
        key(again.get(), Qt::Key_Escape);
        QVERIFY(!again->isVisible());
        QVERIFY(messages_->texts.isEmpty());
    }

    void choicesSurviveARestart()
    {
        {
            auto d = open();
            QVERIFY(!child<QCheckBox>(d.get(), "ChkPrn")->isChecked());
            child<QCheckBox>(d.get(), "ChkPrn")->setChecked(true);
            child<QRadioButton>(d.get(), "initSelect2")->click();
            // After an added line the focus goes to the chosen box.
            scan(d.get(), kMilk);
            QVERIFY(Dm->DbSalesTemp->first());
            auto* grid = child<QWidget>(d.get(), "DBGrid1");
            grid->setFocus();
            QTest::keyClick(grid, Qt::Key_Return);
            child<QPushButton>(d.get(), "btnAdd")->click();
            QCOMPARE(d->focusWidget(), child<QWidget>(d.get(), "edtbarcode"));
            d->reject();
        }
        QVERIFY(settings::miniPrn());
        QCOMPARE(settings::salesChoice(), 2);
        QVERIFY(QFile::exists(f_->home().file("Kelda.ini")));

        // A restart: the data module and the dialog come up anew over the same program home.
        f_->closeDm();
        f_->openDm();
        QVERIFY(Dm->DbGomast->locate(QStringLiteral("Gono"), QStringLiteral("000001")));
        auto d = open();
        QVERIFY(child<QCheckBox>(d.get(), "ChkPrn")->isChecked());
        QVERIFY(child<QRadioButton>(d.get(), "initSelect2")->isChecked());
        QCOMPARE(d->focusWidget(), child<QWidget>(d.get(), "edtbarcode"));
        child<QCheckBox>(d.get(), "ChkPrn")->setChecked(false);
        child<QRadioButton>(d.get(), "initSelect0")->click();
        d->reject();
        QVERIFY(!settings::miniPrn());
        QCOMPARE(settings::salesChoice(), 0);
    }

    void unknownBarcodeOffersToRegisterTheProduct_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void unknownBarcodeOffersToRegisterTheProduct()
    {
        QFETCH(bool, yes);
        messages_->answer = yes;
        auto d = open();
        bool productDialog = false;
        if (yes) {
            whenModal("FrmSangpumInput", [&](QWidget* w) {
                productDialog = true;
                QCOMPARE(w->windowTitle(), QStringLiteral("상품등록"));
                QCOMPARE(child<QLineEdit>(w, "edtBarCode")->text(), QStringLiteral("NEW-777"));
                QVERIFY(!child<QPushButton>(w, "btnAuto")->isEnabled());
                QVERIFY(!child<QComboBox>(w, "cbPrnstatus")->isEnabled());
                child<QLineEdit>(w, "edtComCode")->setText("0001");
                child<QLineEdit>(w, "edtSangName")->setText(QStringLiteral("새 상품"));
                child<QLineEdit>(w, "edtDanga")->setText("3000");
                child<QPushButton>(w, "btnOk")->click();
            });
        }
        scan(d.get(), "NEW-777");
        QCOMPARE(messages_->texts, QStringList{QStringLiteral("등록된 상품이 없습니다.\r\r 상품을 등록하시겠습니까??")});
        QCOMPARE(productDialog, yes);
        QCOMPARE(count("SELECT COUNT(*) FROM Sangpum WHERE BarCode = 'NEW-777'"), yes ? 1 : 0);
        if (yes) {
            QCOMPARE(value("SELECT Danga FROM Sangpum WHERE BarCode = 'NEW-777'").toDouble(), 3000.0);
            QCOMPARE(value("SELECT SangName FROM Sangpum WHERE BarCode = 'NEW-777'").toString(), QStringLiteral("새 상품"));
        }
        QCOMPARE(f_->count("SalesTmp"), 0);
        QCOMPARE(child<QLineEdit>(d.get(), "edtbarcode")->text(), QString());
        // Registered, the next scan takes it into the cart.
        scan(d.get(), "new-777");
        QCOMPARE(f_->count("SalesTmp"), yes ? 1 : 0);
    }

    void pickerFindsProductsByInitialConsonants()
    {
        // The fixture's products were written with SQL of their own, as an older version left
        // them: the upgrade at its start computes their initials. New ones come through the
        // product cursor, as the product dialog posts them.
        store::setSchemaVersion(f_->db(), 0);
        CreateMissingTables(f_->db());
        TableCursor& products = *f_->dm().DbSangpum;
        for (const auto& [code, name] : {std::pair{"A003", u"녹차라떼"}, std::pair{"A004", u"노란참외"}}) {
            products.append();
            products.setValue("ComCode", "0001");
            products.setValue("SangCode", code);
            products.setValue("SangName", QString::fromUtf16(name));
            products.post();
        }
        auto d = open();
        for (const auto& [typed, names] :
             {std::pair{u"ㄴㅊ", QStringList{QStringLiteral("녹차"), QStringLiteral("녹차라떼")}},
              std::pair{u"노ㄹ", QStringList{QStringLiteral("노란참외")}}}) {
            QStringList listed;
            whenModal("FrmSelectSangpum", [&](QWidget* w) {
                auto* grid = child<QTableView>(w, "DBGrid1");
                for (int r = 0; r < grid->model()->rowCount(); ++r)
                    listed << grid->model()->index(r, 4).data().toString();
                grid->setFocus();
                QTest::keyClick(grid, Qt::Key_Return);
            });
            test::retype(d.get(), "edtSangName", QString::fromUtf16(typed));
            test::enter(d.get());
            QCOMPARE(listed, names);
            QCOMPARE(child<QLineEdit>(d.get(), "edtSangName")->text(), names.first());
        }
    }

    void pickerFillsTheLineFields()
    {
        auto d = open();
        // By name: only the matching product is listed; Enter picks it.
        int listed = -1;
        whenModal("FrmSelectSangpum", [&](QWidget* w) {
            auto* grid = child<QTableView>(w, "DBGrid1");
            listed = grid->model()->rowCount();
            grid->setFocus();
            QTest::keyClick(grid, Qt::Key_Return);
        });
        auto* name = child<QLineEdit>(d.get(), "edtSangName");
        name->setFocus();
        name->setText(QStringLiteral("녹"));
        QTest::keyClick(name, Qt::Key_Return);
        QCOMPARE(listed, 1);
        QCOMPARE(child<QLineEdit>(d.get(), "edtSangCode")->text(), QStringLiteral("A001"));
        QCOMPARE(child<QLineEdit>(d.get(), "edtSangName")->text(), QStringLiteral("녹차"));
        QCOMPARE(child<QLineEdit>(d.get(), "edtbarcode")->text(), kGreenTea);
        QCOMPARE(money(d.get(), "edtDanga"), 12000.0);
        QCOMPARE(money(d.get(), "edtSu"), 1.0);
        QCOMPARE(money(d.get(), "edtDcRate"), 10.0);
        QCOMPARE(money(d.get(), "edtDcPay"), 1200.0);
        QCOMPARE(money(d.get(), "edtOutPay"), 12000.0);
        QCOMPARE(d->focusWidget(), child<QWidget>(d.get(), "edtDanga"));
        QCOMPARE(f_->count("SalesTmp"), 0); // not in the cart before "추가"
        child<QPushButton>(d.get(), "btnAdd")->click();
        QCOMPARE(value("SELECT InPay FROM SalesTmp").toDouble(), 8000.0); // the hidden purchase price came along
        QCOMPARE(money(d.get(), "edtSumPay"), 12000.0);

        // By code: both products listed, in code order; a double-click on the second picks it.
        QStringList codes;
        whenModal("FrmSelectSangpum", [&](QWidget* w) {
            auto* grid = child<QTableView>(w, "DBGrid1");
            for (int r = 0; r < grid->model()->rowCount(); ++r)
                codes << grid->model()->index(r, 2).data().toString();
            const QModelIndex second = grid->model()->index(1, 2);
            grid->setCurrentIndex(second);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(second).center());
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(second).center());
        });
        auto* code = child<QLineEdit>(d.get(), "edtSangCode");
        code->setText("A00");
        QTest::mouseDClick(code, Qt::LeftButton);
        QCOMPARE(codes, (QStringList{"A001", "A002"}));
        QCOMPARE(child<QLineEdit>(d.get(), "edtSangName")->text(), QStringLiteral("우유"));
        QCOMPARE(money(d.get(), "edtDanga"), 1000.0);

        // Esc in the picker leaves the fields as they were.
        whenModal("FrmSelectSangpum", [&](QWidget* w) {
            auto* grid = child<QTableView>(w, "DBGrid1");
            grid->setFocus();
            QTest::keyClick(grid, Qt::Key_Escape);
        });
        QTest::keyClick(code, Qt::Key_Return);
        QCOMPARE(child<QLineEdit>(d.get(), "edtSangName")->text(), QStringLiteral("우유"));
        QCOMPARE(f_->count("SalesTmp"), 1);
    }

    void failedCommitKeepsTheDialogAndTheCart()
    {
        auto d = open();
        scan(d.get(), kGreenTea);
        scan(d.get(), kMilk);
        child<DateEdit>(d.get(), "edtGdate")->setDateText("2026-13-45");
        key(d.get(), Qt::Key_F9);
        QVERIFY(d->isVisible());
        QCOMPARE(messages_->kinds.size(), 1);
        QVERIFY(messages_->kinds[0] == MessageKind::Error);
        QCOMPARE(f_->count("SalesTmp"), 2);
        QCOMPARE(f_->count("Pay"), 0);
        QCOMPARE(f_->count("SalesCode"), 0);
        QCOMPARE(value("SELECT Jaego FROM Sangpum WHERE SangCode = 'A001'").toInt(), 20);
        // Corrected, the same cart goes through.
        child<DateEdit>(d.get(), "edtGdate")->setDateText("2026-03-04");
        key(d.get(), Qt::Key_F9);
        QVERIFY(!d->isVisible());
        QCOMPARE(payRow().value("GDate").toString(), QStringLiteral("2026-03-04"));
        QCOMPARE(count("SELECT COUNT(*) FROM Sales"), 2);
    }

    void numberBoxesRefuseTextAndTooLargeAmounts_data()
    {
        QTest::addColumn<QString>("danga");
        QTest::addColumn<QString>("su");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<bool>("added");
        QTest::newRow("amount over a trillion") << "2000000" << "1000000" << "0" << false;
        QTest::newRow("discount over a trillion") << "1000000000000" << "1" << "150" << false;
        QTest::newRow("a trillion exactly") << "1000000000000" << "1" << "0" << true;
        QTest::newRow("fraction of a piece") << "1000" << "1.5" << "10" << true;
    }
    void numberBoxesRefuseTextAndTooLargeAmounts()
    {
        QFETCH(QString, danga);
        QFETCH(QString, su);
        QFETCH(QString, rate);
        QFETCH(bool, added);
        auto d = open();
        // Letters never get into a number box.
        type(d.get(), "edtCardPay", "12a,3b");
        QCOMPARE(child<QLineEdit>(d.get(), "edtCardPay")->text(), QStringLiteral("12,3"));
        QCOMPARE(money(d.get(), "edtCardPay"), 123.0);
        type(d.get(), "edtSu", "7x");
        QCOMPARE(child<QLineEdit>(d.get(), "edtSu")->text(), QStringLiteral("7"));

        child<QLineEdit>(d.get(), "edtSangCode")->setText("Z9");
        type(d.get(), "edtDanga", danga);
        type(d.get(), "edtSu", su);
        type(d.get(), "edtDcRate", rate);
        child<QPushButton>(d.get(), "btnAdd")->click();
        QCOMPARE(f_->count("SalesTmp"), added ? 1 : 0);
        if (added) {
            QVERIFY(messages_->texts.isEmpty());
            QCOMPARE(value("SELECT Su FROM SalesTmp").toDouble(), su.toDouble());
            QCOMPARE(value("SELECT SumPay FROM SalesTmp").toDouble(), danga.toDouble() * su.toDouble());
        } else {
            QCOMPARE(messages_->texts.size(), 1);
            QVERIFY(messages_->texts[0].startsWith(QStringLiteral("금액이 너무 큽니다.")));
            QCOMPARE(child<QLineEdit>(d.get(), "edtSangCode")->text(), QStringLiteral("Z9")); // kept for correction
        }
    }
};

KELDA_QTEST_MAIN(TestSalesInput)
#include "tst_sales_input.moc"
