// Every entry dialog opened on a stored row and confirmed without a change leaves the database
// exactly as it was: fractional money and rates, and list values the dialog does not offer,
// come back as they were stored. Each dialog is opened the way the program opens it (its
// screen from the screen registry) and confirmed with the dialog's own keys or buttons.
#include "app/frame.h"
#include "dialog_driver.h"
#include "platform/ini_file.h"
#include "qtest_main.h"
#include "staff/session.h"
#include "store/connection.h"
#include "store/dm.h"
#include "store/schema.h"
#include "store/settings.h"
#include "store_fixture.h"
#include "text/clock.h"
#include "widgets/messages.h"
#include "widgets/screens.h"

#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QtTest>

#include <functional>
#include <memory>

using namespace kelda;
using namespace kelda::ui;
using kelda::test::child;
using kelda::test::closeModals;
using kelda::test::whenModal;

namespace {

void key(QWidget* w, int k)
{
    QTest::keyClick(w, Qt::Key(k));
}

void click(QWidget* parent, const char* button)
{
    QWidget* b = child<QWidget>(parent, button);
    QVERIFY2(b->isEnabled(), button);
    QTest::mouseClick(b, Qt::LeftButton);
}

// "수정" on a line loaded into the line fields: the button says so, and "추가" again after.
void modifyLoadedLine(QWidget* dialog)
{
    auto* button = child<QPushButton>(dialog, "btnAdd");
    QCOMPARE(button->text(), QStringLiteral("수정"));
    click(dialog, "btnAdd");
    QCOMPARE(button->text(), QStringLiteral("추가"));
}

// The middle of a row's first visible cell.
QPoint rowPoint(QTableView* view, int row)
{
    int column = 0;
    while (view->isColumnHidden(column))
        ++column;
    return view->visualRect(view->model()->index(row, column)).center();
}

// A click on a row of a list, as the user picks it.
void clickRow(QWidget* parent, const char* grid, int row = 0)
{
    auto* view = child<QTableView>(parent, grid);
    QVERIFY2(view->model()->rowCount() > row, grid);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rowPoint(view, row));
    QCOMPARE(view->currentIndex().row(), row);
}

// The ways a register screen opens its dialog on the row picked in its list "DBGrid1": Enter
// on the list, or "수정".
void enterOnRow(QWidget* screen)
{
    clickRow(screen, "DBGrid1");
    key(child<QWidget>(screen, "DBGrid1"), Qt::Key_Return);
}

void editRow(QWidget* screen)
{
    clickRow(screen, "DBGrid1");
    click(screen, "btnEdit");
}

// Every row of every table, each value with its storage type, in row order.
QString dump(const QSqlDatabase& db)
{
    QString out;
    for (const TableDef& t : schemaTables()) {
        out += QStringLiteral("[%1]\n").arg(t.name);
        QSqlQuery q = store::exec(db, QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(t.name));
        while (q.next()) {
            const QSqlRecord r = q.record();
            for (int i = 0; i < r.count(); ++i) {
                const QVariant v = r.value(i);
                QString shown;
                if (v.isNull())
                    shown = QStringLiteral("NULL");
                else if (v.typeId() == QMetaType::Double)
                    shown = QStringLiteral("real:") + QString::number(v.toDouble(), 'g', 17);
                else if (v.typeId() == QMetaType::QByteArray)
                    shown = QStringLiteral("blob:") + QString::fromLatin1(v.toByteArray().toHex());
                else
                    shown = QString::fromLatin1(v.typeName()) + u':' + v.toString();
                out += r.fieldName(i) + u'=' + shown + u' ';
            }
            out += u'\n';
        }
    }
    return out;
}

// The rows of one dump that the other does not hold, both ways.
QString differences(const QString& before, const QString& after)
{
    const QStringList a = before.split(u'\n'), b = after.split(u'\n');
    QString out;
    for (const QString& line : a)
        if (!b.contains(line))
            out += QStringLiteral("\n  before: ") + line;
    for (const QString& line : b)
        if (!a.contains(line))
            out += QStringLiteral("\n  after:  ") + line;
    return out;
}

// One entry dialog: the menu screen that leads to it, what the user does there to open it, and
// how the user confirms it. A dialog that edits a line of a list stays open after "수정".
struct Case {
    const char* name;
    const char* screen;       // the screen registry's name (the menu item)
    const char* screenObject; // the screen's window
    std::function<void(QWidget* screen)> open; // empty: the screen is the dialog itself
    const char* dialogObject;
    std::function<void(QWidget* dialog)> prepare; // lines that live only while the dialog is open
    std::function<void(QWidget* dialog)> confirm;
    bool staysOpen = false;
};

} // namespace

