// The backup, restore and table repair screens opened through the screen registry on a real
// store and driven by keys: Enter on the screen's button, the answers of the message boxes, the
// archive chosen in the open dialog.
#include "dialog_driver.h"
#include "fixed_clock.h"
#include "maintenance/backup.h"
#include "maintenance/ui/frm_backup.h"
#include "maintenance_support.h"
#include "platform/ini_file.h"
#include "qtest_main.h"
#include "staff/session.h"
#include "store/connection.h"
#include "store/create_db.h"
#include "store_fixture.h"
#include "widgets/screens.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace kelda;
using namespace kelda::ui;
using test::child;

namespace {

// The clock each test starts with. The archive names come out of it: 2031-05-06 14:15:16 gives
// 310506_141516.zip, and Auto_310506_141516.zip for the copy a restore makes first. Changing this
// value means changing those names and the expected BackupDate 2031-05-06 in the tests.
const QDateTime kAt(QDate(2031, 5, 6), QTime(14, 15, 16));

// Saves what the screen shows when KELDA_SCREENSHOTS names a folder.
void keepPicture(QWidget* screen, const char* name)
{
    // An unset variable reads as an empty string, so an ordinary run writes no pictures. The
    // result of save() is not looked at; a picture never decides a test.
    const QString folder = qEnvironmentVariable("KELDA_SCREENSHOTS");
    if (!folder.isEmpty())
        screen->grab().save(QDir(folder).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
}

} // namespace

// Each test gets its own store, message recorder and stopped clock from init(), and loses them in
// cleanup(). A test prepares rows, opens a screen with open(), works it by keys inside the action,
// and checks messages, files and store once open() has returned. What the widgets show is copied
// into locals inside the action, because the screen is at hand only there.
class TestMaintenanceScreens : public QObject {
    Q_OBJECT

    std::unique_ptr<test::StoreFixture> f_;
    // Stands in for the message boxes: it records texts and kinds in order and gives the answers.
    // A test can set one answer for all questions, or an answer for a particular question by the
    // beginning of its text.
    std::unique_ptr<test::Messages> messages_;
    std::unique_ptr<test::FixedClock> clock_;

    // Asked from the fixture at every use and not kept, because the server tests replace f_ in the
    // middle of a test.
    QSqlDatabase db() { return f_->db(); }
    // Written through the open Setup cursor, so the cursor and the table agree afterwards. Rows
    // changed by plain SQL need a refresh() before a cursor shows them, as the customer tests do.
    void setBackupPath(const QString& path)
    {
        f_->dm().DbSetUp->edit();
        f_->dm().DbSetUp->setValue(QStringLiteral("BackupPath"), path);
        f_->dm().DbSetUp->post();
    }
    // Opens the screen by its name; the action runs on it once it shows.
    void open(const char* name, const char* dialog, std::function<void(QWidget*)> action)
    {
        // The action has to be in place before openScreen, which comes back only when the dialog
        // has ended. The action must therefore close the screen itself, with Esc or its end
        // button. The first name is the one in the registry, the second the one of the dialog that
        // shows.
        test::whenModal(QString::fromLatin1(dialog), std::move(action));
        QVERIFY(openScreen(QString::fromLatin1(name), nullptr));
    }
    // Restores through the screen, choosing the archive in the open dialog.
    void restoreThroughScreen(const QString& archive)
    {
        open("menuRestore", "FrmRestore", [&](QWidget* screen) {
            QCOMPARE(screen->windowTitle(), QStringLiteral("자료 복구"));
            // Set before Enter is pressed, since the open dialog comes up while that key press is
            // still being handled. The captures by reference hold because both dialogs end before
            // open() returns.
            test::whenModal(QStringLiteral("OpenDialog1"), [&](QWidget* dialog) {
                // The file name typed where the open dialog takes it, Enter to open.
                auto* name = child<QLineEdit>(dialog, "fileNameEdit");
                name->setFocus();
                name->setText(archive);
                QTest::keyClick(name, Qt::Key_Return);
            });
            // Comes back after the questions, the choice of the file and the restore itself have
            // run, so the picture shows the finished state.
            test::enter(screen); // "복구"
            keepPicture(screen, "restore");
            test::esc(screen);
        });
    }

