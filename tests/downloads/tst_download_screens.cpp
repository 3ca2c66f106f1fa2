// The download screens driven as a user does, against a real HTTP server on 127.0.0.1: the
// postal-code, help and utility downloads with their messages, the transfer display while a
// slow answer arrives, the program update at start and the web page dialog.
#include "dialog_driver.h"
#include "download_test_support.h"
#include "downloads/ui/frm_download.h"
#include "downloads/ui/frm_dsp_web.h"
#include "downloads/ui/frm_update.h"
#include "downloads/ui/transfer_view.h"
#include "platform/single_instance.h"
#include "qtest_main.h"
#include "staff/session.h"
#include "store/connection.h"
#include "store/create_db.h"
#include "store/dm.h"
#include "temp_home.h"
#include "widgets/screens.h"

#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace kelda;
using namespace kelda::ui;

namespace {

// Copies the rows of the list "ListBox1", top to bottom, so the caller can go on checking them
// after the dialog and its list are gone.
QStringList logOf(QWidget* dialog)
{
    QStringList lines;
    auto* log = test::child<QListWidget>(dialog, "ListBox1");
    for (int i = 0; i < log->count(); ++i)
        lines << log->item(i)->text();
    return lines;
}

// Presses "다운로드" and waits until the transfer has ended and what follows it is done.
void clickDownload(QWidget* dialog)
{
    // The cast is unchecked, so only dialogs derived from TFrmDownloadBase may be passed in.
    auto* d = static_cast<TFrmDownloadBase*>(dialog);
    QTest::mouseClick(test::child<QPushButton>(dialog, "btnDownload"), Qt::LeftButton);
    // The transfer has to be running as soon as the click returns. Without this check the wait
    // below would pass at once for a press that started nothing. A failed check leaves only this
    // function; the calling step goes on.
    QVERIFY(d->transferring());
    // The wait keeps the event loop turning, which lets the transfer advance and timers set by the
    // caller fire meanwhile.
    QTRY_VERIFY_WITH_TIMEOUT(!d->transferring(), 30000);
}

} // namespace

// Each test function gets its own home folder, server, database and message recorder. A screen's
// steps are handed to whenModal before openScreen is called, because a modal dialog holds
// openScreen until it closes; the steps run inside that call, and what they leave behind is
// checked after it. A QVERIFY or QCOMPARE that fails inside such a step returns from the lambda
// only, so results that matter are also carried out in captured variables.
class TestDownloadScreens : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::TempHome> home_;
    std::unique_ptr<TDm> dm_;
    std::unique_ptr<test::DownloadServer> server_;
    // Records the message boxes as parallel lists of texts, titles and kinds. The lists grow for
    // the whole test function, so a test with several attempts either clears them or looks at
    // first() and last().
    std::unique_ptr<test::Messages> messages_;

    qlonglong zipRows() { return store::scalar(dm_->database, "SELECT COUNT(*) FROM Zipcode").toLongLong(); }