class TestConfirmUnchanged : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::StoreFixture> f_;
    QStringList messages_;

    void seed()
    {
        // A customer with money the display rounds, and levels, sex and mail choices the lists
        // do not offer (an imported register), in charge of a member who has since left.
        f_->sql("INSERT INTO Gomast (Gono, gName, gLevel, BirthDay, BEm, YbirthDay, MarryDay, MEm, YMarryDay, Sex, Nai, "
                "Tel1, HandPhone, Post1, Juso11, Juso12, Company, IssueCnt, Incount, Outpay, MiPay, BonusJanPay, "
                "FirstDate, LastDate, Dmyn, Dmto, DamdangName, Email, Memo) VALUES ('00001', '김하나', 'VVIP', "
                "'1975-03-09', '양', '2019-03-09', '2001-10-03', '음', '2019-11-08', 'M', 52, '02-555-0101', "
                "'010-1234-5678', '06236', '서울 강남구 역삼동  ', '12번지', '한빛상사', 2, 7, 333.33, 99.5, 1234.5, "
                "'2019-01-02', '2019-05-06', 'Y', 'H', '퇴사자', 'kim@example.com', '단골')");
        // A product, a supplier and a gift with prices, a rate and points the display rounds.
        f_->sql("INSERT INTO Company (Code, Sangho, SaNo, CeoName, Tel, Juso1, Damdang) VALUES ('0001', '가나상사', "
                "'123-45-67890', '박대표', '02-111-2222', '서울 중구', '최담당')");
        f_->sql("INSERT INTO Sangpum (ComCode, SangCode, BarCode, SangName, InPay, Danga, DcRate, Jaego, SafeJaego, "
                "Prnstatus) VALUES ('0001', '000100001', '8800001000011', '녹차', 1234.5, 333.33, 12.25, 7, 2, 1)");
        f_->sql("INSERT INTO Saunpum (SaunCode, SaunName, Point) VALUES ('000001', '머그컵', 1234.5)");
        // A receipt at a fractional price, dated today so that the list shows it.
        const QDate today = Today();
        f_->sql("INSERT INTO SangInOut (GJong, ComCode, GDate, GWeek, GTime, SangCode, Barcode, SangName, Danga, Su, "
                "OutPay) VALUES ('매입', '0001', ?, '화', '09:30', '000100001', '8800001000011', '녹차', 1234.5, 3, "
                "3703.5)",
                {today.toString(QStringLiteral("yyyy-MM-dd"))});
        // A member whose level is none of the three, and whose birthday has no calendar yet.
        f_->sql("INSERT INTO Damdang (dName, Passwd, Level, BirthDay, Em, YBirthDay, Tel1, handphone) VALUES "
                "('한매니저', 'x', '관리자', '1980-05-17', '', '2019-05-17', '031-222-3333', '010-9999-0000')");
        // Rates with a quarter percent and a port the list does not offer.
        f_->sql("UPDATE Setup SET Port = 'USB1', CashVIP = 12.25, CreditVIP = 2.5, CashGOLD = 7.75, ReadEnd = 5, "
                "BackupChk = 7, Title = '카드 문구'");
        for (TableCursor* c : Dm->cursors())
            c->refresh();
    }

    static QList<Case> cases()
    {
        return {
            {"customer", "menuSales", "FrmSales",
             [](QWidget* s) {
                 clickRow(s, "DBGrid");
                 click(s, "btnEdit");
             },
             "FrmGoInput", {}, [](QWidget* d) { key(child<QWidget>(d, "edtgName"), Qt::Key_F9); }},
            {"product", "menuSangpum", "FrmSangpum",
             enterOnRow,
             "FrmSangpumInput", {}, [](QWidget* d) { click(d, "btnOk"); }},
            {"supplier", "menuCompany", "FrmCompany",
             enterOnRow,
             "FrmCompanyInput", {}, [](QWidget* d) { click(d, "btnOk"); }},
            {"gift", "menuSaunpum", "FrmSaunpum",
             enterOnRow,
             "FrmSaunpumInput", {}, [](QWidget* d) { click(d, "btnOk"); }},
            {"staff", "menuDamdang", "FrmDamdang",
             editRow,
             "FrmDamdangInput", {}, [](QWidget* d) { click(d, "btnOk"); }},
            {"settings", "menuSetup", "FrmSetup", {}, "FrmSetup", {}, [](QWidget* d) { click(d, "btnApply"); }},
            {"stock movement", "menuImport", "FrmSangInOut",
             editRow,
             "FrmSangInOutEdit", {}, [](QWidget* d) { click(d, "btnApply"); }},
            {"stock entry line", "menuImport", "FrmSangInOut", [](QWidget* s) { click(s, "btnAdd"); },
             "FrmSangInoutInput",
             [](QWidget*) {
                 // A line as the entry takes it from a product with a fractional price.
                 store::exec(Dm->database,
                             QStringLiteral("INSERT INTO SalesTmp (SangCode, BarCode, SangName, InPay, Danga, Su, "
                                            "SumPay, Prnstatus) VALUES ('000100001', '8800001000011', '녹차', 1234.5, "
                                            "333.33, 3, 3703.5, 1)"));
                 Dm->DbSalesTemp->refresh();
             },
             [](QWidget* d) {
                 auto* grid = child<QTableView>(d, "DBGrid1");
                 clickRow(d, "DBGrid1");
                 QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, rowPoint(grid, 0));
                 modifyLoadedLine(d);
             },
             true},
            {"cart line", "menuSales", "FrmSales",
             [](QWidget* s) {
                 clickRow(s, "DBGrid");
                 click(s, "btnSales");
             },
             "FrmSalesInPut",
             // The entry empties the cart as it opens: the line comes in afterwards.
             [](QWidget*) {
                 store::exec(Dm->database,
                             "INSERT INTO SalesTmp (SangCode, BarCode, SangName, InPay, Danga, Su, DcRate, DcPay, SumPay) "
                             "VALUES ('000100001', '8800001000011', '녹차', 1234.5, 333.33, 3, 12.25, 100.5, 999.99)");
                 Dm->DbSalesTemp->refresh();
             },
             [](QWidget* d) {
                 clickRow(d, "DBGrid1");
                 key(child<QWidget>(d, "DBGrid1"), Qt::Key_Return);
                 modifyLoadedLine(d);
             },
             true},
        };
    }

