// Backup archives and their restore on a real store: real SQLite files, real ZIP files that
// unzip reads, archives with hostile entries written byte by byte.
#include "maintenance/backup.h"
#include "maintenance/sqlite_snapshot.h"
#include "maintenance_support.h"
#include "platform/store_lock.h"
#include "program_output.h"
#include "store/create_db.h"
#include "store_fixture.h"
#include "zip_entry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <optional>
#include <thread>

using namespace kelda;
using namespace kelda::maintenance;
using namespace kelda::test;

namespace {

// Checks how backup archives are named, written, checked and restored, using real SQLite and ZIP
// files in temporary folders. Most tests follow one path: fill a store, archive it through
// backup(), change the store, then restore and compare a text dump of the tables with one taken
// earlier. Tests of refused archives build their own ZIP with writeZip and expect an exception, an
// unchanged dump and no leftovers in the data folder. DataDir is shared global state that the code
// under test reads, so a StoreFixture has to exist before backup() is called. This fixed time
// makes archive names predictable.
const QDateTime kWhen(QDate(2026, 3, 4), QTime(9, 5, 7));

void addCustomer(StoreFixture& s, const QString& gono, const QString& name)
{
    s.sql(QStringLiteral("INSERT INTO Gomast (Gono, gName) VALUES (?, ?)"), {gono, name});
}

// The fixture parameter is unnamed because its content is not used: it makes callers have a store,
// while the data itself is found through DataDir. Calls that leave out the time share kWhen and
// therefore ask for the same file name.
BackupResult backup(StoreFixture&, const QString& folder, const QString& prefix = {}, const QDateTime& when = kWhen)
{
    return MakeBackupArchive({DataDir, folder, prefix, when, {}});
}

QStringList archiveEntries(const QString& zipPath) { return test::zipNames(zipPath); }

// A file that cannot be opened gives the same empty array as an empty file, so a test that needs
// the file to exist has to check that separately.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(BackupNames, StampPrefixAndFolder)
{
    // Has to exist before BackupFolder is called, since an empty path is resolved against the
    // program home.
    TempHome home;
    // Two digits each for year, month and day, then for the time: 4 March 2026, 09:05:07 becomes
    // 260304_090507.
    EXPECT_EQ(ArchiveFileName({}, kWhen), QStringLiteral("260304_090507.zip"));
    EXPECT_EQ(ArchiveFileName(QStringLiteral("Auto_"), QDateTime(QDate(2031, 12, 31), QTime(23, 59, 58))),
              QStringLiteral("Auto_311231_235958.zip"));
    EXPECT_EQ(BackupFolder({}), QDir(home.path()).filePath(QStringLiteral("Backup")));
    // A path of blanks counts as empty.
    EXPECT_EQ(BackupFolder(QStringLiteral("  ")), QDir(home.path()).filePath(QStringLiteral("Backup")));
    EXPECT_EQ(BackupFolder(QStringLiteral("/srv/shop/backups/")), QStringLiteral("/srv/shop/backups"));
}

TEST(BackupNames, CompressedExtensionsAreStored)
{
    // The pairs mark the edges of the rule: upper and lower case are alike, the last extension
    // decides ("a.tar.gz" goes by "gz"), and it must match whole, so "z.zipx" is still compressed
    // although "old.zip" is stored.
    const struct {
        const char* name;
        bool stored;
    } cases[] = {{"Kelda.db", false}, {"photo.JPG", false}, {"old.zip", true}, {"a.tar.gz", true},
                 {"x.PK_", true},     {"y.Z", true},         {"zoo.zoo", true}, {"z.zipx", false},
                 {"noext", false},    {"uu.UU", true}};
    for (const auto& c : cases)
        EXPECT_EQ(StoredWithoutCompression(QString::fromLatin1(c.name)), c.stored) << c.name;
}

TEST(BackupNames, OnlyBareFileNamesPass)
{
    // Device names are refused in either case and with an extension ("NUL.txt", "com1.db"), but
    // not as the start of a longer word ("CONSOLE.txt"). A trailing dot or blank is refused too;
    // Windows drops those, so such a name would reach a different file.
    const struct {
        const char* name;
        bool refused;
    } cases[] = {{"Kelda.db", false}, {"notes 1.txt", false}, {".hidden", false}, {"CONSOLE.txt", false},
                 {"..", true},        {".", true},            {"", true},         {"../x", true},
                 {"/etc/passwd", true}, {"a\\b", true},       {"C:x", true},      {"sub/", true},
                 {"con", true},       {"NUL.txt", true},      {"com1.db", true},  {"LPT9", true},
                 {"x.", true},        {"x ", true},           {"a\tb", true}};
    // RefusedEntryName returns the reason for a refusal, and an empty string means that the name
    // passes.
    for (const auto& c : cases)
        EXPECT_EQ(!RefusedEntryName(QString::fromLatin1(c.name)).isEmpty(), c.refused) << c.name;
}

TEST(Backup, EmptyBackupPathGoesToHomeBackupAndUnzipListsEveryFileWithItsDate)
{
    StoreFixture s;
    addCustomer(s, QStringLiteral("00001"), QStringLiteral("김하나"));
    // Other files of the data directory go in as they are, with their dates.
    QFile note(QDir(DataDir).filePath(QStringLiteral("memo.txt")));
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.write("memo");
    // Flushed before the date is set: bytes still buffered would be written on close and give the
    // file the current time again.
    note.flush();
    note.setFileTime(QDateTime(QDate(2020, 1, 2), QTime(10, 20, 30)), QFileDevice::FileModificationTime);
    note.close();
    QFile packed(QDir(DataDir).filePath(QStringLiteral("old.gz")));
    ASSERT_TRUE(packed.open(QIODevice::WriteOnly));
    // 4096 equal bytes would shrink to almost nothing, so finding this entry stored shows that the
    // extension decided and not the content.
    packed.write(QByteArray(4096, 'a'));
    packed.close();
    QDir(DataDir).mkdir(QStringLiteral("sub")); // folders stay out

    const QString folder = BackupFolder({});
    // Makes sure that the folder is created by the backup itself and was not left there by the
    // fixture.
    ASSERT_FALSE(QDir(folder).exists());
    const BackupResult r = backup(s, folder);
    EXPECT_EQ(r.archivePath, QDir(s.home().path()).filePath(QStringLiteral("Backup/260304_090507.zip")));
    // The database, memo.txt and old.gz; the folder "sub" is not counted.
    EXPECT_EQ(r.files, 3);

    // Sorted because the order of entries in the archive is not part of what is checked.
    QStringList names = archiveEntries(r.archivePath);
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Kelda.db"), QStringLiteral("memo.txt"), QStringLiteral("old.gz")}));
    const QString verbose = programOutput(QStringLiteral("unzip"), {QStringLiteral("-v"), r.archivePath});
    // Reads one line of unzip's listing: method "Defl:", then date and time, then the name. The
    // seconds are left out, and ZIP's classic time field keeps them in steps of two anyway.
    EXPECT_TRUE(verbose.contains(QRegularExpression(QStringLiteral("Defl:\\S+.*2020-01-02 10:20 .*memo\\.txt"))))
        << verbose.toStdString();
    EXPECT_TRUE(verbose.contains(QRegularExpression(QStringLiteral("Stored .* old\\.gz")))) << verbose.toStdString();
    EXPECT_TRUE(programOutput(QStringLiteral("unzip"), {QStringLiteral("-t"), r.archivePath}).contains(QStringLiteral("No errors")));
    // Nothing of the work is left beside the archive.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("260304_090507.zip")});
}

TEST(Backup, DeepBackupPathIsCreatedWhole)
{
    StoreFixture s;
    // None of these five folders exists yet, so making just the last one would fail.
    const QString folder = s.home().file(QStringLiteral("a/b/c/d/backups"));
    const BackupResult r = backup(s, folder);
    EXPECT_TRUE(QFileInfo(r.archivePath).isFile());
    EXPECT_EQ(QFileInfo(r.archivePath).path(), folder);
}

// A folder with a Korean name (a Windows user's own folder often has one) takes the archive and
// gives it back: the ZIP library gets the names in the encoding it reads them in.
TEST(Backup, AFolderWithAKoreanNameTakesTheArchiveAndGivesItBack)
{
    StoreFixture s;
    addCustomer(s, QStringLiteral("00001"), QStringLiteral("김하나"));
    const QString folder = s.home().file(QStringLiteral("백업 폴더/홍길동"));
    const BackupResult r = backup(s, folder);
    ASSERT_TRUE(QFileInfo(r.archivePath).isFile()) << r.archivePath.toStdString();
    EXPECT_EQ(QFileInfo(r.archivePath).path(), folder);
    EXPECT_TRUE(CheckArchive(r.archivePath).hasDatabase);
    // Empties the table first, so the customer found at the end can only have come out of the
    // archive.
    s.sql(QStringLiteral("DELETE FROM Gomast"));
    const RestoreResult back = RestoreArchive(r.archivePath, DataDir, dmHooks(s.dm()));
    EXPECT_EQ(back.files, 1);
    // Looks through the data module's own cursor, which shows that the reconnect hook put it onto
    // the restored file.
    ASSERT_TRUE(s.dm().DbGomast->locate(QStringLiteral("Gono"), QStringLiteral("00001")));
    EXPECT_EQ(s.dm().DbGomast->text(QStringLiteral("gName")), QStringLiteral("김하나"));
}

// The user's home and trash set for a test: the home on the disk of the test's folders, so that
// the user's own trash is the one a file goes to.
class TrashEnvironment {
public:
    // The old values are read in the initializer list, before the body overwrites them. The new
    // ones hold for the whole process until the object goes, so it must stay alive during the
    // backup calls.
    TrashEnvironment(const QString& home, const QString& dataHome)
        : home_(qgetenv("HOME")), dataHome_(qgetenv("XDG_DATA_HOME"))
    {
        qputenv("HOME", QFile::encodeName(home));
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
    }
    // Runs also when a failed ASSERT leaves the test early, so later tests do not inherit the
    // changed home.
    ~TrashEnvironment()
    {
        qputenv("HOME", home_);
        qputenv("XDG_DATA_HOME", dataHome_);
    }

private:
    QByteArray home_, dataHome_;
};

TEST(Backup, SecondBackupInTheSameSecondTakesTheNameAndTheFirstGoesToTheTrash)
{
    StoreFixture s;
    // The data home has to exist for a trash to be made inside it; the next test but one line of
    // setup leaves it out on purpose.
    QDir().mkpath(s.home().file(QStringLiteral("xdg")));
    // Held in an optional so that the environment can be put back right after the second backup,
    // before the rest of the test runs.
    std::optional<TrashEnvironment> trash(std::in_place, s.home().path(), s.home().file(QStringLiteral("xdg")));
    const QString folder = s.home().file(QStringLiteral("bk"));
    addCustomer(s, QStringLiteral("00001"), QStringLiteral("첫째"));
    const QString first = backup(s, folder).archivePath;
    // Read now, because the second backup takes over this very path.
    const QByteArray firstBytes = fileBytes(first);
    addCustomer(s, QStringLiteral("00002"), QStringLiteral("둘째"));
    const QString second = backup(s, folder).archivePath;
    trash.reset();

    EXPECT_EQ(first, second);
    EXPECT_NE(fileBytes(second), firstBytes);
    EXPECT_TRUE(CheckArchive(second).hasDatabase);
    // The newer archive holds both customers.
    QTemporaryDir other;
    QDir().mkpath(other.filePath(QStringLiteral("data")));
    // Restored into a separate folder, with empty hooks because no connection is open on a
    // database there.
    RestoreArchive(second, other.filePath(QStringLiteral("data")), {});
    sqlite3* db = nullptr;
    sqlite3_open(other.filePath(QStringLiteral("data/Kelda.db")).toUtf8().constData(), &db);
    sqlite3_stmt* st = nullptr;
    // Counted over a plain SQLite connection, since the data module is connected to the store in
    // DataDir and not to this copy.
    sqlite3_prepare_v2(db, "SELECT count(*) FROM Gomast", -1, &st, nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 2);
    sqlite3_finalize(st);
    sqlite3_close(db);
#ifndef Q_OS_WIN // (Windows' recycle bin is the shell's, no folder to look into)
    // The older one is in the user's trash, with the note the desktop's trash lists it by.
    const QFileInfoList trashed =
        QDir(s.home().file(QStringLiteral("xdg/Trash/files"))).entryInfoList(QDir::Files);
    ASSERT_EQ(trashed.size(), 1);
    EXPECT_EQ(fileBytes(trashed.first().absoluteFilePath()), firstBytes);
    // The desktop trash keeps a file under "files" and its note under "info" with the same name
    // plus ".trashinfo"; without the note a trash viewer could not list or put back the archive.
    EXPECT_TRUE(QFileInfo::exists(s.home().file(QStringLiteral("xdg/Trash/info/")) + trashed.first().fileName()
                                  + QStringLiteral(".trashinfo")));
#endif
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QFileInfo(second).fileName()});
}

