// Backup and restore of a store on the PostgreSQL test server: real pg_dump and pg_restore runs,
// the archive read back, failures of the server and of the tools, and what the tools are shown.
#include "maintenance/backup.h"
#include "maintenance/server_dump.h"
#include "maintenance_support.h"
#include "platform/ini_file.h"
#include "store/create_db.h"
#include "store_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kelda;
using namespace kelda::maintenance;
using namespace kelda::test;

namespace {

// Fixed backup time, so the archive name can be checked exactly: 2026-03-04 09:05:07 becomes
// 260304_090507.zip. Every archive made through backup() gets this time, whichever test asks for
// it.
const QDateTime kWhen(QDate(2026, 3, 4), QTime(9, 5, 7));

// Customers with sales, a payment and a return: rows in most of the tables a shop fills.
void fillShop(StoreFixture& s)
{
    // Runs on SQLite as well as on the server, so the SQL has to stay within what both accept. The
    // syllable 똠 cannot be written in EUC-KR, so a name that passed through that encoding on its
    // way would no longer compare equal. The two rows take Num 1 and 2, which the row number check
    // after a restore counts on.
    s.sql(QStringLiteral("INSERT INTO Gomast (Gono, gName, Incount) VALUES ('00001', '김하나', 2), ('00002', '똠방각하', 1)"));
    s.sql(QStringLiteral("INSERT INTO Sangpum (SangCode, SangName, Danga, Jaego) VALUES ('0001', '비누', 3000, 7)"));
    // Cnt 3 agrees with the highest code used below for that day, 2026030300003.
    s.sql(QStringLiteral("INSERT INTO SalesCode (GDate, Cnt) VALUES ('2026-03-03', 3)"));
    // The figures of each row add up as SumPay = CashPay + MiPay: the sale is 6000 + 3000 = 9000,
    // the payment 3000 - 3000 = 0 and the return -3000 + 0 = -3000. BonusPoint is one hundredth of
    // SumPay, so 90, 0 and -30.
    const QString pay = QStringLiteral("INSERT INTO Pay (Gjong, Gono, GDate, SalesCode, SumPay, CashPay, MiPay, BonusPoint) "
                                       "VALUES (?, ?, '2026-03-03', ?, ?, ?, ?, ?)");
    s.sql(pay, {QStringLiteral("판매"), QStringLiteral("00001"), QStringLiteral("2026030300001"), 9000, 6000, 3000, 90});
    s.sql(pay, {QStringLiteral("입금"), QStringLiteral("00001"), QStringLiteral("2026030300002"), 0, 3000, -3000, 0});
    s.sql(pay, {QStringLiteral("반품"), QStringLiteral("00002"), QStringLiteral("2026030300003"), -3000, -3000, 0, -30});
    // SumPay is Danga times Su: 3000 * 3 = 9000 for the sale and 3000 * -1 = -3000 for the return,
    // equal to the Pay rows with the same SalesCode. The payment has no goods and so no line here.
    const QString line = QStringLiteral("INSERT INTO Sales (SalesCode, Gjong, Gono, GDate, SangCode, SangName, Danga, Su, SumPay) "
                                        "VALUES (?, ?, ?, '2026-03-03', '0001', '비누', 3000, ?, ?)");
    s.sql(line, {QStringLiteral("2026030300001"), QStringLiteral("판매"), QStringLiteral("00001"), 3, 9000});
    s.sql(line, {QStringLiteral("2026030300003"), QStringLiteral("반품"), QStringLiteral("00002"), -1, -3000});
}

// Replaces what the file held before. The ASSERT needs a void function and leaves only this helper
// when it fails; the calling test goes on. The bytes are flushed and the file is closed when f
// goes out of scope.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened reads as empty, so a caller cannot tell a missing file from an
// empty one by the result.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Names no store, so each call works on whatever Kelda.ini and the environment say at that moment.
// The tests that spoil the port, the password or the tools folder reach the backup this way.
BackupResult backup(const QString& folder, const ArchiveProgress& progress = {})
{
    return MakeBackupArchive({DataDir, folder, {}, kWhen, {}}, progress);
}

// What the data folder holds besides dot folders, and the backup folder's archives.
QStringList zipsIn(const QString& folder)
{
    // Lists more than archives: plain files, folders and hidden entries all count, so a work file
    // left behind by a failed run shows up. A folder that does not exist gives an empty list too.
    return QDir(folder).entryList({QStringLiteral("*")}, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Every message and status text a run showed, for looking for what must not be there.
struct Shown {
    QStringList texts;
    // The callbacks hold a pointer to this object, so it must outlive the run and stay where it
    // is. Both feed the same list, in the order the texts arrive.
    ArchiveProgress progress()
    {
        ArchiveProgress p;
        p.status = [this](const QString& t) { texts.append(t); };
        p.fileDone = [this](const QString& t) { texts.append(t); };
        return p;
    }
};

// The message a restore of a sound archive is refused with ("" when it was not refused).
QString refusal(const QString& archive, StoreFixture& s)
{
    // The handler for RestoredDataError comes first so that a verdict of damage fails the test
    // even if that type is a kind of ArchiveError. After either failure the empty string is
    // returned, which the callers' startsWith checks then reject as well.
    try {
        RestoreArchive(archive, DataDir, dmHooks(s.dm()));
        ADD_FAILURE() << archive.toStdString() << " restored";
    } catch (const RestoredDataError& e) {
        ADD_FAILURE() << "refused as damaged: " << e.message().toStdString();
    } catch (const ArchiveError& e) {
        return e.message();
    }
    return {};
}

} // namespace

// Takes the store's text dump as the reference, backs up, changes rows and the file beside them,
// restores, and expects the same text again. The second connection stays open throughout, so the
// load has to replace tables while another session is connected.
TEST(ServerBackup, DumpRestoredGivesBackEveryTableAndTheFilesBesideIt)
{
    StoreFixture s(Backend::Postgres);
    fillShop(s);
    writeFile(QDir(DataDir).filePath(QStringLiteral("memo.txt")), "before");
    const QString before = dumpStore(s.db());
    const QString folder = s.home().file(QStringLiteral("Backup"));

    Shown shown;
    const BackupResult made = backup(folder, shown.progress());
    EXPECT_EQ(made.archivePath, QDir(folder).filePath(QStringLiteral("260304_090507.zip")));
    EXPECT_EQ(zipsIn(folder), QStringList{QStringLiteral("260304_090507.zip")}); // no work files left
    const ArchiveCheck check = CheckArchive(made.archivePath);
    EXPECT_TRUE(check.hasServerDump);
    EXPECT_FALSE(check.hasDatabase);
    // Sorted because the order of entries within the archive is not part of what is promised here.
    QStringList entries = check.entries;
    entries.sort();
    EXPECT_EQ(entries, (QStringList{serverDumpName(), QStringLiteral("memo.txt")}));
    EXPECT_TRUE(shown.texts.contains(QStringLiteral(" Kelda.pgdump 파일 압축중...")));

    // Changes of every kind after the backup: edits, new rows, deletions, the file beside.
    s.sql(QStringLiteral("UPDATE Gomast SET gName = '바뀜', Incount = 9 WHERE Gono = '00001'"));
    s.sql(QStringLiteral("INSERT INTO Gomast (Gono, gName) VALUES ('00003', '새손님')"));
    s.sql(QStringLiteral("DELETE FROM Pay WHERE Gjong = '반품'"));
    s.sql(QStringLiteral("UPDATE Sangpum SET Jaego = 0"));
    writeFile(QDir(DataDir).filePath(QStringLiteral("memo.txt")), "after");
    // Without a real difference at this point, the equality after the restore would prove nothing.
    ASSERT_NE(dumpStore(s.db()), before);

    // Another counter stays connected (with its own work tables) through the restore.
    const QString counter = QStringLiteral("other counter");
    {
        // Opened before the restore and read after it, so the same session must see the restored
        // rows without connecting again. The inner block ends this handle before store::close,
        // since Qt wants no copies in use when a connection is removed.
        const QSqlDatabase other = store::open(DataDir, counter);
        const RestoreResult r = RestoreArchive(made.archivePath, DataDir, dmHooks(s.dm()));
        // Two files: the server dump and memo.txt.
        EXPECT_EQ(r.files, 2);
        EXPECT_EQ(store::scalar(other, QStringLiteral("SELECT gName FROM Gomast WHERE Gono = '00001'")).toString(),
                  QStringLiteral("김하나"));
    }
    store::close(counter);
    EXPECT_TRUE(s.dm().isConnected());
    EXPECT_EQ(dumpStore(s.db()), before);
    EXPECT_EQ(readFile(QDir(DataDir).filePath(QStringLiteral("memo.txt"))), "before");
    // The dump is loaded into the server and must not stay behind among the shop's files.
    EXPECT_FALSE(QFileInfo::exists(QDir(DataDir).filePath(serverDumpName())));
    // The row numbers carry on from where the backup left them.
    s.sql(QStringLiteral("INSERT INTO Gomast (Gono, gName) VALUES ('00004', '다음')"));
    // The backup held Num 1 and 2. Customer 00003 took 3 afterwards and vanished with the restore,
    // and the counter went back with the data, so 00004 gets 3 again.
    EXPECT_EQ(store::scalar(s.db(), QStringLiteral("SELECT Num FROM Gomast WHERE Gono = '00004'")).toInt(), 3);
}

TEST(ServerBackup, FailingDumpSaysWhyAndLeavesNoArchive)
{
    StoreFixture s(Backend::Postgres);
    fillShop(s);
    const TestServer server = testServer();
    const QString folder = s.home().file(QStringLiteral("Backup"));
    IniFile ini(s.home().file(QStringLiteral("Kelda.ini")));
    // Each case breaks one thing, runs a backup that must fail, and puts that thing back. The mend
    // has to undo its own spoil fully, or the next case would fail for the wrong reason.
    const struct {
        const char* what;
        std::function<void()> spoil;
        std::function<void()> mend;
        const char* says;
    } cases[] = {
        {"server down",
         [&] { ini.writeInteger(QStringLiteral("Store"), QStringLiteral("Port"), 1); },
         [&] { ini.writeInteger(QStringLiteral("Store"), QStringLiteral("Port"), server.port); }, "Connection refused"},
        {"wrong password", [&] { qputenv("PGPASSWORD", "not-the-password"); },
         [&] { qputenv("PGPASSWORD", server.password.toUtf8()); }, "password authentication failed"},
        {"no such tool", [&] { ini.writeString(QStringLiteral("Store"), QStringLiteral("Tools"), s.home().file(QStringLiteral("none"))); },
         [&] { ini.writeString(QStringLiteral("Store"), QStringLiteral("Tools"), QString()); }, "pg_dump 프로그램을 실행할 수 없습니다"},
    };
    for (const auto& c : cases) {
        c.spoil();
        QString message;
        try {
            backup(folder);
            ADD_FAILURE() << c.what << ": no failure";
        } catch (const ArchiveError& e) {
            message = e.message();
        }
        // Mended before the checks, so a failed expectation leaves the setting in order for the
        // next case.
        c.mend();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.says))) << c.what << ": " << message.toStdString();
        // A tool that cannot be started never reaches the server, so its message is not expected
        // to open with the words about the server's data.
        if (QString::fromUtf8(c.what) != QLatin1String("no such tool")) {
            EXPECT_TRUE(message.startsWith(QStringLiteral("서버(PostgreSQL)의 자료를 백업하지 못했습니다.\r\r")))
                << message.toStdString();
        }
        EXPECT_FALSE(message.contains(server.password)) << c.what;
        EXPECT_FALSE(message.contains(QLatin1String("not-the-password"))) << c.what;
        EXPECT_TRUE(zipsIn(folder).isEmpty()) << c.what << ": " << zipsIn(folder).join(QLatin1Char(' ')).toStdString();
    }
    // Mended, it works again.
    EXPECT_TRUE(CheckArchive(backup(folder).archivePath).hasServerDump);
}