private slots:
    void initTestCase() { registerAllScreens(); }

    void init()
    {
        setClock(QDateTime(QDate(2031, 7, 14), QTime(12, 0)));
        f_ = std::make_unique<test::StoreFixture>();
        messages_.clear();
        setMessageHandler([this](MessageKind, const QString& text) {
            messages_.append(text);
            return true;
        });
        IniFile ini = settings::keldaIni();
        WriteAutoUpdate(ini, false);
        CurrentUserName = QStringLiteral("한매니저");
        CurrentUserLevel = QStringLiteral("관리자");
        seed();
    }

    void cleanup()
    {
        closeModals();
        setMessageHandler({});
        f_.reset();
        CurrentUserName.clear();
        CurrentUserLevel.clear();
        setClock({});
    }

    void confirmingWithoutAChangeChangesNothing_data()
    {
        QTest::addColumn<int>("index");
        const QList<Case> all = cases();
        for (int i = 0; i < all.size(); ++i)
            QTest::newRow(all[i].name) << i;
    }

    void confirmingWithoutAChangeChangesNothing()
    {
        QFETCH(int, index);
        const Case c = cases().at(index);
        // The cart of the sale entry holds a line with a fractional price, rate and discount
        // (left there as a crash leaves it: the entry shows it).
        QString before = dump(f_->db());
        QString after;
        bool screenShown = false, dialogShown = false, dialogClosed = false, screenClosed = false;

        const auto runDialog = [&](QWidget* d) {
            dialogShown = true;
            QPointer<QWidget> dialog(d);
            if (c.prepare) {
                c.prepare(d);
                before = dump(f_->db());
            }
            c.confirm(d);
            if (c.staysOpen && dialog && dialog->isVisible()) {
                after = dump(f_->db());
                key(dialog, Qt::Key_Escape);
            }
            dialogClosed = !dialog || !dialog->isVisible();
            if (!dialogClosed)
                qobject_cast<QDialog*>(dialog.data())->reject(); // so that the test ends
        };

        if (c.open) {
            whenModal(QString::fromLatin1(c.screenObject), [&](QWidget* s) {
                screenShown = true;
                whenModal(QString::fromLatin1(c.dialogObject), runDialog);
                c.open(s);
                if (!c.staysOpen)
                    after = dump(f_->db());
                key(s, Qt::Key_Escape);
                screenClosed = !s->isVisible();
                if (!screenClosed)
                    qobject_cast<QDialog*>(s)->reject();
            });
        } else {
            screenShown = screenClosed = true;
            whenModal(QString::fromLatin1(c.dialogObject), runDialog);
        }
        QVERIFY(openScreen(QString::fromLatin1(c.screen), nullptr));
        if (!c.open)
            after = dump(f_->db());

        QVERIFY2(screenShown, c.screenObject);
        QVERIFY2(dialogShown, c.dialogObject);
        QVERIFY2(dialogClosed, "the dialog stayed open");
        QVERIFY2(screenClosed, "the screen stayed open");
        // Leaving a sale entry whose cart holds lines asks first; nothing else may speak.
        const QStringList expected = QByteArray(c.name) == "cart line"
                                         ? QStringList{QStringLiteral("입력한 상품 내역이 있습니다.\r\r저장하지 않고 닫을까요?")}
                                         : QStringList();
        QCOMPARE(messages_, expected);
        QVERIFY2(after == before, qPrintable(differences(before, after)));
    }
};

KELDA_QTEST_MAIN(TestConfirmUnchanged)
#include "tst_confirm_unchanged.moc"
