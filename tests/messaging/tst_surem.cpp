// "문자 전송", the Surem bulk screen, opened through the screen registry over handed customers and
// driven against the stand-in library: login by keys, placeholders from the palette, the balance
// check before anything goes out, a refused number with "Yes" going on over a new connection,
// results per row, a long run that stays responsive and stops on "중지", the saved messages, the
// list saved to a file, and a password that is never kept.
#include "../downloads/download_test_support.h"
#include "analysis/recipients.h"
#include "dialog_driver.h"
#include "fixed_clock.h"
#include "messaging/surem.h"
#include "platform/ini_file.h"
#include "platform/program_home.h"
#include "qtest_main.h"
#include "store_fixture.h"
#include "surem_standin.h"
#include "text/cp949.h"
#include "widgets/screens.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QDialog>
#include <QDirIterator>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace kelda;
using kelda::test::child;
using kelda::test::SuremStandIn;
using kelda::test::whenModal;

namespace {

const QString kPassword = QStringLiteral("pw7secret");

analysis::Recipient customer(const QString& name, const QString& phone, const QString& birthday = {})
{
    analysis::Recipient r;
    r.gName = name;
    r.handPhone = phone;
    r.ybirthday = birthday;
    return r;
}

QString label(QWidget* w, const char* name)
{
    return child<QLabel>(w, name)->text();
}

QStringList column(QWidget* w, int col)
{
    auto* grid = child<QTableWidget>(w, "AdvGrid");
    QStringList cells;
    for (int r = 0; r < grid->rowCount(); ++r) cells << grid->item(r, col)->text();
    return cells;
}

void clickPalette(QWidget* w, const QString& text)
{
    auto* palette = child<QTableWidget>(w, "AdvGrid1");
    for (int r = 0; r < palette->rowCount(); ++r)
        for (int c = 0; c < palette->columnCount(); ++c)
            if (palette->item(r, c) && palette->item(r, c)->text() == text) {
                const QRect rect = palette->visualItemRect(palette->item(r, c));
                QTest::mouseClick(palette->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
                return;
            }
    QFAIL("no such palette cell");
}

QAction* menuItem(QWidget* w, const char* text)
{
    for (QAction* a : child<QMenu>(w, "PopupMenu1")->actions())
        if (a->text() == QString::fromUtf8(text)) return a;
    qFatal("no menu item %s", text);
}

} // namespace

class TestSurem : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::StoreFixture> store_;
    std::unique_ptr<test::FixedClock> clock_;
    std::unique_ptr<test::Messages> messages_;
    std::unique_ptr<SuremStandIn> standIn_;

    void open(const std::function<void(QWidget*)>& action)
    {
        bool ran = false;
        whenModal(QStringLiteral("FrmSurem"), [&](QWidget* w) {
            ran = true;
            action(w);
            child<QPushButton>(w, "btnQuit")->click();
        });
        QVERIFY(ui::openScreen(QStringLiteral("analysisSurem"), nullptr));
        QVERIFY(ran);
    }

    // Logs in by keys: the ID, Enter, the password, Enter.
    void logIn(QWidget* w)
    {
        test::retype(w, "edtUserId", QStringLiteral("shop1"));
        test::enter(w);
        QCOMPARE(test::focusName(w), QStringLiteral("edtPassword"));
        test::typeText(w, kPassword);
        QVERIFY(test::hidesPassword(w, "edtPassword", kPassword));
        test::enter(w);
        QVERIFY(child<QPushButton>(w, "btnSend")->isEnabled());
        QVERIFY(!child<QPushButton>(w, "btnLogIn")->isEnabled());
    }

    void typeMessage(QWidget* w, const QString& text)
    {
        test::clickInto(w, "edtMessage");
        test::press(w, Qt::Key_End, Qt::ControlModifier); // go on after what is there
        test::typeText(w, text);
    }

private slots:
    void init()
    {
        store_ = std::make_unique<test::StoreFixture>();
        clock_ = std::make_unique<test::FixedClock>(QDate(2026, 12, 16), QTime(10, 30));
        messages_ = std::make_unique<test::Messages>();
        standIn_ = std::make_unique<SuremStandIn>(store_->home().path());
        QVERIFY(standIn_->ok());
        // The web page dialog would load the service's site: a closed local port instead.
        IniFile(homeFile(QStringLiteral("Kelda.ini"))).writeString("Surem", "Site", "http://127.0.0.1:9");
        ui::registerAllScreens();
    }

    void cleanup()
    {
        test::endDialogs();
        messages_.reset();
        analysis::ClearHandedRecipients();
        standIn_.reset();
        clock_.reset();
        store_.reset();
    }

