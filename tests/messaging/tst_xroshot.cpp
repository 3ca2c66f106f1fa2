// The Xroshot screen as the analysis screen opens it ("analysisSms"), driven with keys against
// the stand-in library in the program home: connect, read the handed customers, an SMS run to
// its end with the results in the counters, the checks that stop a run, the voice run's choice
// of number, the phrase library, and the library fetched from the maker's server when missing.
#include "../downloads/download_test_support.h"
#include "analysis/recipients.h"
#include "dialog_driver.h"
#include "fixed_clock.h"
#include "messaging/ui/frm_xroshot.h"
#include "messaging/xroshot_gateway.h"
#include "platform/ini_file.h"
#include "platform/program_home.h"
#include "qtest_main.h"
#include "store_fixture.h"
#include "text/cp949.h"
#include "widgets/screens.h"
#include "xroshot_standin.h"

#include <QApplication>
#include <QCheckBox>
#include <QInputMethodEvent>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTextBrowser>
#include <QtTest>

#include <memory>

using namespace kelda;
using kelda::test::child;
using kelda::test::whenModal;

namespace {

const QString kPassword = QStringLiteral("Xr-pass-5521");

QList<analysis::Recipient> customers(int n)
{
    QList<analysis::Recipient> list;
    for (int i = 0; i < n; ++i)
        list << test::smsCustomer(QStringLiteral("고객%1").arg(i), QStringLiteral("010-%1-%2").arg(1000 + i / 100).arg(i % 10000, 4, 10, QLatin1Char('0')));
    return list;
}

ui::TFrmXroshot* screenOf(QWidget* w)
{
    auto* screen = qobject_cast<ui::TFrmXroshot*>(w);
    if (!screen)
        qFatal("not the Xroshot screen");
    return screen;
}

// Types the account and connects with Enter in the password box.
void connectWithKeys(QWidget* w, const QString& password = kPassword)
{
    test::retype(w, "UserIDEdit", QStringLiteral("shop01"));
    test::enter(w);
    QCOMPARE(test::focusName(w), QStringLiteral("UserPwdEdit"));
    test::typeText(w, password);
    QVERIFY(test::hidesPassword(w, "UserPwdEdit", password));
    test::enter(w);
}

void showTab(QWidget* w, int index)
{
    child<QTabWidget>(w, "PageControl1")->setCurrentIndex(index);
}

} // namespace

class TestXroshot : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::StoreFixture> store_;
    std::unique_ptr<test::XroshotStandIn> standIn_;
    std::unique_ptr<test::Messages> messages_;
    std::unique_ptr<test::FixedClock> clock_;

