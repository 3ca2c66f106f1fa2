#include "maintenance/server_dump.h"

#include "platform/ini_file.h"
#include "platform/program_home.h"
#include "store/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <functional>

namespace kelda::maintenance {

namespace {

// The user stopped the tool; the caller says what that left behind.
class ToolStopped : public ArchiveError {
public:
    ToolStopped() : ArchiveError(QString()) {}
};

// The tool is not there or cannot run: nothing was read.
class ToolMissing : public ArchiveError {
public:
    using ArchiveError::ArchiveError;
};

// The tool's own lines that say what went wrong (errors with their details and hints, and the
// indented lines that continue them); the tool's progress lines are left out.
class ToolErrors {
public:
    void add(const QString& line)
    {
        static const QRegularExpression tagged(QStringLiteral(R"(^\S+: (error|warning|detail|hint|fatal): )"),
                                               QRegularExpression::CaseInsensitiveOption);
        if (tagged.match(line).hasMatch() || line.startsWith(QLatin1String("FATAL"))
            || line.startsWith(QLatin1String("ERROR"))) {
            kept_.append(line.trimmed());
            continuing_ = true;
        } else if (continuing_ && (line.startsWith(QLatin1Char('\t')) || line.startsWith(QLatin1Char(' ')))) {
            kept_.append(line.trimmed());
        } else {
            continuing_ = false;
        }
        last_.append(line.trimmed());
        if (last_.size() > 5)
            last_.removeFirst();
    }
    QString text() const { return (kept_.isEmpty() ? last_ : kept_).join(QLatin1Char('\r')); }

private:
    QStringList kept_;
    QStringList last_;
    bool continuing_ = false;
};

QString toolName(const QString& program) { return QFileInfo(program).completeBaseName(); }

// Runs the tool to its end. Each line it writes on its error channel goes to onLine; the
// window gets a call at least every tenth of a second. Gives the tool's standard output.
// Throws ArchiveError when the tool does not start, fails (failure + its errors) or is stopped.
QByteArray runTool(const ServerCommand& command, const QString& failure, const ArchiveProgress& progress,
                   const std::function<void(const QString&)>& onLine, const std::function<void()>& tick)
{
    QProcess p;
    p.setProgram(command.program);
    p.setArguments(command.arguments);
    p.setProcessEnvironment(command.environment);
    p.setStandardInputFile(QProcess::nullDevice()); // never a password prompt
    p.start();
    if (!p.waitForStarted(-1))
        throw ToolMissing(QStringLiteral("%1 프로그램을 실행할 수 없습니다. PostgreSQL 클라이언트 도구(pg_dump, pg_restore)가 "
                                          "설치되어 있는지 확인하세요.\r\r%2")
                               .arg(toolName(command.program), command.program));
    ToolErrors errors;
    QByteArray pending;
    QByteArray output;
    const auto drain = [&] {
        output += p.readAllStandardOutput();
        pending += p.readAllStandardError();
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromLocal8Bit(pending.left(end)).remove(QLatin1Char('\r'));
            pending.remove(0, end + 1);
            errors.add(line);
            if (onLine)
                onLine(line);
        }
    };
    while (p.state() != QProcess::NotRunning) {
        if (progress.stop && progress.stop()) {
            p.kill();
            p.waitForFinished(-1);
            throw ToolStopped();
        }
        p.waitForFinished(100);
        drain();
        if (tick)
            tick();
    }
    drain();
    if (!pending.isEmpty())
        errors.add(QString::fromLocal8Bit(pending));
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        QString why = errors.text();
        if (why.isEmpty())
            why = QStringLiteral("%1: %2").arg(toolName(command.program), p.errorString());
        throw ArchiveError(failure + QStringLiteral("\r\r") + why);
    }
    return output;
}

// The connection of the store's settings, as libpq reads it from the environment. What the
// settings leave empty is left to libpq's own defaults, as the program's connection does.
QProcessEnvironment serverEnvironment(const store::Location& where)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!where.host.isEmpty())
        env.insert(QStringLiteral("PGHOST"), where.host);
    env.insert(QStringLiteral("PGPORT"), QString::number(where.port));
    if (!where.database.isEmpty())
        env.insert(QStringLiteral("PGDATABASE"), where.database);
    if (!where.user.isEmpty())
        env.insert(QStringLiteral("PGUSER"), where.user);
    env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("10"));
    // The tools' messages in a form the error lines can be picked from.
    env.insert(QStringLiteral("LC_MESSAGES"), QStringLiteral("C"));
    return env;
}

