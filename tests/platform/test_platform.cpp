// What the operating system gives the program: the one-running-program rule between processes,
// and the tools' console text.
#include "platform/console.h"
#include "platform/single_instance.h"
#include "text/cp949.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kelda;

namespace {

// Starts the probe (a program that takes the rule's lock as the program does) and returns what
// it found: "acquired" or "refused".
QByteArray probe()
{
    QTemporaryDir home;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KELDA_HOME"), home.path());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(KELDA_FIXTURE_BIN_DIR "/instance-probe"), {});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return "probe failed: " + p.readAllStandardError();
    QFile f(QDir(home.path()).filePath(QStringLiteral("probe.txt")));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("no probe.txt");
}

} // namespace

TEST(SingleInstance, OneProgramAtATimeUntilTheHolderLetsGo)
{
    {
        SingleInstance running(QStringLiteral("Kelda"));
        ASSERT_TRUE(running.acquire());
        EXPECT_EQ(probe(), "refused");
        EXPECT_FALSE(SingleInstance(QStringLiteral("Kelda")).acquire());
        // As before an update starts the new program: the lock is given up while still running.
        SingleInstance::releaseHeld();
        EXPECT_EQ(probe(), "acquired");
    }
    // And a holder that ends gives it up too.
    {
        SingleInstance running(QStringLiteral("Kelda"));
        ASSERT_TRUE(running.acquire());
    }
    EXPECT_EQ(probe(), "acquired");
}

TEST(Console, RedirectedTextIsInTheConsolesCodePage)
{
    const QString text = QStringLiteral("백업 완료: 똠방각하 12,300원\n");
#ifdef Q_OS_WIN
    // A Korean Windows console's code page is 949: the same bytes as the program's own CP949.
    EXPECT_EQ(consoleBytes(text, 949), cp949::encode(text));
    EXPECT_EQ(consoleBytes(text, 65001), text.toUtf8());
#else
    EXPECT_EQ(consoleBytes(text, 949), text.toUtf8());
#endif
}
