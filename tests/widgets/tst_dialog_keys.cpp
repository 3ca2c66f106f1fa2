// The keys every entry dialog shares, on a small dialog of each kind of control: Enter moves
// from box to box over check boxes and radio buttons too, a button is pressed only by Enter on
// the button itself, and Enter past the last box lands on the button that follows it.
#include "dialog_driver.h"
#include "qtest_main.h"
#include "widgets/dialog_keys.h"
#include "widgets/field_binder.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace kelda;
using namespace kelda::ui;

namespace {

// A dialog with one control of each kind, laid out (and tabbed) in this order, and two buttons
// at the end: "btnOk" as the entry dialogs make it, and "btnPlain" as Qt makes a push button in
// a dialog (auto-default, so that Enter anywhere would press it).
class Fixture : public QDialog {
public:
    Fixture()
    {
        setObjectName("Fixture");
        auto* layout = new QVBoxLayout(this);
        auto add = [&](QWidget* w, const char* name) {
            w->setObjectName(QString::fromLatin1(name));
            layout->addWidget(w);
            return w;
        };
        first = static_cast<QLineEdit*>(add(new QLineEdit(this), "edtFirst"));
        check = static_cast<QCheckBox*>(add(new QCheckBox("check", this), "chkBox"));
        auto* group = new QButtonGroup(this);
        for (const char* name : {"rdOne", "rdTwo"}) {
            auto* r = static_cast<QRadioButton*>(add(new QRadioButton(name, this), name));
            group->addButton(r);
            radios.append(r);
        }
        radios[0]->setChecked(true);
        combo = static_cast<QComboBox*>(add(new QComboBox(this), "cbList"));
        combo->addItems({"a", "b", "c"});
        last = static_cast<QLineEdit*>(add(new QLineEdit(this), "edtLast"));
        ok = makeButton(this, "btnOk", "확인");
        layout->addWidget(ok);
        plain = static_cast<QPushButton*>(add(new QPushButton("plain", this), "btnPlain"));
        connect(ok, &QPushButton::clicked, [this] { ++okClicks; });
        connect(plain, &QPushButton::clicked, [this] { ++plainClicks; });
    }
    QLineEdit* first;
    QCheckBox* check;
    QList<QRadioButton*> radios;
    QComboBox* combo;
    QLineEdit* last;
    QPushButton* ok;
    QPushButton* plain;
    int okClicks = 0;
    int plainClicks = 0;
};

} // namespace

class TestDialogKeys : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<Fixture> d_;

    void showWith(const std::function<void(DialogKeys*)>& setUp)
    {
        d_ = std::make_unique<Fixture>();
        setUp(new DialogKeys(d_.get()));
        d_->show();
        QVERIFY(QTest::qWaitForWindowActive(d_.get()));
        d_->first->setFocus();
    }

private slots:
    void cleanup()
    {
        test::endDialogs();
        d_.reset();
    }

    // Every input of the window, along its Tab order.
    void enterWalksEveryInputToTheButton()
    {
        showWith([](DialogKeys* k) { k->install(); });
        QCOMPARE(test::enterWalk(d_.get()),
                 QStringList({"chkBox", "rdOne", "cbList", "edtLast", "btnOk"}));
        QCOMPARE(d_->okClicks, 0);
        QCOMPARE(d_->plainClicks, 0);
        QVERIFY(d_->isVisible());
        // Enter on the button presses it, once.
        test::enter(d_.get());
        QCOMPARE(d_->okClicks, 1);
        QCOMPARE(d_->plainClicks, 0);
    }

    // Enter on a check box or a radio button neither presses a button nor changes the choice.
    void enterOnCheckAndRadioMovesOnOnly()
    {
        showWith([](DialogKeys* k) { k->install(); });
        d_->check->setFocus();
        test::enter(d_.get());
        QCOMPARE(test::focusName(d_.get()), QStringLiteral("rdOne"));
        QVERIFY(!d_->check->isChecked());
        test::enter(d_.get());
        QCOMPARE(test::focusName(d_.get()), QStringLiteral("cbList"));
        QVERIFY(d_->radios[0]->isChecked());
        QCOMPARE(d_->okClicks + d_->plainClicks, 0);
        // The arrows still choose among the radio buttons.
        d_->radios[0]->setFocus();
        test::press(d_.get(), Qt::Key_Down);
        QVERIFY(d_->radios[1]->isChecked());
        QCOMPARE(d_->okClicks + d_->plainClicks, 0);
    }

    // A given list: Enter moves along it, and past its last box on to what follows in the Tab
    // order, skipping what is disabled.
    void enterPastTheLastBoxOfAList()
    {
        showWith([this](DialogKeys* k) { k->setOrder({d_->first, d_->check, d_->combo, d_->last}); });
        QCOMPARE(test::enterWalk(d_.get()), QStringList({"chkBox", "cbList", "edtLast", "btnOk"}));
        d_->last->setEnabled(false);
        d_->combo->setFocus();
        QCOMPARE(test::enterWalk(d_.get()), QStringList({"btnOk"}));
        QCOMPARE(d_->okClicks + d_->plainClicks, 0);
        test::enter(d_.get());
        QCOMPARE(d_->okClicks, 1);
        // Up goes back along the list.
        d_->combo->setFocus();
        test::press(d_.get(), Qt::Key_Up);
        QCOMPARE(test::focusName(d_.get()), QStringLiteral("chkBox"));
    }

    // F9 reaches the dialog's OK from any control, buttons and check boxes included.
    void f9FromEveryControl()
    {
        int f9 = 0;
        showWith([&f9](DialogKeys* k) {
            k->install();
            k->onF9([&f9] { ++f9; });
        });
        for (QWidget* w : QList<QWidget*>{d_->first, d_->check, d_->radios[1], d_->combo, d_->ok}) {
            w->setFocus();
            test::f9(d_.get());
        }
        QCOMPARE(f9, 5);
        QCOMPARE(d_->okClicks + d_->plainClicks, 0);
    }
};

KELDA_QTEST_MAIN(TestDialogKeys)
#include "tst_dialog_keys.moc"
