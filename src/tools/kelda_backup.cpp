// kelda-backup: the backup archives of the program on the command line, for backups scheduled
// while the program is closed (cron, Task Scheduler). The same code as the screens: a store on
// a PostgreSQL server goes through its dump, with the tools of the server's version.
//   kelda-backup create [--home DIR] [--to FOLDER]   writes an archive, prints its path
//   kelda-backup restore ARCHIVE [--home DIR]        safety archive first, then the restore
//   kelda-backup check ARCHIVE                       verifies an archive, touches no data
// Exit code 0, or 1 with a one-line reason on standard error.
#include "maintenance/backup.h"
#include "maintenance/restore_fence.h"
#include "platform/console.h"
#include "platform/store_lock.h"
#include "store/connection.h"
#include "store/create_db.h"
#include "text/clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>
#include <optional>

using namespace kelda;
using namespace kelda::maintenance;

namespace {

// A message box's text as one line on standard error.
void tell(const QString& text)
{
    QString line = text;
    line.replace(QStringLiteral("\r\r"), QStringLiteral(" - ")).replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    writeConsole(stderr, QStringLiteral("kelda-backup: ") + line + QLatin1Char('\n'));
}

int fail(const QString& reason)
{
    tell(reason);
    return 1;
}

int usage()
{
    return fail(QStringLiteral("사용법: kelda-backup create [--home DIR] [--to FOLDER] | "
                               "restore ARCHIVE [--home DIR] | check ARCHIVE"));
}

void say(const QString& line) { writeConsole(stdout, line + QLatin1Char('\n')); }


struct Options {
    QString command;
    QString archive;
    QString home;
    QString to;
};

std::optional<Options> parse(const QStringList& args)
{
    Options o;
    QStringList rest;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--home") || a == QLatin1String("--to")) {
            if (i + 1 >= args.size())
                return std::nullopt;
            (a == QLatin1String("--home") ? o.home : o.to) = args[++i];
        } else if (a.startsWith(QLatin1String("--"))) {
            return std::nullopt;
        } else {
            rest.append(a);
        }
    }
    if (rest.isEmpty())
        return std::nullopt;
    o.command = rest.takeFirst();
    if (o.command == QLatin1String("create")) {
        if (!rest.isEmpty())
            return std::nullopt;
    } else if (o.command == QLatin1String("restore") || o.command == QLatin1String("check")) {
        if (rest.size() != 1 || (o.command == QLatin1String("check") && (!o.home.isEmpty() || !o.to.isEmpty()))
            || !o.to.isEmpty())
            return std::nullopt;
        o.archive = QFileInfo(rest.first()).absoluteFilePath();
    } else {
        return std::nullopt;
    }
    return o;
}

// The backup folder of the settings row, read from the store of the data directory; the program
// home's "Backup" when that one cannot be used here, said on standard error.
QString settingsBackupFolder(const QString& dataDir)
{
    QString path;
    const store::Location where = store::configuredLocation();
    if (where.engine == store::Engine::Postgres || QFileInfo::exists(store::databasePath(dataDir))) {
        const QString name = QStringLiteral("kelda-backup");
        {
            const QSqlDatabase db = store::open(dataDir, name, where);
            path = store::scalar(db, QStringLiteral("SELECT BackupPath FROM Setup")).toString();
        }
        store::close(name);
    }
    const BackupPlace place = UsableBackupFolder(path);
    if (!place.notice.isEmpty())
        tell(place.notice);
    return place.folder;
}

int run(const Options& o)
{
    if (o.command == QLatin1String("check")) {
        const ArchiveCheck c = CheckArchive(o.archive);
        say(QStringLiteral("%1: 이상 없음 (%2개 파일, %3바이트%4)")
                .arg(o.archive)
                .arg(c.entries.size())
                .arg(c.totalBytes)
                .arg(c.hasDatabase       ? QStringLiteral(", 자료 데이터베이스 포함")
                     : c.hasServerDump ? QStringLiteral(", 서버(PostgreSQL) 자료 포함")
                                       : QString()));
        return 0;
    }
    if (!o.home.isEmpty()) {
        if (!QFileInfo(o.home).isDir())
            return fail(QStringLiteral("프로그램 폴더가 없습니다: %1").arg(o.home));
        qputenv("KELDA_HOME", QFileInfo(o.home).absoluteFilePath().toLocal8Bit());
    }
    DataDir = AliasDataPath(QStringLiteral("Kelda"));
    if (!QFileInfo(DataDir).isDir())
        return fail(QStringLiteral("자료 폴더가 없습니다: %1").arg(DataDir));
    if (o.command == QLatin1String("create")) {
        const QString folder = o.to.isEmpty() ? settingsBackupFolder(DataDir) : QFileInfo(o.to).absoluteFilePath();
        const BackupResult r = MakeBackupArchive({DataDir, folder, {}, Now(), {}});
        say(r.archivePath);
        return 0;
    }
    // A restore replaces the files under a running program's feet: the lock of this data
    // folder, which every program working on it holds, keeps them apart. A program on other
    // data does not matter.
    StoreLock lock(DataDir);
    if (!lock.tryLock(StoreLock::Mode::Exclusive))
        return fail(QStringLiteral("이 자료를 쓰는 프로그램이 실행 중입니다. 프로그램을 끝낸 뒤에 복구하세요."));
    // What the restore takes away, said before it does; the other counters of a server store
    // are held off from before the safety archive until the restored data is in place.
    const store::Location where = configuredStore();
    const QString outlook = RestoreOutlookText(LookAtRestore(o.archive, DataDir, where));
    if (!outlook.isEmpty())
        say(outlook.split(QLatin1Char('\r')).join(QLatin1Char('\n')));
    RestoreFence fence(DataDir, where);
    const BackupResult safety = MakeBackupArchive({DataDir, settingsBackupFolder(DataDir), QStringLiteral("Auto_"), Now(), where});
    say(safety.archivePath);
    const RestoreResult r = RestoreArchive(o.archive, DataDir, {{}, [&fence] { fence.restored(); }, where});
    say(QStringLiteral("압축 풀기 완료 : %1").arg(r.files));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::optional<Options> options = parse(app.arguments().mid(1));
    if (!options)
        return usage();
    try {
        return run(*options);
    } catch (const RestoredDataError& e) {
        return fail(restoredDataMessage() + QStringLiteral(" (") + e.message() + QLatin1Char(')'));
    } catch (const ArchiveError& e) {
        return fail(e.message());
    } catch (const StoreError& e) {
        return fail(e.message());
    } catch (const std::exception& e) {
        return fail(QString::fromLocal8Bit(e.what()));
    }
}