// The same always-true stop callback interrupts first a backup and then a restore. The archive in
// between is made without it.
TEST(ServerBackup, StoppedDumpLeavesNoArchiveAndStoppedLoadNoChange)
{
    StoreFixture s(Backend::Postgres);
    fillShop(s);
    const QString folder = s.home().file(QStringLiteral("Backup"));
    ArchiveProgress stopping;
    stopping.stop = [] { return true; };
    try {
        backup(folder, stopping);
        ADD_FAILURE() << "not stopped";
    } catch (const ArchiveError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("백업을 중지하였습니다."));
    }
    EXPECT_TRUE(zipsIn(folder).isEmpty());

    const QString archive = backup(folder).archivePath;
    // Makes the store differ from the archive, so a load that went through in spite of the stop
    // would show in the comparison.
    s.sql(QStringLiteral("UPDATE Gomast SET gName = '바뀜'"));
    const QString changed = dumpStore(s.db());
    try {
        RestoreArchive(archive, DataDir, dmHooks(s.dm()), stopping);
        ADD_FAILURE() << "not stopped";
    } catch (const ArchiveError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("복구를 중지하였습니다. 서버의 자료는 복구하기 전 그대로입니다."));
    }
    // The restore closes the data module for the swap; it has to be open again after a stop as
    // after a success.
    EXPECT_TRUE(s.dm().isConnected());
    EXPECT_EQ(dumpStore(s.db()), changed);
}

