#include "platform/program_home.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#ifdef Q_OS_WIN
#include <QSettings>
#include <QTemporaryFile>
#endif

namespace kelda {

QString chooseProgramHome(const HomeCandidates& c)
{
    if (!c.environment.isEmpty())
        return QDir::cleanPath(QDir(c.environment).absolutePath());
    const bool installed = !c.installedBinDir.isEmpty()
        && QDir::cleanPath(c.programDir) == QDir::cleanPath(c.installedBinDir);
    if (!c.programDir.isEmpty() && c.programDirWritable && !installed)
        return c.programDir;
    const QString ini = QStringLiteral("Kelda.ini");
    if (!c.earlierHome.isEmpty() && !QFileInfo::exists(QDir(c.userData).filePath(ini))
        && QFileInfo::exists(QDir(c.earlierHome).filePath(ini)))
        return c.earlierHome;
    return c.userData;
}

QString programHome()
{
    HomeCandidates c;
    c.environment = qEnvironmentVariable("KELDA_HOME");
    if (QCoreApplication::instance()) {
        c.programDir = QCoreApplication::applicationDirPath();
#ifdef Q_OS_WIN
        // On NTFS isWritable() sees the read-only flag only, not the folder's rights: try it.
        c.programDirWritable = QTemporaryFile(QDir(c.programDir).filePath(QStringLiteral("kelda-XXXXXX.tmp"))).open();
#else
        c.programDirWritable = QFileInfo(c.programDir).isWritable();
#endif
    }
#ifdef KELDA_INSTALL_BINDIR
    c.installedBinDir = QStringLiteral(KELDA_INSTALL_BINDIR);
#endif
#ifdef Q_OS_WIN
    // The installer names the folder it installed into; an administrator could write there, but
    // the data belongs in the user's folder all the same.
    c.installedBinDir = QSettings(QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Kelda"), QSettings::NativeFormat)
                            .value(QStringLiteral("InstallDir"))
                            .toString();
#endif
    // Not AppDataLocation: that follows the executable's name, and each tool would get a
    // folder of its own.
    QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        data = QDir::homePath();
    c.userData = QDir(data).filePath(QStringLiteral("Kelda"));
    c.earlierHome = QDir::home().filePath(QStringLiteral("Kelda"));
    const QString home = chooseProgramHome(c);
    QDir().mkpath(home);
    return home;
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
