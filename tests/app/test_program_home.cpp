// Which folder is the program home: KELDA_HOME, a portable program's own folder, the user's
// data folder for an installed program, and a home that `make run` made before.
#include "platform/program_home.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void touchIni(const QString& dir)
{
    QDir().mkpath(dir);
    QFile f(QDir(dir).filePath(QStringLiteral("Kelda.ini")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

TEST(ProgramHome, ChoosesByTheRule)
{
    QTemporaryDir tmp;
    const QString build = tmp.filePath("build");
    const QString usrBin = tmp.filePath("usr/bin");
    const QString data = tmp.filePath("home/.local/share/Kelda");
    const QString earlier = tmp.filePath("home/Kelda");
    const QString otherData = tmp.filePath("other/.local/share/Kelda");
    touchIni(earlier);
    touchIni(otherData);
    const QString otherEarlier = tmp.filePath("other/Kelda");
    touchIni(otherEarlier);

    struct Case {
        const char* what;
        kelda::HomeCandidates c;
        QString expected;
    };
    const Case cases[] = {
        {"KELDA_HOME wins over everything", {tmp.filePath("env/x/.."), build, true, usrBin, data, earlier}, tmp.filePath("env")},
        {"a writable build folder is a portable home", {"", build, true, usrBin, data, earlier}, build},
        {"the installed bin folder is never the home, writable or not", {"", usrBin, true, usrBin, data, ""}, data},
        {"a folder that cannot be written falls back", {"", build, false, "", data, ""}, data},
        {"a home made by make run is found while the data folder has none", {"", usrBin, true, usrBin, data, earlier}, earlier},
        {"the data folder's own Kelda.ini wins over the earlier home", {"", usrBin, false, usrBin, otherData, otherEarlier}, otherData},
        {"an earlier folder without Kelda.ini is not a home", {"", usrBin, false, usrBin, data, tmp.filePath("empty")}, data},
    };
    for (const Case& k : cases)
        EXPECT_EQ(kelda::chooseProgramHome(k.c), k.expected) << k.what;
}

} // namespace
