// kelda-stress: several counters at once on one store, then the books checked.
//   kelda-stress --clients N --seconds S [--home DIR] [--kill K]
// Starts N processes of its own that sell, return, take receivable payments, give gifts and
// reverse transactions at random on a shared set of customers and products (made on the first
// run), each operation through the sales logic in one transaction. When they are done it
// checks every invariant of the books and prints the operations per second and
// "장부 이상 없음", or the first breaks. --home names the program home whose Kelda.ini chooses
// the store (SQLite file or PostgreSQL server); without it a temporary home with a SQLite store
// is used and removed afterwards. --kill K ends K of the counters with SIGKILL at random
// moments of the run, in the middle of their work. Ends with 0 when every counter that was not
// killed finished and the books hold, else 1.
#include "platform/console.h"
#include "sales/counter_load.h"
#include "store/connection.h"
#include "store/create_db.h"
#include "store/dm.h"
#include "text/clock.h"
#include "text/text_utils.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <memory>
#include <vector>

using namespace kelda;

namespace {

int usage()
{
    writeConsole(stderr, QStringLiteral("사용법: kelda-stress --clients N --seconds S [--home DIR] [--kill K]\n"));
    return 2;
}

void print(const QString& text)
{
    writeConsole(stdout, text + QLatin1Char('\n'));
}

// One counter: runs until the time is up, then prints "ops N".
int runClient(quint32 seed, double seconds)
{
    CreateDB();
    TDm dm;
    load::Counter counter(dm, seed);
    const QString date = DateText(Today());
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < qint64(seconds * 1000))
        counter.runOne(date);
    print(QStringLiteral("ops %1").arg(counter.operations()));
    return 0;
}

struct Options {
    int clients = 0;
    double seconds = 0;
    int kill = 0;
    QString home;
    quint32 clientSeed = 0;
    bool client = false;
};

bool parse(const QStringList& args, Options& o)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (i + 1 >= args.size())
            return false;
        const QString value = args[++i];
        bool ok = true;
        if (a == QLatin1String("--clients"))
            o.clients = value.toInt(&ok);
        else if (a == QLatin1String("--seconds"))
            o.seconds = value.toDouble(&ok);
        else if (a == QLatin1String("--kill"))
            o.kill = value.toInt(&ok);
        else if (a == QLatin1String("--home"))
            o.home = value;
        else if (a == QLatin1String("--client")) {
            o.clientSeed = value.toUInt(&ok);
            o.client = true;
        } else
            return false;
        if (!ok)
            return false;
    }
    return o.seconds > 0 && (o.client || (o.clients > 0 && o.kill >= 0 && o.kill < o.clients));
}

int runCounters(const Options& o)
{
    QTemporaryDir scratch;
    const QString home = o.home.isEmpty() ? scratch.path() : QDir(o.home).absolutePath();
    if (!QDir().mkpath(home))
        throw StoreError(QStringLiteral("프로그램 폴더를 만들 수 없습니다: %1").arg(home));
    qputenv("KELDA_HOME", QFile::encodeName(home));
    CreateDB();
    const store::Location where = store::configuredLocation();
    print(QStringLiteral("자료: %1, 계산대 %2대, %3초")
              .arg(where.engine == store::Engine::Postgres
                       ? QStringLiteral("PostgreSQL %1:%2/%3").arg(where.host).arg(where.port).arg(where.database)
                       : QStringLiteral("SQLite %1").arg(QDir::toNativeSeparators(store::databasePath(AliasDataPath("Kelda")))))
              .arg(o.clients)
              .arg(o.seconds));
    {
        TDm dm;
        load::PrepareLoadSet(dm.database, DateText(Today()));
    }

    std::vector<std::unique_ptr<QProcess>> counters;
    const quint32 base = QRandomGenerator::global()->generate();
    for (int i = 0; i < o.clients; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::SeparateChannels);
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--client"), QString::number(base + quint32(i)), QStringLiteral("--seconds"),
                  QString::number(o.seconds)});
        if (!p->waitForStarted(10000))
            throw StoreError(QStringLiteral("계산대를 시작할 수 없습니다: %1").arg(p->errorString()));
        counters.push_back(std::move(p));
    }
    QElapsedTimer clock;
    clock.start();
    // The ones to kill go at random moments between a fifth and four fifths of the run, while
    // they are busy committing.
    std::vector<bool> killed(counters.size(), false);
    for (int k = 0; k < o.kill; ++k) {
        const qint64 at = qint64(o.seconds * 1000 * (0.2 + 0.6 * QRandomGenerator::global()->generateDouble()));
        if (clock.elapsed() < at)
            QThread::msleep(quint64(at - clock.elapsed()));
#ifdef Q_OS_WIN
        counters[size_t(k)]->kill(); // TerminateProcess: as abrupt as SIGKILL
#else
        ::kill(pid_t(counters[size_t(k)]->processId()), SIGKILL);
#endif
        killed[size_t(k)] = true;
    }

    long ops = 0;
    bool allFinished = true;
    for (size_t i = 0; i < counters.size(); ++i) {
        QProcess& p = *counters[i];
        const bool done = p.waitForFinished(int(o.seconds * 1000) + 120000);
        const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        if (killed[i]) {
            print(QStringLiteral("계산대 %1: 강제 종료함").arg(i + 1));
            continue;
        }
        const qsizetype at = out.lastIndexOf(QStringLiteral("ops "));
        if (!done || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || at < 0) {
            print(QStringLiteral("계산대 %1 실패: %2").arg(i + 1).arg(err.isEmpty() ? out.trimmed() : err));
            allFinished = false;
            continue;
        }
        const long n = out.mid(at + 4).trimmed().toLong();
        print(QStringLiteral("계산대 %1: %2건").arg(i + 1).arg(n));
        ops += n;
    }
    const double elapsed = clock.elapsed() / 1000.0;
    print(QStringLiteral("%2초 동안 %1건: 초당 %3건")
              .arg(ops)
              .arg(elapsed, 0, 'f', 1)
              .arg(ops / std::max(elapsed, 0.001), 0, 'f', 1));

    QStringList breaks;
    {
        TDm dm;
        breaks = load::CheckInvariants(dm.database, load::loadProducts());
    }
    if (breaks.isEmpty()) {
        print(QStringLiteral("장부 이상 없음"));
    } else {
        print(QStringLiteral("장부 어긋남 (%1건):").arg(breaks.size()));
        for (const QString& b : breaks.mid(0, 10))
            print(QStringLiteral("  ") + b);
    }
    return allFinished && breaks.isEmpty() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Options o;
    if (!parse(app.arguments().mid(1), o))
        return usage();
    try {
        return o.client ? runClient(o.clientSeed, o.seconds) : runCounters(o);
    } catch (const StoreError& e) {
        writeConsole(stderr, QStringLiteral("kelda-stress: ") + e.message() + QLatin1Char('\n'));
    } catch (const StartupError& e) {
        writeConsole(stderr, QStringLiteral("kelda-stress: ") + e.message() + QLatin1Char('\n'));
    }
    return 1;
}