    // After a restore through the screen: asked (and asked again with what the restore takes
    // away, when there is something to say), told, and the store as it was at the backup.
    void checkRestored(const QString& before, const QString& outlook = {})
    {
        // The whole list of messages is compared, so one message more or less fails. Without an
        // outlook two texts are expected, the question and the completion; with one there are
        // three, the outlook standing between them.
        QStringList asked{QStringLiteral("기존의 사용중인 모든 자료가 삭제됩니다.\r\r복구 하시겠습니까?.")};
        if (!outlook.isEmpty())
            asked.append(outlook + QStringLiteral("\r\r복구 하시겠습니까?"));
        QCOMPARE(messages_->texts, asked + QStringList{QStringLiteral("압축 풀기 완료 : 1")});
        QVERIFY(f_->dm().isConnected());
        QCOMPARE(test::dumpStore(db()), before);
        // The callers changed this name to another and refreshed the cursor before restoring.
        // Finding the old name here shows that the cursor was read again, which the dump of the
        // tables alone would not tell.
        QCOMPARE(f_->dm().DbGomast->text(QStringLiteral("gName")), QStringLiteral("김하나"));
    }

private slots:
    // Runs once before the tests; openScreen finds the screens by the names registered here.
    void initTestCase() { registerAllScreens(); }
    void init()
    {
        f_ = std::make_unique<test::StoreFixture>();
        messages_ = std::make_unique<test::Messages>();
        clock_ = std::make_unique<test::FixedClock>(kAt);
        // A global that outlives a test: the damaged archive test leaves it false, so it is set
        // again for each one.
        LoggedIn = true;
    }
    void cleanup()
    {
        // Dialogs go first, while the store, the messages and the clock they may still use exist.
        // The rest is taken down in the reverse order of init().
        test::endDialogs();
        clock_.reset();
        messages_.reset();
        f_.reset();
    }

    void backupScreenMakesTheArchiveInADeepNewFolder()
    {
        // None of the three levels exists yet, so the backup has to make the whole path.
        const QString folder = f_->home().file(QStringLiteral("x/y/z"));
        setBackupPath(folder);
        QStringList listed;
        // A value the finished gauge cannot show, so the 100 expected below must have been read
        // from the screen.
        int whole = -1;
        QString path;
        open("menuBackup", "FrmBackup", [&](QWidget* screen) {
            QCOMPARE(screen->windowTitle(), QStringLiteral("자료저장"));
            test::enter(screen); // "백업"
            listed.clear();
            auto* list = child<QListWidget>(screen, "lstFiles");
            for (int i = 0; i < list->count(); ++i)
                listed.append(list->item(i)->text());
            whole = child<QProgressBar>(screen, "Gauge1")->value();
            path = child<QLabel>(screen, "lblPath")->text();
            // Read after the work has ended: the button must be ready for another backup.
            QVERIFY(child<QPushButton>(screen, "btnBackup")->isEnabled());
            keepPicture(screen, "backup");
            test::esc(screen);
        });
        const QString archive = QDir(folder).filePath(QStringLiteral("310506_141516.zip"));
        QCOMPARE(messages_->texts, QStringList{QStringLiteral("1 개의 파일을 압축하였습니다.")});
        QCOMPARE(listed, QStringList{QStringLiteral("Kelda.db")});
        QCOMPARE(whole, 100);
        QCOMPARE(path, QDir::toNativeSeparators(archive));
        QVERIFY(QFileInfo(archive).isFile());
        QVERIFY(maintenance::CheckArchive(archive).hasDatabase);
    }

