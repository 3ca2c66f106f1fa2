// kelda-backup run as a shop's scheduler runs it: archives made, checked and restored on a real
// store in a program home of its own, and a restore refused while a program works on that data.
#include "platform/ini_file.h"
#include "platform/single_instance.h"
#include "platform/store_lock.h"
#include "store/connection.h"
#include "store/create_db.h"
#include "tool_run.h"
#include "store_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kelda;
using namespace kelda::test;

namespace {

// Every test passes a temporary runtimeDir of its own; the first test puts the same path into
// XDG_RUNTIME_DIR while it acquires its SingleInstance.
ToolResult backupTool(const QStringList& args, const QString& runtimeDir)
{
    return runTool(QStringLiteral("kelda-backup"), args, runtimeDir);
}

QString customerName(StoreFixture& s)
{
    return store::scalar(s.db(), QStringLiteral("SELECT gName FROM Gomast WHERE Gono = '00001'")).toString();
}

} // namespace

TEST(BackupTool, CreateCheckAndRestoreWhileTheProgramIsClosed)
{
    QTemporaryDir runtime;
    StoreFixture s;
    s.sql(QStringLiteral("INSERT INTO Gomast (Gono, gName) VALUES ('00001', '김하나')"));
    const QString home = s.home().path();
    // The test makes neither nightly nor backups, so create has to build the whole path before it
    // can write there.
    const QString to = s.home().file(QStringLiteral("nightly/backups"));

    const ToolResult made = backupTool({QStringLiteral("create"), QStringLiteral("--home"), home, QStringLiteral("--to"), to},
                                runtime.path());
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    // Standard output holds nothing but the archive's path, which lets the tests pass made.out
    // unchanged to check and restore.
    EXPECT_TRUE(made.out.startsWith(to + QLatin1Char('/'))) << made.out.toStdString();
    EXPECT_TRUE(made.out.endsWith(QStringLiteral(".zip")));
    EXPECT_TRUE(QFileInfo(made.out).isFile());

    const ToolResult checked = backupTool({QStringLiteral("check"), made.out}, runtime.path());
    EXPECT_EQ(checked.exitCode, 0) << checked.err.toStdString();
    EXPECT_EQ(checked.out.count(QLatin1Char('\n')), 0);

    // The row is changed after the archive was made; without this the last expectation would hold
    // even if restore did nothing. The fixture then closes its store so that restore can replace
    // the data beneath it.
    s.sql(QStringLiteral("UPDATE Gomast SET gName = '바뀜'"));
    s.closeDm();
    // The program of this user runs, on the data of another home: no reason to refuse.
    const QByteArray runtimeBefore = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    // The environment is swapped only while the instance is acquired, but elsewhere lives to the
    // end of the test and so is still there during the restore.
    SingleInstance elsewhere(QStringLiteral("Kelda"));
    ASSERT_TRUE(elsewhere.acquire());
    qputenv("XDG_RUNTIME_DIR", runtimeBefore);
    const ToolResult restored = backupTool({QStringLiteral("restore"), made.out, QStringLiteral("--home"), home}, runtime.path());
    ASSERT_EQ(restored.exitCode, 0) << restored.err.toStdString();
    EXPECT_TRUE(restored.out.endsWith(QStringLiteral("압축 풀기 완료 : 1"))) << restored.out.toStdString();
    // The safety archive goes to the settings' backup folder (empty: the home's "Backup").
    const QStringList safety = QDir(s.home().file(QStringLiteral("Backup"))).entryList({QStringLiteral("Auto_*.zip")});
    // create wrote to nightly/backups, so the one Auto_ archive here comes from restore.
    EXPECT_EQ(safety.size(), 1);
    s.openDm();
    EXPECT_EQ(customerName(s), QStringLiteral("김하나"));
}