// Relies on the load being a single transaction: PostgreSQL refuses to drop Sales while a view
// depends on it, and the error rolls back the tables already replaced. The edits made after the
// backup must therefore still be there.
TEST(ServerBackup, LoadThatFailsHalfWayLeavesTheDatabaseAsItWas)
{
    StoreFixture s(Backend::Postgres);
    fillShop(s);
    const QString archive = backup(s.home().file(QStringLiteral("Backup"))).archivePath;
    s.sql(QStringLiteral("UPDATE Gomast SET gName = '바뀜'"));
    s.sql(QStringLiteral("DELETE FROM Sales"));
    // A view of the shop's own on one table: the load cannot drop that table, after it has
    // already replaced others.
    s.sql(QStringLiteral("CREATE VIEW shop_report AS SELECT Gono FROM Sales"));
    const QString changed = dumpStore(s.db());
    try {
        RestoreArchive(archive, DataDir, dmHooks(s.dm()));
        ADD_FAILURE() << "the load did not fail";
    } catch (const RestoredDataError& e) {
        ADD_FAILURE() << "a sound archive called damaged: " << e.message().toStdString();
    } catch (const ArchiveError& e) {
        EXPECT_TRUE(e.message().startsWith(
            QStringLiteral("서버(PostgreSQL)에 자료를 복구하지 못했습니다. 서버의 자료는 복구하기 전 그대로입니다.\r\r")))
            << e.message().toStdString();
        // Part of the server's own error text about dependent objects, which shows that the load
        // failed for the intended reason and that the cause is passed on to the user.
        EXPECT_TRUE(e.message().contains(QLatin1String("depend"))) << e.message().toStdString();
    }
    EXPECT_TRUE(s.dm().isConnected());
    EXPECT_EQ(dumpStore(s.db()), changed);
}

