#include "maintenance/backup.h"

#include "maintenance/server_dump.h"
#include "maintenance/sqlite_snapshot.h"
#include "platform/program_home.h"
#include "platform/recycle_bin.h"
#include "platform/store_lock.h"
#include "store/connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <zip.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

namespace kelda::maintenance {

namespace {

// File types in the Unix mode an archive entry made on Unix carries (the same numbers on every
// system that reads the archive, Windows too).
constexpr zip_uint32_t kUnixTypeMask = 0170000;
constexpr zip_uint32_t kUnixRegular = 0100000;
constexpr zip_uint32_t kUnixLink = 0120000;

// libzip takes file names as UTF-8 on Windows (it converts them for the wide calls there) and as
// the file system's bytes elsewhere.
QByteArray zipFileName(const QString& path)
{
#ifdef Q_OS_WIN
    return path.toUtf8();
#else
    return QFile::encodeName(path);
#endif
}

const QString kSaving = QStringLiteral("압축 파일 저장 중입니다.  잠시만 기다려 주세요.");

QString storing(const QString& name) { return QStringLiteral(" ") + name + QStringLiteral(" 파일 압축중..."); }
QString extracting(const QString& name) { return QStringLiteral(" ") + name + QStringLiteral(" 파일 압축해제 중..."); }

void say(const ArchiveProgress& p, const QString& text)
{
    if (p.status)
        p.status(text);
}

void bars(const ArchiveProgress& p, double whole, double file)
{
    if (p.bars)
        p.bars(int(std::lround(whole * 100)), int(std::lround(file * 100)));
}

QString databaseName(const QString& dataDir) { return QFileInfo(store::databasePath(dataDir)).fileName(); }

// The journal files SQLite keeps beside a database: never archived (the snapshot holds their
// content) and never restored over a live store.
bool isJournalOf(const QString& fileName, const QString& database)
{
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        if (fileName.compare(database + QLatin1String(suffix), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

std::filesystem::path fsPath(const QString& path) { return std::filesystem::path(path.toStdU16String()); }

// Replaces target by source in one step (both on one file system).
void moveOver(const QString& source, const QString& target)
{
    std::error_code ec;
    std::filesystem::rename(fsPath(source), fsPath(target), ec);
    if (ec)
        throw ArchiveError(QStringLiteral("%1: %2").arg(target, QString::fromLocal8Bit(ec.message().c_str())));
}

QString zipText(zip_error_t* error) { return QString::fromLocal8Bit(zip_error_strerror(error)); }

struct ZipCloser {
    void operator()(zip_t* za) const { zip_discard(za); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

ZipHandle openZip(const QString& path, int flags)
{
    int code = 0;
    zip_t* za = zip_open(zipFileName(path).constData(), flags, &code);
    if (!za) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString text = QStringLiteral("%1: %2").arg(path, zipText(&error));
        zip_error_fini(&error);
        throw ArchiveError(text);
    }
    return ZipHandle(za);
}

// Progress of zip_close, which gives each entry an equal share in order; shown by bytes.
struct StoreProgress {
    const ArchiveProgress* out;
    QStringList names;
    std::vector<qint64> sizes;
    qint64 total = 0;
    int current = -1;
};

void onStoreProgress(zip_t*, double done, void* state)
{
    auto* s = static_cast<StoreProgress*>(state);
    const int n = int(s->names.size());
    if (n == 0)
        return;
    const double scaled = done * n;
    const int index = std::min(n - 1, int(scaled));
    const double inFile = std::clamp(scaled - index, 0.0, 1.0);
    if (index != s->current) {
        if (s->current >= 0 && s->out->fileDone)
            s->out->fileDone(s->names[s->current]);
        s->current = index;
        say(*s->out, storing(s->names[index]));
    }
    qint64 before = 0;
    for (int i = 0; i < index; ++i)
        before += s->sizes[size_t(i)];
    const double whole = s->total > 0 ? (before + inFile * double(s->sizes[size_t(index)])) / double(s->total) : done;
    bars(*s->out, whole, inFile);
}

// An archive with no entries: libzip would not write one at all.
void writeEmptyArchive(const QString& path)
{
    QFile f(path);
    static const char eocd[22] = {'P', 'K', 5, 6};
    if (!f.open(QIODevice::WriteOnly) || f.write(eocd, sizeof eocd) != qint64(sizeof eocd) || !f.flush())
        throw ArchiveError(QStringLiteral("%1: %2").arg(path, f.errorString()));
}

struct Member {
    QString name;   // the entry name
    QString source; // the file read into it
    QDateTime date;
    qint64 size = 0;
    bool compressed = false; // its content is compressed already
};

// Writes the members into a new archive at partPath; the caller renames it into place.
void writeArchive(const QString& partPath, const QList<Member>& members, const ArchiveProgress& progress)
{
    if (members.isEmpty()) {
        writeEmptyArchive(partPath);
        return;
    }
    ZipHandle za = openZip(partPath, ZIP_CREATE | ZIP_EXCL);
    StoreProgress state{&progress, {}, {}, 0, -1};
    for (const Member& m : members) {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* src = zip_source_file_create(zipFileName(m.source).constData(), 0, -1, &error);
        if (!src) {
            const QString text = QStringLiteral("%1: %2").arg(m.source, zipText(&error));
            zip_error_fini(&error);
            throw ArchiveError(text);
        }
        zip_error_fini(&error);
        const zip_int64_t index = zip_file_add(za.get(), m.name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(src);
            throw ArchiveError(QStringLiteral("%1: %2").arg(m.name, QString::fromLocal8Bit(zip_strerror(za.get()))));
        }
        const zip_int32_t method = m.compressed || StoredWithoutCompression(m.name) ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
        if (zip_set_file_compression(za.get(), zip_uint64_t(index), method, 0) != 0
            || zip_file_set_mtime(za.get(), zip_uint64_t(index), time_t(m.date.toSecsSinceEpoch()), 0) != 0)
            throw ArchiveError(QStringLiteral("%1: %2").arg(m.name, QString::fromLocal8Bit(zip_strerror(za.get()))));
        state.names.append(m.name);
        state.sizes.push_back(m.size);
        state.total += m.size;
    }
    zip_register_progress_callback_with_state(za.get(), 0.001, onStoreProgress, nullptr, &state);
    if (zip_close(za.get()) != 0)
        throw ArchiveError(QStringLiteral("%1: %2").arg(partPath, QString::fromLocal8Bit(zip_strerror(za.get()))));
    za.release(); // closed: nothing left to discard
    if (state.current >= 0 && progress.fileDone)
        progress.fileDone(state.names[state.current]);
    bars(progress, 1, 1);
}

} // namespace

QString restoredDataMessage()
{
    return QStringLiteral("복구한 자료에 문제가 있거나, 프로그램 버전과 맞지 않습니다.\r\r구입처에 문의하세요");
}

store::Location configuredStore()
{
    try {
        return store::configuredLocation();
    } catch (const StoreError& e) {
        throw ArchiveError(e.message());
    }
}

QString BackupFolder(const QString& backupPath)
{
    const QString path = backupPath.trimmed();
    if (path.isEmpty())
        return homeFile(QStringLiteral("Backup"));
    return QDir::cleanPath(path);
}

namespace {
bool writableFolder(const QString& folder)
{
    if (!QDir().mkpath(folder))
        return false;
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".kelda-probe-XXXXXX")));
    return probe.open();
}
} // namespace

BackupPlace UsableBackupFolder(const QString& backupPath)
{
    // The program home's own folder is made by the backup, and what is wrong with it said there.
    const QString home = BackupFolder(QString());
    const QString wanted = BackupFolder(backupPath);
    if (wanted == home)
        return {home, {}};
    if (writableFolder(wanted))
        return {wanted, {}};
    return {home, QStringLiteral("백업경로 %1에는 이 컴퓨터에서 저장할 수 없어, 프로그램 폴더의 %2에 저장합니다.")
                      .arg(QDir::toNativeSeparators(wanted), QDir::toNativeSeparators(home))};
}

QString ArchiveFileName(const QString& prefix, const QDateTime& when)
{
    return prefix + when.toString(QStringLiteral("yyMMdd_HHmmss")) + QStringLiteral(".zip");
}

bool StoredWithoutCompression(const QString& fileName)
{
    static const QStringList compressed = {
        QStringLiteral("ACE"), QStringLiteral("ARC"), QStringLiteral("ARJ"), QStringLiteral("BH"),
        QStringLiteral("CAB"), QStringLiteral("ENC"), QStringLiteral("GZ"),  QStringLiteral("HA"),
        QStringLiteral("JAR"), QStringLiteral("LHA"), QStringLiteral("LZH"), QStringLiteral("PAK"),
        QStringLiteral("PK3"), QStringLiteral("PK_"), QStringLiteral("RAR"), QStringLiteral("TAR"),
        QStringLiteral("TGZ"), QStringLiteral("UUE"), QStringLiteral("UU"),  QStringLiteral("WAR"),
        QStringLiteral("XXE"), QStringLiteral("Z"),   QStringLiteral("ZIP"), QStringLiteral("ZOO")};
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && compressed.contains(fileName.mid(dot + 1).toUpper());
}

BackupResult MakeBackupArchive(const BackupRequest& request, const ArchiveProgress& progress)
{
    if (!QDir().mkpath(request.folder))
        throw ArchiveError(QStringLiteral("백업 폴더를 만들 수 없습니다.\r\r%1").arg(request.folder));
    QString archive = QDir(request.folder).filePath(ArchiveFileName(request.prefix, request.when));
    const bool safety = !request.prefix.isEmpty();
    // A safety archive never replaces another one: each restore keeps the data it replaced.
    for (int n = 2; safety && (QFileInfo::exists(archive) || QFileInfo(archive).isSymLink()); ++n)
        archive = QDir(request.folder)
                      .filePath(ArchiveFileName(request.prefix, request.when).chopped(4) + QStringLiteral("_%1.zip").arg(n));
    const QString cannotMake = QStringLiteral("백업 파일을 만들 수 없습니다.\r\r%1").arg(archive);
    if (!safety && QFileInfo::exists(archive)) {
        if (!RecycleFile(archive))
            throw ArchiveError(cannotMake);
    }
    {
        QFile placeholder(archive);
        if (!placeholder.open(safety ? QIODevice::WriteOnly | QIODevice::NewOnly : QIODevice::WriteOnly))
            throw ArchiveError(cannotMake);
    }
    try {
        // The snapshot and the archive in the making live beside the archive, on its disk.
        QTemporaryDir work(QDir(request.folder).filePath(QStringLiteral(".kelda-backup-XXXXXX")));
        if (!work.isValid())
            throw ArchiveError(cannotMake);
        const QString database = databaseName(request.dataDir);
        const store::Location where = request.store ? *request.store : configuredStore();
        const bool server = where.engine == store::Engine::Postgres;
        QList<Member> members;
        if (server) {
            const QString dump = serverDumpName();
            say(progress, storing(dump));
            const QString target = work.filePath(dump);
            DumpServerStore(where, target, progress);
            const QFileInfo made(target);
            members.append({dump, target, made.lastModified(), made.size(), true});
        }
        const QFileInfoList files = QDir(request.dataDir).entryInfoList(
            QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo& f : files) {
            if (isJournalOf(f.fileName(), database) || f.fileName() == StoreLock::fileName())
                continue;
            // A database file left in the data directory of a server store is not the store:
            // the archive holds one store only, the server's.
            if (server && (f.fileName() == database || f.fileName() == serverDumpName()))
                continue;
            Member m{f.fileName(), f.absoluteFilePath(), f.lastModified(), f.size()};
            if (f.fileName() == database) {
                say(progress, storing(database));
                m.source = work.filePath(database);
                SnapshotDatabase(f.absoluteFilePath(), m.source, [&](double done) { bars(progress, 0, done); });
                // The store's last change may be only in its journal so far.
                const QFileInfo wal(f.absoluteFilePath() + QStringLiteral("-wal"));
                if (wal.exists() && wal.lastModified() > m.date)
                    m.date = wal.lastModified();
                m.size = QFileInfo(m.source).size();
            }
            members.append(m);
        }
        const QString part = work.filePath(QStringLiteral("archive.part"));
        writeArchive(part, members, progress);
        say(progress, kSaving);
        moveOver(part, archive);
        say(progress, QString());
        return {archive, int(members.size())};
    } catch (...) {
        QFile::remove(archive);
        say(progress, QString());
        throw;
    }
}

// ---- reading archives ------------------------------------------------------------------------

QString RefusedEntryName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("파일 이름이 아닙니다");
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\'))
            return QStringLiteral("폴더가 들어 있습니다");
        if (c == QLatin1Char(':'))
            return QStringLiteral("드라이브나 스트림 이름이 들어 있습니다");
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return QStringLiteral("제어 문자가 들어 있습니다");
    }
    if (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        return QStringLiteral("점이나 빈칸으로 끝납니다");
    const QString base = name.section(QLatin1Char('.'), 0, 0).trimmed().toUpper();
    static const QStringList devices = {QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                                        QStringLiteral("NUL"), QStringLiteral("CONIN$"), QStringLiteral("CONOUT$")};
    const bool numbered = base.size() == 4 && (base.startsWith(QLatin1String("COM")) || base.startsWith(QLatin1String("LPT")))
                          && base[3] >= QLatin1Char('0') && base[3] <= QLatin1Char('9');
    if (devices.contains(base) || numbered)
        return QStringLiteral("장치 이름입니다");
    return {};
}

namespace {

struct Entry {
    zip_uint64_t index;
    QString name;
    qint64 size;
    QDateTime date;
};

// Every entry checked before one byte is written: bare names, no links, sizes within bounds.
QList<Entry> listEntries(zip_t* za, const QString& archivePath, const ExtractLimits& limits, qint64* total)
{
    const zip_int64_t count = zip_get_num_entries(za, 0);
    if (count > limits.maxEntries)
        throw ArchiveError(QStringLiteral("압축 파일의 항목이 너무 많습니다 (%1개).\r\r%2").arg(count).arg(archivePath));
    QList<Entry> entries;
    QSet<QString> folded; // names as a case-blind file system sees them
    *total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(za, zip_uint64_t(i), 0, &st) != 0)
            throw ArchiveError(QStringLiteral("%1: %2").arg(archivePath, QString::fromLocal8Bit(zip_strerror(za))));
        const QString name = QString::fromUtf8(st.name);
        const auto refuse = [&](const QString& why) {
            return ArchiveError(QStringLiteral("압축 파일에 받아들일 수 없는 항목이 있습니다: \"%1\" (%2).\r\r%3")
                                    .arg(name, why, archivePath));
        };
        const QString why = RefusedEntryName(name);
        if (!why.isEmpty())
            throw refuse(why);
        const QString key = name.toCaseFolded();
        if (folded.contains(key))
            throw refuse(QStringLiteral("대소문자만 다른 이름이 이미 있습니다"));
        folded.insert(key);
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(za, zip_uint64_t(i), 0, &opsys, &attributes) == 0 && opsys == ZIP_OPSYS_UNIX) {
            const zip_uint32_t type = (attributes >> 16) & kUnixTypeMask;
            if (type != 0 && type != kUnixRegular)
                throw refuse(type == kUnixLink ? QStringLiteral("링크입니다") : QStringLiteral("보통 파일이 아닙니다"));
        }
        const qint64 size = (st.valid & ZIP_STAT_SIZE) ? qint64(st.size) : -1;
        if (size < 0 || size > limits.maxEntryBytes)
            throw refuse(QStringLiteral("크기가 너무 큽니다"));
        *total += size;
        if (*total > limits.maxTotalBytes)
            throw refuse(QStringLiteral("압축을 풀면 너무 큽니다"));
        entries.append({zip_uint64_t(i), name, size,
                        (st.valid & ZIP_STAT_MTIME) ? QDateTime::fromSecsSinceEpoch(st.mtime) : QDateTime()});
    }
    return entries;
}