    void autoBackupRunsByItselfAndOffersTheEnd()
    {
        {
            TFrmAutoBackup unshown;
            // isVisible() would be false for any button of a window not yet shown. isHidden() is
            // true for a child only when it was hidden explicitly, and that is the state meant
            // here.
            QVERIFY(child<QPushButton>(&unshown, "btnEnd")->isHidden()); // until the work is done
        }
        // Building the screen without showing it has made no backup, so the archive found at the
        // end comes from the screen opened below.
        QVERIFY(!QDir(maintenance::BackupFolder({})).exists());
        QString status;
        open("autoBackup", "FrmAutoBackup", [&](QWidget* screen) {
            auto* end = child<QPushButton>(screen, "btnEnd");
            // No key starts the work. The macro keeps the event loop turning while it waits, which
            // lets the backup run and then show the button.
            QTRY_VERIFY(end->isVisible());
            status = child<QLabel>(screen, "StatusBar1")->text();
            keepPicture(screen, "auto_backup");
            test::enter(screen); // "종료"
        });
        QCOMPARE(status, QStringLiteral(" 1 개의 파일을 압축하였습니다."));
        // The automatic backup reports in its status line, with a leading space, and not in a
        // message box.
        QVERIFY(messages_->texts.isEmpty());
        QVERIFY(QFileInfo::exists(f_->home().file(QStringLiteral("Backup/310506_141516.zip"))));
        QCOMPARE(store::scalar(db(), QStringLiteral("SELECT BackupDate FROM Setup")).toString(), QStringLiteral("2031-05-06"));
    }

    // An automatic backup that makes no archive (the backup folder cannot be made: a file of
    // its name stands in the program home, where a folder elsewhere would give way to) says so
    // and leaves the date of the last backup, so that the reminder comes again.
    void autoBackupThatFailsKeepsTheLastBackupDate()
    {
        // An empty path gives the Backup folder of the program home. A plain file of that name
        // keeps the folder from being made.
        const QString folder = maintenance::BackupFolder({});
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        setBackupPath(folder);
        // A date other than the clock's, so that a date written by mistake would show: 2031-04-01
        // must stay and not become 2031-05-06.
        f_->dm().DbSetUp->edit();
        f_->dm().DbSetUp->setValue(QStringLiteral("BackupDate"), QStringLiteral("2031-04-01"));
        f_->dm().DbSetUp->post();
        open("autoBackup", "FrmAutoBackup", [&](QWidget* screen) {
            // The end button appears after a failure too; without it the screen could not be left
            // this way.
            QTRY_VERIFY(child<QPushButton>(screen, "btnEnd")->isVisible());
            test::enter(screen); // "종료"
        });
        QCOMPARE(messages_->texts.size(), 1);
        QVERIFY2(messages_->texts.first().startsWith(QStringLiteral("백업 폴더를 만들 수 없습니다.")), qPrintable(messages_->texts.first()));
        // Checked in the table and in the open cursor, since a change left in either one would
        // count as a backup done.
        QCOMPARE(store::scalar(db(), QStringLiteral("SELECT BackupDate FROM Setup")).toString(), QStringLiteral("2031-04-01"));
        QCOMPARE(f_->dm().DbSetUp->text(QStringLiteral("BackupDate")), QStringLiteral("2031-04-01"));
    }