TEST(ServerBackup, DamagedOrIncompleteDumpIsRefusedBeforeAnythingChanges)
{
    StoreFixture s(Backend::Postgres);
    fillShop(s);
    const QString current = dumpStore(s.db());
    // A real dump of a database that holds one table only.
    QSqlDatabase admin = serverAdmin();
    // Clears what an interrupted run may have left; FORCE ends sessions still connected to that
    // database, which would otherwise block the drop.
    QSqlQuery(admin).exec(QStringLiteral("DROP DATABASE IF EXISTS kelda_partial WITH (FORCE)"));
    ASSERT_TRUE(QSqlQuery(admin).exec(QStringLiteral("CREATE DATABASE kelda_partial")));
    const TestServer server = testServer();
    store::Location partial{store::Engine::Postgres, server.host, server.port, QStringLiteral("kelda_partial"), server.user};
    {
        // Opened with an explicit location, so the configured store of the fixture is left alone.
        const QSqlDatabase db = store::open(DataDir, QStringLiteral("partial"), partial);
        store::exec(db, QStringLiteral("CREATE TABLE gomast (num SERIAL PRIMARY KEY, gname VARCHAR(20))"));
    }
    store::close(QStringLiteral("partial"));
    QTemporaryDir work;
    const QString partialDump = work.filePath(serverDumpName());
    DumpServerStore(partial, partialDump);
    QSqlQuery(admin).exec(QStringLiteral("DROP DATABASE IF EXISTS kelda_partial WITH (FORCE)"));

    // The cases go from unreadable to readable but incomplete. The second keeps the genuine first
    // 40 bytes of a dump and loses the rest. The third is a whole dump holding only gomast, so it
    // can be read and is refused for the tables it lacks, with Account named first.
    const struct {
        const char* what;
        QByteArray dump;
        const char* says;
    } cases[] = {
        {"not a dump", QByteArray(5000, 'x'), "서버 자료(pg_dump)를 읽을 수 없습니다."},
        {"cut short", readFile(partialDump).left(40), "서버 자료(pg_dump)를 읽을 수 없습니다."},
        {"tables missing", readFile(partialDump), "서버 자료(pg_dump)에 없는 테이블: Account"},
    };
    for (const auto& c : cases) {
        const QString zip = work.filePath(QStringLiteral("damaged.zip"));
        // The archive also carries a memo.txt that the data folder does not have. Its absence
        // afterwards shows that no file was put in place before the dump was judged.
        ASSERT_TRUE(writeZip(zip, {{serverDumpName().toUtf8(), c.dump}, {"memo.txt", "from the archive"}}));
        try {
            RestoreArchive(zip, DataDir, dmHooks(s.dm()));
            ADD_FAILURE() << c.what << ": restored";
        } catch (const RestoredDataError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.says))) << c.what << ": " << e.message().toStdString();
        }
        // The check alone must reach the same verdict as the restore.
        EXPECT_THROW(CheckArchive(zip), RestoredDataError) << c.what;
        EXPECT_TRUE(s.dm().isConnected());
        EXPECT_EQ(dumpStore(s.db()), current) << c.what;
        EXPECT_FALSE(QFileInfo::exists(QDir(DataDir).filePath(QStringLiteral("memo.txt")))) << c.what;
    }
}