// Extracts the checked entries into folder, none past its stated size; gives the bytes written.
void extractEntries(zip_t* za, const QString& archivePath, const QList<Entry>& entries, const QString& folder,
                    qint64 total, const ArchiveProgress& progress)
{
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    qint64 written = 0;
    for (const Entry& e : entries) {
        say(progress, extracting(e.name));
        zip_file_t* in = zip_fopen_index(za, e.index, 0);
        if (!in)
            throw ArchiveError(QStringLiteral("%1: %2").arg(e.name, QString::fromLocal8Bit(zip_strerror(za))));
        const QString target = QDir(folder).filePath(e.name);
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            zip_fclose(in);
            throw ArchiveError(QStringLiteral("%1: %2").arg(target, out.errorString()));
        }
        qint64 done = 0;
        for (;;) {
            const zip_int64_t n = zip_fread(in, buffer.data(), zip_uint64_t(buffer.size()));
            if (n < 0) {
                const QString text = QString::fromLocal8Bit(zip_file_strerror(in));
                zip_fclose(in);
                throw ArchiveError(QStringLiteral("%1: %2\r\r%3").arg(e.name, text, archivePath));
            }
            if (n == 0)
                break;
            done += n;
            if (done > e.size) {
                zip_fclose(in);
                throw ArchiveError(QStringLiteral("압축 파일의 \"%1\" 항목이 밝힌 크기보다 큽니다.\r\r%2").arg(e.name, archivePath));
            }
            if (out.write(buffer.constData(), n) != n) {
                zip_fclose(in);
                throw ArchiveError(QStringLiteral("%1: %2").arg(target, out.errorString()));
            }
            bars(progress, total > 0 ? double(written + done) / double(total) : 1.0,
                 e.size > 0 ? double(done) / double(e.size) : 1.0);
        }
        zip_fclose(in);
        if (!out.flush() || (e.date.isValid() && !out.setFileTime(e.date, QFileDevice::FileModificationTime)))
            throw ArchiveError(QStringLiteral("%1: %2").arg(target, out.errorString()));
        out.close();
        written += done;
        bars(progress, total > 0 ? double(written) / double(total) : 1.0, 1.0);
        if (progress.fileDone)
            progress.fileDone(e.name);
    }
}

