#include "platform/program_home.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace kelda {

QString programHome()
{
    const QString env = qEnvironmentVariable("KELDA_HOME");
    if (!env.isEmpty()) {
        QDir().mkpath(env);
        return QDir::cleanPath(QDir(env).absolutePath());
    }
    if (QCoreApplication::instance()) {
        const QString exeDir = QCoreApplication::applicationDirPath();
        if (QFileInfo(exeDir).isWritable())
            return exeDir;
    }
    QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (data.isEmpty())
        data = QDir::home().filePath(QStringLiteral(".kelda"));
    QDir().mkpath(data);
    return data;
}

QString homeFile(const QString& relative)
{
    return QDir(programHome()).filePath(relative);
}

bool SaveProgramCopy(const QString& directory, const QString& fileName)
{
    const QDir dir(directory);
    if (!dir.exists(QStringLiteral("backup")) && !dir.mkdir(QStringLiteral("backup")))
        return false;
    const QString target = dir.filePath(QStringLiteral("backup/") + fileName);
    QFile::remove(target);
    return QFile::copy(dir.filePath(fileName), target);
}

QString libraryFileName(const QString& base)
{
#if defined(Q_OS_WIN)
    return base + QStringLiteral(".dll");
#elif defined(Q_OS_MACOS)
    return base + QStringLiteral(".dylib");
#else
    return base + QStringLiteral(".so");
#endif
}

} // namespace kelda
