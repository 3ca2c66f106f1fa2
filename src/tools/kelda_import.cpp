// kelda-import: brings a shop's older data (a folder of Paradox tables, or a zip backup of it)
// into the store of a program home. The same code as the screen "자료 가져오기".
//   kelda-import FOLDER-or-ZIP [--home DIR] [--replace] [--whole-store] [--anyway]
// Prints the tables with their row counts and the check report. Findings of the checks stop
// the import unless --anyway is given. The tables the source brings replace the store's; the
// other tables stay, unless --whole-store empties them too (but the settings row, the staff,
// the shop identity and the postal codes). When any table it would empty or overwrite holds
// rows, the import names them and goes on only with --replace, after a safety archive of the
// store. Exit code 0, or 1 with a one-line reason on standard error; nothing is written then.
#include "import/data_import.h"
#include "maintenance/backup.h"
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
using namespace kelda::import;

namespace {

int fail(const QString& reason)
{
    QString line = reason;
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    writeConsole(stderr, QStringLiteral("kelda-import: ") + line + QLatin1Char('\n'));
    return 1;
}

void say(const QString& line) { writeConsole(stdout, line + QLatin1Char('\n')); }

struct Options {
    QString source;
    QString home;
    bool replace = false;
    bool wholeStore = false;
    bool anyway = false;
};

std::optional<Options> parse(const QStringList& args)
{
    Options o;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--home")) {
            if (i + 1 >= args.size())
                return std::nullopt;
            o.home = args[++i];
        } else if (a == QLatin1String("--replace")) {
            o.replace = true;
        } else if (a == QLatin1String("--whole-store")) {
            o.wholeStore = true;
        } else if (a == QLatin1String("--anyway")) {
            o.anyway = true;
        } else if (a.startsWith(QLatin1String("--")) || !o.source.isEmpty()) {
            return std::nullopt;
        } else {
            o.source = a;
        }
    }
    if (o.source.isEmpty())
        return std::nullopt;
    return o;
}

int run(const Options& o)
{
    if (!o.home.isEmpty()) {
        if (!QFileInfo(o.home).isDir())
            return fail(QStringLiteral("프로그램 폴더가 없습니다: %1").arg(o.home));
        qputenv("KELDA_HOME", QFileInfo(o.home).absoluteFilePath().toLocal8Bit());
    }
    const ImportPlan plan = planImport(o.source);
    for (const TableMapping& t : plan.tables)
        say(QStringLiteral("%1\t%2").arg(t.def->fileName).arg(t.records));
    for (const QString& note : plan.fieldNotes())
        say(note);

    // The store is replaced under a running program's feet otherwise: the lock of the data
    // folder this home names, which every program working on it holds.
    DataDir = AliasDataPath(QStringLiteral("Kelda"));
    QDir().mkpath(DataDir);
    StoreLock lock(DataDir);
    if (!lock.tryLock(StoreLock::Mode::Exclusive))
        return fail(QStringLiteral("이 자료를 쓰는 프로그램이 실행 중입니다. 프로그램을 끝낸 뒤에 가져오세요."));
    CreateDB();
    DataDir = AliasDataPath(QStringLiteral("Kelda"));
    const QString connection = QStringLiteral("kelda-import");
    QList<TableCount> counts;
    {
        const QSqlDatabase db = store::open(DataDir, connection);
        const ImportScope scope = o.wholeStore ? ImportScope::WholeStore : ImportScope::BroughtTables;
        if (const QList<TableCount> held = tablesToReplace(db, plan, scope); !held.isEmpty()) {
            if (!o.replace)
                return fail(storeHasDataMessage(held) + QStringLiteral(" (--replace)"));
            const QString folder = maintenance::BackupFolder(
                store::scalar(db, QStringLiteral("SELECT BackupPath FROM Setup")).toString());
            const maintenance::BackupRequest safety{DataDir, folder, QStringLiteral("Auto_"), Now(), std::nullopt};
            say(maintenance::MakeBackupArchive(safety).archivePath);
        }
        // The checks run over the records as they are written; their findings undo it all
        // unless --anyway.
        bool refused = false;
        ImportProgress progress;
        progress.checked = [&](const CheckReport& report) {
            say(report.text());
            refused = !report.clean() && !o.anyway;
            return !refused;
        };
        try {
            counts = importInto(db, plan, o.replace, progress, scope);
        } catch (const ImportStopped&) {
            if (refused)
                return fail(QStringLiteral("점검에서 문제가 나왔습니다. 그래도 가져오려면 --anyway를 주세요."));
            throw;
        }
    }
    store::close(connection);
    for (const TableCount& c : counts)
        say(QStringLiteral("%1\t%2 가져옴").arg(c.table).arg(c.rows));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::optional<Options> options = parse(app.arguments().mid(1));
    if (!options)
        return fail(QStringLiteral("사용법: kelda-import FOLDER-or-ZIP [--home DIR] [--replace] [--whole-store] [--anyway]"));
    try {
        return run(*options);
    } catch (const ImportError& e) {
        return fail(e.message());
    } catch (const maintenance::ArchiveError& e) {
        return fail(e.message());
    } catch (const StoreError& e) {
        return fail(e.message());
    } catch (const std::exception& e) {
        return fail(QString::fromLocal8Bit(e.what()));
    }
}
