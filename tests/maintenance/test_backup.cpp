// Backup archives and their restore on a real store: real SQLite files, real ZIP files that
// unzip reads, archives with hostile entries written byte by byte.
#include "maintenance/backup.h"
#include "maintenance/sqlite_snapshot.h"
#include "maintenance_support.h"
#include "program_output.h"
#include "store/create_db.h"
#include "store_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <thread>

using namespace kelda;
using namespace kelda::maintenance;
using namespace kelda::test;

namespace {

const QDateTime kWhen(QDate(2026, 3, 4), QTime(9, 5, 7));

void addCustomer(StoreFixture& s, const QString& gono, const QString& name)
{
    s.sql(QStringLiteral("INSERT INTO Gomast (Gono, gName) VALUES (?, ?)"), {gono, name});
}

BackupResult backup(StoreFixture& s, const QString& folder, const QString& prefix = {}, const QDateTime& when = kWhen)
{
    return MakeBackupArchive({DataDir, folder, prefix, when, {}});
}

QStringList archiveEntries(const QString& zipPath)
{
    QStringList names;
    const QString listing = programOutput(QStringLiteral("unzip"), {QStringLiteral("-Z1"), zipPath});
    for (const QString& line : listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        names.append(line.trimmed());
    return names;
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(BackupNames, StampPrefixAndFolder)
{
    TempHome home;
    EXPECT_EQ(ArchiveFileName({}, kWhen), QStringLiteral("260304_090507.zip"));
    EXPECT_EQ(ArchiveFileName(QStringLiteral("Auto_"), QDateTime(QDate(2031, 12, 31), QTime(23, 59, 58))),
              QStringLiteral("Auto_311231_235958.zip"));
    EXPECT_EQ(BackupFolder({}), QDir(home.path()).filePath(QStringLiteral("Backup")));
    EXPECT_EQ(BackupFolder(QStringLiteral("  ")), QDir(home.path()).filePath(QStringLiteral("Backup")));
    EXPECT_EQ(BackupFolder(QStringLiteral("/srv/shop/backups/")), QStringLiteral("/srv/shop/backups"));
}

TEST(BackupNames, CompressedExtensionsAreStored)
{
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
    const struct {
        const char* name;
        bool refused;
    } cases[] = {{"Kelda.db", false}, {"notes 1.txt", false}, {".hidden", false}, {"CONSOLE.txt", false},
                 {"..", true},        {".", true},            {"", true},         {"../x", true},
                 {"/etc/passwd", true}, {"a\\b", true},       {"C:x", true},      {"sub/", true},
                 {"con", true},       {"NUL.txt", true},      {"com1.db", true},  {"LPT9", true},
                 {"x.", true},        {"x ", true},           {"a\tb", true}};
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
    note.flush();
    note.setFileTime(QDateTime(QDate(2020, 1, 2), QTime(10, 20, 30)), QFileDevice::FileModificationTime);
    note.close();
    QFile packed(QDir(DataDir).filePath(QStringLiteral("old.gz")));
    ASSERT_TRUE(packed.open(QIODevice::WriteOnly));
    packed.write(QByteArray(4096, 'a'));
    packed.close();
    QDir(DataDir).mkdir(QStringLiteral("sub")); // folders stay out

    const QString folder = BackupFolder({});
    ASSERT_FALSE(QDir(folder).exists());
    const BackupResult r = backup(s, folder);
    EXPECT_EQ(r.archivePath, QDir(s.home().path()).filePath(QStringLiteral("Backup/260304_090507.zip")));
    EXPECT_EQ(r.files, 3);

    QStringList names = archiveEntries(r.archivePath);
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Kelda.db"), QStringLiteral("memo.txt"), QStringLiteral("old.gz")}));
    const QString verbose = programOutput(QStringLiteral("unzip"), {QStringLiteral("-v"), r.archivePath});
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
    const QString folder = s.home().file(QStringLiteral("a/b/c/d/backups"));
    const BackupResult r = backup(s, folder);
    EXPECT_TRUE(QFileInfo(r.archivePath).isFile());
    EXPECT_EQ(QFileInfo(r.archivePath).path(), folder);
}

TEST(Backup, SecondBackupInTheSameSecondTakesTheNameAndTheFirstGoesToTheTrash)
{
    StoreFixture s;
    const QByteArray trash = qgetenv("XDG_DATA_HOME");
    QDir().mkpath(s.home().file(QStringLiteral("xdg/Trash")));
    qputenv("XDG_DATA_HOME", s.home().file(QStringLiteral("xdg")).toLocal8Bit());
    const QString folder = s.home().file(QStringLiteral("bk"));
    addCustomer(s, QStringLiteral("00001"), QStringLiteral("첫째"));
    const QString first = backup(s, folder).archivePath;
    const QByteArray firstBytes = fileBytes(first);
    addCustomer(s, QStringLiteral("00002"), QStringLiteral("둘째"));
    const QString second = backup(s, folder).archivePath;
    qputenv("XDG_DATA_HOME", trash);

    EXPECT_EQ(first, second);
    EXPECT_NE(fileBytes(second), firstBytes);
    EXPECT_TRUE(CheckArchive(second).hasDatabase);
    // The newer archive holds both customers.
    QTemporaryDir other;
    QDir().mkpath(other.filePath(QStringLiteral("data")));
    RestoreArchive(second, other.filePath(QStringLiteral("data")), {});
    sqlite3* db = nullptr;
    sqlite3_open(other.filePath(QStringLiteral("data/Kelda.db")).toUtf8().constData(), &db);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM Gomast", -1, &st, nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 2);
    sqlite3_finalize(st);
    sqlite3_close(db);
    // The older one is in the trash, or gone where there is none.
    const QFileInfoList trashed =
        QDir(s.home().file(QStringLiteral("xdg/Trash/files"))).entryInfoList(QDir::Files);
    if (!trashed.isEmpty()) {
        ASSERT_EQ(trashed.size(), 1);
        EXPECT_EQ(fileBytes(trashed.first().absoluteFilePath()), firstBytes);
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QFileInfo(second).fileName()});
}

TEST(Backup, ArchiveFolderThatCannotBeMadeLeavesNoArchive)
{
    StoreFixture s;
    QFile blocker(s.home().file(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(backup(s, s.home().file(QStringLiteral("blocker/inside"))), ArchiveError);
}

TEST(Restore, BringsBackEveryTableAfterASafetyArchive)
{
    StoreFixture s;
    addCustomer(s, QStringLiteral("00001"), QStringLiteral("김하나"));
    addCustomer(s, QStringLiteral("00002"), QStringLiteral("이둘"));
    s.sql(QStringLiteral("INSERT INTO Pay (Gono, Gjong, GDate, SumPay) VALUES ('00001', '판매', '2026-03-01', 15000)"));
    s.sql(QStringLiteral("INSERT INTO Sangpum (SangCode, SangName, Jaego) VALUES ('0001', '비누', 7)"));
    const QString before = dumpStore(s.db());
    const QString folder = s.home().file(QStringLiteral("bk"));
    const BackupResult made = backup(s, folder);

    s.sql(QStringLiteral("DELETE FROM Gomast WHERE Gono = '00002'"));
    s.sql(QStringLiteral("UPDATE Sangpum SET Jaego = 3"));
    s.sql(QStringLiteral("INSERT INTO Pay (Gono, Gjong, GDate, SumPay) VALUES ('00001', '반품', '2026-03-05', -500)"));
    ASSERT_NE(dumpStore(s.db()), before);
    // A file the archive lacks stays in place.
    QFile extra(QDir(DataDir).filePath(QStringLiteral("later.txt")));
    ASSERT_TRUE(extra.open(QIODevice::WriteOnly));
    extra.close();

    const QDateTime later = kWhen.addSecs(60);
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
    ASSERT_TRUE(QProcess::execute(QStringLiteral("unzip"), {QStringLiteral("-q"), good.archivePath, QStringLiteral("-d"), t.path()}) == 0);
    const QByteArray db = fileBytes(t.filePath(QStringLiteral("Kelda.db")));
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
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(db) == db.size());
    }
    ASSERT_TRUE(tamperWithStore(misindexedPath, kMisindexCustomerNumbers));
    const QByteArray misindexed = fileBytes(misindexedPath);
    QByteArray torn = db;
    torn.replace(4096, 4096, QByteArray(4096, char(0x5A)));

    const struct {
        const char* what;
        QByteArray data;
    } cases[] = {{"truncated", db.left(db.size() / 2)}, {"garbage", QByteArray(20000, char(0x33))},
                 {"torn page", torn}, {"missing table", missingTable}, {"index out of step", misindexed}};
    s.sql(QStringLiteral("UPDATE Gomast SET gName = '바뀜'"));
    const QString current = dumpStore(s.db());
    for (const auto& c : cases) {
        const QString zip = t.filePath(QStringLiteral("bad.zip"));
        ASSERT_TRUE(writeZip(zip, {{"memo.txt", "new memo"}, {"Kelda.db", c.data}})) << c.what;
        EXPECT_THROW(RestoreArchive(zip, DataDir, dmHooks(s.dm())), RestoredDataError) << c.what;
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
    const QString outside = QDir(DataDir).filePath(QStringLiteral("../escaped.txt"));
    const QString absolute = t.filePath(QStringLiteral("absolute.txt"));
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
        EXPECT_FALSE(QFileInfo::exists(QDir(DataDir).filePath(QStringLiteral("ok.txt")))) << c.what;
        EXPECT_FALSE(QFileInfo::exists(QDir(DataDir).filePath(QStringLiteral("escaped.txt")))) << c.what;
        EXPECT_TRUE(s.dm().isConnected()) << c.what;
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
    EXPECT_EQ(dumpStore(s.db()), current);
}

// A writer on its own connection adds a customer and a matching payment in one transaction,
// again and again, while archives are made; each archive holds whole transactions only.
TEST(Backup, SnapshotWhileAnotherConnectionWritesRestoresConsistent)
{
    StoreFixture s;
    for (int i = 0; i < 1000; ++i)
        s.sql(QStringLiteral("INSERT INTO Sangpum (SangCode, SangName, BarCode, Jaego) VALUES (?, ?, ?, 0)"),
              {QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("상품"), QString(20, QLatin1Char('x'))});
    std::atomic<bool> stop{false};
    std::atomic<int> committed{0};
    const QByteArray path = store::databasePath(DataDir).toUtf8();
    std::thread writer([&] {
        sqlite3* db = nullptr;
        sqlite3_open(path.constData(), &db);
        sqlite3_busy_timeout(db, 5000);
        for (int n = 0; !stop; ++n) {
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
    for (int i = 0; i < 3; ++i)
        archives.append(backup(s, s.home().file(QStringLiteral("bk")), {}, kWhen.addSecs(i)).archivePath);
    stop = true;
    writer.join();
    EXPECT_GT(committed.load(), 0);

    for (const QString& zip : archives) {
        QTemporaryDir t;
        ASSERT_EQ(RestoreArchive(zip, t.path(), {}).files, 1);
        const QString dbPath = t.filePath(QStringLiteral("Kelda.db"));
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
        EXPECT_EQ(sqlite3_column_int(st, 1), customers) << zip.toStdString();
        EXPECT_EQ(sqlite3_column_int(st, 2), customers) << zip.toStdString();
        EXPECT_EQ(sqlite3_column_int(st, 3), customers) << zip.toStdString();
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
}