private slots:
    void init()
    {
        store_ = std::make_unique<test::StoreFixture>();
        standIn_ = std::make_unique<test::XroshotStandIn>();
        messages_ = std::make_unique<test::Messages>();
        clock_ = std::make_unique<test::FixedClock>(QDateTime(QDate(2026, 12, 16), QTime(10, 30, 0)));
        ui::registerAllScreens();
    }

    void cleanup()
    {
        test::endDialogs();
        clock_.reset();
        messages_.reset();
        standIn_.reset();
        analysis::ClearHandedRecipients();
        store_.reset();
    }

    void sendsAnSmsRunInBatchesAndCountsTheResults()
    {
        QList<analysis::Recipient> list = customers(250);
        list << test::smsCustomer(QStringLiteral(" 김 : 철수; "), QStringLiteral("02-123-4567"), QStringLiteral("02-555-1234"))
             << test::smsCustomer(QStringLiteral("번호없음"), QStringLiteral("010-12"), QStringLiteral("abc"));
        analysis::HandRecipients(list);
        standIn_->setScenario("money=1,0,2,24,98000\nresult=0,5000\nresult.2=12,0\n");
        bool ran = false;
        whenModal("FrmXroshot", [&](QWidget* w) {
            ran = true;
            screenOf(w)->run().setPause(0);
            QCOMPARE(w->windowTitle(), QStringLiteral("크로샷 메세지  전송 프로그램"));
            QVERIFY(child<QPushButton>(w, "BindBtn")->isEnabled());
            QVERIFY(!child<QPushButton>(w, "btnSendSms")->isEnabled());
            QVERIFY(!child<QPushButton>(w, "btnSendTTS")->isEnabled());
            QCOMPARE(child<QComboBox>(w, "SelectTel")->currentText(), QStringLiteral("전화번호"));
            QCOMPARE(child<QTableWidget>(w, "AdvGrid1")->item(5, 1)->text(), QStringLiteral("＼(`0`ㆀ)"));

            connectWithKeys(w);
            QCOMPARE(child<QPushButton>(w, "BindBtn")->text(), QStringLiteral("접속 완료"));
            QVERIFY(!child<QPushButton>(w, "BindBtn")->isEnabled());
            QVERIFY(child<QPushButton>(w, "btnSendSms")->isEnabled());
            const QString logText = child<QPlainTextEdit>(w, "OutputEdit")->toPlainText();
            QVERIFY(logText.startsWith(QStringLiteral("로그인   : (XR)성공\n")));
            QVERIFY(logText.contains(QStringLiteral("  현재잔액      = 98000")));
            QVERIFY(!logText.contains(kPassword));
            QVERIFY(messages_->texts.isEmpty());

            child<QPushButton>(w, "BitBtn2")->click();
            auto* grid = child<QTableWidget>(w, "AdvGrid");
            QCOMPARE(grid->rowCount(), 251);
            QCOMPARE(child<QLabel>(w, "DspTotalSu")->text(), QStringLiteral("251"));
            QCOMPARE(grid->item(250, 2)->text(), QStringLiteral("김철수"));
            QCOMPARE(grid->item(250, 3)->text(), QString());
            QCOMPARE(grid->item(250, 4)->text(), QStringLiteral("025551234"));
            QCOMPARE(grid->item(0, 3)->text(), QStringLiteral("01010000000"));

            showTab(w, 1);
            test::clickInto(w, "edtSmsSubject");
            test::typeText(w, QStringLiteral("연말 감사"));
            test::enter(w);
            QCOMPARE(test::focusName(w), QStringLiteral("CallbackSms"));
            test::typeText(w, QStringLiteral("02-3456-7890")); // the box keeps the digits
            QCOMPARE(child<QLineEdit>(w, "CallbackSms")->text(), QStringLiteral("0234567890"));
            test::clickInto(w, "edtSMS");
            // Exactly 80 bytes: 38 syllables and a four-byte emoticon from the palette.
            test::typeText(w, QString(38, QChar(u'똠')));
            child<QTableWidget>(w, "AdvGrid1")->cellClicked(0, 0); // "*^^*"
            QCOMPARE(child<QLabel>(w, "dspLength")->text(), QStringLiteral("80/80 Byte"));
            child<QTableWidget>(w, "AdvGrid1")->cellClicked(0, 1); // no room left
            QCOMPARE(cp949::byteLength(child<QPlainTextEdit>(w, "edtSMS")->toPlainText()), 80);
            QVERIFY(messages_->texts.isEmpty());

            child<QPushButton>(w, "btnSendSms")->click();
            QTRY_VERIFY_WITH_TIMEOUT(messages_->texts.contains(QStringLiteral("전송요청을 완료하였습니다....")), 20000);
            QTRY_COMPARE_WITH_TIMEOUT(child<QLabel>(w, "dsptotal")->text(), QStringLiteral("250"), 10000);
            QCOMPARE(child<QLabel>(w, "dspsucess")->text(), QStringLiteral("150"));
            QCOMPARE(child<QLabel>(w, "dspfaild")->text(), QStringLiteral("100"));
            QCOMPARE(child<QLabel>(w, "DspTotalSu")->text(), QStringLiteral("250"));
            QCOMPARE(child<QProgressBar>(w, "SMSBar1")->value(), 3);
            QCOMPARE(child<QTabWidget>(w, "PageControl1")->currentIndex(), 3);
            const QString results = child<QPlainTextEdit>(w, "OutputEdit")->toPlainText();
            QVERIFY(results.contains(QStringLiteral("전송결과 : (XR)알수 없는 에러")));
            QVERIFY(results.contains(QStringLiteral("  발송회차 = 003  부과요금 = 5,000")));
            QVERIFY(child<QPlainTextEdit>(w, "userList")->toPlainText().startsWith(QStringLiteral("고객100:01010010100;")));
            // One run per opening.
            QVERIFY(!child<QPushButton>(w, "btnSendSms")->isEnabled());
            test::esc(w);
        });
        QVERIFY(ui::openScreen(QStringLiteral("analysisSms"), nullptr));
        QVERIFY(ran);

        const auto calls = standIn_->calls("fn_x_submit_2");
        QCOMPARE(calls.size(), 3);
        QCOMPARE(calls[0].number(0), 1);
        QCOMPARE(calls[0].number(12), 100);
        QCOMPARE(calls[2].number(12), 50);
        QCOMPARE(calls[0].arg(8), cp949::encode(QStringLiteral("연말 감사")));
        QCOMPARE(calls[0].arg(10), QByteArray("0234567890"));
        QCOMPARE(calls[0].arg(9), QByteArray("20261216103419"));
        QCOMPARE(calls[0].arg(14), QByteArray::fromHex(QByteArray("8c63").repeated(38)) + "*^^*");
        QCOMPARE(calls[0].arg(15), QByteArray());
        QVERIFY(!calls[0].arg(13).contains("010-"));
        QCOMPARE(standIn_->calls("fn_x_unbind").size(), 1);

        IniFile ini(homeFile(QStringLiteral("Kelda.ini")));
        QCOMPARE(ini.readString("id", "0"), QStringLiteral("shop01"));
        QCOMPARE(ini.readString("stel", "0"), QStringLiteral("0234567890"));
        QFile file(ini.path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains(kPassword.toUtf8()));
        QVERIFY(analysis::HandedRecipients().isEmpty());
    }

    void aLongRunKeepsTheWindowAnsweringAndStops()
    {
        analysis::HandRecipients(customers(3000));
        standIn_->setScenario("result=none\n");
        whenModal("FrmXroshot", [&](QWidget* w) {
            screenOf(w)->run().setPause(60000); // the pause between batches, as the service wants it
            connectWithKeys(w);
            child<QPushButton>(w, "BitBtn2")->click();
            QCOMPARE(child<QLabel>(w, "DspTotalSu")->text(), QStringLiteral("3,000"));
            showTab(w, 1);
            test::retype(w, "edtSmsSubject", QStringLiteral("안내"));
            test::retype(w, "CallbackSms", QStringLiteral("0212345678"));
            test::clickInto(w, "edtSMS");
            test::typeText(w, QStringLiteral("봄맞이 행사"));
            auto* stop = child<QPushButton>(w, "btnStop");
            QVERIFY(!stop->isEnabled());
            child<QPushButton>(w, "btnSendSms")->click();
            // The click returns at once; the first batch goes out from the event loop.
            QVERIFY(stop->isEnabled());
            QTRY_COMPARE_WITH_TIMEOUT(child<QProgressBar>(w, "SMSBar1")->value(), 1, 5000);
            QCOMPARE(child<QProgressBar>(w, "SMSBar1")->maximum(), 30);
            // The window answers while the run waits: typing goes into the boxes.
            test::retype(w, "edtSmsSubject", QStringLiteral("다른 제목"));
            QCOMPARE(child<QLineEdit>(w, "edtSmsSubject")->text(), QStringLiteral("다른 제목"));
            stop->click();
            QCOMPARE(messages_->texts, QStringList{QStringLiteral("전송을 중지하였습니다.")});
            QVERIFY(!stop->isEnabled());
            QVERIFY(!child<QPushButton>(w, "btnSendSms")->isEnabled());
            QVERIFY(child<QPlainTextEdit>(w, "OutputEdit")->toPlainText().contains(QStringLiteral("(1/30 회차)")));
            test::esc(w);
        });
        QVERIFY(ui::openScreen(QStringLiteral("analysisSms"), nullptr));
        QCOMPARE(standIn_->calls("fn_x_submit_2").size(), 1);
    }

    void checksStopARunBeforeAnythingIsSent()
    {
        analysis::HandRecipients(customers(3));
        whenModal("FrmXroshot", [&](QWidget* w) {
            connectWithKeys(w);
            child<QPushButton>(w, "BitBtn2")->click();
            showTab(w, 1);
            auto* send = child<QPushButton>(w, "btnSendSms");
            const struct {
                const char* box;
                QString text;
                QString message;
            } steps[] = {
                {"edtSMS", QStringLiteral("안내"), QStringLiteral("문자제목이 입력되지 않았습니다.\r문자제목을 입력하세요")},
                {"edtSmsSubject", QStringLiteral("제목"), QStringLiteral("회신번호가 입력되지 않았습니다.\r회신번호를 내용를 입력하세요")},
            };
            for (const auto& step : steps) {
                messages_->texts.clear();
                if (QString::fromLatin1(step.box) == QLatin1String("edtSMS")) {
                    test::clickInto(w, step.box);
                    test::typeText(w, step.text);
                } else {
                    test::retype(w, step.box, step.text);
                }
                send->click();
                QCOMPARE(messages_->texts, QStringList{step.message});
            }
            // Emoji cannot be sent: taken out of the text with a message.
            messages_->texts.clear();
            test::clickInto(w, "edtSMS");
            {
                // As the system's emoji picker commits it: the whole character at once.
                QInputMethodEvent commit;
                commit.setCommitString(QStringLiteral("😀"));
                QApplication::sendEvent(child<QPlainTextEdit>(w, "edtSMS"), &commit);
            }
            QCOMPARE(child<QPlainTextEdit>(w, "edtSMS")->toPlainText(), QStringLiteral("안내"));
            QCOMPARE(messages_->texts.size(), 1);
            QVERIFY(messages_->texts[0].contains(QStringLiteral("이모지")));
            // The 81st byte does not go in.
            messages_->texts.clear();
            child<QPlainTextEdit>(w, "edtSMS")->setPlainText(QString(39, QChar(u'가')));
            child<QPlainTextEdit>(w, "edtSMS")->moveCursor(QTextCursor::End);
            test::typeText(w, QStringLiteral("ab"));
            QCOMPARE(messages_->texts, QStringList{});
            test::typeText(w, QStringLiteral("c"));
            QCOMPARE(child<QPlainTextEdit>(w, "edtSMS")->toPlainText(), QString(39, QChar(u'가')) + "ab");
            QCOMPARE(messages_->texts, QStringList{QStringLiteral("더 이상 입력 할 수 없습니다.")});
            QCOMPARE(child<QLabel>(w, "dspLength")->text(), QStringLiteral("80/80 Byte"));

            // A reservation for this minute once its first second has passed is in the past.
            test::retype(w, "CallbackSms", QStringLiteral("0212345678"));
            child<QCheckBox>(w, "chkSms")->click();
            QCOMPARE(child<QComboBox>(w, "edtHourSMS")->currentText(), QStringLiteral("11"));
            child<QComboBox>(w, "edtHourSMS")->setCurrentText(QStringLiteral("10"));
            child<QComboBox>(w, "edtMinSMS")->setCurrentText(QStringLiteral("30"));
            setClock(QDateTime(QDate(2026, 12, 16), QTime(10, 30, 1)));
            messages_->texts.clear();
            send->click();
            QCOMPARE(messages_->texts,
                     QStringList{QStringLiteral("예약시간을 과거시간으로 지정하셨습니다.\r에약시간을 다시 지정하세요")});
            // To the second: at 10:30:00 the same minute is not past.
            setClock(QDateTime(QDate(2026, 12, 16), QTime(10, 30, 0)));
            // Nobody checked.
            child<QPushButton>(w, "btnSelectCancel")->click();
            messages_->texts.clear();
            send->click();
            QCOMPARE(messages_->texts, QStringList{QStringLiteral("전송할 인원이 없습니다.")});
            QVERIFY(send->isEnabled());
            test::esc(w);
        });
        QVERIFY(ui::openScreen(QStringLiteral("analysisSms"), nullptr));
        QVERIFY(standIn_->calls("fn_x_submit_2").isEmpty());
    }

    void accountsThatCannotSend()
    {
        const struct {
            QByteArray scenario;
            QStringList messages;
            QString logLine;
        } cases[] = {
            {"money=1,0,2,22,100\n", {QStringLiteral("전화요금 합산 청구 등록 후 이용하세요")}, QStringLiteral("  결제방법      = 22")},
            {"bind=1,17\n", {}, QStringLiteral("로그인   : (XR)잘못된 비밀번호(BIND)")},
            {"bind=2,0\n", {QStringLiteral("로그인 : 크로샷에 인증 실패(F)")}, QStringLiteral("로그인 : 크로샷에 인증 실패(F)")},
        };
        for (const auto& c : cases) {
            standIn_->setScenario(c.scenario);
            messages_->texts.clear();
            whenModal("FrmXroshot", [&](QWidget* w) {
                connectWithKeys(w, QStringLiteral("wrong"));
                QCOMPARE(messages_->texts, c.messages);
                QVERIFY(child<QPlainTextEdit>(w, "OutputEdit")->toPlainText().split('\n').contains(c.logLine));
                QVERIFY(!child<QPushButton>(w, "btnSendSms")->isEnabled());
                QVERIFY(!child<QPushButton>(w, "btnSendTTS")->isEnabled());
                test::esc(w);
            });
            QVERIFY(ui::openScreen(QStringLiteral("analysisSms"), nullptr));
        }
    }

    void voiceRunFallsBackToTheOtherNumber()
    {
        analysis::HandRecipients({test::smsCustomer(QStringLiteral("갑"), QStringLiteral("010-1111-2222"), QStringLiteral("02-111-2222")),
                                  test::smsCustomer(QStringLiteral("을"), QString(), QStringLiteral("031-333-4444"))});
        whenModal("FrmXroshot", [&](QWidget* w) {
            screenOf(w)->run().setPause(0);
            connectWithKeys(w);
            child<QPushButton>(w, "BitBtn2")->click();
            showTab(w, 2);
            child<QComboBox>(w, "SelectTel")->setCurrentIndex(1); // "이동전화"
            test::retype(w, "edtTtsSubject", QStringLiteral("설문"));
            test::retype(w, "CallbackTts", QStringLiteral("0299998888"));
            test::clickInto(w, "edtTTS");
            test::typeText(w, QStringLiteral("만족하시면 일번을 누르세요"));
            child<QCheckBox>(w, "Anser")->click();
            QVERIFY(child<QComboBox>(w, "AnserCnt")->isEnabled());
            child<QComboBox>(w, "AnserCnt")->setCurrentText(QStringLiteral("2"));
            child<QPushButton>(w, "btnSendTTS")->click();
            QTRY_VERIFY_WITH_TIMEOUT(messages_->texts.contains(QStringLiteral("전송요청을 완료하였습니다....")), 10000);
            QVERIFY(!child<QPushButton>(w, "btnSendTTS")->isEnabled());
            QVERIFY(child<QPushButton>(w, "btnSendSms")->isEnabled()); // the text run is still open
            test::esc(w);
        });
        QVERIFY(ui::openScreen(QStringLiteral("analysisSms"), nullptr));
        const auto calls = standIn_->calls("fn_x_submit_2");
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].number(0), 2);
        QCOMPARE(calls[0].number(11), 2);
        QCOMPARE(calls[0].arg(13), cp949::encode(QStringLiteral("갑:01011112222;을:0313334444;")));
        QCOMPARE(calls[0].arg(14), QByteArray());
        QCOMPARE(calls[0].arg(15), cp949::encode(QStringLiteral("만족하시면 일번을 누르세요")));
    }

    void phrasesAreSavedByTheme()
    {
        whenModal("FrmXroshot", [&](QWidget* w) {
            showTab(w, 1);
            test::clickInto(w, "edtSMS");
            test::typeText(w, QStringLiteral("새해 복 많이 받으세요"));
            child<QPushButton>(w, "BitBtn3")->click();
            QCOMPARE(messages_->texts, QStringList{QStringLiteral("저장할 테마를 선택하세요.")});
            QCOMPARE(store_->count(QStringLiteral("Emoticon")), 0);
            auto* theme = child<QComboBox>(w, "comEmoticon");
            QCOMPARE(theme->currentIndex(), -1);
            theme->setCurrentIndex(3);
            child<QPushButton>(w, "BitBtn3")->click();
            QCOMPARE(store_->count(QStringLiteral("Emoticon")), 1);
            auto* list = child<QTableView>(w, "DBGridEh1");
            QCOMPARE(list->model()->rowCount(), 1);
            QCOMPARE(list->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("내용"));
            child<QPlainTextEdit>(w, "edtSMS")->clear();
            list->setCurrentIndex(list->model()->index(0, 1));
            emit list->doubleClicked(list->currentIndex());
            QCOMPARE(child<QPlainTextEdit>(w, "edtSMS")->toPlainText(), QStringLiteral("새해 복 많이 받으세요"));
            theme->setCurrentIndex(1);
            QCOMPARE(list->model()->rowCount(), 0);
            theme->setCurrentIndex(0);
            QCOMPARE(list->model()->rowCount(), 1);
            child<QPushButton>(w, "BitBtn4")->click();
            QCOMPARE(list->model()->rowCount(), 0);
            QCOMPARE(store_->count(QStringLiteral("Emoticon")), 0);

            // A look at the screen as the user meets it.
            showTab(w, 1);
            w->grab().save(QDir::temp().filePath(QStringLiteral("kelda_xroshot_sms.png")));
            showTab(w, 2);
            w->grab().save(QDir::temp().filePath(QStringLiteral("kelda_xroshot_voice.png")));
            test::esc(w);
        });
        QVERIFY(ui::openScreen(QStringLiteral("analysisSms"), nullptr));
    }

    void accountPagesPostTheAccount()
    {
        test::DownloadServer server;
        // The test server echoes what is posted to /echo; the page's path follows as a query.
        IniFile(homeFile(QStringLiteral("Kelda.ini"))).writeString("Xroshot", "Web", server.url("/echo?page="));
        whenModal("FrmXroshot", [&](QWidget* w) {
            child<QPushButton>(w, "BitBtn7")->click();
            QCOMPARE(messages_->texts, QStringList{QStringLiteral("아이디를 입력하세요")});
            test::retype(w, "UserIDEdit", QStringLiteral("shop01"));
            QString page;
            whenModal("FrmDspWeb", [&](QWidget* web) {
                auto* browser = child<QTextBrowser>(web, "WebBrowser1");
                QTRY_VERIFY_WITH_TIMEOUT(browser->toPlainText().contains(QStringLiteral("userid=shop01")), 10000);
                page = browser->toPlainText();
                test::esc(web);
            });
            child<QPushButton>(w, "BitBtn7")->click();
            QVERIFY(page.contains(QStringLiteral("type: application/x-www-form-urlencoded")));
            QVERIFY(page.contains(QStringLiteral("code= 57148263")));
            QVERIFY(page.contains(QStringLiteral("domain=xroshot.com")));
            test::esc(w);
        });
        QVERIFY(ui::openScreen(QStringLiteral("analysisSms"), nullptr));
    }

    void aMissingLibraryIsFetchedSigned()
    {
        standIn_.reset();
        QFile::remove(homeFile(messaging::GatewayFileName()));
        test::DownloadServer server;
        test::SigningKey key;
        test::pointAt(programHome(), server, key.publicKey);
        const QByteArray library = test::readAll(QStringLiteral(KELDA_XROSHOT_STANDIN));
        key.serveSigned(server, messaging::GatewayServerPath(), library);
        key.serveSigned(server, messaging::GatewayConfServerPath(), "[gate]\nhost=127.0.0.1\n");

        whenModal("FrmDllDownLoad", [&](QWidget* w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("DLL 다운받기"));
            child<QPushButton>(w, "btnOk")->click();
        });
        whenModal("FrmXroshot", [&](QWidget* w) {
            QVERIFY(child<QPushButton>(w, "BindBtn")->isEnabled());
            test::esc(w);
        });
        QVERIFY(ui::openScreen(QStringLiteral("analysisSms"), nullptr));
        QCOMPARE(test::readAll(homeFile(messaging::GatewayFileName())), library);
        QCOMPARE(test::readAll(homeFile(QStringLiteral("x_msggate.conf"))), QByteArray("[gate]\nhost=127.0.0.1\n"));
        QVERIFY(messages_->texts.isEmpty());
    }

    void aTamperedLibraryIsRefused()
    {
        standIn_.reset();
        QFile::remove(homeFile(messaging::GatewayFileName()));
        test::DownloadServer server;
        test::SigningKey key;
        test::pointAt(programHome(), server, key.publicKey);
        QByteArray library = test::readAll(QStringLiteral(KELDA_XROSHOT_STANDIN));
        key.list(messaging::GatewayFileName(), library);
        key.publish(server);
        library[library.size() / 2] = char(library[library.size() / 2] ^ 0x20);
        server.serve(messaging::GatewayServerPath(), library);

        whenModal("FrmDllDownLoad", [&](QWidget* w) { child<QPushButton>(w, "btnOk")->click(); });
        whenModal("FrmXroshot", [&](QWidget* w) {
            QVERIFY(!child<QPushButton>(w, "BindBtn")->isEnabled());
            test::esc(w);
        });
        QVERIFY(ui::openScreen(QStringLiteral("analysisSms"), nullptr));
        QVERIFY(!QFile::exists(homeFile(messaging::GatewayFileName())));
        QCOMPARE(messages_->texts.size(), 1);
        QVERIFY(messages_->texts[0].contains(QStringLiteral("서명")));
    }
};

KELDA_QTEST_MAIN(TestXroshot)
#include "tst_xroshot.moc"
