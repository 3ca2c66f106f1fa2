// The boxes of the entry dialogs give back exactly what they were given: a money box its exact
// number whatever it shows and wherever the focus goes, a bound list box a stored value it
// does not list, a bound field left alone its stored value (NULL included), until the user
// changes it.
#include "qtest_main.h"
#include "store/connection.h"
#include "store/dm.h"
#include "store_fixture.h"
#include "widgets/field_binder.h"
#include "widgets/money_edit.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace kelda;
using namespace kelda::ui;

namespace {

// A window with a money box and a second box that takes the focus away from it.
struct MoneyWindow {
    QWidget window;
    MoneyEdit* box = new MoneyEdit(&window);
    QLineEdit* other = new QLineEdit(&window);
    MoneyWindow()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(box);
        layout->addWidget(other);
        window.show();
        QApplication::setActiveWindow(&window);
        if (!QTest::qWaitForWindowActive(&window))
            qWarning("window not active");
    }
    void enter() { box->setFocus(); }
    void leave() { other->setFocus(); }
};

} // namespace

class TestValueBoxes : public QObject {
    Q_OBJECT

private slots:
    void moneyBoxHoldsTheExactNumber_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("editing");
        QTest::newRow("half a won") << 1234.5 << ",0;-,0" << "1,235" << "1234.5";
        QTest::newRow("cents") << 333.33 << ",0;-,0" << "333" << "333.33";
        QTest::newRow("a negative half") << -99.5 << ",0;-,0" << "-100" << "-99.5";
        QTest::newRow("a quarter percent") << 12.25 << ",0.0" << "12.3" << "12.25";
        QTest::newRow("the cash box") << 11110.5 << ",0.;-,0." << "11,111" << "11110.5";
        QTest::newRow("no format") << 2.5 << "" << "2.5" << "2.5";
        QTest::newRow("a trillion") << 1e12 << ",0;-,0" << "1,000,000,000,000" << "1000000000000";
    }
    void moneyBoxHoldsTheExactNumber()
    {
        QFETCH(double, value);
        QFETCH(QString, format);
        QFETCH(QString, shown);
        QFETCH(QString, editing);
        MoneyWindow w;
        w.leave();
        w.box->setDisplayFormat(format);
        w.box->setValue(value);
        QCOMPARE(w.box->text(), shown);
        QCOMPARE(w.box->value(), std::optional<double>(value));
        // In and out again, twice: the text follows, the number stays.
        for (int i = 0; i < 2; ++i) {
            w.enter();
            QVERIFY(w.box->hasFocus());
            QCOMPARE(w.box->text(), editing);
            QCOMPARE(w.box->value(), std::optional<double>(value));
            w.leave();
            QCOMPARE(w.box->text(), shown);
            QCOMPARE(w.box->value(), std::optional<double>(value));
        }
        QCOMPARE(w.box->number(), value);
    }

    void moneyBoxGivesWhatTheUserTypes()
    {
        MoneyWindow w;
        w.box->setValue(1234.5);
        w.enter();
        w.box->selectAll();
        QTest::keyClicks(w.box, "2,000");
        QCOMPARE(w.box->value(), std::optional<double>(2000));
        w.leave();
        QCOMPARE(w.box->text(), QStringLiteral("2,000"));
        QCOMPARE(w.box->value(), std::optional<double>(2000));

        // Typing the shown digits back is typing too: the number is what was typed.
        w.box->setValue(1234.5);
        w.enter();
        w.box->selectAll();
        QTest::keyClicks(w.box, "1235");
        w.leave();
        QCOMPARE(w.box->value(), std::optional<double>(1235));

        // An emptied box is 0; a text set from outside counts as typed.
        w.enter();
        w.box->clear();
        QCOMPARE(w.box->value(), std::optional<double>(0));
        w.box->setText("7,5x");
        QCOMPARE(w.box->value(), std::optional<double>());
        try {
            w.box->number();
            QFAIL("a text that is not a number was read");
        } catch (const StoreError& e) {
            QCOMPARE(e.message(), QStringLiteral("'7,5x'은(는) 올바른 숫자가 아닙니다."));
        }
        // setValue takes over again.
        w.box->setValue(3);
        QCOMPARE(w.box->value(), std::optional<double>(3));
    }

    void moneyBoxWholeNumbers_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("whole");
        QTest::newRow("seven") << "7" << true;
        QTest::newRow("with separators") << "1,000" << true;
        QTest::newRow("negative") << "-3" << true;
        QTest::newRow("a fraction") << "7.5" << false;
        QTest::newRow("beyond 32 bits") << "3000000000" << false;
    }
    void moneyBoxWholeNumbers()
    {
        QFETCH(QString, typed);
        QFETCH(bool, whole);
        MoneyWindow w;
        w.box->setText(typed);
        QString plain = typed;
        plain.remove(u',');
        if (whole) {
            QCOMPARE(w.box->wholeNumber(), plain.toInt());
        } else {
            try {
                w.box->wholeNumber();
                QFAIL("not a whole number, yet read as one");
            } catch (const StoreError& e) {
                QCOMPARE(e.message(), QStringLiteral("'%1'은(는) 올바른 정수가 아닙니다.").arg(typed));
            }
        }
    }

    // A row as an import leaves it: a level, a sex and a mail choice outside the lists, money
    // the boxes round, and empty (NULL) fields.
    void boundBoxesWriteOnlyWhatTheUserChanged()
    {
        test::StoreFixture f;
        f.sql("INSERT INTO Gomast (Gono, gName, gLevel, Sex, Dmyn, MiPay, BonusJanPay) "
              "VALUES ('00001', '김하나', 'VVIP', '여', 'Y', 99.5, 1234.5)");
        TableCursor& c = *Dm->DbGomast;
        c.refresh();
        QVERIFY(c.first());

        QWidget window;
        auto* level = new QComboBox(&window);
        level->addItems({"VIP", "골드", "실버"});
        auto* sex = new QComboBox(&window);
        sex->addItems({"남", "여"});
        auto* dmyn = new QComboBox(&window);
        dmyn->addItems({"허용", "거부"});
        auto* mipay = new MoneyEdit(&window);
        auto* bonus = new MoneyEdit(&window);
        auto* outpay = new MoneyEdit(&window);
        auto* tel = new QLineEdit(&window);
        auto* memo = new QPlainTextEdit(&window);
        FieldBinder binder(c);
        binder.bind(level, "gLevel");
        binder.bind(sex, "Sex");
        binder.bind(dmyn, "Dmyn");
        binder.bind(mipay, "MiPay");
        binder.bind(bonus, "BonusJanPay");
        binder.bind(outpay, "Outpay");
        binder.bind(tel, "Tel1");
        binder.bind(memo, "Memo");
        binder.load();

        // The stored value shows, listed or not.
        QCOMPARE(level->currentIndex(), -1);
        QCOMPARE(level->placeholderText(), QStringLiteral("VVIP"));
        QCOMPARE(sex->currentText(), QStringLiteral("여"));
        QCOMPARE(sex->placeholderText(), QString());
        QCOMPARE(mipay->text(), QStringLiteral("100"));
        QCOMPARE(bonus->text(), QStringLiteral("1,235"));

        const auto stored = [&](const char* column) {
            return store::scalar(f.db(), QStringLiteral("SELECT quote(\"%1\") FROM Gomast").arg(QLatin1String(column)))
                .toString();
        };
        const auto save = [&] {
            c.edit();
            binder.store();
            c.post();
        };

        save();
        QCOMPARE(stored("gLevel"), QStringLiteral("'VVIP'"));
        QCOMPARE(stored("Sex"), QStringLiteral("'여'"));
        QCOMPARE(stored("Dmyn"), QStringLiteral("'Y'"));
        QCOMPARE(store::scalar(f.db(), "SELECT MiPay FROM Gomast").toDouble(), 99.5);
        QCOMPARE(store::scalar(f.db(), "SELECT BonusJanPay FROM Gomast").toDouble(), 1234.5);
        QCOMPARE(stored("Outpay"), QStringLiteral("NULL"));
        QCOMPARE(stored("Tel1"), QStringLiteral("NULL"));
        QCOMPARE(stored("Memo"), QStringLiteral("NULL"));

        // What the user chooses or types is written, and only that.
        level->setCurrentIndex(level->findText("골드"));
        tel->setText("02-555-0101");
        mipay->selectAll();
        QTest::keyClicks(mipay, "100"); // what it showed, typed: now a number of its own
        save();
        QCOMPARE(stored("gLevel"), QStringLiteral("'골드'"));
        QCOMPARE(stored("Tel1"), QStringLiteral("'02-555-0101'"));
        QCOMPARE(store::scalar(f.db(), "SELECT MiPay FROM Gomast").toDouble(), 100.0);
        QCOMPARE(stored("Dmyn"), QStringLiteral("'Y'"));
        QCOMPARE(store::scalar(f.db(), "SELECT BonusJanPay FROM Gomast").toDouble(), 1234.5);
        QCOMPARE(stored("Outpay"), QStringLiteral("NULL"));

        // Loaded again on a listed value, the placeholder goes.
        binder.load();
        QCOMPARE(level->currentText(), QStringLiteral("골드"));
        QCOMPARE(level->placeholderText(), QString());

        // A money box that holds no number refuses to be stored and leaves the row alone.
        bonus->setText("abc");
        c.edit();
        QVERIFY_THROWS_EXCEPTION(StoreError, binder.store());
        c.cancel();
        QCOMPARE(store::scalar(f.db(), "SELECT BonusJanPay FROM Gomast").toDouble(), 1234.5);
    }

    void writeIfChangedKeepsEqualValues_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("after");
        // Stored: Outpay NULL, MiPay 99.5, Nai 52, gName '김하나', Tel1 NULL.
        QTest::newRow("0 over a NULL number") << "Outpay" << QVariant(0.0) << "NULL";
        QTest::newRow("the same number") << "MiPay" << QVariant(99.5) << "99.5";
        QTest::newRow("another number") << "MiPay" << QVariant(100.0) << "100.0";
        QTest::newRow("the same integer as text") << "Nai" << QVariant("52") << "52";
        QTest::newRow("the same text") << "gName" << QVariant("김하나") << "'김하나'";
        QTest::newRow("empty text over NULL") << "Tel1" << QVariant("") << "NULL";
        QTest::newRow("text over NULL") << "Tel1" << QVariant("02") << "'02'";
    }
    void writeIfChangedKeepsEqualValues()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        QFETCH(QString, after);
        test::StoreFixture f;
        f.sql("INSERT INTO Gomast (Gono, gName, Nai, MiPay) VALUES ('00001', '김하나', 52, 99.5)");
        TableCursor& c = *Dm->DbGomast;
        c.refresh();
        QVERIFY(c.first());
        c.edit();
        writeIfChanged(c, column, value);
        c.post();
        QCOMPARE(store::scalar(f.db(), QStringLiteral("SELECT quote(\"%1\") FROM Gomast").arg(column)).toString(), after);
    }
};

KELDA_QTEST_MAIN(TestValueBoxes)
#include "tst_value_boxes.moc"