// Where the user's trash cannot be made, Qt puts "files" and "info" into the working folder:
// the old archive is then removed instead, and nothing is left there.
TEST(Backup, ATrashThatIsNoTrashFolderIsNotUsed)
{
    StoreFixture s;
    QTemporaryDir work;
    const QString before = QDir::currentPath();
    // Relative "files" and "info" folders would land in the working folder, so an empty one is
    // made current and its content can be checked afterwards.
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    const QString folder = s.home().file(QStringLiteral("bk"));
    QString second;
    {
        // The data folder's parent does not exist: no trash can be made there.
        TrashEnvironment trash(s.home().path(), s.home().file(QStringLiteral("missing/share")));
        // The first archive of this second; the next call wants the same name and so has to get
        // rid of it.
        backup(s, folder);
        second = backup(s, folder).archivePath;
    }
    // Put back before the temporary folder is deleted, which some systems refuse while it is the
    // current one.
    QDir::setCurrent(before);
    EXPECT_EQ(QDir(work.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QFileInfo(second).fileName()});
    EXPECT_TRUE(CheckArchive(second).hasDatabase);
}

// Safety archives of restores made within one second each keep the data they were made of.
TEST(Backup, SafetyArchivesOfTheSameSecondGetNamesOfTheirOwn)
{
    StoreFixture s;
    QDir().mkpath(s.home().file(QStringLiteral("xdg")));
    TrashEnvironment trash(s.home().path(), s.home().file(QStringLiteral("xdg")));
    const QString folder = s.home().file(QStringLiteral("bk"));
    QStringList made;
    // Three backups with the same time: the first gets the plain name, the following ones "_2" and
    // "_3", so an "Auto_" archive is not displaced as an unprefixed one is.
    for (int i = 0; i < 3; ++i) {
        addCustomer(s, QStringLiteral("0000%1").arg(i + 1), QStringLiteral("고객"));
        made.append(QFileInfo(backup(s, folder, QStringLiteral("Auto_")).archivePath).fileName());
    }
    EXPECT_EQ(made, (QStringList{QStringLiteral("Auto_260304_090507.zip"), QStringLiteral("Auto_260304_090507_2.zip"),
                                 QStringLiteral("Auto_260304_090507_3.zip")}));
    QStringList inFolder = QDir(folder).entryList(QDir::Files);
    // The folder listing comes sorted by name and "." sorts before "_", so the plain name stands
    // first, as in the list of made archives.
    EXPECT_EQ(inFolder, made);
    // Passes when the trash folder was not made at all as well as when it is there but empty.
    EXPECT_FALSE(QDir(s.home().file(QStringLiteral("xdg/Trash/files"))).exists()
                 && !QDir(s.home().file(QStringLiteral("xdg/Trash/files"))).isEmpty());
}