// A staging folder inside the data directory (same disk, so the files move over in one step,
// and never archived: backups hold no subfolders).
QString stagingTemplate(const QString& dataDir)
{
    return QDir(dataDir).filePath(QStringLiteral(".kelda-restore-XXXXXX"));
}

qint64 freeSpace(const QString& folder)
{
    const QStorageInfo info(folder);
    return info.isValid() ? info.bytesAvailable() : -1;
}

struct Staged {
    QStringList entries;
    qint64 total = 0;
    bool hasDatabase = false;
    QString databaseEntry; // its name in the archive, in whatever case it came
    bool hasServerDump = false;
    QString dumpEntry;
    int dumpTables = 0; // tables with data in the server dump
};

bool sameFileName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The declared sizes must leave the margin free on the disk, before a byte is written.
void checkRoom(const QString& folder, qint64 total, const ExtractLimits& limits, const QString& archivePath)
{
    const qint64 free = freeSpace(folder);
    if (free >= 0 && total > free - limits.keepFree)
        throw ArchiveError(QStringLiteral("압축을 풀 공간이 모자랍니다 (풀면 %1MB, 남은 공간 %2MB).\r\r%3")
                               .arg((total + (1 << 20) - 1) >> 20)
                               .arg(free >> 20)
                               .arg(archivePath));
}

