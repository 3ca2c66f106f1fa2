#pragma once
// The program update: the information file on the server ("/update/kelda.inf"), the
// comparison of its version number with this build's, and the verified replacement of the
// program file. The information file is an INI text:
//   [Update]
//   Version=5                     a whole number, compared with UpdateVersion
//   Message=...                   the upgrade message ("\r" and "\n" as written in C)
//   Files=kelda                   the files to fetch from "/upfile/", separated by ","
// Every file listed has its Ed25519 signature beside it on the server (the file's name and
// ".sig"); a file that fails the check is discarded and the installed program remains.
#include "downloads/download.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace kelda::downloads {

// The version number this build announces; an update with a higher number is offered.
constexpr int UpdateVersion = 4;
// The upgrade message of this build, shown when no newer one comes with the information file.
QString UpgradeMessage();

struct UpdateInfo {
    int version = 0;
    QString message;
    QStringList files;
};

// The information file's name for a program file: the file name with a final "exe" removed
// (lower-case only), in lower case, followed by "inf" ("Kelda.exe" gives "kelda.inf"; a
// program without extension, "kelda", gives "kelda.inf" as well).
QString InfoFileName(const QString& programFileName);

// Reads an information file; nothing when it has no whole version number.
std::optional<UpdateInfo> ParseUpdateInfo(const QByteArray& text);

// True when the server's version is newer than this build's.
inline bool IsNewer(const UpdateInfo& info) { return info.version > UpdateVersion; }

// Fetches "<path>.sig" into memory and then the file to the target, which it replaces only
// when the signature checks out with the installation's key (or `publicKey` when given).
DownloadResult DownloadSignedFile(const QString& url, const QString& target, const TransferEvents& events = {},
                                  const std::atomic_bool* stop = nullptr, const QByteArray& publicKey = {});

// Fetches the information file of the program; nothing (with the reason in `error`) when it
// cannot be read.
std::optional<UpdateInfo> FetchUpdateInfo(const QString& programFileName, QString* error = nullptr,
                                          const std::atomic_bool* stop = nullptr);

// Installs a new program file: fetches it signed into a file beside the program, keeps a copy
// of the installed program in "backup/" (SaveProgramCopy), then puts the new file in the
// program's place with the program's permissions. A failure at any step leaves the installed
// program as it was. `fileName` is the name on the server ("/upfile/" + fileName).
DownloadResult InstallProgramFile(const QString& programPath, const QString& fileName, const TransferEvents& events = {},
                                  const std::atomic_bool* stop = nullptr);

} // namespace kelda::downloads
