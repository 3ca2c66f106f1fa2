// The receivable payment and gift dialogs driven by their controls' names on a real store:
// what one payment or one gift writes into Pay, Sales and the customer, the points warning,
// refused amounts, cancelling, and the chosen-gift work table.
#include "dialog_driver.h"
#include "qtest_main.h"
#include "sales/transactions.h"
#include "sales/ui/frm_in_pay.h"
#include "sales/ui/frm_saun.h"
#include "store/connection.h"
#include "store/dm.h"
#include "store/schema.h"
#include "store_fixture.h"
#include "text/clock.h"
#include "widgets/date_edit.h"
#include "widgets/db_grid.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QtTest>

#include <memory>

using namespace kelda;
using namespace kelda::ui;
using kelda::test::child;

namespace {

const QString kToday = QStringLiteral("2026-03-05");
const QString kPointsShort = QStringLiteral("현재 적립금액이 부족합니다.\r\r계속 진행하시겠습니까?");

} // namespace

class TestPayGift : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::StoreFixture> f_;
    std::unique_ptr<test::Messages> messages_;

    QVariant scalar(const QString& sql, const QVariantList& binds = {})
    {
        return store::scalar(f_->db(), sql, binds);
    }
    void addCustomer(const QString& gono, const QString& name, double miPay, double bonus)
    {
        f_->sql("INSERT INTO Gomast (Gono, gName, gLevel, MiPay, BonusJanPay, Outpay, Incount) "
                "VALUES (?, ?, '실버', ?, ?, 0, 0)",
                {gono, name, miPay, bonus});
        Dm->DbGomast->refresh();
        QVERIFY(Dm->DbGomast->locate("Gono", gono));
    }
    double customerField(const QString& field)
    {
        return scalar("SELECT " + field + " FROM Gomast WHERE Gono = '00001'").toDouble();
    }
    void addGifts()
    {
        f_->sql("INSERT INTO Saunpum (SaunCode, SaunName, Point) VALUES ('000001', '머그컵', 2000), "
                "('000002', '우산', 3000), ('000003', '텀블러', 3001), ('000004', '가방', 5000)");
        // A product under a gift's code shows that a gift moves no stock.
        f_->sql("INSERT INTO Sangpum (SangCode, SangName, Jaego) VALUES ('000001', '머그컵 상품', 7)");
        Dm->DbSaunpum->refresh();
        Dm->DbSangpum->refresh();
    }
    // Every row of every table, to show that nothing at all was written.
    QString snapshot()
    {
        QStringList rows;
        for (const TableDef& t : schemaTables()) {
            QSqlQuery q = f_->sql("SELECT * FROM \"" + t.name + "\"");
            while (q.next()) {
                QStringList values;
                for (int i = 0; i < q.record().count(); ++i)
                    values << q.value(i).toString();
                rows << t.name + ": " + values.join('|');
            }
        }
        return rows.join('\n');
    }
    static void setMoney(QWidget* dialog, const char* name, const QString& text)
    {
        test::retype(dialog, name, text);
    }
    static void enterKey(QWidget* w, int key)
    {
        QTest::keyClick(w, Qt::Key(key));
    }

