// The kelda-calendar command-line tool, run as a user would.
#include "calendar_test_support.h"
#include "platform/console.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

struct ToolRun {
    int exitCode = -1;
    QStringList lines;
};

ToolRun runTool(const QStringList& args, const QString& home = {})
{
    QString program = QStringLiteral(KELDA_BINARY_DIR "/kelda-calendar");
#ifdef Q_OS_WIN
    program += QStringLiteral(".exe");
#endif
    if (!QFileInfo::exists(program))
        ADD_FAILURE() << "kelda-calendar has not been built: " << qPrintable(program);
    QProcess process;
    if (!home.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KELDA_HOME"), home);
        process.setProcessEnvironment(env);
    }
    process.start(program, args);
    process.waitForFinished(60000);
    ToolRun run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.lines = kelda::consoleText(process.readAllStandardOutput(), kelda::redirectedCodePage()).split(u'\n');
    if (!run.lines.isEmpty() && run.lines.last().isEmpty())
        run.lines.removeLast();
    return run;
}

TEST(KeldaCalendarTool, SolarPrintsTheLunarDateAndTexts)
{
    const ToolRun run = runTool({QStringLiteral("solar"), QStringLiteral("2003-10-15")});
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.lines, (QStringList{
                             QStringLiteral("lunar: 2003-09-20"),
                             QStringLiteral("leap: 0"),
                             QStringLiteral("length: 29"),
                             QStringLiteral("weekday: 수요일"),
                             QStringLiteral("mansion: 진"),
                             QStringLiteral("zStr1: 癸未년 壬戌월 辛酉일"),
                             QStringLiteral("zStr2: 이번달 절입 : 한로 양력2003년 10월 09일 01시 54분"),
                             QStringLiteral("zStr3: 이번달 중기 : 상강 양력2003년 10월 24일 04시 56분"),
                             QStringLiteral("zStr4: 다음달 절입 : 입동 양력2003년 11월 08일 05시 01분"),
                             QStringLiteral("zStr5: 이번달 합삭일시 : 양력 2003년 09월 26일 12시 19분 "),
                             QStringLiteral("zStr6: 이번달   망일시 : 양력 2003년 10월 10일 16시 34분 "),
                             QStringLiteral("zStr7: 다음달 합삭일시 : 양력 2003년 10월 25일 21시 54분 "),
                         }));
}

TEST(KeldaCalendarTool, LunarPrintsTheSolarDate)
{
    struct Case {
        QStringList args;
        QString solar;
    };
    const Case cases[] = {
        {{"lunar", "2004-02-13"}, "2004-03-03"},
        {{"lunar", "2004-02-13", "leap"}, "2004-04-02"},
        {{"lunar", "2033-11-01", "leap"}, "2033-12-22"},
        {{"--astronomy", "lunar", "2033-08-15"}, "2033-10-07"},
        {{"lunar", "2004-13-01"}, "0000-00-00"},
    };
    for (const Case& c : cases) {
        const ToolRun run = runTool(c.args);
        EXPECT_EQ(run.exitCode, 0) << qPrintable(c.args.join(u' '));
        EXPECT_EQ(run.lines, QStringList{c.solar}) << qPrintable(c.args.join(u' '));
    }
}

TEST(KeldaCalendarTool, RangePrintsEveryDayAsTheCalendarHasIt)
{
    // 2033 holds a leap eleventh month and a twelfth month reaching into 2034.
    const QDate from(2033, 1, 1), to(2034, 2, 28);
    QStringList expected;
    for (const kelda::test::KasiMonth& m : kelda::test::readKasiTableFile()) {
        for (int day = 1; day <= m.length; ++day) {
            const QDate d = m.first.addDays(day - 1);
            if (d >= from && d <= to)
                expected << QStringLiteral("%1 %2 %3 %4 %5").arg(d.toString(Qt::ISODate)).arg(m.year).arg(m.month).arg(day).arg(m.leap ? 1 : 0);
        }
    }
    ASSERT_EQ(expected.size(), from.daysTo(to) + 1);
    const ToolRun run = runTool({QStringLiteral("range"), from.toString(Qt::ISODate), to.toString(Qt::ISODate)});
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.lines, expected);
}

TEST(KeldaCalendarTool, RejectsWhatItCannotRead)
{
    for (const QStringList& args : {QStringList{}, QStringList{"solar"}, QStringList{"solar", "15.10.2003"},
                                    QStringList{"lunar", "2004-02-13", "maybe"}, QStringList{"range", "2004-01-01"},
                                    QStringList{"--fast", "solar", "2003-10-15"}, QStringList{"moon", "2003-10-15"},
                                    QStringList{"holidays"}, QStringList{"holidays", "2024년"}}) {
        const ToolRun run = runTool(args);
        EXPECT_EQ(run.exitCode, 2) << qPrintable(args.join(u' '));
        EXPECT_TRUE(run.lines.isEmpty()) << qPrintable(args.join(u' '));
    }
}