// Each fixture has its own block, so one store is configured at a time. The archives are copied to
// a folder outside the fixtures' homes to be used after the fixture that made them has ended.
TEST(ServerBackup, AnArchiveOfTheOtherKindOfStoreIsRefused)
{
    QTemporaryDir keep;
    const QString fileArchive = keep.filePath(QStringLiteral("file.zip"));
    const QString serverArchive = keep.filePath(QStringLiteral("server.zip"));
    {
        StoreFixture s(Backend::Sqlite);
        fillShop(s);
        ASSERT_TRUE(QFile::copy(backup(s.home().file(QStringLiteral("Backup"))).archivePath, fileArchive));
    }
    {
        StoreFixture s(Backend::Postgres);
        fillShop(s);
        ASSERT_TRUE(QFile::copy(backup(s.home().file(QStringLiteral("Backup"))).archivePath, serverArchive));
        // Both shops were filled with the same rows, so without this edit a restore that wrongly
        // went through could leave the store looking unchanged.
        s.sql(QStringLiteral("UPDATE Gomast SET gName = '바뀜'"));
        const QString current = dumpStore(s.db());
        EXPECT_TRUE(refusal(fileArchive, s).startsWith(
            QStringLiteral("이 압축 파일은 파일(SQLite) 자료의 백업입니다. 서버(PostgreSQL) 자료에는 복구할 수 없습니다.")));
        EXPECT_EQ(dumpStore(s.db()), current);
        EXPECT_FALSE(QFileInfo::exists(QDir(DataDir).filePath(QStringLiteral("Kelda.db"))));
    }
    {
        StoreFixture s(Backend::Sqlite);
        // This store is not filled, so rows from the server archive would stand out in the
        // comparison.
        const QString current = dumpStore(s.db());
        EXPECT_TRUE(refusal(serverArchive, s).startsWith(
            QStringLiteral("이 압축 파일은 서버(PostgreSQL) 자료의 백업입니다. 파일(SQLite) 자료에는 복구할 수 없습니다.")));
        EXPECT_TRUE(s.dm().isConnected());
        EXPECT_EQ(dumpStore(s.db()), current);
    }
}