private slots:
    void init()
    {
        setClock(QDateTime(QDate::fromString(kToday, Qt::ISODate), QTime(10, 30)));
        f_ = std::make_unique<test::StoreFixture>();
        messages_ = std::make_unique<test::Messages>();
        f_->sql("UPDATE Setup SET CashSILVER = 10, CreditSILVER = 4");
    }
    void cleanup()
    {
        test::endDialogs();
        messages_.reset();
        f_.reset();
        setClock(std::nullopt);
    }

    // ---- receivable payment ----

    void paymentShowsCustomerAndCardCompanies()
    {
        addCustomer("00001", "김하나", 30000, 8000);
        TFrmInPay dlg;
        dlg.show();
        QCOMPARE(dlg.objectName(), QStringLiteral("FrmInPay"));
        QCOMPARE(dlg.windowTitle(), QStringLiteral("입금"));
        QCOMPARE(child<DateEdit>(&dlg, "edtGdate")->dateText(), kToday);
        QCOMPARE(child<QLineEdit>(&dlg, "DBEdit1")->text(), QStringLiteral("김하나"));
        QCOMPARE(child<QLineEdit>(&dlg, "DBEdit2")->text(), QStringLiteral("30,000"));
        QCOMPARE(child<QLineEdit>(&dlg, "DBEdit3")->text(), QStringLiteral("8,000"));
        for (const char* money : {"edtCardPay", "edtCashPay", "edtBpoint"})
            QCOMPARE(child<QLineEdit>(&dlg, money)->text(), QStringLiteral("0"));

        auto* companies = child<QComboBox>(&dlg, "edtCardSa");
        QStringList items;
        for (int i = 0; i < companies->count(); ++i)
            items << companies->itemText(i);
        // The issuers of today's cards, as in the sale entry.
        QCOMPARE(items, QStringList({"BC", "신한", "삼성", "국민", "현대", "롯데", "하나", "우리", "NH농협"}));
        QCOMPARE(companies->currentIndex(), -1);
        QCOMPARE(companies->placeholderText(), QStringLiteral("카드사 선택"));
        QCOMPARE(dlg.cardCompany(), QString());

        // Enter and Down move on, Up moves back; the date box is not on the way.
        auto* cash = child<QLineEdit>(&dlg, "edtCashPay");
        cash->setFocus();
        enterKey(cash, Qt::Key_Return);
        QCOMPARE(dlg.focusWidget()->objectName(), QStringLiteral("edtBpoint"));
        enterKey(dlg.focusWidget(), Qt::Key_Down);
        QCOMPARE(dlg.focusWidget()->objectName(), QStringLiteral("edtBigo"));
        enterKey(dlg.focusWidget(), Qt::Key_Up);
        enterKey(dlg.focusWidget(), Qt::Key_Up);
        QCOMPARE(dlg.focusWidget()->objectName(), QStringLiteral("edtCashPay"));
        QVERIFY(!(child<DateEdit>(&dlg, "edtGdate")->focusPolicy() & Qt::TabFocus));
    }

    void paymentWritesRowAndTotals_data()
    {
        QTest::addColumn<QString>("cash");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("points");
        QTest::addColumn<int>("company"); // item of the card list, -1 for none
        QTest::addColumn<double>("bonusPoint");
        QTest::addColumn<QString>("cardSa");

        // Silver rates: cash 10 %, card 4 %.
        QTest::newRow("cash and points") << "20000" << "0" << "5000" << -1 << -3000.0 << "";
        QTest::newRow("card with company") << "0" << "10,000" << "0" << 1 << 400.0 << "신한";
        QTest::newRow("all three") << "5000" << "15000" << "5000" << 2 << (500.0 + 600.0 - 5000.0) << "삼성";
    }
    void paymentWritesRowAndTotals()
    {
        QFETCH(QString, cash);
        QFETCH(QString, card);
        QFETCH(QString, points);
        QFETCH(int, company);
        QFETCH(double, bonusPoint);
        QFETCH(QString, cardSa);
        addCustomer("00001", "김하나", 30000, 8000);
        TFrmInPay dlg;
        dlg.show();
        setMoney(&dlg, "edtCashPay", cash);
        setMoney(&dlg, "edtCardPay", card);
        setMoney(&dlg, "edtBpoint", points);
        child<QComboBox>(&dlg, "edtCardSa")->setCurrentIndex(company);
        child<QLineEdit>(&dlg, "edtBigo")->setText("3월분 입금");
        child<QPushButton>(&dlg, "btnOk")->click();

        QVERIFY(messages_->texts.isEmpty());
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QVERIFY(!dlg.isVisible());
        const double k = QString(cash).remove(',').toDouble(), r = QString(card).remove(',').toDouble(),
                     u = points.toDouble();
        QCOMPARE(f_->count("Pay"), 1);
        QCOMPARE(f_->count("Sales"), 0);
        QSqlQuery row = f_->sql("SELECT Gjong, Gono, GDate, SalesCode, CashPay, CreditPay, UsePoint, MiPay, BonusPoint, "
                                "SumPay, DcPay, NetPay, Bigo, CardSa FROM Pay");
        QVERIFY(row.next());
        QCOMPARE(row.value(0).toString(), QStringLiteral("입금"));
        QCOMPARE(row.value(1).toString(), QStringLiteral("00001"));
        QCOMPARE(row.value(2).toString(), kToday);
        QCOMPARE(row.value(3).toString(), QStringLiteral("2026030500001"));
        QCOMPARE(row.value(4).toDouble(), k);
        QCOMPARE(row.value(5).toDouble(), r);
        QCOMPARE(row.value(6).toDouble(), u);
        QCOMPARE(row.value(7).toDouble(), -(k + r + u));
        QCOMPARE(row.value(8).toDouble(), bonusPoint);
        for (int money : {9, 10, 11})
            QCOMPARE(row.value(money).toDouble(), 0.0);
        QCOMPARE(row.value(12).toString(), QStringLiteral("3월분 입금"));
        QCOMPARE(row.value(13).toString(), cardSa);

        QCOMPARE(customerField("MiPay"), 30000 - (k + r + u));
        QCOMPARE(customerField("BonusJanPay"), 8000 + bonusPoint);
        QCOMPARE(customerField("Incount"), 1.0);
        QVERIFY(dlg.committed());
        QCOMPARE(dlg.committed()->code, QStringLiteral("2026030500001"));
        QCOMPARE(dlg.committed()->gono, QStringLiteral("00001"));
        QCOMPARE(dlg.committed()->amount, k + r);
        QCOMPARE(dlg.committed()->points, bonusPoint - u);
        QCOMPARE(dlg.committed()->kindText(), QStringLiteral(" 입금"));
    }

    void pointsAboveBalanceAsk_data()
    {
        QTest::addColumn<double>("points");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("written");

        QTest::newRow("whole balance") << 3000.0 << false << false << true;
        QTest::newRow("1 above, no") << 3001.0 << false << true << false;
        QTest::newRow("1 above, yes") << 3001.0 << true << true << true;
    }
    void pointsAboveBalanceAsk()
    {
        QFETCH(double, points);
        QFETCH(bool, answer);
        QFETCH(bool, asked);
        QFETCH(bool, written);
        addCustomer("00001", "김하나", 30000, 3000);
        const QString before = snapshot();
        messages_->answer = answer;
        TFrmInPay dlg;
        dlg.show();
        setMoney(&dlg, "edtBpoint", QString::number(points));
        child<QPushButton>(&dlg, "btnOk")->click();

        QCOMPARE(messages_->texts.size(), asked ? 1 : 0);
        if (asked) {
            QCOMPARE(messages_->texts.first(), QStringLiteral("현재 적립금액이 부족합니다.\r\r계속 진행하시겠습니까?"));
            QCOMPARE(messages_->kinds.first(), MessageKind::Confirmation);
        }
        QVERIFY(!dlg.isVisible()); // closes also after No
        if (!written) {
            QCOMPARE(dlg.result(), int(QDialog::Rejected));
            QCOMPARE(snapshot(), before);
            return;
        }
        QCOMPARE(f_->count("Pay"), 1);
        QCOMPARE(scalar("SELECT UsePoint FROM Pay").toDouble(), points);
        QCOMPARE(customerField("BonusJanPay"), 3000 - points);
        QCOMPARE(customerField("MiPay"), 30000 - points);
    }

    // Enter through the boxes, a remark typed in Hangul, and Enter on "확인" confirms.
    void enterToTheEndConfirms()
    {
        addCustomer("00001", "김하나", 30000, 8000);
        test::whenModal("FrmInPay", [](QWidget* w) {
            QCOMPARE(test::focusName(w), QStringLiteral("edtCardPay"));
            test::retype(w, "edtCardPay", "5000");
            test::enter(w);
            QCOMPARE(test::focusName(w), QStringLiteral("edtCardSa"));
            test::enter(w);
            QCOMPARE(test::focusName(w), QStringLiteral("edtCashPay"));
            test::typeText(w, "20000");
            test::enter(w);
            test::enter(w);
            QCOMPARE(test::focusName(w), QStringLiteral("edtBigo"));
            test::typeText(w, QStringLiteral("3월분 입금"));
            QCOMPARE(test::enterWalk(w), QStringList{"btnOk"});
            test::enter(w);
        });
        TFrmInPay dlg;
        QCOMPARE(dlg.exec(), int(QDialog::Accepted));
        QVERIFY(messages_->texts.isEmpty());
        QSqlQuery row = f_->sql("SELECT CashPay, CreditPay, UsePoint, MiPay, Bigo FROM Pay");
        QVERIFY(row.next());
        QCOMPARE(row.value(0).toDouble(), 20000.0);
        QCOMPARE(row.value(1).toDouble(), 5000.0);
        QCOMPARE(row.value(2).toDouble(), 0.0);
        QCOMPARE(row.value(3).toDouble(), -25000.0);
        QCOMPARE(row.value(4).toString(), QStringLiteral("3월분 입금"));
        QCOMPARE(customerField("MiPay"), 5000.0);
    }

    // Paying more than is owed may be meant (money on account), but is asked first: No goes
    // back to the dialog with nothing written.
    void paymentAboveTheReceivableAsks_data()
    {
        QTest::addColumn<QString>("cash");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("points");
        QTest::addColumn<QString>("question"); // empty: none
        QTest::newRow("all that is owed") << "20000" << "10000" << "0" << "";
        QTest::newRow("1 above") << "20001" << "10000" << "0"
                                 << "입금액 30,001원이 미수금액 30,000원보다 많습니다.\r\r계속 진행하시겠습니까?";
        QTest::newRow("points make it above") << "30000" << "0" << "1"
                                              << "입금액 30,001원이 미수금액 30,000원보다 많습니다.\r\r계속 진행하시겠습니까?";
    }
    void paymentAboveTheReceivableAsks()
    {
        QFETCH(QString, cash);
        QFETCH(QString, card);
        QFETCH(QString, points);
        QFETCH(QString, question);
        addCustomer("00001", "김하나", 30000, 8000);
        const QString before = snapshot();
        TFrmInPay dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        test::retype(&dlg, "edtCashPay", cash);
        test::retype(&dlg, "edtCardPay", card);
        test::retype(&dlg, "edtBpoint", points);
        if (!question.isEmpty()) {
            messages_->answer = false;
            QTest::mouseClick(child<QPushButton>(&dlg, "btnOk"), Qt::LeftButton);
            QCOMPARE(messages_->texts, QStringList{question});
            QVERIFY(dlg.isVisible());
            QCOMPARE(snapshot(), before);
            messages_->answer = true;
            messages_->texts.clear();
        }
        QTest::mouseClick(child<QPushButton>(&dlg, "btnOk"), Qt::LeftButton);
        QCOMPARE(messages_->texts, question.isEmpty() ? QStringList() : QStringList{question});
        QVERIFY(!dlg.isVisible());
        const double paid = cash.toDouble() + card.toDouble() + points.toDouble();
        QCOMPARE(scalar("SELECT MiPay FROM Pay").toDouble(), -paid);
        QCOMPARE(customerField("MiPay"), 30000 - paid);
    }

    void refusedInputWritesNothing_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");    // what the box holds after typing
        QTest::addColumn<QString>("message");  // empty: the payment is written

        const QString tooBig = "금액이 너무 큽니다.\r\r1,000,000,000,000원 이하로 입력하십시오.";
        QTest::newRow("letters refused") << "edtCashPay" << "1a2b,0x00" << "12,000" << "";
        // Taken, after the question about paying more than is owed.
        QTest::newRow("a trillion") << "edtCashPay" << "1000000000000" << "1000000000000"
                                    << "입금액 1,000,000,000,000원이 미수금액 30,000원보다 많습니다.\r\r계속 진행하시겠습니까?";
        QTest::newRow("above a trillion") << "edtCashPay" << "1000000000001" << "1000000000001" << "현금입금 " + tooBig;
        QTest::newRow("card above") << "edtCardPay" << "2000000000000" << "2000000000000" << "카드입금 " + tooBig;
        QTest::newRow("points below") << "edtBpoint" << "-1000000000001" << "-1000000000001" << "적립금사용 " + tooBig;
        QTest::newRow("lone sign") << "edtBpoint" << "-" << "-" << "적립금사용 금액을 숫자로 입력하십시오.";
        // Money is whole won.
        QTest::newRow("cash with a fraction") << "edtCashPay" << "1500.7" << "1500.7" << "현금입금은 원 단위로 입력하십시오.";
        QTest::newRow("card with a fraction") << "edtCardPay" << "0.5" << "0.5" << "카드입금은 원 단위로 입력하십시오.";
    }
    void refusedInputWritesNothing()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, message);
        addCustomer("00001", "김하나", 30000, 3000);
        const QString before = snapshot();
        TFrmInPay dlg;
        dlg.show();
        auto* edit = child<QLineEdit>(&dlg, box.toLatin1().constData());
        edit->setFocus();
        edit->clear();
        QTest::keyClicks(edit, typed);
        QCOMPARE(edit->text(), shown);
        child<QPushButton>(&dlg, "btnOk")->click();
        if (message.isEmpty() || messages_->kinds.value(0) == MessageKind::Confirmation) {
            QCOMPARE(messages_->texts, message.isEmpty() ? QStringList() : QStringList{message});
            QCOMPARE(f_->count("Pay"), 1);
            QCOMPARE(scalar("SELECT CashPay FROM Pay").toDouble(), QString(shown).remove(',').toDouble());
            return;
        }
        QCOMPARE(messages_->texts, QStringList{message});
        QVERIFY(dlg.isVisible()); // the user corrects the amount
        QCOMPARE(snapshot(), before);
    }

    void paymentCancelAndStoreErrorWriteNothing()
    {
        addCustomer("00001", "김하나", 30000, 3000);
        const QString before = snapshot();
        {
            TFrmInPay dlg;
            dlg.show();
            setMoney(&dlg, "edtCashPay", "10000");
            child<QPushButton>(&dlg, "btnCancel")->click();
            QCOMPARE(dlg.result(), int(QDialog::Rejected));
            QVERIFY(!dlg.isVisible());
        }
        QCOMPARE(snapshot(), before);

        // A date the store refuses: the error shows and the dialog stays for a correction.
        TFrmInPay dlg;
        dlg.show();
        setMoney(&dlg, "edtCashPay", "10000");
        child<DateEdit>(&dlg, "edtGdate")->setDateText("");
        child<QPushButton>(&dlg, "btnOk")->click();
        QCOMPARE(messages_->kinds, QList<MessageKind>{MessageKind::Error});
        QVERIFY(dlg.isVisible());
        QCOMPARE(snapshot(), before);
        child<DateEdit>(&dlg, "edtGdate")->setDateText("2026-03-04");
        child<QPushButton>(&dlg, "btnOk")->click();
        QVERIFY(!dlg.isVisible());
        QCOMPARE(scalar("SELECT GDate FROM Pay").toString(), QStringLiteral("2026-03-04"));
    }

    void paymentRunsModally()
    {
        addCustomer("00001", "김하나", 30000, 3000);
        test::whenModal("FrmInPay", [](QWidget* w) {
            child<QLineEdit>(w, "edtCashPay")->setText("1000");
            child<QPushButton>(w, "btnOk")->click();
        });
        TFrmInPay dlg;
        QCOMPARE(dlg.exec(), int(QDialog::Accepted));
        QCOMPARE(customerField("MiPay"), 29000.0);
    }

    // ---- gifts ----

    void giftListShowsWhatTheBalanceCovers()
    {
        addCustomer("00001", "이두리", 0, 3000);
        addGifts();
        // A line left behind by an interrupted screen is not given away.
        f_->sql("INSERT INTO SalesTmp (SangCode, SangName, SumPay) VALUES ('X', '남은 줄', 9999)");
        TFrmSaun dlg;
        dlg.show();
        QCOMPARE(dlg.objectName(), QStringLiteral("FrmSaun"));
        QCOMPARE(dlg.windowTitle(), QStringLiteral("사은품 지급"));
        QCOMPARE(child<DateEdit>(&dlg, "edtGdate")->dateText(), kToday);
        QCOMPARE(child<QLineEdit>(&dlg, "DBEdit1")->text(), QStringLiteral("이두리"));
        QCOMPARE(child<QLineEdit>(&dlg, "DBEdit2")->text(), QStringLiteral("3,000"));
        QCOMPARE(child<QLineEdit>(&dlg, "edtSumPay")->text(), QStringLiteral("0"));
        QCOMPARE(f_->count("SalesTmp"), 0);

        auto* list = child<QTableView>(&dlg, "ODBGrid1");
        QAbstractItemModel* m = list->model();
        QCOMPARE(m->rowCount(), 2);
        QStringList names, titles;
        for (int r = 0; r < m->rowCount(); ++r)
            names << m->index(r, 2).data().toString();
        QCOMPARE(names, QStringList({"머그컵", "우산"}));
        for (int c = 0; c < m->columnCount(); ++c)
            if (!list->isColumnHidden(c))
                titles << m->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(titles, QStringList({"사은코드", "사은품명", "지급 적립금"}));
        QCOMPARE(m->index(1, 3).data().toString(), QStringLiteral("3,000"));
        QCOMPARE(dlg.focusWidget(), list);
    }

    void chooseRemoveAndConfirmGifts()
    {
        addCustomer("00001", "이두리", 0, 3000);
        addGifts();
        TFrmSaun dlg;
        dlg.show();
        auto* list = child<QTableView>(&dlg, "ODBGrid1");
        auto* chosen = child<DbGrid>(&dlg, "ODBGrid2");
        auto* sum = child<QLineEdit>(&dlg, "edtSumPay");

        // The 2,000-point mug twice (Enter, then a double click), the umbrella once.
        list->setCurrentIndex(list->model()->index(0, 1));
        QTest::keyClick(list, Qt::Key_Return);
        const QRect mug = list->visualRect(list->model()->index(0, 2));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, mug.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, mug.center());
        QCOMPARE(sum->text(), QStringLiteral("4,000"));
        list->setCurrentIndex(list->model()->index(1, 1));
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(sum->text(), QStringLiteral("7,000"));
        QCOMPARE(chosen->model()->rowCount(), 3);
        QSqlQuery line = f_->sql("SELECT SangCode, SangName, SumPay, InPay, Danga, Su, DcRate, DcPay FROM SalesTmp "
                                 "ORDER BY Num DESC");
        QVERIFY(line.next());
        QCOMPARE(line.value(0).toString(), QStringLiteral("000002"));
        QCOMPARE(line.value(1).toString(), QStringLiteral("우산"));
        QCOMPARE(line.value(2).toDouble(), 3000.0);
        for (int zero = 3; zero <= 7; ++zero)
            QCOMPARE(line.value(zero).toDouble(), 0.0);

        // Delete takes the umbrella out again.
        chosen->setCurrentIndex(chosen->model()->index(2, chosen->source()->columnOf("SumPay")));
        QTest::keyClick(chosen, Qt::Key_Delete);
        QCOMPARE(sum->text(), QStringLiteral("4,000"));
        QCOMPARE(dlg.total(), 4000.0);
        QCOMPARE(f_->count("SalesTmp"), 2);
        QCOMPARE(scalar("SELECT COUNT(*) FROM SalesTmp WHERE SangCode = '000002'").toInt(), 0);

        child<QPushButton>(&dlg, "btnOk")->click();
        QCOMPARE(messages_->texts, QStringList{kPointsShort}); // 4,000 points against 3,000
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(customerField("BonusJanPay"), -1000.0);
        QCOMPARE(f_->count("Pay"), 1);
        QSqlQuery pay = f_->sql("SELECT Gjong, GDate, UsePoint, Bigo, SalesCode, CashPay, CreditPay, MiPay, BonusPoint, "
                                "SumPay, DcPay, NetPay FROM Pay");
        QVERIFY(pay.next());
        QCOMPARE(pay.value(0).toString(), QStringLiteral("사은"));
        QCOMPARE(pay.value(1).toString(), kToday);
        QCOMPARE(pay.value(2).toDouble(), 4000.0);
        QCOMPARE(pay.value(3).toString(), QStringLiteral("머그컵 외 1 종"));
        const QString code = pay.value(4).toString();
        for (int money = 5; money <= 11; ++money)
            QCOMPARE(pay.value(money).toDouble(), 0.0);
        QSqlQuery lines = f_->sql("SELECT Gjong, SangCode, SangName, SumPay FROM Sales WHERE SalesCode = ? ORDER BY Num", {code});
        int n = 0;
        while (lines.next()) {
            ++n;
            QCOMPARE(lines.value(0).toString(), QStringLiteral("사은"));
            QCOMPARE(lines.value(1).toString(), QStringLiteral("000001"));
            QCOMPARE(lines.value(2).toString(), QStringLiteral("머그컵"));
            QCOMPARE(lines.value(3).toDouble(), 2000.0);
        }
        QCOMPARE(n, 2);
        QCOMPARE(scalar("SELECT Jaego FROM Sangpum WHERE SangCode = '000001'").toInt(), 7);
        QCOMPARE(f_->count("SalesTmp"), 0);
    }

    // Gifts beyond the point balance are asked about; No goes back to the dialog with the
    // chosen gifts kept and nothing written.
    void giftsAboveTheBalanceAsk()
    {
        addCustomer("00001", "이두리", 0, 3000);
        addGifts();
        TFrmSaun dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        // The date box moves on to the gift list, where Enter chooses.
        test::clickInto(&dlg, "edtGdate");
        QCOMPARE(test::enterWalk(&dlg, "ODBGrid1"), QStringList{"ODBGrid1"});
        test::enter(&dlg);
        QCOMPARE(child<QLineEdit>(&dlg, "edtSumPay")->text(), QStringLiteral("2,000"));
        test::enter(&dlg);
        QCOMPARE(child<QLineEdit>(&dlg, "edtSumPay")->text(), QStringLiteral("4,000"));

        messages_->answer = false;
        child<QPushButton>(&dlg, "btnOk")->setFocus(Qt::TabFocusReason); // where Tab brings it
        test::enter(&dlg); // Enter on "확인" presses it
        QCOMPARE(messages_->texts, QStringList{kPointsShort});
        QVERIFY(dlg.isVisible());
        QCOMPARE(f_->count("SalesTmp"), 2);
        QCOMPARE(f_->count("Pay"), 0);
        QCOMPARE(customerField("BonusJanPay"), 3000.0);

        messages_->answer = true;
        test::enter(&dlg);
        QVERIFY(!dlg.isVisible());
        QCOMPARE(messages_->texts, QStringList({kPointsShort, kPointsShort}));
        QCOMPARE(scalar("SELECT UsePoint FROM Pay").toDouble(), 4000.0);
        QCOMPARE(customerField("BonusJanPay"), -1000.0);
    }

    void emptyGiftListSaysSo()
    {
        addCustomer("00001", "이두리", 0, 1000);
        addGifts();
        TFrmSaun dlg;
        dlg.show();
        auto* list = child<QTableView>(&dlg, "ODBGrid1");
        QCOMPARE(list->model()->rowCount(), 0);
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(messages_->texts, QStringList{"사은할 품목이 없습니다."});
        QCOMPARE(f_->count("SalesTmp"), 0);
        // Delete with nothing chosen removes nothing.
        QTest::keyClick(child<QTableView>(&dlg, "ODBGrid2"), Qt::Key_Delete);
        QCOMPARE(child<QLineEdit>(&dlg, "edtSumPay")->text(), QStringLiteral("0"));
    }

    void giftCancelAndStoreErrorKeepTheBalance()
    {
        addCustomer("00001", "이두리", 0, 3000);
        addGifts();
        {
            TFrmSaun dlg;
            dlg.show();
            QTest::keyClick(child<QTableView>(&dlg, "ODBGrid1"), Qt::Key_Return);
            QCOMPARE(f_->count("SalesTmp"), 1);
            child<QPushButton>(&dlg, "btnCancel")->click();
            QCOMPARE(dlg.result(), int(QDialog::Rejected));
        }
        QCOMPARE(customerField("BonusJanPay"), 3000.0);
        QCOMPARE(f_->count("SalesTmp"), 0);
        QCOMPARE(f_->count("Pay"), 0);

        // A date the store refuses: the error shows, the chosen gift stays, nothing is written.
        TFrmSaun dlg;
        dlg.show();
        QTest::keyClick(child<QTableView>(&dlg, "ODBGrid1"), Qt::Key_Return);
        child<DateEdit>(&dlg, "edtGdate")->setDateText("");
        child<QPushButton>(&dlg, "btnOk")->click();
        QCOMPARE(messages_->kinds, QList<MessageKind>{MessageKind::Error});
        QVERIFY(dlg.isVisible());
        QCOMPARE(f_->count("SalesTmp"), 1);
        QCOMPARE(child<QLineEdit>(&dlg, "edtSumPay")->text(), QStringLiteral("2,000"));
        QCOMPARE(f_->count("Pay"), 0);
        QCOMPARE(f_->count("SalesCode"), 0);
        QCOMPARE(customerField("BonusJanPay"), 3000.0);
        dlg.reject(); // Esc and the window's close button end here as well
        QCOMPARE(f_->count("SalesTmp"), 0);
    }
};

KELDA_QTEST_MAIN(TestPayGift)
#include "tst_pay_gift.moc"
