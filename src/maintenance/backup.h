#pragma once
// Backup archives of the data directory and their restore. An archive is a plain ZIP file
// ("YYMMDD_hhmmss.zip", "Auto_" in front for the safety archive of a restore) holding every
// file directly in the data directory under its bare name and date. The SQLite store goes in
// as a consistent snapshot taken while the program runs, never as a copy of the live file, and
// an archive is written under a passing name and renamed into place only when complete.
//
// A store on a PostgreSQL server goes into the archive as a dump of the server's database
// (server_dump.h) beside the other files of the data directory, and a restore loads it back in
// one transaction. An archive of one kind of store is refused by the other.
//
// A restore never extracts into the data directory itself: the archive's entries (bare file
// names only, bounded sizes) go into a staging folder, the restored store is checked there,
// and only then do the files replace the current ones.
#include "store/connection.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>

namespace kelda::maintenance {

// A failure of making, checking or extracting an archive; message() is the text to show.
class ArchiveError : public std::runtime_error {
public:
    explicit ArchiveError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// The restored store does not open or is not this program's: the current data was kept.
class RestoredDataError : public ArchiveError {
public:
    using ArchiveError::ArchiveError;
};

// What a screen shows while an archive is made or extracted. Every member may be empty.
struct ArchiveProgress {
    std::function<void(const QString&)> status;   // the one-line status bar ("" clears it)
    std::function<void(const QString&)> fileDone; // a file was stored or extracted
    // Whole archive and current file, each 0..100; called often, so the window can repaint.
    std::function<void(int whole, int file)> bars;
    // Asked now and then during the work on a server store: true stops it, and nothing is
    // left half done.
    std::function<bool()> stop;
};

// The message a damaged or foreign restored store is answered with.
QString restoredDataMessage();

// The folder that receives archives: BackupPath, or the program home's "Backup" when it is
// empty. Not created here.
QString BackupFolder(const QString& backupPath);
// The folder archives go to on this machine. The settings row travels between counters and
// machines (a store moved to a server with kelda-migrate keeps the old counter's BackupPath),
// so a BackupPath that cannot be made or written here gives way to the program home's
// "Backup", and notice says so; notice is empty otherwise. A BackupPath that is set is made
// here when missing (as a backup would); the program home's folder is left to the backup.
struct BackupPlace {
    QString folder;
    QString notice;
};
BackupPlace UsableBackupFolder(const QString& backupPath);
// "YYMMDD_hhmmss.zip" after the prefix.
QString ArchiveFileName(const QString& prefix, const QDateTime& when);
// Files whose extension marks them as already compressed are stored, the rest deflated.
bool StoredWithoutCompression(const QString& fileName);

// Where this installation's store lives ("Kelda.ini"); a setting that cannot be read throws
// ArchiveError.
store::Location configuredStore();

struct BackupRequest {
    QString dataDir;
    QString folder; // the backup folder, created with its parents when missing
    QString prefix; // "" or "Auto_"
    QDateTime when; // the moment that names the archive
    std::optional<store::Location> store; // empty: the configured one; a server store goes in as its dump
};

struct BackupResult {
    QString archivePath;
    int files = 0;
};

// Makes the archive: an older archive of the same name goes to the recycle bin, but a safety
// archive (a prefix) made in the same second as another takes a name of its own ("_2", "_3"
// before ".zip"). Throws
// ArchiveError when the folder or the archive cannot be made; nothing is then left under the
// archive's name.
BackupResult MakeBackupArchive(const BackupRequest& request, const ArchiveProgress& progress = {});

// Bounds of what an archive may put on disk (an archive can claim any size and can inflate
// far past its own).
struct ExtractLimits {
    qint64 maxEntryBytes = qint64(64) << 30;
    qint64 maxTotalBytes = qint64(64) << 30;
    int maxEntries = 10000;
    // Room left free on the disk after the archive's declared sizes: an archive that would eat
    // into it is refused before a byte is written.
    qint64 keepFree = qint64(256) << 20;
};

// Refuses an entry name that is not a bare file name: empty, ".", "..", with a separator, a
// drive or stream colon, control characters, trailing dots or blanks, or a device name
// ("CON", "NUL", "COM1", ...). Gives the reason, or an empty text when the name is fine. Two
// entries whose names differ only by case are refused as well (one file on Windows), and an
// entry named like the store's file in another case stands for that file.
QString RefusedEntryName(const QString& name);

// Extracts every entry of an archive into an existing folder, each checked as a restore checks
// it before anything is written (bare names, no links, bounded sizes). Gives the names
// extracted. Throws ArchiveError.
QStringList ExtractArchive(const QString& archivePath, const QString& folder, const ExtractLimits& limits = {});

struct ArchiveCheck {
    QStringList entries;     // bare file names, in the archive's order
    qint64 totalBytes = 0;   // inflated
    bool hasDatabase = false; // holds the store's database file
    bool hasServerDump = false; // holds the dump of a server store
};

// Reads the archive without writing anything but a passing copy of its database, which it
// checks like a restore does. Throws ArchiveError (RestoredDataError for the database).
ArchiveCheck CheckArchive(const QString& archivePath, const ExtractLimits& limits = {});

// The steps of a restore the store takes part in: a restore closes it before the files are
// swapped and opens it again after.
struct StoreHooks {
    std::function<void()> disconnect;
    std::function<void()> reconnect; // throws when the store does not open
    std::optional<store::Location> location; // the store the archive replaces; empty: the configured one
};

struct RestoreResult {
    int files = 0;
};

// Extracts the archive into a staging folder beside the data in dataDir, checks the database
// it holds (opens, integrity "ok", the twenty tables; for a server dump its table of contents),
// and only then disconnects the store, puts the files in place of the current ones (files the
// archive lacks stay), loads a server dump into the server in one transaction and reconnects.
// The files go in all together: every current file of the same name is moved aside first, and
// when anything fails on the way every file goes back where it was before the error is thrown
// (its message says what state the data is in). A refused entry, a damaged database, an
// archive too big for the free space less ExtractLimits::keepFree, an archive of the other
// kind of store or a failed load throws with the data as it was; a store that does not reopen
// throws RestoredDataError.
RestoreResult RestoreArchive(const QString& archivePath, const QString& dataDir, const StoreHooks& store,
                             const ArchiveProgress& progress = {}, const ExtractLimits& limits = {});

} // namespace kelda::maintenance
