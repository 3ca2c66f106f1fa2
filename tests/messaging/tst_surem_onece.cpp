// "슈어엠 SMS" for one customer, opened through the screen registry as the sales screen opens it,
// driven by keys against the stand-in library: the checks in their order, the balance asked
// before the first message, the message as CP949 bytes at the service, the sender kept in
// Kelda.ini.
#include "dialog_driver.h"
#include "messaging/surem.h"
#include "platform/ini_file.h"
#include "platform/program_home.h"
#include "qtest_main.h"
#include "surem_standin.h"
#include "temp_home.h"
#include "text/cp949.h"
#include "widgets/screens.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace kelda;
using kelda::test::child;
using kelda::test::SuremStandIn;
using kelda::test::whenModal;

namespace {

QVariantMap customer(const QString& name, const QStringList& phone)
{
    return {{QStringLiteral("name"), name}, {QStringLiteral("phone"), phone}};
}

// What an input method hands over for a character outside the keyboard (an emoji).
void commitText(QWidget* window, const QString& text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(test::focused(window), &event);
}

QString label(QWidget* w, const char* name)
{
    return child<QLabel>(w, name)->text();
}

} // namespace

class TestSuremOnece : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::TempHome> home_;
    std::unique_ptr<test::Messages> messages_;

    // Opens the window for the customer and runs the action on it; the window must close by Esc.
    void open(const QVariantMap& args, const std::function<void(QWidget*)>& action)
    {
        bool ran = false;
        whenModal(QStringLiteral("FrmSuremOnece"), [&](QWidget* w) {
            ran = true;
            action(w);
            test::esc(w);
        });
        QVERIFY(ui::openScreen(QStringLiteral("oneCustomerSms"), nullptr, args));
        QVERIFY(ran);
    }

    // The sender typed as a user does: into the ID box, then Enter from box to box.
    static void typeSender(QWidget* w)
    {
        test::retype(w, "edtUserId", QStringLiteral("shop1"));
        test::enter(w);
        QCOMPARE(test::focusName(w), QStringLiteral("edtUserName"));
        test::typeText(w, QStringLiteral("켈다 상점"));
        test::enter(w);
        for (const QString& part : {QStringLiteral("02"), QStringLiteral("123"), QStringLiteral("4567")}) {
            test::typeText(w, part);
            test::enter(w);
        }
        QCOMPARE(test::focusName(w), QStringLiteral("edtCustName"));
    }

