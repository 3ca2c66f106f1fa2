// The real program binary: it starts, makes its data, and a second start ends at once.
#include "temp_home.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

QProcessEnvironment programEnvironment(const QString& home, const QString& runtime)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KELDA_HOME", home);
    env.insert("XDG_RUNTIME_DIR", runtime);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    return env;
}

} // namespace

TEST(Program, StartsOnceAndASecondStartEndsSilently)
{
    kelda::test::TempHome home;
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Answer the update question beforehand so the first run waits in its main window.
    QFile ini(home.file("Kelda.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[UPDATE]\r\nAUTO=0\r\n");
    ini.close();

    const QString program = QStringLiteral(KELDA_BINARY_DIR "/kelda");
    ASSERT_TRUE(QFile::exists(program)) << program.toStdString();

    QProcess first;
    first.setProcessEnvironment(programEnvironment(home.path(), runtime.path()));
    first.start(program, {});
    ASSERT_TRUE(first.waitForStarted(10000));
    const QString lock = QDir(runtime.path()).filePath("Kelda.lock");
    QElapsedTimer t;
    t.start();
    // Started means: the lock taken, the data made and the version written (in that order the
    // run does them, the last just after the database file appears).
    auto versionWritten = [&] {
        QFile f(home.file("Kelda.ini"));
        return f.open(QIODevice::ReadOnly) && f.readAll().contains("Ver=");
    };
    while (!(QFile::exists(lock) && QFile::exists(home.file("Data/Kelda.db")) && versionWritten()) && t.elapsed() < 60000)
        QThread::msleep(50);
    ASSERT_TRUE(QFile::exists(lock)) << "the first run holds the lock";
    EXPECT_EQ(first.state(), QProcess::Running);

    QProcess second;
    second.setProcessEnvironment(programEnvironment(home.path(), runtime.path()));
    second.start(program, {});
    ASSERT_TRUE(second.waitForFinished(60000)) << "a second start must end by itself";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running) << "the first run goes on";

    first.kill();
    first.waitForFinished(10000);

    // The first run made its data and wrote the version.
    EXPECT_TRUE(QFile::exists(home.file("Data/Kelda.db")));
    QFile written(home.file("Kelda.ini"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().contains("Ver=130"));

    // A lock left by a killed run does not keep the program from starting again.
    QProcess third;
    third.setProcessEnvironment(programEnvironment(home.path(), runtime.path()));
    third.start(program, {});
    ASSERT_TRUE(third.waitForStarted(10000));
    EXPECT_FALSE(third.waitForFinished(3000)) << "the stale lock is taken over";
    third.kill();
    third.waitForFinished(10000);
}