TEST(Backup, ArchiveFolderThatCannotBeMadeLeavesNoArchive)
{
    StoreFixture s;
    // An ordinary file where a folder is needed: no folder can be made beneath it, whatever rights
    // the user running the test has.
    QFile blocker(s.home().file(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(backup(s, s.home().file(QStringLiteral("blocker/inside"))), ArchiveError);
}

// The settings row travels between counters (kelda-migrate, a shared server store): a backup
// folder this machine cannot make or write gives way to the program home's, and says so.
TEST(Backup, ABackupPathThisMachineCannotUseGivesWayToTheHomeBackup)
{
    StoreFixture s;
    QFile blocker(s.home().file(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString home = s.home().file(QStringLiteral("Backup"));
    // Each case gives the path from the settings, the folder that should be used, and whether the
    // user is told. An empty path goes to the home backup without a notice, because nothing the
    // user chose was passed over.
    const struct {
        const char* what;
        QString backupPath;
        QString folder;
        bool told;
    } cases[] = {
        {"empty", QString(), home, false},
        {"a folder to make", s.home().file(QStringLiteral("shop/backups")), s.home().file(QStringLiteral("shop/backups")), false},
        {"beneath a file", s.home().file(QStringLiteral("blocker/Backup")), home, true},
        {"an old counter's folder under a file", s.home().file(QStringLiteral("blocker/home/counter1/Kelda/Backup")), home, true},
    };
    int second = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const BackupPlace place = UsableBackupFolder(c.backupPath);
        EXPECT_EQ(place.folder, c.folder);
        EXPECT_EQ(!place.notice.isEmpty(), c.told) << place.notice.toStdString();
        if (c.told) {
            // (with the system's separators, as the user reads paths)
            EXPECT_TRUE(place.notice.contains(QDir::toNativeSeparators(c.backupPath))) << place.notice.toStdString();
            EXPECT_TRUE(place.notice.contains(QDir::toNativeSeparators(home))) << place.notice.toStdString();
        }
        // Moves the time on by a second per case: three cases end in the home folder and would
        // otherwise want the same archive name.
        const BackupResult r = backup(s, place.folder, {}, kWhen.addSecs(++second));
        EXPECT_EQ(QFileInfo(r.archivePath).path(), c.folder);
    }
}

TEST(Restore, BringsBackEveryTableAfterASafetyArchive)
{
    StoreFixture s;
    addCustomer(s, QStringLiteral("00001"), QStringLiteral("김하나"));
    addCustomer(s, QStringLiteral("00002"), QStringLiteral("이둘"));
    s.sql(QStringLiteral("INSERT INTO Pay (Gono, Gjong, GDate, SumPay) VALUES ('00001', '판매', '2026-03-01', 15000)"));
    s.sql(QStringLiteral("INSERT INTO Sangpum (SangCode, SangName, Jaego) VALUES ('0001', '비누', 7)"));
    // The state to get back to, taken at the moment the archive is made.
    const QString before = dumpStore(s.db());
    const QString folder = s.home().file(QStringLiteral("bk"));
    const BackupResult made = backup(s, folder);

    // One deletion, one change and one addition, so the restore has to bring rows back, reset
    // values and drop newer rows.
    s.sql(QStringLiteral("DELETE FROM Gomast WHERE Gono = '00002'"));
    s.sql(QStringLiteral("UPDATE Sangpum SET Jaego = 3"));
    s.sql(QStringLiteral("INSERT INTO Pay (Gono, Gjong, GDate, SumPay) VALUES ('00001', '반품', '2026-03-05', -500)"));
    // Without a difference here the final comparison would pass even if the restore did nothing.
    ASSERT_NE(dumpStore(s.db()), before);
    // A file the archive lacks stays in place.
    QFile extra(QDir(DataDir).filePath(QStringLiteral("later.txt")));
    ASSERT_TRUE(extra.open(QIODevice::WriteOnly));
    extra.close();

    const QDateTime later = kWhen.addSecs(60);
    // Made by the test ahead of the restore. Sixty seconds after 09:05:07 gives the name
    // Auto_260304_090607, which leaves the first archive alone.
    const BackupResult safety = backup(s, folder, QStringLiteral("Auto_"), later);
    const RestoreResult r = RestoreArchive(made.archivePath, DataDir, dmHooks(s.dm()));
    EXPECT_EQ(r.files, 1);
    EXPECT_TRUE(s.dm().isConnected());
    EXPECT_EQ(dumpStore(s.db()), before);
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("Auto_260304_090607.zip"))));
    EXPECT_EQ(safety.archivePath, QDir(folder).filePath(QStringLiteral("Auto_260304_090607.zip")));
    EXPECT_TRUE(QFileInfo::exists(extra.fileName()));
    // No staging folder is left in the data directory, and the cursors work on the data.
    EXPECT_EQ(QDir(DataDir).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    ASSERT_TRUE(s.dm().DbGomast->locate(QStringLiteral("Gono"), QStringLiteral("00002")));
    EXPECT_EQ(s.dm().DbGomast->text(QStringLiteral("gName")), QStringLiteral("이둘"));
}

TEST(Restore, DamagedDatabaseKeepsTheCurrentDataOpen)
{
    StoreFixture s;
    addCustomer(s, QStringLiteral("00001"), QStringLiteral("김하나"));
    const QString folder = s.home().file(QStringLiteral("bk"));
    const BackupResult good = backup(s, folder);
    QTemporaryDir t;
    ASSERT_TRUE(test::unzipTo(good.archivePath, t.path()));
    const QByteArray db = fileBytes(t.filePath(QStringLiteral("Kelda.db")));
    // The torn case overwrites bytes 4096 to 8191, so the file has to be longer than that.
    ASSERT_GT(db.size(), 8192);
    // A store without one of its tables is not this program's.
    {
        sqlite3* h = nullptr;
        sqlite3_open(t.filePath(QStringLiteral("Kelda.db")).toUtf8().constData(), &h);
        sqlite3_exec(h, "DROP TABLE Scedule", nullptr, nullptr, nullptr);
        sqlite3_close(h);
    }
    const QByteArray missingTable = fileBytes(t.filePath(QStringLiteral("Kelda.db")));
    // One that opens, reads and checkpoints cleanly, but whose index no longer matches its table.
    const QString misindexedPath = t.filePath(QStringLiteral("misindexed.db"));
    {
        QFile f(misindexedPath);
        // Written from the bytes read earlier, because the unpacked Kelda.db has lost a table by
        // now.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(db) == db.size());
    }
    ASSERT_TRUE(tamperWithStore(misindexedPath, kMisindexCustomerNumbers));
    const QByteArray misindexed = fileBytes(misindexedPath);
    QByteArray torn = db;
    // Overwrites 4096 bytes in the middle and keeps length and header, so the damage cannot be
    // told from the file's size or its first bytes.
    torn.replace(4096, 4096, QByteArray(4096, char(0x5A)));

    const struct {
        const char* what;
        QByteArray data;
    } cases[] = {{"truncated", db.left(db.size() / 2)}, {"garbage", QByteArray(20000, char(0x33))},
                 {"torn page", torn}, {"missing table", missingTable}, {"index out of step", misindexed}};
    // Changed after the backup, so the current data differs from what any of the archives holds
    // and a partial restore would show in the dump.
    s.sql(QStringLiteral("UPDATE Gomast SET gName = '바뀜'"));
    const QString current = dumpStore(s.db());
    for (const auto& c : cases) {
        const QString zip = t.filePath(QStringLiteral("bad.zip"));
        // The memo stands before the database in the archive. If files were put in place as they
        // are read, it would already be in the data folder when the database is found bad.
        ASSERT_TRUE(writeZip(zip, {{"memo.txt", "new memo"}, {"Kelda.db", c.data}})) << c.what;
        EXPECT_THROW(RestoreArchive(zip, DataDir, dmHooks(s.dm())), RestoredDataError) << c.what;
        // The check alone has to reach the same verdict as a restore, so a user can be told before
        // anything is replaced.
        EXPECT_THROW(CheckArchive(zip), RestoredDataError) << c.what;
        EXPECT_TRUE(s.dm().isConnected()) << c.what;
        EXPECT_EQ(dumpStore(s.db()), current) << c.what;
        EXPECT_FALSE(QFileInfo::exists(QDir(DataDir).filePath(QStringLiteral("memo.txt")))) << c.what;
    }
}

TEST(Restore, HostileEntriesAreRefusedWithoutWritingAnything)
{
    StoreFixture s;
    QTemporaryDir t;
    // One level above the data folder, where "../escaped.txt" would end up.
    const QString outside = QDir(DataDir).filePath(QStringLiteral("../escaped.txt"));
    const QString absolute = t.filePath(QStringLiteral("absolute.txt"));
    // Nearly every case begins with a harmless entry, which shows that one bad entry refuses the
    // whole archive. In "bomb" an entry of 4 MiB meets a limit of 1 MiB; in "too many" three
    // entries meet a limit of two.
    const struct {
        const char* what;
        QList<ZipMember> members;
        ExtractLimits limits;
    } cases[] = {
        {"parent", {{"ok.txt", "fine"}, {"../escaped.txt", "x"}}, {}},
        {"nested parent", {{"ok.txt", "fine"}, {"a/../../escaped.txt", "x"}}, {}},
        {"absolute", {{"ok.txt", "fine"}, {absolute.toLocal8Bit(), "x"}}, {}},
        {"link", {{"ok.txt", "fine"}, {"escaped.txt", outside.toLocal8Bit(), true}}, {}},
        {"backslash", {{"ok.txt", "fine"}, {"..\\escaped.txt", "x"}}, {}},
        {"device", {{"ok.txt", "fine"}, {"CON", "x"}}, {}},
        {"bomb", {{"ok.txt", "fine"}, {"zeros.bin", QByteArray(4 << 20, '\0')}}, {1 << 20, qint64(1) << 30, 100}},
        {"too many", {{"a.txt", "1"}, {"b.txt", "2"}, {"c.txt", "3"}}, {1 << 20, qint64(1) << 30, 2}},
    };
    const QString current = dumpStore(s.db());
    for (const auto& c : cases) {
        const QString zip = t.filePath(QStringLiteral("hostile.zip"));
        ASSERT_TRUE(writeZip(zip, c.members)) << c.what;
        EXPECT_THROW(RestoreArchive(zip, DataDir, dmHooks(s.dm()), {}, c.limits), ArchiveError) << c.what;
        EXPECT_FALSE(QFileInfo::exists(outside)) << c.what;
        EXPECT_FALSE(QFileInfo::exists(absolute)) << c.what;
        // The harmless entry must be missing as well, since entries ahead of the bad one may not
        // be left behind.
        EXPECT_FALSE(QFileInfo::exists(QDir(DataDir).filePath(QStringLiteral("ok.txt")))) << c.what;
        EXPECT_FALSE(QFileInfo::exists(QDir(DataDir).filePath(QStringLiteral("escaped.txt")))) << c.what;
        EXPECT_TRUE(s.dm().isConnected()) << c.what;
        // No folder at all may remain, hidden ones included, so an unpacking folder made for the
        // attempt has to be removed on failure too.
        EXPECT_EQ(QDir(DataDir).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot), QStringList()) << c.what;
    }
    EXPECT_EQ(dumpStore(s.db()), current);
}