QString findTool(const QString& folder, const QString& name)
{
    if (!folder.isEmpty())
        return QDir(folder).filePath(name);
    QString found = QStandardPaths::findExecutable(name);
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/lib/postgresql/15/bin")});
    return found.isEmpty() ? name : found;
}

// A progress line of the tools about one table: pg_dump's "dumping contents of table" and
// pg_restore's "processing data for table".
bool tableLine(const QString& line)
{
    return line.contains(QLatin1String("dumping contents of table"))
           || line.contains(QLatin1String("processing data for table"));
}

void sayStatus(const ArchiveProgress& p, const QString& text)
{
    if (p.status)
        p.status(text);
}

// The dump is the one file of the work: both bars show the tables done.
void showBars(const ArchiveProgress& p, int done, int total)
{
    const int percent = int(std::lround(100.0 * std::min(done, total) / std::max(total, 1)));
    if (p.bars)
        p.bars(percent, percent);
}

} // namespace

QString serverDumpName() { return QStringLiteral("Kelda.pgdump"); }

ServerTools serverTools()
{
    const QString folder =
        IniFile(homeFile(QStringLiteral("Kelda.ini"))).readString(QStringLiteral("Store"), QStringLiteral("Tools")).trimmed();
    return {findTool(folder, QStringLiteral("pg_dump")), findTool(folder, QStringLiteral("pg_restore"))};
}

ServerCommand dumpCommand(const store::Location& where, const QString& target, const ServerTools& tools)
{
    return {tools.dump,
            {QStringLiteral("--format=custom"), QStringLiteral("--no-password"), QStringLiteral("--verbose"),
             QStringLiteral("--file=") + target},
            serverEnvironment(where)};
}

ServerCommand restoreCommand(const store::Location& where, const QString& dumpFile, const ServerTools& tools)
{
    // An empty database name makes pg_restore connect, taking the database from PGDATABASE.
    return {tools.restore,
            {QStringLiteral("--clean"), QStringLiteral("--if-exists"), QStringLiteral("--single-transaction"),
             QStringLiteral("--exit-on-error"), QStringLiteral("--no-owner"), QStringLiteral("--no-password"),
             QStringLiteral("--verbose"), QStringLiteral("--dbname="), dumpFile},
            serverEnvironment(where)};
}

void DumpServerStore(const store::Location& where, const QString& target, const ArchiveProgress& progress,
                     const ServerTools& tools)
{
    const int tables = int(schemaTables().size());
    int done = 0;
    try {
        runTool(dumpCommand(where, target, tools), QStringLiteral("서버(PostgreSQL)의 자료를 백업하지 못했습니다."), progress,
                [&](const QString& line) {
                    if (tableLine(line))
                        ++done;
                },
                [&] { showBars(progress, done, tables); });
    } catch (const ToolStopped&) {
        QFile::remove(target);
        throw ArchiveError(QStringLiteral("백업을 중지하였습니다."));
    } catch (...) {
        QFile::remove(target);
        throw;
    }
    if (!QFileInfo(target).isFile() || QFileInfo(target).size() == 0)
        throw ArchiveError(QStringLiteral("서버(PostgreSQL)의 자료를 백업하지 못했습니다.\r\r%1").arg(target));
}