    void personalisedRunWithARefusedNumber()
    {
        standIn_->setScenario("balance 1000\nprice 20\nsender " + cp949::encode(QStringLiteral("켈다상점")) +
                              "\nphone1 02\nphone2 123\nphone3 4567\nSMSSend 1 11 1\n");
        analysis::HandRecipients({customer(QStringLiteral(" 김철수 "), "010-1111-2222", "1980-03-07"),
                                  customer(QString(), "010 3333 4444"),
                                  customer(QStringLiteral("이영희"), "01011112222", "1990-01-02"),
                                  customer(QStringLiteral("최"), "no number"),
                                  customer(QStringLiteral("박"), "011-555-6666")});
        messages_->answer = true;
        open([&](QWidget* w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("문자 전송"));
            QCOMPARE(label(w, "stsLibrary"), QStringLiteral("DLL OK"));
            QCOMPARE(column(w, 2), (QStringList{"김철수", "고객", "이영희", "박"}));
            QCOMPARE(column(w, 6), (QStringList{"03월07일", "", "01월02일", ""}));
            QCOMPARE(column(w, 8), (QStringList{"준비", "준비", "준비", "준비"}));
            QCOMPARE(label(w, "dspTotal"), QStringLiteral("4"));
            QVERIFY(!child<QPushButton>(w, "btnSend")->isEnabled());

            logIn(w);
            QCOMPARE(child<QLineEdit>(w, "edtUserName")->text(), QStringLiteral("켈다상점"));
            QCOMPARE(child<QLineEdit>(w, "edtPhone2")->text(), QStringLiteral("123"));
            QCOMPARE(label(w, "dsptotalprice"), QStringLiteral("1,000"));
            QCOMPARE(label(w, "dspcallprice"), QStringLiteral("50"));
            QCOMPARE(child<QLineEdit>(w, "edtDate")->text(), QStringLiteral("2026-12-16"));
            QCOMPARE(child<QLineEdit>(w, "edtTime")->text(), QStringLiteral("10:58"));

            test::clickInto(w, "edtMessage");
            clickPalette(w, QStringLiteral("성명"));
            typeMessage(w, QStringLiteral("님 "));
            clickPalette(w, QStringLiteral("생일"));
            clickPalette(w, QStringLiteral("예약")); // adds nothing
            clickPalette(w, QStringLiteral("☆"));
            QCOMPARE(child<QPlainTextEdit>(w, "edtMessage")->toPlainText(), QStringLiteral("{{성명}}님 {{생일}}☆"));
            QCOMPARE(label(w, "dspLen"), QStringLiteral("21/80"));

            child<QPushButton>(w, "btnSend")->click();
            QCOMPARE(messages_->texts,
                     (QStringList{"전화번호 이상\r\r계속 진행 할까요?", "전송 요청 완료"}));
            QCOMPARE(column(w, 8), (QStringList{"성공", "실패", "준비", "성공"}));
            auto* grid = child<QTableWidget>(w, "AdvGrid");
            QCOMPARE(grid->item(0, 1)->checkState(), Qt::Unchecked);
            QCOMPARE(grid->item(1, 1)->checkState(), Qt::Unchecked);
            QCOMPARE(grid->item(2, 1)->checkState(), Qt::Checked); // same number as the first: skipped
            QCOMPARE(label(w, "dsptotalprice"), QStringLiteral("960"));
            QCOMPARE(label(w, "dspcallprice"), QStringLiteral("48"));
            QCOMPARE(child<QProgressBar>(w, "ProgressBar")->value(), 3);
            // A look at the screen as the user meets it.
            w->grab().save(QDir::temp().filePath(QStringLiteral("kelda_surem.png")));

            // Nothing on the screen shows the password.
            for (QLabel* l : w->findChildren<QLabel*>()) QVERIFY(!l->text().contains(kPassword));
            for (QLineEdit* e : w->findChildren<QLineEdit*>())
                if (e->objectName() != QLatin1String("edtPassword")) QVERIFY(!e->text().contains(kPassword));
        });

        QCOMPARE(standIn_->entries(), (QStringList{"UserCashCheck", "UserLogin", "SMSConnect", "SMSSend", "SMSSend",
                                                   "SMSClose", "SMSConnect", "SMSSend", "SMSClose"}));
        QCOMPARE(standIn_->calls("UserLogin").value(0).text(1), kPassword.toLatin1());
        const auto sends = standIn_->calls("SMSSend");
        QCOMPARE(sends[0].text(11), cp949::encode(QStringLiteral("김철수")));
        QCOMPARE(sends[0].text(15), cp949::encode(QStringLiteral("김철수님 03월07일☆")));
        QCOMPARE(sends[1].text(15), cp949::encode(QStringLiteral("고객님 ☆")));
        QCOMPARE(sends[2].text(8) + sends[2].text(9) + sends[2].text(10), QByteArray("0115556666"));
        QCOMPARE(sends[2].text(16), QByteArray("20261216"));
        QCOMPARE(sends[2].text(17), QByteArray("105800"));
        // After the refusal: a new connection for the one message left.
        QCOMPARE((QList<int>{sends[2].number(1), sends[2].number(2), sends[2].number(3)}), (QList<int>{1, 1, 3}));