TEST(Restore, ArchiveWithoutADatabaseKeepsTheCurrentStore)
{
    StoreFixture s;
    addCustomer(s, QStringLiteral("00001"), QStringLiteral("김하나"));
    const QString current = dumpStore(s.db());
    QTemporaryDir t;
    const QString zip = t.filePath(QStringLiteral("files.zip"));
    ASSERT_TRUE(writeZip(zip, {{"memo.txt", "restored memo"}}));
    EXPECT_EQ(RestoreArchive(zip, DataDir, dmHooks(s.dm())).files, 1);
    EXPECT_EQ(fileBytes(QDir(DataDir).filePath(QStringLiteral("memo.txt"))), QByteArray("restored memo"));
    // With no database among the entries the store's file is not touched, while the other file is
    // still put in place.
    EXPECT_EQ(dumpStore(s.db()), current);
}

// A file that cannot be put in place half-way (here a folder of an entry's name) leaves every
// file as it was: the database already moved in goes back, and the message says so.
TEST(Restore, AFailureHalfWayPutsEveryFileBack)
{
    StoreFixture s;
    addCustomer(s, QStringLiteral("00001"), QStringLiteral("김하나"));
    const BackupResult made = backup(s, s.home().file(QStringLiteral("bk")));
    QTemporaryDir t;
    ASSERT_TRUE(test::unzipTo(made.archivePath, t.path()));
    const QString zip = t.filePath(QStringLiteral("two.zip"));
    ASSERT_TRUE(writeZip(zip, {{"Kelda.db", fileBytes(t.filePath(QStringLiteral("Kelda.db")))}, {"memo.txt", "new memo"}}));

    s.sql(QStringLiteral("UPDATE Gomast SET gName = '바뀜'"));
    const QString current = dumpStore(s.db());
    // mkpath makes a folder called "memo.txt", so the archive's file of that name cannot take its
    // place.
    ASSERT_TRUE(QDir(DataDir).mkpath(QStringLiteral("memo.txt")));
    // A file inside keeps the folder from being empty, so it cannot simply be removed to make
    // room, and its survival is checked below.
    QFile kept(QDir(DataDir).filePath(QStringLiteral("memo.txt/kept.txt")));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.close();
    try {
        RestoreArchive(zip, DataDir, dmHooks(s.dm()));
        ADD_FAILURE() << "restored over a folder";
    } catch (const RestoredDataError& e) {
        ADD_FAILURE() << e.message().toStdString();
    } catch (const ArchiveError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("복구하기 전 그대로"))) << e.message().toStdString();
    }
    EXPECT_TRUE(s.dm().isConnected());
    // The dump equals the changed data and not the archived one, so the database was moved back
    // after the later file failed.
    EXPECT_EQ(dumpStore(s.db()), current);
    EXPECT_TRUE(QFileInfo::exists(kept.fileName()));
    // Nothing of the work is left in the data folder.
    EXPECT_EQ(QDir(DataDir).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QStringLiteral("memo.txt")});
}