int CheckServerDump(const QString& dumpFile, const ServerTools& tools)
{
    // The list needs no server.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_MESSAGES"), QStringLiteral("C"));
    const ServerCommand list{tools.restore, {QStringLiteral("--list"), dumpFile}, env};
    QByteArray contents;
    try {
        contents = runTool(list, QStringLiteral("서버 자료(pg_dump)를 읽을 수 없습니다."), {}, {}, {});
    } catch (const ToolMissing&) {
        throw;
    } catch (const ArchiveError& e) {
        throw RestoredDataError(e.message());
    }
    // Lines such as "215; 0 16402 TABLE DATA public gomast kelda".
    QSet<QString> withData;
    QSet<QString> defined;
    static const QRegularExpression entry(QStringLiteral(R"(^\d+;\s+\d+\s+\d+\s+(TABLE DATA|TABLE)\s+\S+\s+(\S+))"));
    for (const QByteArray& raw : contents.split('\n')) {
        const QRegularExpressionMatch m = entry.match(QString::fromUtf8(raw));
        if (!m.hasMatch())
            continue;
        (m.captured(1) == QLatin1String("TABLE") ? defined : withData).insert(m.captured(2).toLower());
    }
    QStringList missing;
    for (const TableDef& t : schemaTables())
        if (!defined.contains(t.name.toLower()))
            missing.append(t.name);
    if (!missing.isEmpty())
        throw RestoredDataError(QStringLiteral("서버 자료(pg_dump)에 없는 테이블: %1").arg(missing.join(QStringLiteral(", "))));
    return int(withData.size());
}

void ReadServerDumpRows(const QString& dumpFile, const QString& table, const QStringList& columns,
                        const std::function<void(const QStringList&)>& row, const ServerTools& tools)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_MESSAGES"), QStringLiteral("C"));
    QProcess p;
    p.setProgram(tools.restore);
    p.setArguments({QStringLiteral("--data-only"), QStringLiteral("--table=") + table.toLower(), QStringLiteral("--file=-"),
                    dumpFile});
    p.setProcessEnvironment(env);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start();
    if (!p.waitForStarted(-1))
        throw RestoredDataError(QStringLiteral("%1 프로그램을 실행할 수 없습니다.").arg(tools.restore));
    // The table's data is one COPY block: "COPY public.pay (\"Num\", ...) FROM stdin;", the rows
    // in COPY's text form, then "\.".
    QList<int> wanted;
    bool inside = false;
    QByteArray pending;
    const auto take = [&](const QByteArray& raw) {
        const QString line = QString::fromUtf8(raw);
        if (!inside) {
            if (!line.startsWith(QLatin1String("COPY ")) || !line.endsWith(QLatin1String("FROM stdin;")))
                return;
            const qsizetype open = line.indexOf(u'('), close = line.lastIndexOf(u')');
            QStringList names;
            for (QString name : line.mid(open + 1, close - open - 1).split(QLatin1Char(',')))
                names.append(name.trimmed().remove(u'"').toLower());
            wanted.clear();
            for (const QString& c : columns)
                wanted.append(int(names.indexOf(c.toLower())));
            inside = true;
            return;
        }
        if (line == QLatin1String("\\.")) {
            inside = false;
            return;
        }
        const QStringList fields = line.split(QLatin1Char('\t'));
        QStringList values;
        for (int i : wanted) {
            const QString v = i >= 0 && i < fields.size() ? fields[i] : QString();
            values.append(v == QLatin1String("\\N") ? QString() : v);
        }
        row(values);
    };
    const auto drain = [&] {
        pending += p.readAllStandardOutput();
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            take(pending.left(end));
            pending.remove(0, end + 1);
        }
    };
    while (p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(100);
        drain();
    }
    drain();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw RestoredDataError(QStringLiteral("서버 자료(pg_dump)를 읽을 수 없습니다.\r\r%1")
                                    .arg(QString::fromLocal8Bit(p.readAllStandardError()).trimmed()));
    if (wanted.contains(-1))
        throw RestoredDataError(QStringLiteral("서버 자료(pg_dump)의 %1 테이블에 없는 항목이 있습니다: %2")
                                    .arg(table, columns.join(QStringLiteral(", "))));
}

void LoadServerDump(const store::Location& where, const QString& dumpFile, int tables, const ArchiveProgress& progress,
                    const ServerTools& tools)
{
    int done = 0;
    try {
        runTool(restoreCommand(where, dumpFile, tools),
                QStringLiteral("서버(PostgreSQL)에 자료를 복구하지 못했습니다. 서버의 자료는 복구하기 전 그대로입니다."), progress,
                [&](const QString& line) {
                    if (tableLine(line))
                        ++done;
                },
                [&] { showBars(progress, done, tables); });
    } catch (const ToolStopped&) {
        throw ArchiveError(QStringLiteral("복구를 중지하였습니다. 서버의 자료는 복구하기 전 그대로입니다."));
    }
    sayStatus(progress, QString());
}

} // namespace kelda::maintenance