        // The ID is kept for the next opening; the password nowhere in the program home.
        QCOMPARE(IniFile(homeFile(QStringLiteral("Kelda.ini"))).readString("SUREMID", "USERID"), QStringLiteral("shop1"));
        QDirIterator files(store_->home().path(), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            if (path.endsWith(QLatin1String("surem_standin.calls"))) continue; // the service's side
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY2(!f.readAll().contains(kPassword.toLatin1()), qPrintable(path));
        }
        QVERIFY(analysis::HandedRecipients().isEmpty());
    }

    void refusedBeforeAnythingIsSent_data()
    {
        QTest::addColumn<int>("customers");
        QTest::addColumn<QString>("longName");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("said");
        QTest::newRow("ten rows, nine affordable") << 10 << QString() << QStringLiteral("{{성명}}님 안녕하세요")
                                                   << QStringLiteral("잔액이 부족합니다.\r\r요금을 충전하고 발송하세요");
        // 69 bytes of text besides "{{성명}}": a five-syllable name makes 79 bytes, a six-syllable one 81.
        QTest::newRow("81 bytes for one") << 3 << QStringLiteral("가나다라마바") << QString(69, 'x') + QStringLiteral("{{성명}}")
                                          << QStringLiteral("[2] 번 고객 메세지 길이 초과 ");
        QTest::newRow("empty message") << 3 << QString() << QStringLiteral("   ") << QStringLiteral("메세지를 입력하세요");
    }

    void refusedBeforeAnythingIsSent()
    {
        QFETCH(int, customers);
        QFETCH(QString, longName);
        QFETCH(QString, message);
        QFETCH(QString, said);
        standIn_->setScenario("balance 180\nprice 20\n");
        QList<analysis::Recipient> list;
        for (int i = 1; i <= customers; ++i)
            list << customer(i == 2 && !longName.isEmpty() ? longName : QStringLiteral("가나다라마"),
                             QStringLiteral("010-2000-%1").arg(i, 4, 10, QChar('0')));
        analysis::HandRecipients(list);
        open([&](QWidget* w) {
            logIn(w);
            QCOMPARE(label(w, "dspcallprice"), QStringLiteral("9"));
            typeMessage(w, message);
            child<QPushButton>(w, "btnSend")->click();
            QCOMPARE(messages_->texts, QStringList{said});
            QCOMPARE(column(w, 8), QStringList(customers, QStringLiteral("준비")));
        });
        QCOMPARE(standIn_->entries(), (QStringList{"UserCashCheck", "UserLogin"}));
    }

    void longRunStaysResponsiveAndStops()
    {
        standIn_->setScenario("balance 1000000\nprice 20\n");
        QList<analysis::Recipient> list;
        for (int i = 0; i < 3000; ++i)
            list << customer(QStringLiteral("고객%1").arg(i), QStringLiteral("010-3%1").arg(i, 7, 10, QChar('0')));
        analysis::HandRecipients(list);
        int seenProgress = 0;
        open([&](QWidget* w) {
            QCOMPARE(label(w, "dspTotal"), QStringLiteral("3,000"));
            logIn(w);
            typeMessage(w, QStringLiteral("안내"));
            auto* bar = child<QProgressBar>(w, "ProgressBar");
            auto* stop = child<QPushButton>(w, "btnStop");
            QVERIFY(!stop->isEnabled());
            // The user watches the bar move and presses "중지" part way.
            QTimer watch;
            watch.setInterval(1);
            QObject::connect(&watch, &QTimer::timeout, [&] {
                if (bar->value() > 0 && seenProgress == 0) seenProgress = bar->value();
                if (bar->value() >= 40 && stop->isEnabled()) QTest::mouseClick(stop, Qt::LeftButton);
            });
            watch.start();
            child<QPushButton>(w, "btnSend")->click();
            watch.stop();
            QCOMPARE(messages_->texts, QStringList{"전송 요청 중단됨"});
            QVERIFY(!stop->isEnabled());
            QVERIFY(child<QPushButton>(w, "btnSend")->isEnabled());
            const QStringList results = column(w, 8);
            QVERIFY(results.count(QStringLiteral("성공")) >= 40);
            QVERIFY(results.count(QStringLiteral("준비")) > 0);
            QCOMPARE(results.count(QStringLiteral("성공")) + results.count(QStringLiteral("준비")), 3000);
        });
        QVERIFY(seenProgress > 0);
        const QStringList entries = standIn_->entries();
        QCOMPARE(entries.last(), QStringLiteral("UserCashCheck")); // the balance asked again
        QVERIFY(entries.count(QStringLiteral("SMSSend")) < 3000);
    }

    void withoutTheLibrary()
    {
        QFile::remove(homeFile(messaging::SuremLibraryFileName()));
        analysis::HandRecipients({customer(QStringLiteral("김"), "010-1111-2222")});
        bool offered = false;
        whenModal("FrmDllDownLoad", [&](QWidget* w) {
            offered = true;
            qobject_cast<QDialog*>(w)->reject();
        });
        open([&](QWidget* w) {
            QVERIFY(offered);
            QCOMPARE(label(w, "stsLibrary"), QStringLiteral("DLL 실패"));
            QVERIFY(!child<QPushButton>(w, "btnLogIn")->isEnabled());
            QVERIFY(!child<QPushButton>(w, "btnJanpay")->isEnabled());
            QVERIFY(!child<QPushButton>(w, "btnSend")->isEnabled());
        });
        QVERIFY(messages_->texts.isEmpty());
    }

    void aMissingLibraryIsFetchedSignedAndLoaded()
    {
        standIn_.reset();
        QFile::remove(homeFile(messaging::SuremLibraryFileName()));
        test::DownloadServer server;
        test::SigningKey key;
        test::pointAt(programHome(), server, key.publicKey);
        const QByteArray library = test::readAll(QStringLiteral(KELDA_SUREM_STANDIN));
        key.serveSigned(server, QStringLiteral("/upfile/") + messaging::SuremLibraryFileName(), library);
        whenModal("FrmDllDownLoad", [&](QWidget* w) { child<QPushButton>(w, "btnOk")->click(); });
        open([&](QWidget* w) {
            QCOMPARE(label(w, "stsLibrary"), QStringLiteral("DLL OK"));
            QVERIFY(child<QPushButton>(w, "btnLogIn")->isEnabled());
        });
        QCOMPARE(test::readAll(homeFile(messaging::SuremLibraryFileName())), library);
        QVERIFY(messages_->texts.isEmpty());
    }

    void savedMessagesAndTheListFile()
    {
        analysis::HandRecipients({customer(QStringLiteral("김철수"), "010-1111-2222", "1980-03-07"),
                                  customer(QStringLiteral("이"), "010-3333-4444")});
        QTemporaryDir dir;
        open([&](QWidget* w) {
            auto* themes = child<QComboBox>(w, "CbEmoticon");
            QCOMPARE(themes->currentIndex(), -1);
            typeMessage(w, QStringLiteral("생일 축하드려요"));
            child<QPushButton>(w, "btnSaveMessage")->click();
            QCOMPARE(messages_->texts, QStringList{"저장할 테마를 선택하세요."});
            themes->setCurrentIndex(3);
            child<QPushButton>(w, "btnSaveMessage")->click();
            auto* phrases = child<QTableWidget>(w, "DBGrid");
            QCOMPARE(phrases->rowCount(), 1);
            QCOMPARE(phrases->item(0, 1)->text(), QStringLiteral("생일 축하드려요"));
            test::retype(w, "edtMessage", QString());
            phrases->setCurrentCell(0, 1);
            emit phrases->cellDoubleClicked(0, 1);
            QCOMPARE(child<QPlainTextEdit>(w, "edtMessage")->toPlainText(), QStringLiteral("생일 축하드려요"));
            child<QPushButton>(w, "btnDeleteMessge")->click();
            QCOMPARE(phrases->rowCount(), 0);

            auto* toggle = child<QPushButton>(w, "btnDynPanel");
            QCOMPARE(toggle->text(), QStringLiteral("[특수 문자/ 메세지 모음] 숨기기"));
            toggle->click();
            QCOMPARE(toggle->text(), QStringLiteral("[특수 문자/ 메세지 모음] 보이기"));
            QVERIFY(!child<QWidget>(w, "DynPanel")->isVisible());

            // The grid's menu: everything off, then inverted, then the second row off by hand.
            menuItem(w, "전체 해제")->trigger();
            menuItem(w, "선택 반전")->trigger();
            child<QTableWidget>(w, "AdvGrid")->item(1, 1)->setCheckState(Qt::Unchecked);
            whenModal("SaveDialog", [&](QWidget* d) {
                static_cast<QFileDialog*>(d)->setDirectory(dir.path());
                test::clickInto(d, "fileNameEdit");
                test::typeText(d, QStringLiteral("명단"));
                test::enter(d);
            });
            menuItem(w, "명단 저장")->trigger();
        });
        QFile saved(dir.filePath(QStringLiteral("명단.txt")));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(saved.readAll()),
                 QStringLiteral("1\tV\t김철수\t010\t1111\t2222\t03월07일\t\t준비\n2\t\t이\t010\t3333\t4444\t\t\t준비\n"));
    }
};

KELDA_QTEST_MAIN(TestSurem)
#include "tst_surem.moc"