// An entry named like the store's file in another case is that file: checked like it, and put
// in its place, never beside it.
TEST(Restore, TheStoreFileInAnotherCaseIsTheStoreFile)
{
    StoreFixture s;
    addCustomer(s, QStringLiteral("00001"), QStringLiteral("김하나"));
    const QString before = dumpStore(s.db());
    const BackupResult made = backup(s, s.home().file(QStringLiteral("bk")));
    QTemporaryDir t;
    ASSERT_TRUE(test::unzipTo(made.archivePath, t.path()));
    const QByteArray good = fileBytes(t.filePath(QStringLiteral("Kelda.db")));
    s.sql(QStringLiteral("UPDATE Gomast SET gName = '바뀜'"));
    const QString current = dumpStore(s.db());
    const QString zip = t.filePath(QStringLiteral("case.zip"));
    // Collects every spelling of the store's name. On a disk that tells cases apart, a second file
    // beside Kelda.db would show up here.
    const auto storeFiles = [] {
        QStringList names;
        for (const QString& n : QDir(DataDir).entryList(QDir::Files))
            if (n.compare(QStringLiteral("Kelda.db"), Qt::CaseInsensitive) == 0)
                names.append(n);
        return names;
    };
    for (const char* name : {"KELDA.DB", "kelda.db", "Kelda.DB"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(writeZip(zip, {{name, QByteArray(20000, char(0x33))}}));
        // The kind of exception matters: it shows that the entry was examined as a database and
        // not taken for some other file.
        EXPECT_THROW(CheckArchive(zip), RestoredDataError);
        EXPECT_THROW(RestoreArchive(zip, DataDir, dmHooks(s.dm())), RestoredDataError);
        EXPECT_EQ(dumpStore(s.db()), current);
        EXPECT_EQ(storeFiles(), QStringList{QStringLiteral("Kelda.db")});
    }
    // Two entries that a case-blind disk takes for one file.
    ASSERT_TRUE(writeZip(zip, {{"Kelda.db", good}, {"KELDA.DB", good}}));
    // Both copies are sound, so this time the archive itself is refused and not the data in it.
    EXPECT_THROW(CheckArchive(zip), ArchiveError);
    EXPECT_THROW(RestoreArchive(zip, DataDir, dmHooks(s.dm())), ArchiveError);
    EXPECT_EQ(dumpStore(s.db()), current);
    // A sound store under another case replaces the store's file.
    ASSERT_TRUE(writeZip(zip, {{"KELDA.DB", good}}));
    EXPECT_TRUE(CheckArchive(zip).hasDatabase);
    EXPECT_EQ(RestoreArchive(zip, DataDir, dmHooks(s.dm())).files, 1);
    EXPECT_EQ(dumpStore(s.db()), before);
    // The file keeps the program's own spelling, although the entry was called KELDA.DB.
    EXPECT_EQ(storeFiles(), QStringList{QStringLiteral("Kelda.db")});
}

// The declared sizes are weighed against the free space less a margin before a byte is written.
TEST(Restore, AnArchiveThatWouldFillTheDiskIsRefusedBeforeWriting)
{
    StoreFixture s;
    const QString current = dumpStore(s.db());
    QTemporaryDir t;
    const QString zip = t.filePath(QStringLiteral("big.zip"));
    ASSERT_TRUE(writeZip(zip, {{"big.bin", QByteArray(64 << 20, '\0')}}));
    // The 64 MiB of zeros pack into less than 1 MiB, so a refusal has to rest on the unpacked size
    // and not on the size of the archive.
    ASSERT_LT(QFileInfo(zip).size(), 1 << 20);
    QStringList said;
    ArchiveProgress progress;
    progress.status = [&](const QString& text) { said.append(text); };
    ExtractLimits limits;
    // Leave free all but 1 MiB of what the disk has: the 64 MiB declared do not fit.
    limits.keepFree = QStorageInfo(DataDir).bytesAvailable() - (1 << 20);
    for (const bool check : {true, false}) {
        SCOPED_TRACE(check ? "check" : "restore");
        try {
            if (check)
                CheckArchive(zip, limits);
            else
                RestoreArchive(zip, DataDir, dmHooks(s.dm()), progress, limits);
            ADD_FAILURE() << "not refused";
        } catch (const ArchiveError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("공간이 모자랍니다"))) << e.message().toStdString();
        }
    }
    // No status line may speak of unpacking, which shows that the refusal came before that step
    // began.
    for (const QString& line : said)
        EXPECT_FALSE(line.contains(QStringLiteral("압축해제"))) << line.toStdString();
    EXPECT_FALSE(QFileInfo::exists(QDir(DataDir).filePath(QStringLiteral("big.bin"))));
    EXPECT_EQ(dumpStore(s.db()), current);
    // With the usual margin it fits.
    EXPECT_EQ(RestoreArchive(zip, DataDir, dmHooks(s.dm())).files, 1);
    EXPECT_EQ(QFileInfo(QDir(DataDir).filePath(QStringLiteral("big.bin"))).size(), 64 << 20);
}

