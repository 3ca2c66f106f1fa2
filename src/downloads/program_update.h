#pragma once
// The maker's signed list of files and the program update. The update information on the
// server ("/update/kelda.inf") is that list: an INI text, signed as a whole with Ed25519
// ("/update/kelda.inf.sig", 64 bytes raw, hex or base64):
//   [Update]
//   Version=5                     a whole number, compared with UpdateVersion
//   Message=...                   the upgrade message ("\r" and "\n" as written in C)
//   Files=kelda                   the files the update installs, separated by ","
//   [Files]
//   kelda=5,1834512,<sha256>      per file of the maker: version, size in bytes, SHA-256 (hex)
//   keldutil=3,20480,<sha256>
// The list is checked first; every file fetched from "/upfile/" must then have exactly the size
// and SHA-256 of its entry, and a version not lower than the one installed (the program: higher
// than this build's). A file that fails is discarded and what is installed remains.
#include "downloads/download.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace kelda::downloads {

// The version number this build announces; an update with a higher number is offered.
constexpr int UpdateVersion = 4;
// The upgrade message of this build, shown when no newer one comes with the information file.
QString UpgradeMessage();
// Where the signed list lies on the server, for the downloads that are no update.
inline const char* const kFileListPath = "/update/kelda.inf";

struct FileEntry {
    int version = 0;
    qint64 size = 0;
    QByteArray sha256; // 32 bytes
};

struct UpdateInfo {
    int version = 0;
    QString message;
    QStringList files;               // what the update installs
    QMap<QString, FileEntry> entries; // every file the maker lists, by name
};

// The information file's name for a program file: the file name with a final "exe" removed
// (lower-case only), in lower case, followed by "inf" ("Kelda.exe" gives "kelda.inf"; a
// program without extension, "kelda", gives "kelda.inf" as well).
QString InfoFileName(const QString& programFileName);

// Reads an information file; nothing when it has no whole version number. Entries that are not
// "version,size,sha256" with a plain file name are left out.
std::optional<UpdateInfo> ParseUpdateInfo(const QByteArray& text);

// True when the server's version is newer than this build's.
inline bool IsNewer(const UpdateInfo& info) { return info.version > UpdateVersion; }

// Fetches the list at `path` and its signature, and reads it only when the signature checks out
// with the installation's key (or `publicKey` when given); nothing otherwise, why in `error`,
// and `refused` true when the list came but was not the maker's.
std::optional<UpdateInfo> FetchSignedList(const QString& path, QString* error = nullptr,
                                          const std::atomic_bool* stop = nullptr,
                                          const QByteArray& publicKey = {}, bool* refused = nullptr);

// Empty when the file has the entry's size and SHA-256; otherwise why not, in Korean.
QString CheckFileAgainstEntry(const QString& file, const QString& name, const FileEntry& entry);

// Fetches "/upfile/" + name to the target when the list has an entry for the name with a
// version not lower than `installedVersion`; the target is replaced only by a file that
// matches the entry.
DownloadResult DownloadListedFile(const UpdateInfo& list, const QString& name, int installedVersion,
                                  const QString& target, const TransferEvents& events = {},
                                  const std::atomic_bool* stop = nullptr);

// A file of the maker outside an update (the utility, a service library): the signed list
// first, then the file, whose version is then noted as installed.
DownloadResult DownloadMakersFile(const QString& name, const QString& target, const TransferEvents& events = {},
                                  const std::atomic_bool* stop = nullptr);

// Fetches the information file of the program; nothing (with the reason in `error`) when it
// cannot be read or its signature fails.
std::optional<UpdateInfo> FetchUpdateInfo(const QString& programFileName, QString* error = nullptr,
                                          const std::atomic_bool* stop = nullptr);

// Installs an update: every file it lists (the program file itself when it lists none) is
// fetched and checked against its entry beside its target first; only when all are there is
// each installed file copied to "backup/" and replaced. Any failure on the way puts every file
// back as it was. Files land beside the program.
DownloadResult InstallUpdate(const QString& programPath, const UpdateInfo& info, const TransferEvents& events = {},
                             const std::atomic_bool* stop = nullptr);

// On Windows a running program file is renamed to "<name>.replaced" to be replaced; those
// left behind are removed here once that program has ended (at the next start).
inline constexpr char ReplacedSuffix[] = ".replaced";
void RemoveReplacedFiles(const QString& programDir);

} // namespace kelda::downloads
