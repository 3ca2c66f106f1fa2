#include "platform/file_system.h"

#include <QFile>
#include <QStorageInfo>

#ifdef Q_OS_LINUX
#include <sys/vfs.h>
#endif

namespace kelda {

QString networkFileSystemName(qint64 statfsType)
{
    // The magic numbers of linux/magic.h and the file systems' own headers.
    switch (quint32(statfsType)) {
    case 0x6969: return QStringLiteral("NFS");
    case 0x517B: return QStringLiteral("SMB");
    case 0xFF534D42: return QStringLiteral("CIFS");
    case 0xFE534D42: return QStringLiteral("SMB2");
    case 0x564C: return QStringLiteral("NCP");
    case 0x73757245: return QStringLiteral("Coda");
    case 0x5346414F: // AFS
    case 0x6B414653: return QStringLiteral("AFS");
    case 0x01021997: return QStringLiteral("9P");
    case 0x00C36400: return QStringLiteral("Ceph");
    case 0x0BD00BD0: return QStringLiteral("Lustre");
    case 0x01161970: return QStringLiteral("GFS2");
    case 0x7461636F: return QStringLiteral("OCFS2");
    default: return {};
    }
}

QString networkFileSystemNameOf(const QString& typeName)
{
    const QString t = typeName.trimmed().toLower();
    if (t.startsWith(QLatin1String("nfs")))
        return QStringLiteral("NFS");
    if (t == QLatin1String("cifs") || t.startsWith(QLatin1String("smb")))
        return QStringLiteral("CIFS");
    for (const char* name : {"ncpfs", "coda", "afs", "9p", "ceph", "lustre", "gfs2", "ocfs2", "fuse.sshfs", "davfs"})
        if (t == QLatin1String(name))
            return typeName.trimmed();
    return {};
}

QString networkFileSystemOf(const QString& path)
{
#ifdef Q_OS_LINUX
    struct statfs st {};
    if (::statfs(QFile::encodeName(path).constData(), &st) == 0) {
        const QString name = networkFileSystemName(qint64(st.f_type));
        if (!name.isEmpty())
            return name;
    }
#endif
    const QStorageInfo info(path);
    return info.isValid() ? networkFileSystemNameOf(QString::fromLatin1(info.fileSystemType())) : QString();
}

} // namespace kelda