// The data folder's lock is never archived, and an archive cannot bring one back.
TEST(Restore, TheDataFoldersLockNeitherGoesOutNorComesIn)
{
    StoreFixture s;
    StoreLock lock(DataDir);
    // Held through the backup and the restore, as in a running program, so the lock file is in the
    // data folder when the archive is made.
    ASSERT_TRUE(lock.tryLock(StoreLock::Mode::Shared));
    const BackupResult made = backup(s, s.home().file(QStringLiteral("bk")));
    EXPECT_EQ(archiveEntries(made.archivePath), QStringList{QStringLiteral("Kelda.db")});
    QTemporaryDir t;
    const QString zip = t.filePath(QStringLiteral("lock.zip"));
    ASSERT_TRUE(writeZip(zip, {{StoreLock::fileName().toUtf8(), "not ours"}, {"memo.txt", "memo"}}));
    // Just memo.txt counts. The entry for the lock is passed over and does not make the archive
    // fail, unlike the refused names above.
    EXPECT_EQ(RestoreArchive(zip, DataDir, dmHooks(s.dm())).files, 1);
    // Still empty: the bytes from the archive did not reach the lock file.
    EXPECT_EQ(fileBytes(QDir(DataDir).filePath(StoreLock::fileName())), QByteArray());
    // The lock still holds: another holder alone is refused.
    StoreLock other(DataDir);
    // A shared holder rules out an exclusive one. Had the restore replaced the file, the new
    // holder could have locked the replacement and got through.
    EXPECT_FALSE(other.tryLock(StoreLock::Mode::Exclusive));
}