// Checks the password in two steps: first the commands as they are built, without running them,
// then real runs seen from the process's side. The database name is held to the same rule and has
// to travel in PGDATABASE.
TEST(ServerBackup, ThePasswordIsNeverOnACommandLineNorShown)
{
    StoreFixture s(Backend::Postgres);
    fillShop(s);
    const TestServer server = testServer();
    const store::Location where = store::configuredLocation();

    const ServerTools tools{QStringLiteral("pg_dump"), QStringLiteral("pg_restore")};
    for (const ServerCommand& c : {dumpCommand(where, QStringLiteral("/tmp/x"), tools),
                                   restoreCommand(where, QStringLiteral("/tmp/x"), tools)}) {
        const QString line = c.arguments.join(QLatin1Char(' '));
        EXPECT_FALSE(line.contains(server.password)) << line.toStdString();
        EXPECT_FALSE(line.contains(where.database)) << line.toStdString();
        EXPECT_EQ(c.environment.value(QStringLiteral("PGDATABASE")), where.database);
        EXPECT_EQ(c.environment.value(QStringLiteral("PGPORT")), QString::number(server.port));
        EXPECT_EQ(c.environment.value(QStringLiteral("PGHOST")), server.host);
        EXPECT_EQ(c.environment.value(QStringLiteral("PGUSER")), server.user);
        EXPECT_EQ(c.environment.value(QStringLiteral("PGPASSWORD")), server.password); // the process's own
    }

    // The tools as they are started: wrappers that note the command line the system gives
    // them, then run the real ones.
    QTemporaryDir tools2;
    for (const char* tool : {"pg_dump", "pg_restore"}) {
        const QString path = tools2.filePath(QString::fromLatin1(tool));
        // %1 is the wrapper folder and %2 the real tool. /proc/$$/cmdline holds the arguments
        // separated by NUL bytes, which tr turns into lines. PGPASSWORD is left out of the env
        // note so the password is not written to disk. exec replaces the shell, so the caller gets
        // the real tool's output and exit code directly. This needs a system with /proc, such as
        // Linux.
        writeFile(path, QStringLiteral("#!/bin/sh\ntr '\\0' '\\n' < /proc/$$/cmdline >> \"%1/argv\"\n"
                                       "env | grep '^PG' | grep -v '^PGPASSWORD=' | sort >> \"%1/env\"\n"
                                       "exec %2 \"$@\"\n")
                            .arg(tools2.path(), QStandardPaths::findExecutable(QString::fromLatin1(tool)))
                            .toUtf8());
        // The wrapper must be executable to be started. writeFile has already closed it, which
        // matters because Linux refuses to run a file still open for writing.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    IniFile(s.home().file(QStringLiteral("Kelda.ini"))).writeString(QStringLiteral("Store"), QStringLiteral("Tools"), tools2.path());
    Shown shown;
    const QString archive = backup(s.home().file(QStringLiteral("Backup")), shown.progress()).archivePath;
    RestoreArchive(archive, DataDir, dmHooks(s.dm()), shown.progress());
    const QString argv = QString::fromUtf8(readFile(tools2.filePath(QStringLiteral("argv"))));
    // These two options prove that both wrappers ran, one for the dump and one for the load.
    // Without them the checks for absent text below could pass on an empty note.
    EXPECT_TRUE(argv.contains(QLatin1String("--format=custom"))) << argv.toStdString();
    EXPECT_TRUE(argv.contains(QLatin1String("--single-transaction"))) << argv.toStdString();
    EXPECT_FALSE(argv.contains(server.password));
    EXPECT_FALSE(argv.contains(where.database));
    const QString env = QString::fromUtf8(readFile(tools2.filePath(QStringLiteral("env"))));
    // The wrappers append to one file, so two lines mean exactly two runs were given the database
    // name.
    EXPECT_EQ(env.count(QStringLiteral("PGDATABASE=") + where.database), 2) << env.toStdString(); // dump and load
    EXPECT_FALSE(shown.texts.join(QLatin1Char('\n')).contains(server.password));
    EXPECT_FALSE(readFile(archive).contains(server.password.toUtf8()));
}

// Checking an archive needs pg_restore as much as loading it does. Its absence says nothing about
// the archive, so both calls must report the tool and not damage.
TEST(ServerBackup, MissingRestoreToolIsSaidAsSuchAndChangesNothing)
{
    StoreFixture s(Backend::Postgres);
    fillShop(s);
    const QString archive = backup(s.home().file(QStringLiteral("Backup"))).archivePath;
    // Sets the store apart from the archive, so the last comparison would catch a restore that
    // took place.
    s.sql(QStringLiteral("UPDATE Gomast SET gName = '바뀜'"));
    const QString changed = dumpStore(s.db());
    IniFile(s.home().file(QStringLiteral("Kelda.ini"))).writeString(QStringLiteral("Store"), QStringLiteral("Tools"),
                                                                    s.home().file(QStringLiteral("none")));
    for (const auto& run : std::initializer_list<std::function<void()>>{
             [&] { CheckArchive(archive); }, [&] { RestoreArchive(archive, DataDir, dmHooks(s.dm())); }}) {
        try {
            run();
            ADD_FAILURE() << "ran without the tool";
        } catch (const RestoredDataError& e) {
            ADD_FAILURE() << "a sound archive called damaged: " << e.message().toStdString();
        } catch (const ArchiveError& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("pg_restore 프로그램을 실행할 수 없습니다."))) << e.message().toStdString();
        }
    }
    EXPECT_TRUE(s.dm().isConnected());
    EXPECT_EQ(dumpStore(s.db()), changed);
}