private slots:
    // Qt Test runs this once before the first test, while init and cleanup run around every test
    // function and every data row.
    void initTestCase() { registerAllScreens(); }

    // The order matters: pointAt needs both the home path and the running server, and CreateDB has
    // to come before the TDm whose database the tests fill and query.
    void init()
    {
        home_ = std::make_unique<test::TempHome>();
        server_ = std::make_unique<test::DownloadServer>();
        test::pointAt(home_->path(), *server_);
        CreateDB();
        dm_ = std::make_unique<TDm>();
        messages_ = std::make_unique<test::Messages>();
        // A global that outlives the test, so it is set here and cleared again in cleanup;
        // restartedProgramComesUp relies on it starting as true.
        LoggedIn = true;
    }

    // Runs after a failed test too, when a dialog may still be open. Dialogs are therefore ended
    // first, before the objects they may use go away in the reverse order of init.
    void cleanup()
    {
        test::endDialogs();
        messages_.reset();
        dm_.reset();
        server_.reset();
        home_.reset();
        LoggedIn = false;
    }

    void postalDownloadReplacesTheTable()
    {
        // An old row that the download has to remove; if it survived next to the fifteen expected
        // rows, the count below would be 16.
        store::exec(dm_->database, "INSERT INTO Zipcode (Zipcode, Dong) VALUES ('135080', '역삼동')");
        server_->serve("/zipcode/Zipcode.csv", test::samplePostalCsv());
        QStringList log;
        test::whenModal("FrmZipcodeDownload", [&](QWidget* dlg) {
            QCOMPARE(dlg->windowTitle(), QStringLiteral("우편번호 다운로드"));
            clickDownload(dlg);
            // Read here because the list belongs to the dialog, which is gone once openScreen has
            // returned.
            log = logOf(dlg);
        });
        QVERIFY(openScreen("menuZipcodeDown", nullptr));
        QCOMPARE(messages_->texts, QStringList{"받기가 완료 되었습니다.프로그램을 다시 실행하세요"});
        QCOMPARE(messages_->titles, QStringList{"Status Message"});
        QCOMPARE(zipRows(), 15);
        QCOMPARE(store::scalar(dm_->database, "SELECT Doro FROM Zipcode WHERE Zipcode = '07233'").toString(),
                 QStringLiteral("의사당대로 1"));
        // The fetched file is only a step on the way to the table and must not stay on disk after
        // the import.
        QVERIFY(!QFile::exists(TFrmZipcodeDownload::downloadedFile()));
        QVERIFY2(log.contains("->> GET /zipcode/Zipcode.csv HTTP/1.1"), qPrintable(log.join('\n')));
        QVERIFY(log.contains("<<- HTTP/1.0 200 OK"));
    }

    // What goes wrong leaves the table as it was and the dialog open for another try.
    void postalFailuresKeepTheOldRows()
    {
        store::exec(dm_->database, "INSERT INTO Zipcode (Zipcode, Dong) VALUES ('135080', '역삼동')");
        // One way for the download to fail. An empty "served" puts no file on the server, an empty
        // "behaviour" leaves the server answering normally, and "what" names the case in a failure
        // report.
        struct Case {
            const char* what;
            QByteArray served;
            QString behaviour;
            QString title;
            QString textHas;
        };
        // The three cases fail at different points: the server answers with a redirect, it has no
        // such file, or it delivers a page that arrives well but cannot be imported.
        const QList<Case> cases = {
            {"redirect", test::samplePostalCsv(), "302", "Exception!", "302 Found"},
            {"missing", {}, {}, "Status Message", "서버에 파일[Zipcode.DB]이 없거나, 서버에 연결할 수 없습니다."},
            {"not a table", "<html><body>점검 중</body></html>", {}, "Status Message", "기존 우편번호 자료는 그대로 있습니다."},
        };
        for (const Case& c : cases) {
            // All cases share one server, so the file and the 302 behaviour of the previous case
            // are both taken away; otherwise the "missing" case would still be redirected.
            server_->remove("/zipcode/Zipcode.csv");
            server_->remove("/zipcode/Zipcode.csv.302");
            if (!c.served.isEmpty())
                server_->serve("/zipcode/Zipcode.csv", c.served);
            if (!c.behaviour.isEmpty())
                server_->behave("/zipcode/Zipcode.csv", c.behaviour, server_->url("/zipcode/other.csv").toUtf8());
            // init does not run between the cases of this loop, and each case expects exactly one
            // message.
            messages_->texts.clear();
            messages_->titles.clear();
            bool stayedOpen = false;
            test::whenModal("FrmZipcodeDownload", [&](QWidget* dlg) {
                clickDownload(dlg);
                // Noted before Esc closes the dialog, and checked outside, so a step that never
                // got this far also fails the case.
                stayedOpen = dlg->isVisible();
                test::esc(dlg);
            });
            QVERIFY(openScreen("menuZipcodeDown", nullptr));
            QVERIFY2(stayedOpen, c.what);
            QCOMPARE(messages_->titles, QStringList{c.title});
            QVERIFY2(messages_->texts.size() == 1 && messages_->texts.first().contains(c.textHas),
                     qPrintable(messages_->texts.join('|')));
            QCOMPARE(zipRows(), 1);
            QCOMPARE(store::scalar(dm_->database, "SELECT Dong FROM Zipcode").toString(), QStringLiteral("역삼동"));
        }
    }

    void helpMissingThenThere()
    {
        test::whenModal("FrmHelpDown", [&](QWidget* dlg) {
            QCOMPARE(dlg->windowTitle(), QStringLiteral("도움말 다운로드"));
            clickDownload(dlg);
            // Checked before the second press, which adds its own message to the list.
            QCOMPARE(messages_->texts, QStringList{"서버에 파일이 없거나, 서버에 연결할 수 없습니다."});
            QCOMPARE(messages_->titles, QStringList{"Status Message"});
            QVERIFY(dlg->isVisible());
            QVERIFY(!QFile::exists(home_->file("kelda.chm")));
            // The file appears while the dialog is still open, so the second press shows that a
            // retry works without reopening the screen.
            server_->serve("/help/kelda.chm", "ITSF help");
            clickDownload(dlg);
        });
        QVERIFY(openScreen("helpDownload", nullptr));
        // The refusal from the first press is still in the list, hence last(). The comparison is
        // exact, including the two spaces in the text.
        QCOMPARE(messages_->texts.last(), QStringLiteral("받기가  완료 되었습니다."));
        QCOMPARE(test::readAll(home_->file("kelda.chm")), QByteArray("ITSF help"));
    }

    // While a slow answer arrives the window keeps answering, the bar and the speed move, and a
    // second press starts nothing; without a length the bar's maximum stays 0.
    void slowTransferShowsProgressAndKeepsTheWindowAnswering_data()
    {
        QTest::addColumn<bool>("withLength");
        QTest::newRow("with length") << true;
        QTest::newRow("without length") << false;
    }
    void slowTransferShowsProgressAndKeepsTheWindowAnswering()
    {
        QFETCH(bool, withLength);
        // 256 * 1024 is 262144 bytes, the value the bar's maximum must reach when the server sends
        // a length.
        const QByteArray content(256 * 1024, 'h');
        server_->serve("/help/kelda.chm", content);
        server_->behave("/help/kelda.chm", "slow", "40");
        // Added to the slow behaviour, not in place of it, so both rows are slow enough to be
        // sampled.
        if (!withLength)
            server_->behave("/help/kelda.chm", "nolength");
        int ticks = 0, busyTicks = 0;
        QSet<int> maxima;
        QStringList statuses;
        QString finalStatus;
        test::whenModal("FrmHelpDown", [&](QWidget* w) {
            auto* dlg = static_cast<TFrmHelpDown*>(w);
            QTimer sampler;
            // The timer fires only while events are handled, so each busy tick proves that the
            // window was not blocked. It is local to this step and ends with it, as do the ticks
            // that use the captured variables.
            connect(&sampler, &QTimer::timeout, [&] {
                ++ticks;
                // Ticks before the press or after the end are skipped, because the button may be
                // enabled then.
                if (!dlg->transferring())
                    return;
                ++busyTicks;
                QVERIFY(!dlg->downloadButton()->isEnabled());
                // Called directly because the button is disabled and a mouse click would never
                // reach download().
                dlg->download(); // a second press starts nothing
                maxima.insert(dlg->view()->bar()->maximum());
                statuses << dlg->view()->status();
            });
            sampler.start(10);
            clickDownload(dlg);
            sampler.stop();
            finalStatus = dlg->view()->status();
        });
        QVERIFY(openScreen("helpDownload", nullptr));
        // With no busy tick the checks inside the sampler would never have run, and the test would
        // prove nothing about the window.
        QVERIFY2(busyTicks > 0, "the window answered while the transfer ran");
        QCOMPARE(test::readAll(home_->file("kelda.chm")), content);
        // Only contains() is asked for, since the maximum may hold another value before the length
        // is known. Without a length the set must be exactly {0}.
        QCOMPARE(maxima.contains(withLength ? content.size() : 0), true);
        if (!withLength)
            QCOMPARE(maxima, QSet<int>{0});
        // Matches a status that starts like "Download Speed 12.34 KB/s; ", with exactly two
        // decimals.
        QVERIFY2(!statuses.filter(QRegularExpression("^Download Speed \\d+\\.\\d\\d KB/s; ")).isEmpty(),
                 qPrintable(statuses.join('\n')));
        // Time left can be worked out only from a known total, so it is expected in the row with a
        // length alone.
        if (withLength)
            QVERIFY(!statuses.filter("남은 시간 : ").isEmpty());
        QCOMPARE(finalStatus, QStringLiteral("Transfer Complete."));
    }

    void utilityOnlyWhenSigned()
    {
        const test::SigningKey maker;
        // Points the program at the same home and server again, this time with the public key of
        // this test's own signer.
        test::pointAt(home_->path(), *server_, maker.publicKey);
        const QString name = TFrmDownload::utilityFileName();
        const QByteArray util("#!/bin/sh\necho util\n");
        maker.list(name, util, 2);
        maker.publish(*server_);
        // "evil" is as long as "util", so the served file has the same 20 bytes in length as the
        // listed one and a size check alone could not tell them apart.
        server_->serve("/upfile/" + name, QByteArray(util).replace("util", "evil"));
        test::whenModal("FrmDownload", [&](QWidget* dlg) {
            QCOMPARE(dlg->windowTitle(), QStringLiteral("유틸리티 다운로드"));
            clickDownload(dlg);
            QCOMPARE(messages_->titles, QStringList{"Status Message"});
            QVERIFY2(messages_->texts.size() == 1 && messages_->texts.first().contains("서명"), qPrintable(messages_->texts.join('|')));
            // A refused file must not be left in the home folder, where it could be started by
            // hand.
            QVERIFY(!QFile::exists(home_->file(name)));
            maker.serveSigned(*server_, "/upfile/" + name, util, 2);
            clickDownload(dlg);
        });
        QVERIFY(openScreen("menuUtilDown", nullptr));
        QCOMPARE(messages_->texts.last(), QStringLiteral("받기가  완료 되었습니다."));
        QCOMPARE(test::readAll(home_->file(name)), util);
        // The utility is a program to be run, so the owner's execute bit has to be set after the
        // download.
        QVERIFY(QFile::permissions(home_->file(name)) & QFile::ExeOwner);
    }

    // The check at start returns at once; a newer version is offered with its message, fetched,
    // verified and installed, the old program kept in "backup/". A tampered one is refused.
    void updateAtStart_data()
    {
        // The installed program counts as version 4 here: 5 is offered, 4 is not.
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("tampered");
        QTest::newRow("newer") << 5 << false;
        QTest::newRow("newer but tampered") << 5 << true;
        QTest::newRow("the same version") << 4 << false;
    }
    void updateAtStart()
    {
        QFETCH(int, version);
        QFETCH(bool, tampered);
        const test::SigningKey maker;
        test::pointAt(home_->path(), *server_, maker.publicKey);
        const QString program = test::installProgram(home_->path());
        const QString dir = QFileInfo(program).absolutePath();
        const QByteArray next("next version");
        // The doubled backslashes put the characters \r\n literally into the Message line; a real
        // line break there would end the entry. It is set before serveSigned, as no later call
        // would publish it.
        maker.update = QString("[Update]\nVersion=%1\nMessage=\\r\\n+ 새 기능\\r\\n\nFiles=kelda\n").arg(version).toUtf8();
        maker.serveSigned(*server_, "/upfile/kelda", next, version);
        // Replaces the file after signing, so the signature still belongs to "next version" while
        // the server hands out other bytes of the same length.
        if (tampered)
            server_->serve("/upfile/kelda", "evil version");

        bool dialogShown = false;
        // For version 4 no step is armed, and dialogShown stays false.
        if (version > 4) // nothing is offered otherwise
            test::whenModal("FrmUpdate", [&](QWidget* dlg) {
            dialogShown = true;
            QCOMPARE(dlg->windowTitle(), QStringLiteral("프로그램 업데이트"));
            // The dialog runs its transfer by itself; once it has said how it ended, a dialog
            // still open (the refused file) is closed as a user would.
            auto* poll = new QTimer(dlg);
            // This step returns at once and leaves the timer running, so the lambda takes its
            // values by copy and the timer belongs to the dialog. Not transferring is also true
            // before the transfer begins; two messages, the offer and the closing one, show that
            // it is over.
            connect(poll, &QTimer::timeout, dlg, [this, dlg] {
                if (!static_cast<TFrmUpdate*>(dlg)->transferring() && messages_->texts.size() >= 2 && dlg->isVisible())
                    test::esc(dlg);
            });
            poll->start(20);
        });
        QWidget owner;
        // This machine's name may resolve to the loopback address only; the test server is on
        // loopback all the same, so the look-up of the machine's address is left out here.
        QVERIFY(openScreen("autoUpdate", &owner,
                           {{"program", program}, {"restart", false}, {"checkNetwork", false}}));
        // Nothing may have been asked or shown by the time openScreen returns, because the check
        // goes on in the background.
        QVERIFY2(messages_->texts.isEmpty() && !dialogShown, "the check does not hold the start");
        // The running check is a child of owner and disappears when it is finished, which makes
        // its absence the sign that the whole update has ended.
        QTRY_VERIFY_WITH_TIMEOUT(owner.findChildren<UpdateCheck*>().isEmpty(), 30000);

        if (version <= 4) {
            QVERIFY(messages_->texts.isEmpty());
            QVERIFY(!dialogShown);
            QCOMPARE(test::readAll(program), QByteArray("installed version"));
            return;
        }
        QVERIFY(dialogShown);
        QVERIFY(messages_->kinds.first() == MessageKind::Confirmation);
        QVERIFY2(messages_->texts.first().contains("새 버전(5)") && messages_->texts.first().contains("+ 새 기능"),
                 qPrintable(messages_->texts.first()));
        if (tampered) {
            QVERIFY2(messages_->texts.last().contains("서명"), qPrintable(messages_->texts.join('|')));
            QCOMPARE(test::readAll(program), QByteArray("installed version"));
            // The refused download must not remain beside the program.
            QVERIFY(!QFile::exists(dir + "/kelda.new"));
        } else {
            QVERIFY(messages_->texts.last().startsWith("업데이트가 끝났습니다."));
            QCOMPARE(test::readAll(program), next);
            QCOMPARE(test::readAll(dir + "/backup/kelda"), QByteArray("installed version"));
        }
    }

    // After an update the new program is started and must come up: it finds the single-instance
    // lock free although the old program has not ended yet. The stand-in program file reports
    // whether it got the lock.
    void restartedProgramComesUp()
    {
        QTemporaryDir runtime; // a lock folder of this test's own, apart from other runs
        const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        // Puts the variable back even when a failed check returns early. Later locals are
        // destroyed first, so the lock is released before this runs, and the folder goes last.
        const auto restore = qScopeGuard([&] { qputenv("XDG_RUNTIME_DIR", oldRuntime); });
        SingleInstance running(QStringLiteral("Kelda"));
        QVERIFY(running.acquire());
        // Shows that the held lock really shuts out a second instance; without that, "acquired"
        // from the probe would mean nothing.
        QVERIFY(!SingleInstance(QStringLiteral("Kelda")).acquire());

        const test::SigningKey maker;
        test::pointAt(home_->path(), *server_, maker.publicKey);
        const QString program = test::installProgram(home_->path());
        // The probe's own bytes are served as version 5, so the update installs a program that can
        // actually run and report.
        const QByteArray probe = test::readAll(QStringLiteral(KELDA_FIXTURE_BIN_DIR "/instance-probe"));
        QVERIFY(!probe.isEmpty());
        maker.update = "[Update]\nVersion=5\nFiles=kelda\n";
        maker.serveSigned(*server_, "/upfile/kelda", probe, 5);

        QWidget owner;
        QVERIFY(openScreen("autoUpdate", &owner, {{"program", program}, {"restart", true}, {"checkNetwork", false}}));
        QTRY_VERIFY_WITH_TIMEOUT(owner.findChildren<UpdateCheck*>().isEmpty(), 60000);
        QVERIFY2(messages_->texts.last().startsWith("업데이트가 끝났습니다."), qPrintable(messages_->texts.join('|')));
        QCOMPARE(test::readAll(program), probe);
        // The probe is a separate process, so its file is awaited first, and then its content,
        // since a file can exist before it is written.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(home_->file("probe.txt")), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(test::readAll(home_->file("probe.txt")), QByteArray("acquired"), 5000);
        // init set this to true, so the restart has to have ended the session of the old program.
        QVERIFY(!LoggedIn);
    }

    void webPagePostsTheFormAndShowsTheAnswer()
    {
        test::whenModal("FrmDspWeb", [&](QWidget* w) {
            auto* dlg = static_cast<TFrmDspWeb*>(w);
            // The page loads after the dialog has opened, so the steps wait for the echoed form
            // before reading anything.
            QTRY_VERIFY_WITH_TIMEOUT(dlg->browser()->toPlainText().contains("id=shop1"), 20000);
            const QString page = dlg->browser()->toPlainText();
            QVERIFY2(page.contains("type: application/x-www-form-urlencoded"), qPrintable(page));
            // The body carries this text as percent-encoded UTF-8, for example %EC%95%88 for "안";
            // the page must show it decoded and undamaged.
            QVERIFY(page.contains(QStringLiteral("msg=안녕하세요")));
            QCOMPARE(dlg->windowTitle(), QStringLiteral("echo"));
            QCOMPARE(dlg->statusText(), QStringLiteral("완료"));
            // No page to go back to, nothing loading: both are quietly nothing.
            QTest::mouseClick(test::child<QPushButton>(dlg, "btnBack"), Qt::LeftButton);
            QTest::mouseClick(test::child<QPushButton>(dlg, "btnStop"), Qt::LeftButton);
            QVERIFY(dlg->browser()->toPlainText().contains("id=shop1"));
            // Refresh has to send the form again: a plain request for the address would bring back
            // a page without id=shop1.
            QTest::mouseClick(test::child<QPushButton>(dlg, "btnRefresh"), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(!dlg->loading(), 20000);
            QVERIFY(dlg->browser()->toPlainText().contains("id=shop1"));
            QTest::mouseClick(test::child<QPushButton>(dlg, "btnClose"), Qt::LeftButton);
        });
        QVERIFY(openScreen("dspWeb", nullptr,
                           {{"url", server_->url("/echo")},
                            {"data", QByteArray("id=shop1&msg=%EC%95%88%EB%85%95%ED%95%98%EC%84%B8%EC%9A%94")},
                            {"header", "Content-Type: application/x-www-form-urlencoded\r\n"}}));
        QVERIFY(messages_->texts.isEmpty());
    }

    // A link goes forward, "뒤로" comes back; closing during a slow load stops it.
    void webPageLinksBackAndCloseWhileLoading()
    {
        // Two megabytes sent slowly, so the page is still loading when the dialog is closed.
        server_->serve("/big", QByteArray(2 * 1024 * 1024, 'x'));
        server_->behave("/big", "slow", "200");
        test::whenModal("FrmDspWeb", [&](QWidget* w) {
            auto* dlg = static_cast<TFrmDspWeb*>(w);
            QTRY_VERIFY_WITH_TIMEOUT(dlg->browser()->toPlainText().contains("page 1"), 20000);
            // Emits the browser's signal in place of a click on the link. The address is relative,
            // so the dialog has to resolve it against the current page.
            emit dlg->browser()->anchorClicked(QUrl("/page/2"));
            QTRY_VERIFY_WITH_TIMEOUT(dlg->browser()->toPlainText().contains("page 2"), 20000);
            QTest::mouseClick(test::child<QPushButton>(dlg, "btnBack"), Qt::LeftButton);
            // Waits for the load to end as well as for the text, so the next link starts from a
            // settled page.
            QTRY_VERIFY_WITH_TIMEOUT(dlg->browser()->toPlainText().contains("page 1") && !dlg->loading(), 20000);
            emit dlg->browser()->anchorClicked(QUrl(server_->url("/big")));
            QVERIFY(dlg->loading());
            QTest::mouseClick(test::child<QPushButton>(dlg, "btnClose"), Qt::LeftButton);
            // Closing must stop the load by the time the click returns, not at some later event.
            QVERIFY(!dlg->loading());
        });
        QVERIFY(openScreen("dspWeb", nullptr, {{"url", server_->url("/page/1")}}));
    }
};

// The test class is declared in this .cpp, so the .moc file has to be included below for its
// Q_OBJECT code to be built.
KELDA_QTEST_MAIN(TestDownloadScreens)
#include "tst_download_screens.moc"