// An archive of one kind of store is refused by the other, before anything is extracted.
void refuseOtherKind(bool serverStore, const Staged& staged)
{
    if (serverStore && staged.hasDatabase)
        throw ArchiveError(QStringLiteral("이 압축 파일은 파일(SQLite) 자료의 백업입니다. 서버(PostgreSQL) 자료에는 복구할 수 없습니다."
                                          "\r\r서버로 옮기려면 kelda-migrate를 쓰세요."));
    if (!serverStore && staged.hasServerDump)
        throw ArchiveError(QStringLiteral("이 압축 파일은 서버(PostgreSQL) 자료의 백업입니다. 파일(SQLite) 자료에는 복구할 수 "
                                          "없습니다.\r\r서버 모드(Kelda.ini의 [Store])에서 복구하세요."));
}

// Extracts and checks; throws before the data directory sees any change. serverStore: the kind
// of store the archive is to replace; empty for a check alone.
Staged stageArchive(const QString& archivePath, const QString& staging, const QString& database,
                    const ExtractLimits& bounds, const ArchiveProgress& progress, std::optional<bool> serverStore)
{
    if (!QFileInfo(archivePath).isFile())
        throw ArchiveError(QStringLiteral("압축 파일이 없습니다.\r\r%1").arg(archivePath));
    ZipHandle za = openZip(archivePath, ZIP_RDONLY | ZIP_CHECKCONS);
    Staged staged;
    const QList<Entry> entries = listEntries(za.get(), archivePath, bounds, &staged.total);
    checkRoom(staging, staged.total, bounds, archivePath);
    for (const Entry& e : entries) {
        staged.entries.append(e.name);
        if (sameFileName(e.name, database)) {
            staged.hasDatabase = true;
            staged.databaseEntry = e.name;
        }
        if (sameFileName(e.name, serverDumpName())) {
            staged.hasServerDump = true;
            staged.dumpEntry = e.name;
        }
    }
    if (staged.hasDatabase && staged.hasServerDump)
        throw RestoredDataError(QStringLiteral("압축 파일에 파일 자료와 서버 자료가 함께 들어 있습니다."));
    if (serverStore)
        refuseOtherKind(*serverStore, staged);
    extractEntries(za.get(), archivePath, entries, staging, staged.total, progress);
    if (staged.hasServerDump)
        staged.dumpTables = CheckServerDump(QDir(staging).filePath(staged.dumpEntry));
    if (staged.hasDatabase) {
        const QString problem = CheckDatabaseFile(QDir(staging).filePath(staged.databaseEntry), [&] { bars(progress, 1, 1); });
        if (!problem.isEmpty())
            throw RestoredDataError(problem);
    }
    return staged;
}

} // namespace