// A backup folder carried from another counter that this machine cannot make: the archive goes
// to this program home's Backup, and the tool says so without failing.
TEST(BackupTool, CreateFallsBackToTheHomeBackupAndSaysSo)
{
    QTemporaryDir runtime;
    StoreFixture s;
    // No directory can be made beneath a regular file, whatever the user's rights, so the carried
    // path fails for root as well.
    QFile blocker(s.home().file(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString carried = s.home().file(QStringLiteral("blocker/home/counter1/Kelda/Backup"));
    s.sql(QStringLiteral("UPDATE Setup SET BackupPath = ?"), {carried});
    const ToolResult made = backupTool({QStringLiteral("create"), QStringLiteral("--home"), s.home().path()}, runtime.path());
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    EXPECT_EQ(QFileInfo(made.out).path(), s.home().file(QStringLiteral("Backup")));
    EXPECT_TRUE(QFileInfo(made.out).isFile());
    // The notice goes to standard error although the exit code is 0, so a caller must judge
    // success by the code and not by an empty error stream.
    EXPECT_TRUE(made.err.contains(carried) && made.err.contains(QStringLiteral("저장할 수 없어"))) << made.err.toStdString();
    EXPECT_EQ(made.err.count(QLatin1Char('\n')), 0);
}

TEST(BackupTool, RefusalsEndWithOneLineAndExitCodeOne)
{
    QTemporaryDir runtime;
    StoreFixture s;
    s.sql(QStringLiteral("INSERT INTO Gomast (Gono, gName) VALUES ('00001', '김하나')"));
    const QString home = s.home().path();
    const QString garbage = s.home().file(QStringLiteral("garbage.zip"));
    {
        QFile f(garbage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(3000, 'g'));
    }
    // A real archive is needed here, so that the refusal below is owed to the lock and not to a
    // bad file.
    const ToolResult made = backupTool({QStringLiteral("create"), QStringLiteral("--home"), home}, runtime.path());
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    EXPECT_EQ(QFileInfo(made.out).path(), s.home().file(QStringLiteral("Backup")));
    // This value is newer than the archive and serves as a mark that must outlast the refused
    // restores.
    s.sql(QStringLiteral("UPDATE Gomast SET gName = '바뀜'"));

    // While a program works on this data (it holds the data folder's lock) a restore is refused.
    {
        StoreLock program(DataDir);
        // A shared hold is enough to keep a restore out. The lock object ends with this block,
        // before the table of cases runs.
        ASSERT_TRUE(program.tryLock(StoreLock::Mode::Shared));
        const ToolResult locked = backupTool({QStringLiteral("restore"), made.out, QStringLiteral("--home"), home}, runtime.path());
        EXPECT_EQ(locked.exitCode, 1);
        EXPECT_TRUE(locked.err.contains(QStringLiteral("실행 중"))) << locked.err.toStdString();
    }
    // The field what only labels a failure message. Each case must give exit code 1 and an error
    // text that is not empty and has no line break, which means exactly one line.
    const struct {
        const char* what;
        QStringList args;
    } cases[] = {
        {"no command", {}},
        {"unknown command", {QStringLiteral("pack")}},
        {"check without archive", {QStringLiteral("check")}},
        {"not a zip", {QStringLiteral("check"), garbage}},
        {"missing archive", {QStringLiteral("check"), s.home().file(QStringLiteral("none.zip"))}},
        {"restore of a non-zip", {QStringLiteral("restore"), garbage, QStringLiteral("--home"), home}},
        {"missing home", {QStringLiteral("create"), QStringLiteral("--home"), s.home().file(QStringLiteral("nowhere"))}},
    };
    for (const auto& c : cases) {
        const ToolResult r = backupTool(c.args, runtime.path());
        EXPECT_EQ(r.exitCode, 1) << c.what;
        EXPECT_FALSE(r.err.isEmpty()) << c.what;
        EXPECT_EQ(r.err.count(QLatin1Char('\n')), 0) << c.what << ": " << r.err.toStdString();
    }
    // Still the changed name and not the archived one: neither the locked restore nor the non-zip
    // one touched the data.
    EXPECT_EQ(store::scalar(s.db(), QStringLiteral("SELECT gName FROM Gomast")).toString(), QStringLiteral("바뀜"));
}

TEST(BackupTool, ServerStoreGoesThroughItsDump)
{
    QTemporaryDir runtime;
    StoreFixture s(Backend::Postgres);
    s.sql(QStringLiteral("INSERT INTO Gomast (Gono, gName) VALUES ('00001', '김하나')"));
    const QString home = s.home().path();
    const QString password = testServer().password;

    const ToolResult made = backupTool({QStringLiteral("create"), QStringLiteral("--home"), home}, runtime.path());
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    EXPECT_EQ(QFileInfo(made.out).path(), s.home().file(QStringLiteral("Backup")));
    const ToolResult checked = backupTool({QStringLiteral("check"), made.out}, runtime.path());
    EXPECT_EQ(checked.exitCode, 0) << checked.err.toStdString();
    EXPECT_TRUE(checked.out.endsWith(QStringLiteral(", 서버(PostgreSQL) 자료 포함)"))) << checked.out.toStdString();

    s.sql(QStringLiteral("UPDATE Gomast SET gName = '바뀜'"));
    s.closeDm();
    const ToolResult restored = backupTool({QStringLiteral("restore"), made.out, QStringLiteral("--home"), home}, runtime.path());
    ASSERT_EQ(restored.exitCode, 0) << restored.err.toStdString();
    EXPECT_TRUE(restored.out.endsWith(QStringLiteral("압축 풀기 완료 : 1"))) << restored.out.toStdString();
    // The archive from create lies in this folder too, but its name does not match Auto_*.zip, so
    // only restore's safety archive is counted.
    EXPECT_EQ(QDir(s.home().file(QStringLiteral("Backup"))).entryList({QStringLiteral("Auto_*.zip")}).size(), 1);
    s.openDm();
    EXPECT_EQ(customerName(s), QStringLiteral("김하나"));

    // A server that does not answer: one line, exit code 1, no archive.
    IniFile(s.home().file(QStringLiteral("Kelda.ini"))).writeInteger(QStringLiteral("Store"), QStringLiteral("Port"), 1);
    const QString to = s.home().file(QStringLiteral("elsewhere"));
    const ToolResult failed = backupTool({QStringLiteral("create"), QStringLiteral("--home"), home, QStringLiteral("--to"), to},
                                         runtime.path());
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_TRUE(failed.err.startsWith(QStringLiteral("kelda-backup: 서버(PostgreSQL)의 자료를 백업하지 못했습니다."))) << failed.err.toStdString();
    EXPECT_EQ(failed.err.count(QLatin1Char('\n')), 0) << failed.err.toStdString();
    // entryList() is also empty for a folder that does not exist, so it does not matter whether
    // the tool made it. Hidden entries are listed too, so a half-written dot file would be caught.
    EXPECT_TRUE(QDir(to).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    // Both streams of all four runs are searched, the failed one included, since a connection
    // error is a likely place for a password to slip out.
    for (const ToolResult* r : {&made, &checked, &restored, &failed})
        EXPECT_FALSE((r->out + r->err).contains(password));
}