    void restoreScreenBringsTheDataBackAfterASafetyArchive()
    {
        f_->sql(QStringLiteral("INSERT INTO Gomast (Gono, gName) VALUES ('00001', '김하나')"));
        const QString before = test::dumpStore(db());
        const QString folder = maintenance::BackupFolder({});
        // Made directly, without the screen, with a time one hour before the clock: 13:15:16
        // against 14:15:16.
        const QString archive =
            maintenance::MakeBackupArchive({DataDir, folder, {}, kAt.addSecs(-3600), {}}).archivePath;
        // Comes after the dump and the archive, so the restore has a difference to undo. The
        // refresh lets the cursor show the changed name first.
        f_->sql(QStringLiteral("UPDATE Gomast SET gName = '바뀜'"));
        f_->dm().DbGomast->refresh();

        restoreThroughScreen(archive);
        QCOMPARE(messages_->kinds.first(), MessageKind::Confirmation);
        checkRestored(before);
        // Carries the clock's time, so it was made during the restore and is not the archive
        // prepared above.
        QVERIFY(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("Auto_310506_141516.zip"))));
        QVERIFY(LoggedIn);
    }

    // Transactions made since the archive are counted and dated in the question, before anything
    // is done; No leaves them.
    void restoreSaysWhatItWouldTakeAway()
    {
        f_->sql(QStringLiteral("INSERT INTO Gomast (Gono, gName) VALUES ('00001', '김하나')"));
        f_->sql(QStringLiteral("INSERT INTO Pay (Gjong, Gono, GDate, SumPay) VALUES ('판매', '00001', '2031-05-01', 5000)"));
        const QString archive =
            maintenance::MakeBackupArchive({DataDir, maintenance::BackupFolder({}), {}, kAt.addSecs(-3600), {}}).archivePath;
        // These two are newer than the archive and make up the question's 2건, from 2031-05-04 to
        // 2031-05-06; the one with a sum of 0 counts as well. The payment of 2031-05-01 is in the
        // archive and is not counted.
        f_->sql(QStringLiteral("INSERT INTO Pay (Gjong, Gono, GDate, SumPay) VALUES ('판매', '00001', '2031-05-04', 7000)"));
        f_->sql(QStringLiteral("INSERT INTO Pay (Gjong, Gono, GDate, SumPay) VALUES ('입금', '00001', '2031-05-06', 0)"));
        f_->dm().DbGomast->refresh();
        const QString current = test::dumpStore(db());
        const QString question =
            QStringLiteral("이 압축 파일보다 나중의 거래 2건(2031-05-04 ~ 2031-05-06)이 복구하면 없어집니다.\r\r복구 하시겠습니까?");
        // No is tied to the first 20 characters of the second question, so the general question
        // before it is still answered with yes.
        messages_->answers = {{question.left(20), false}};
        restoreThroughScreen(archive);
        QCOMPARE(messages_->texts,
                 (QStringList{QStringLiteral("기존의 사용중인 모든 자료가 삭제됩니다.\r\r복구 하시겠습니까?."), question}));
        QCOMPARE(test::dumpStore(db()), current);
        // The refusal comes before the safety archive is made, so none may be found.
        QVERIFY(!QFileInfo::exists(QDir(maintenance::BackupFolder({})).filePath(QStringLiteral("Auto_310506_141516.zip"))));
    }

    // A backup folder carried from another counter that this machine cannot make: the archive
    // goes to the program home's Backup, and a message says so first.
    void backupFolderThisMachineCannotUseGivesWayAndIsSaid()
    {
        // A plain file used as a folder in the middle of the path: nothing can be made beneath it,
        // whatever rights the user has.
        QFile blocker(f_->home().file(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString carried = f_->home().file(QStringLiteral("blocker/home/counter1/Kelda/Backup"));
        setBackupPath(carried);
        open("menuBackup", "FrmBackup", [&](QWidget* screen) {
            test::enter(screen); // "백업"
            test::esc(screen);
        });
        const QString home = maintenance::BackupFolder({});
        QCOMPARE(messages_->texts,
                 (QStringList{QStringLiteral("백업경로 %1에는 이 컴퓨터에서 저장할 수 없어, 프로그램 폴더의 %2에 저장합니다.")
                                  .arg(QDir::toNativeSeparators(carried), QDir::toNativeSeparators(home)),
                              QStringLiteral("1 개의 파일을 압축하였습니다.")}));
        QVERIFY(QFileInfo(QDir(home).filePath(QStringLiteral("310506_141516.zip"))).isFile());
    }

    void restoreAnsweredNoTouchesNothing()
    {
        // Answers every question with No. The general question comes before the open dialog, so no
        // archive has to be chosen here and one message is all that appears.
        messages_->answer = false;
        open("menuRestore", "FrmRestore", [&](QWidget* screen) {
            test::enter(screen);
            test::esc(screen);
        });
        QCOMPARE(messages_->texts.size(), 1);
        QVERIFY(!QDir(maintenance::BackupFolder({})).exists());
    }

    void damagedArchiveKeepsTheDataAndSkipsTheBackupAtClose()
    {
        f_->sql(QStringLiteral("INSERT INTO Gomast (Gono, gName) VALUES ('00001', '김하나')"));
        const QString current = test::dumpStore(db());
        const QString archive = f_->home().file(QStringLiteral("damaged.zip"));
        // The entry has the name a backup uses, but its 50000 equal bytes are not an SQLite
        // database, which begins with a fixed header text.
        QVERIFY(test::writeZip(archive, {{"Kelda.db", QByteArray(50000, char(0x42))}}));
        f_->dm().DbGomast->refresh();

        restoreThroughScreen(archive);
        QCOMPARE(messages_->texts.last(), maintenance::restoredDataMessage());
        // A successful restore leaves this true; here it must have dropped to false while the
        // store is connected and its rows are unchanged.
        QVERIFY(!LoggedIn);
        QVERIFY(f_->dm().isConnected());
        QCOMPARE(test::dumpStore(db()), current);
        QCOMPARE(f_->dm().DbGomast->text(QStringLiteral("gName")), QStringLiteral("김하나"));
    }

    // The same screens on a store on the PostgreSQL server: the archive carries the server's
    // dump, and the restore loads it.
    void serverStoreBackedUpAndRestoredThroughTheScreens()
    {
        // The SQLite fixture has to be gone before the server's is built. Assignment alone would
        // build the new one while the old one still stood.
        f_.reset();
        f_ = std::make_unique<test::StoreFixture>(test::Backend::Postgres);
        f_->sql(QStringLiteral("INSERT INTO Gomast (Gono, gName) VALUES ('00001', '김하나')"));
        f_->sql(QStringLiteral("INSERT INTO Pay (Gjong, Gono, GDate, SumPay, CashPay) VALUES ('판매', '00001', '2031-05-06', 5000, 5000)"));
        f_->dm().DbGomast->refresh();
        const QString before = test::dumpStore(db());
        QStringList listed;
        open("menuBackup", "FrmBackup", [&](QWidget* screen) {
            test::enter(screen); // "백업"
            auto* list = child<QListWidget>(screen, "lstFiles");
            for (int i = 0; i < list->count(); ++i)
                listed.append(list->item(i)->text());
            keepPicture(screen, "server_backup");
            test::esc(screen);
        });
        QCOMPARE(messages_->texts, QStringList{QStringLiteral("1 개의 파일을 압축하였습니다.")});
        QCOMPARE(listed, QStringList{QStringLiteral("Kelda.pgdump")});
        const QString folder = maintenance::BackupFolder({});
        const QString archive = QDir(folder).filePath(QStringLiteral("310506_141516.zip"));
        QVERIFY(maintenance::CheckArchive(archive).hasServerDump);

        f_->sql(QStringLiteral("UPDATE Gomast SET gName = '바뀜'"));
        // The payment has to come back from the dump. With no transactions left that are newer
        // than the archive, the second question speaks of the other counters alone.
        f_->sql(QStringLiteral("DELETE FROM Pay"));
        f_->dm().DbGomast->refresh();
        // checkRestored compares the whole list, so the backup's message must not remain in it.
        messages_->texts.clear();
        restoreThroughScreen(archive);
        // Several counters may share a server store: the screen says what the restore does to them.
        checkRestored(before, QStringLiteral("복구하는 동안 다른 계산대에서는 판매, 입금 등 아무것도 저장할 수 없습니다."));
        QVERIFY(maintenance::CheckArchive(QDir(folder).filePath(QStringLiteral("Auto_310506_141516.zip"))).hasServerDump);
        QVERIFY(LoggedIn);
    }

    void serverBackupStoppedWithEscLeavesNoArchive()
    {
        f_.reset();
        f_ = std::make_unique<test::StoreFixture>(test::Backend::Postgres);
        bool stillOpen = false;
        open("menuBackup", "FrmBackup", [&](QWidget* screen) {
            // Esc as soon as the work first lets the window answer.
            QTimer::singleShot(0, screen, [screen] { test::esc(screen); });
            // Returns when the backup has ended. The timer of zero milliseconds set before it
            // fires within this call, at the first turn of the event loop.
            test::enter(screen); // "백업"
            // Read before the second Esc, which is the one that closes the screen.
            stillOpen = screen->isVisible();
            test::esc(screen);
        });
        QVERIFY(stillOpen); // Esc stops the work; it does not close the screen under it
        QCOMPARE(messages_->texts, QStringList{QStringLiteral("백업을 중지하였습니다.")});
        // Hidden entries and folders are listed too, so a half-written work file would be found. A
        // folder that was never made also gives an empty list.
        QVERIFY(QDir(maintenance::BackupFolder({})).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    }

    void serverAutoBackupRunsOnItsOwn()
    {
        f_.reset();
        f_ = std::make_unique<test::StoreFixture>(test::Backend::Postgres);
        QString status;
        open("autoBackup", "FrmAutoBackup", [&](QWidget* screen) {
            auto* end = child<QPushButton>(screen, "btnEnd");
            // Sixty seconds in place of the macro's usual five, for a dump taken from the server.
            QTRY_VERIFY_WITH_TIMEOUT(end->isVisible(), 60000);
            status = child<QLabel>(screen, "StatusBar1")->text();
            test::enter(screen); // "종료"
        });
        QCOMPARE(status, QStringLiteral(" 1 개의 파일을 압축하였습니다."));
        QVERIFY(messages_->texts.isEmpty());
        QVERIFY(maintenance::CheckArchive(f_->home().file(QStringLiteral("Backup/310506_141516.zip"))).hasServerDump);
    }

    void serverThatDoesNotAnswerIsShownAndNoArchiveMade()
    {
        f_.reset();
        f_ = std::make_unique<test::StoreFixture>(test::Backend::Postgres);
        // Written after the fixture has connected, so its own connection goes on working while the
        // backup, going by the ini file, meets a port where nothing listens.
        IniFile(f_->home().file(QStringLiteral("Kelda.ini"))).writeInteger(QStringLiteral("Store"), QStringLiteral("Port"), 1);
        bool enabledAgain = false;
        open("menuBackup", "FrmBackup", [&](QWidget* screen) {
            test::enter(screen); // "백업"
            // A failed backup must leave the button usable for another try.
            enabledAgain = child<QPushButton>(screen, "btnBackup")->isEnabled();
            keepPicture(screen, "server_backup_failed");
            test::esc(screen);
        });
        QCOMPARE(messages_->texts.size(), 1);
        QVERIFY2(messages_->texts.first().startsWith(QStringLiteral("서버(PostgreSQL)의 자료를 백업하지 못했습니다.\r\r")),
                 qPrintable(messages_->texts.first()));
        QVERIFY(messages_->texts.first().contains(QLatin1String("Connection refused")));
        QVERIFY(enabledAgain);
        QVERIFY(QDir(maintenance::BackupFolder({})).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    }

    void tableRepairScreenRunsTheSeventeenTables()
    {
        QList<int> seen;
        open("menuDataRebuild", "FrmDataRebuild", [&](QWidget* screen) {
            QCOMPARE(screen->windowTitle(), QStringLiteral("데이터 정리"));
            auto* gauge = child<QProgressBar>(screen, "Gauge1");
            // Connected before Enter so that the first step is caught. The signal comes only when
            // the value changes, so 17 entries ending in 17 mean one step for each table. With the
            // screen as context the connection ends with it.
            connect(gauge, &QProgressBar::valueChanged, screen, [&](int v) { seen.append(v); });
            test::enter(screen); // "정리"
            keepPicture(screen, "data_rebuild");
            test::esc(screen);
        });
        QCOMPARE(messages_->texts, QStringList{QStringLiteral("완료되었습니다.")});
        QCOMPARE(seen.size(), 17);
        QCOMPARE(seen.last(), 17);
        // The repair must leave the data module's cursors open for the screens that follow.
        for (TableCursor* c : f_->dm().cursors())
            QVERIFY(c->isOpen());
    }
};

// The class with Q_OBJECT stands in a .cpp, so the moc output is included after it; without that
// include its meta-object would be missing at link time.
KELDA_QTEST_MAIN(TestMaintenanceScreens)
#include "tst_maintenance_screens.moc"