private slots:
    void init()
    {
        home_ = std::make_unique<test::TempHome>();
        messages_ = std::make_unique<test::Messages>();
        ui::registerAllScreens();
    }

    void cleanup()
    {
        test::endDialogs();
        messages_.reset();
        home_.reset();
    }

    void checksThenOneMessageInCp949()
    {
        SuremStandIn standIn(home_->path());
        QVERIFY(standIn.ok());
        standIn.setScenario("balance 1000\nprice 20\n");
        open(customer(QStringLiteral("김똠"), {"010", "1234", "5678"}), [&](QWidget* w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("슈어엠 SMS"));
            QCOMPARE(label(w, "stsLibrary"), QStringLiteral("DLL OK"));
            QCOMPARE(child<QLineEdit>(w, "edtCustName")->text(), QStringLiteral("김똠"));
            QCOMPARE(child<QLineEdit>(w, "edtTel3")->text(), QStringLiteral("5678"));
            auto* send = child<QPushButton>(w, "btnSend");

            send->click();
            test::retype(w, "edtTel2", QString());
            test::clickInto(w, "edtMessage");
            test::typeText(w, QStringLiteral("똠방각하 감사합니다 ^^"));
            QCOMPARE(label(w, "dspLen"), QStringLiteral("22/80"));
            send->click();
            test::retype(w, "edtTel2", QStringLiteral("12a4")); // the box takes no letters
            QCOMPARE(child<QLineEdit>(w, "edtTel2")->text(), QStringLiteral("124"));
            test::retype(w, "edtTel2", QStringLiteral("1234"));
            send->click();
            QCOMPARE(messages_->texts, (QStringList{"메세지 내용을 입력하세요", "수신전화 번호를 올바르게 입력하세요",
                                                    "아이디를 입력하세요"}));
            QCOMPARE(test::focusName(w), QStringLiteral("edtUserId"));
            QVERIFY(standIn.calls().isEmpty());

            typeSender(w);
            messages_->texts.clear();
            send->click();
            QCOMPARE(messages_->texts, QStringList());
            QCOMPARE(label(w, "dspCurrent"), QStringLiteral("980"));
            QCOMPARE(label(w, "stsResult"), QStringLiteral("[김똠] 성공"));
            // The balance is known now: the next message goes without asking again.
            send->click();
            QCOMPARE(label(w, "dspCurrent"), QStringLiteral("960"));
        });
        QCOMPARE(standIn.entries(), (QStringList{"UserCashCheck", "SMSUnitSend", "SMSUnitSend"}));
        const auto call = standIn.calls("SMSUnitSend").value(0);
        QCOMPARE(call.text(0), QByteArray("shop1"));
        QCOMPARE(call.text(1), cp949::encode(QStringLiteral("켈다 상점")));
        QCOMPARE(call.text(4) + call.text(5) + call.text(6), QByteArray("021234567"));
        QCOMPARE(call.text(7), QByteArray::fromHex("b1e88c63")); // 김똠
        QCOMPARE(call.text(8) + call.text(9) + call.text(10), QByteArray("01012345678"));
        QCOMPARE(call.text(11), QByteArray::fromHex("8c63b9e6b0a2c7cf20b0a8bbe7c7d5b4cfb4d9205e5e"));

        IniFile ini(homeFile(QStringLiteral("Kelda.ini")));
        QCOMPARE(ini.readString("SUREM", "USERID"), QStringLiteral("shop1"));
        QCOMPARE(ini.readString("SUREM", "SANGHO"), QStringLiteral("켈다 상점"));
        QCOMPARE(ini.readString("SUREM", "PHONE1") + ini.readString("SUREM", "PHONE2") + ini.readString("SUREM", "PHONE3"),
                 QStringLiteral("021234567"));
        QVERIFY(ini.hasKey("SUREM", "LEFT"));

        // Opened again, the sender is back.
        open(customer(QStringLiteral("이"), {}), [&](QWidget* w) {
            QCOMPARE(child<QLineEdit>(w, "edtUserName")->text(), QStringLiteral("켈다 상점"));
            QCOMPARE(child<QLineEdit>(w, "edtTel1")->text(), QString());
        });
    }

    void refusalsAndFailures_data()
    {
        QTest::addColumn<QByteArray>("scenario");
        QTest::addColumn<QString>("emoji");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("result");
        QTest::newRow("balance short") << QByteArray("balance 10\nprice 20\n") << QString()
                                       << QStringList{"잔액이 부족합니다.\r\r요금을 충전하고 발송하세요"}
                                       << QStringList{"UserCashCheck"} << QString();
        QTest::newRow("unknown ID") << QByteArray("UserCashCheck 41\n") << QString()
                                    << QStringList{"타 회사 가입고객 또는 미가입 아이디"} << QStringList{"UserCashCheck"}
                                    << QString();
        QTest::newRow("number refused") << QByteArray("balance 100\nprice 20\nSMSUnitSend 11\n") << QString()
                                        << QStringList{"전화번호 이상"} << QStringList{"UserCashCheck", "SMSUnitSend"}
                                        << QStringLiteral("[박] 실패");
        QTest::newRow("emoji") << QByteArray("balance 100\nprice 20\n") << QStringLiteral("\U0001F600")
                               << QStringList{"문자 메세지로 보낼 수 없는 글자(이모지 등)는 입력할 수 없습니다."}
                               << QStringList{"UserCashCheck", "SMSUnitSend"} << QStringLiteral("[박] 성공");
    }

    void refusalsAndFailures()
    {
        QFETCH(QByteArray, scenario);
        QFETCH(QString, emoji);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, calls);
        QFETCH(QString, result);
        SuremStandIn standIn(home_->path());
        standIn.setScenario(scenario);
        open(customer(QStringLiteral("박"), {"010", "1234", "5678"}), [&](QWidget* w) {
            typeSender(w);
            test::clickInto(w, "edtMessage");
            test::typeText(w, QStringLiteral("안내"));
            if (!emoji.isEmpty()) commitText(w, emoji);
            child<QPushButton>(w, "btnSend")->click();
            QCOMPARE(messages_->texts, texts);
            QCOMPARE(label(w, "stsResult"), result);
        });
        QCOMPARE(standIn.entries(), calls);
    }

    void messageCounterStopsAt80Bytes()
    {
        SuremStandIn standIn(home_->path());
        open(customer(QStringLiteral("박"), {}), [&](QWidget* w) {
            test::clickInto(w, "edtMessage");
            test::typeText(w, QString(79, 'a'));
            QCOMPARE(label(w, "dspLen"), QStringLiteral("79/80"));
            test::typeText(w, QStringLiteral("가"));
            QCOMPARE(messages_->texts, QStringList{"더 이상 입력 할 수 없습니다."});
            QCOMPARE(child<QPlainTextEdit>(w, "edtMessage")->toPlainText(), QString(79, 'a'));
            test::typeText(w, QStringLiteral("b"));
            QCOMPARE(label(w, "dspLen"), QStringLiteral("80/80"));
        });
    }

    void withoutTheLibrary()
    {
        QFile junk(homeFile(messaging::SuremLibraryFileName()));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a library");
        junk.close();
        bool offered = false;
        whenModal("FrmDllDownLoad", [&](QWidget* w) {
            offered = true;
            qobject_cast<QDialog*>(w)->reject();
        });
        open(customer(QStringLiteral("박"), {"010", "1234", "5678"}), [&](QWidget* w) {
            QVERIFY(offered);
            QCOMPARE(label(w, "stsLibrary"), QStringLiteral("DLL 실패"));
            QVERIFY(label(w, "stsResult").contains(messaging::SuremLibraryFileName()));
            typeSender(w);
            test::clickInto(w, "edtMessage");
            test::typeText(w, QStringLiteral("안내"));
            child<QPushButton>(w, "btnSend")->click();
            QCOMPARE(messages_->texts.size(), 1);
            QVERIFY(messages_->texts[0].contains(messaging::SuremLibraryFileName()));
        });
    }

    void accountPagesNeedAnId()
    {
        // The web page dialog loads what it is given: a closed port here, never the real site.
        IniFile(homeFile(QStringLiteral("Kelda.ini"))).writeString("Surem", "Site", "http://127.0.0.1:9/");
        SuremStandIn standIn(home_->path());
        open(customer(QStringLiteral("박"), {}), [&](QWidget* w) {
            test::retype(w, "edtUserId", QString());
            child<QPushButton>(w, "btnCharge")->click();
            QCOMPARE(messages_->texts, QStringList{"아이디를 입력하세요"});
            test::retype(w, "edtUserId", QStringLiteral("shop1"));
            QString url;
            whenModal(QStringLiteral("FrmDspWeb"), [&](QWidget* web) {
                url = web->windowTitle();
                qobject_cast<QDialog*>(web)->reject();
            });
            child<QPushButton>(w, "BtnReport")->click();
            QCOMPARE(url, QStringLiteral("http://127.0.0.1:9/client/meru/result.asp?usercode=shop1"));
        });
    }
};

KELDA_QTEST_MAIN(TestSuremOnece)
#include "tst_surem_onece.moc"