// The days off of a year in date order, the substitute days named after their holiday, the
// one-off days of the program home's file among them.
TEST(KeldaCalendarTool, HolidaysPrintsTheDaysOffOfTheYear)
{
    QTemporaryDir home;
    const ToolRun plain = runTool({QStringLiteral("holidays"), QStringLiteral("2025")}, home.path());
    ASSERT_EQ(plain.exitCode, 0);
    EXPECT_EQ(plain.lines, (QStringList{
                               "2025-01-01\t신정",
                               "2025-01-28\t설날 전날",
                               "2025-01-29\t설날",
                               "2025-01-30\t설날 다음날",
                               "2025-03-01\t3.1절",
                               "2025-03-03\t대체공휴일(3.1절)",
                               "2025-05-05\t어린이날/석가탄신일",
                               "2025-05-06\t대체공휴일(어린이날/석가탄신일)",
                               "2025-06-06\t현충일",
                               "2025-08-15\t광복절",
                               "2025-10-03\t개천절",
                               "2025-10-05\t추석 전날",
                               "2025-10-06\t추석",
                               "2025-10-07\t추석 다음날",
                               "2025-10-08\t대체공휴일(추석)",
                               "2025-10-09\t한글날",
                               "2025-12-25\t크리스마스",
                           }));

    QFile file(home.filePath(QStringLiteral("Holidays.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("# 임시공휴일과 선거일\n2025-01-27 임시공휴일\n2025-06-03 제21대 대통령 선거일\n2024-04-10 지난해 선거일\n");
    file.close();
    const ToolRun withOneOff = runTool({QStringLiteral("holidays"), QStringLiteral("2025")}, home.path());
    ASSERT_EQ(withOneOff.exitCode, 0);
    QStringList expected = plain.lines;
    expected.insert(1, QStringLiteral("2025-01-27\t임시공휴일"));
    expected.insert(expected.indexOf(QStringLiteral("2025-06-06\t현충일")), QStringLiteral("2025-06-03\t제21대 대통령 선거일"));
    EXPECT_EQ(withOneOff.lines, expected);
}

// 제헌절 and 근로자의날 are days off from 2026. In 2027 both fall on a Saturday: 제헌절 has its
// substitute on the Monday after, 근로자의날 none.
TEST(KeldaCalendarTool, HolidaysOfTheYearsAfterTheAmendment)
{
    QTemporaryDir home;
    const ToolRun y2027 = runTool({QStringLiteral("holidays"), QStringLiteral("2027")}, home.path());
    ASSERT_EQ(y2027.exitCode, 0);
    EXPECT_EQ(y2027.lines, (QStringList{
                               "2027-01-01\t신정",
                               "2027-02-06\t설날 전날",
                               "2027-02-07\t설날",
                               "2027-02-08\t설날 다음날",
                               "2027-02-09\t대체공휴일(설날)",
                               "2027-03-01\t3.1절",
                               "2027-05-01\t근로자의날",
                               "2027-05-05\t어린이날",
                               "2027-05-13\t석가탄신일",
                               "2027-06-06\t현충일",
                               "2027-07-17\t제헌절",
                               "2027-07-19\t대체공휴일(제헌절)",
                               "2027-08-15\t광복절",
                               "2027-08-16\t대체공휴일(광복절)",
                               "2027-09-14\t추석 전날",
                               "2027-09-15\t추석",
                               "2027-09-16\t추석 다음날",
                               "2027-10-03\t개천절",
                               "2027-10-04\t대체공휴일(개천절)",
                               "2027-10-09\t한글날",
                               "2027-10-11\t대체공휴일(한글날)",
                               "2027-12-25\t크리스마스",
                               "2027-12-27\t대체공휴일(크리스마스)",
                           }));
    // 2026 and 2028: both on weekdays, no substitute of theirs.
    for (const QString& year : {QStringLiteral("2026"), QStringLiteral("2028")}) {
        const ToolRun run = runTool({QStringLiteral("holidays"), year}, home.path());
        ASSERT_EQ(run.exitCode, 0) << qPrintable(year);
        EXPECT_TRUE(run.lines.contains(year + QStringLiteral("-05-01\t근로자의날"))) << qPrintable(year);
        EXPECT_TRUE(run.lines.contains(year + QStringLiteral("-07-17\t제헌절"))) << qPrintable(year);
        EXPECT_FALSE(run.lines.join(u'\n').contains(QStringLiteral("대체공휴일(제헌절)"))) << qPrintable(year);
        EXPECT_FALSE(run.lines.join(u'\n').contains(QStringLiteral("대체공휴일(근로자의날)"))) << qPrintable(year);
    }
}

} // namespace