QStringList ExtractArchive(const QString& archivePath, const QString& folder, const ExtractLimits& limits)
{
    ZipHandle za = openZip(archivePath, ZIP_RDONLY);
    qint64 total = 0;
    const QList<Entry> entries = listEntries(za.get(), archivePath, limits, &total);
    checkRoom(folder, total, limits, archivePath);
    extractEntries(za.get(), archivePath, entries, folder, total, {});
    QStringList names;
    for (const Entry& e : entries)
        names.append(e.name);
    return names;
}

ArchiveCheck CheckArchive(const QString& archivePath, const ExtractLimits& limits)
{
    QTemporaryDir staging;
    if (!staging.isValid())
        throw ArchiveError(staging.errorString());
    const QString database = databaseName(QStringLiteral("."));
    const Staged staged = stageArchive(archivePath, staging.path(), database, limits, {}, std::nullopt);
    return {staged.entries, staged.total, staged.hasDatabase, staged.hasServerDump};
}

RestoreResult RestoreArchive(const QString& archivePath, const QString& dataDir, const StoreHooks& store,
                             const ArchiveProgress& progress, const ExtractLimits& limits)
{
    if (!QDir().mkpath(dataDir))
        throw ArchiveError(QStringLiteral("자료 폴더를 만들 수 없습니다.\r\r%1").arg(dataDir));
    QTemporaryDir staging(stagingTemplate(dataDir));
    if (!staging.isValid())
        throw ArchiveError(QStringLiteral("%1: %2").arg(dataDir, staging.errorString()));
    const QString database = databaseName(dataDir);
    const store::Location where = store.location ? *store.location : configuredStore();
    const Staged staged =
        stageArchive(archivePath, staging.path(), database, limits, progress, where.engine == store::Engine::Postgres);
    say(progress, QString());

    // The files go in all together. Every current file of the same name (and the journals of a
    // store being replaced) is moved aside into a folder beside them, one rename each; then the
    // staged files move in. On any failure each file goes back where it was.
    QTemporaryDir aside(QDir(dataDir).filePath(QStringLiteral(".kelda-aside-XXXXXX")));
    if (!aside.isValid())
        throw ArchiveError(QStringLiteral("%1: %2").arg(dataDir, aside.errorString()));
    struct Swap {
        QString staged; // empty: a current file that only goes aside
        QString target;
        QString away;
        bool isAway = false;
        bool placed = false;
    };
    QList<Swap> swaps;
    for (const QString& name : staged.entries) {
        if (isJournalOf(name, database) || (staged.hasServerDump && name == staged.dumpEntry)
            || sameFileName(name, StoreLock::fileName()))
            continue; // applied to the restored file by the check, loaded into the server, or never ours
        // The store's file in another case is the store's file.
        const QString target = name == staged.databaseEntry ? database : name;
        swaps.append({staging.filePath(name), QDir(dataDir).filePath(target), {}});
    }
    if (staged.hasDatabase) {
        // A journal of the store being replaced must not be replayed onto the restored file.
        for (const char* suffix : {"-wal", "-shm", "-journal"})
            swaps.append({QString(), store::databasePath(dataDir) + QLatin1String(suffix), {}});
    }
    for (int i = 0; i < swaps.size(); ++i)
        swaps[i].away = aside.filePath(QString::number(i));

    if (store.disconnect)
        store.disconnect();
    const auto reopen = [&] {
        // The store is opened again on what is there.
        if (store.reconnect) {
            try {
                store.reconnect();
            } catch (...) {
            }
        }
    };
    // Puts every file back; gives the files that could not go back.
    const auto putBack = [&] {
        QStringList stuck;
        for (auto it = swaps.rbegin(); it != swaps.rend(); ++it) {
            try {
                if (it->placed)
                    moveOver(it->target, it->staged);
                it->placed = false;
                if (it->isAway)
                    moveOver(it->away, it->target);
                it->isAway = false;
            } catch (const ArchiveError&) {
                stuck.append(QFileInfo(it->target).fileName());
            }
        }
        return stuck;
    };
    const auto failed = [&](const QString& reason) {
        const QStringList stuck = putBack();
        say(progress, QString());
        reopen();
        if (stuck.isEmpty())
            return ArchiveError(QStringLiteral("복구하지 못했습니다: %1\r\r지금 자료는 복구하기 전 그대로입니다.").arg(reason));
        aside.setAutoRemove(false); // the only copy of the current files left
        return ArchiveError(QStringLiteral("복구하지 못했습니다: %1\r\r자료 폴더가 일부만 바뀌었습니다. 원래 파일(%2)은 %3 폴더에 "
                                           "남아 있습니다. 구입처에 문의하세요.")
                                .arg(reason, stuck.join(QStringLiteral(", ")), QDir::toNativeSeparators(aside.path())));
    };
    int moved = 0;
    try {
        for (Swap& w : swaps) {
            const QFileInfo current(w.target);
            if ((current.exists() || current.isSymLink()) && !current.isDir()) {
                moveOver(w.target, w.away);
                w.isAway = true;
            }
        }
        for (Swap& w : swaps) {
            if (w.staged.isEmpty())
                continue;
            moveOver(w.staged, w.target);
            w.placed = true;
            ++moved;
        }
    } catch (const ArchiveError& e) {
        throw failed(e.message());
    }
    if (staged.hasServerDump) {
        try {
            say(progress, QStringLiteral(" 서버(PostgreSQL)에 자료를 복구하는 중입니다..."));
            LoadServerDump(where, staging.filePath(staged.dumpEntry), staged.dumpTables, progress);
        } catch (const ArchiveError& e) {
            // The load is one transaction: the server holds what it held; so do the files.
            const QStringList stuck = putBack();
            say(progress, QString());
            reopen();
            if (!stuck.isEmpty()) {
                aside.setAutoRemove(false);
                throw failed(e.message());
            }
            throw;
        } catch (...) {
            putBack();
            say(progress, QString());
            reopen();
            throw;
        }
        ++moved;
    }
    if (store.reconnect) {
        try {
            store.reconnect();
        } catch (const std::exception&) {
            throw RestoredDataError(restoredDataMessage());
        }
    }
    return {moved};
}

} // namespace kelda::maintenance
