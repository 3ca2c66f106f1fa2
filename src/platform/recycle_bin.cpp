#include "platform/recycle_bin.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
#include <unistd.h>
#define KELDA_FREEDESKTOP_TRASH 1
#endif

namespace kelda {

namespace {

#ifdef KELDA_FREEDESKTOP_TRASH
QString canonical(const QString& path) { return QFileInfo(path).canonicalFilePath(); }

// The trash folders a file may go to: the user's own, and at the top of the file system that
// holds it "$top/.Trash/$uid" or "$top/.Trash-$uid".
QStringList trashFolders(const QString& folder)
{
    const QString uid = QString::number(::getuid());
    QStringList folders{QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                            .filePath(QStringLiteral("Trash"))};
    const QStorageInfo storage(folder);
    if (storage.isValid()) {
        const QDir top(storage.rootPath());
        folders << top.filePath(QStringLiteral(".Trash/") + uid) << top.filePath(QStringLiteral(".Trash-") + uid);
    }
    return folders;
}

// True when the path that the move reported is "files/<name>" inside one of those folders.
bool inTrash(const QString& moved, const QStringList& folders)
{
    const QFileInfo file(moved);
    if (file.dir().dirName() != QLatin1String("files"))
        return false;
    const QString trash = canonical(QFileInfo(file.dir().absolutePath()).absolutePath());
    if (trash.isEmpty())
        return false;
    for (const QString& f : folders)
        if (canonical(f) == trash)
            return true;
    return false;
}

// Undoes a move into something that is no trash (Qt falls back to the working folder when the
// user's trash cannot be made): the file, its note and the folders made for them go.
bool removeStray(const QString& moved)
{
    const QFileInfo file(moved);
    QDir files = file.dir();
    QDir top(QFileInfo(files.absolutePath()).absolutePath());
    const bool gone = QFile::remove(moved);
    QFile::remove(top.filePath(QStringLiteral("info/") + file.fileName() + QStringLiteral(".trashinfo")));
    top.rmdir(QStringLiteral("files")); // only when empty
    top.rmdir(QStringLiteral("info"));
    return gone;
}
#endif

} // namespace

bool RecycleFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return false;
#ifdef KELDA_FREEDESKTOP_TRASH
    const QStringList folders = trashFolders(info.absolutePath());
#endif
    QFile file(path);
    if (file.moveToTrash()) {
#ifdef KELDA_FREEDESKTOP_TRASH
        // moveToTrash names where the file went: it must be a trash folder, else it is removed.
        if (!inTrash(file.fileName(), folders))
            return removeStray(file.fileName());
#endif
        return true;
    }
    return QFile::remove(path);
}

} // namespace kelda
