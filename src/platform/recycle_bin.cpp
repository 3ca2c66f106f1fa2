#include "platform/recycle_bin.h"

#include <QFile>
#include <QFileInfo>

namespace kelda {

bool RecycleFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return false;
    QFile file(path);
    if (file.moveToTrash())
        return true;
    return QFile::remove(path);
}

} // namespace kelda