// A writer on its own connection adds a customer and a matching payment in one transaction,
// again and again, while archives are made; each archive holds whole transactions only.
TEST(Backup, SnapshotWhileAnotherConnectionWritesRestoresConsistent)
{
    StoreFixture s;
    // A thousand products spread each UPDATE of the writer over many database pages, which gives a
    // copy taken at the wrong moment a real chance of showing a mix of old and new.
    for (int i = 0; i < 1000; ++i)
        s.sql(QStringLiteral("INSERT INTO Sangpum (SangCode, SangName, BarCode, Jaego) VALUES (?, ?, ?, 0)"),
              {QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("상품"), QString(20, QLatin1Char('x'))});
    // Atomic because the two are shared between threads: the test sets the stop flag, the writer
    // counts its commits.
    std::atomic<bool> stop{false};
    std::atomic<int> committed{0};
    const QByteArray path = store::databasePath(DataDir).toUtf8();
    std::thread writer([&] {
        sqlite3* db = nullptr;
        sqlite3_open(path.constData(), &db);
        // Waits up to five seconds for a lock instead of failing at once when a backup is reading.
        sqlite3_busy_timeout(db, 5000);
        for (int n = 0; !stop; ++n) {
            // Each transaction adds one customer and one payment and raises every stock by one, so
            // after k commits the two counts, the lowest stock and the highest stock are all k.
            // The numbers are padded to eight digits, 00000000 first.
            const QByteArray sql = QStringLiteral("BEGIN; INSERT INTO Gomast (Gono, gName) VALUES ('%1', 'w');"
                                                  "INSERT INTO Pay (Gono, Gjong, SumPay) VALUES ('%1', '판매', 1000);"
                                                  "UPDATE Sangpum SET Jaego = Jaego + 1; COMMIT;")
                                       .arg(n, 8, 10, QLatin1Char('0'))
                                       .toUtf8();
            if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK)
                ++committed;
            else
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        sqlite3_close(db);
    });
    QStringList archives;
    // A second apart, so the three archives have names of their own and all remain to be examined.
    for (int i = 0; i < 3; ++i)
        archives.append(backup(s, s.home().file(QStringLiteral("bk")), {}, kWhen.addSecs(i)).archivePath);
    // Has to come before join, since the writer loops until it sees the flag.
    stop = true;
    writer.join();
    // Guards against an empty success: with no commit at all, every archive would agree on zero.
    EXPECT_GT(committed.load(), 0);

    for (const QString& zip : archives) {
        QTemporaryDir t;
        ASSERT_EQ(RestoreArchive(zip, t.path(), {}).files, 1);
        const QString dbPath = t.filePath(QStringLiteral("Kelda.db"));
        // An empty string means that the file has no complaint against it.
        EXPECT_EQ(CheckDatabaseFile(dbPath), QString());
        sqlite3* db = nullptr;
        sqlite3_open(dbPath.toUtf8().constData(), &db);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT (SELECT count(*) FROM Gomast), (SELECT count(*) FROM Pay),"
                           " (SELECT min(Jaego) FROM Sangpum), (SELECT max(Jaego) FROM Sangpum)",
                           -1, &st, nullptr);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        const int customers = sqlite3_column_int(st, 0);
        // A copy taken after 40 commits has to give 40 for all four values. Lowest and highest
        // stock are compared separately, so an UPDATE caught half-way would leave them one apart.
        EXPECT_EQ(sqlite3_column_int(st, 1), customers) << zip.toStdString();
        EXPECT_EQ(sqlite3_column_int(st, 2), customers) << zip.toStdString();
        EXPECT_EQ(sqlite3_column_int(st, 3), customers) << zip.toStdString();
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
}
