// The holidays of the schedule calendar: the days off of the law by year from the rule table,
// the substitute days checked against the official calendars, one-off days off, and the note
// each day cell shows.
#include "calendar/holidays.h"
#include "calendar_test_support.h"
#include "temp_home.h"

#include <QFile>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace kelda;

namespace {

QList<DayOff> substitutesOf(int year)
{
    return BuildHolidayYear(year, HolidayRules(), {}).substitutes;
}

DayOff off(const char* date, const char* name)
{
    return {QDate::fromString(QString::fromLatin1(date), Qt::ISODate), QString::fromUtf8(name)};
}

} // namespace

namespace kelda {
void PrintTo(const DayOff& d, std::ostream* os)
{
    *os << d.date.toString(Qt::ISODate).toStdString() << ' ' << d.name.toStdString();
}

void PrintTo(const DayNote& n, std::ostream* os)
{
    *os << '"' << n.note.toStdString() << '"' << (n.dayOff ? " day off" : "");
}
} // namespace kelda

// As the government published them (one-off days off not included).
TEST(Holidays, SubstituteDaysOfTheseYearsAreTheOfficialOnes)
{
    const struct {
        int year;
        QList<DayOff> substitutes;
    } cases[] = {
        {2013, {}},
        {2014, {off("2014-09-10", "대체공휴일(추석)")}},
        {2015, {off("2015-09-29", "대체공휴일(추석)")}},
        {2017, {off("2017-01-30", "대체공휴일(설날)"), off("2017-10-06", "대체공휴일(추석)")}},
        {2021,
         {off("2021-08-16", "대체공휴일(광복절)"), off("2021-10-04", "대체공휴일(개천절)"),
          off("2021-10-11", "대체공휴일(한글날)")}},
        {2022, {off("2022-09-12", "대체공휴일(추석)"), off("2022-10-10", "대체공휴일(한글날)")}},
        {2023, {off("2023-01-24", "대체공휴일(설날)"), off("2023-05-29", "대체공휴일(석가탄신일)")}},
        {2024, {off("2024-02-12", "대체공휴일(설날)"), off("2024-05-06", "대체공휴일(어린이날)")}},
        {2025,
         {off("2025-03-03", "대체공휴일(3.1절)"), off("2025-05-06", "대체공휴일(어린이날/석가탄신일)"),
          off("2025-10-08", "대체공휴일(추석)")}},
        {2026,
         {off("2026-03-02", "대체공휴일(3.1절)"), off("2026-05-25", "대체공휴일(석가탄신일)"),
          off("2026-08-17", "대체공휴일(광복절)"), off("2026-10-05", "대체공휴일(개천절)")}},
        // 제헌절 on a Saturday has its substitute; 근로자의날 on a Saturday has none.
        {2027,
         {off("2027-02-09", "대체공휴일(설날)"), off("2027-07-19", "대체공휴일(제헌절)"),
          off("2027-08-16", "대체공휴일(광복절)"), off("2027-10-04", "대체공휴일(개천절)"),
          off("2027-10-11", "대체공휴일(한글날)"), off("2027-12-27", "대체공휴일(크리스마스)")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(substitutesOf(c.year), c.substitutes) << c.year;
}

TEST(Holidays, DaysOffOfAYearInDateOrder)
{
    const QList<DayOff> expected = {
        off("2024-01-01", "신정"),         off("2024-02-09", "설날 전날"),
        off("2024-02-10", "설날"),         off("2024-02-11", "설날 다음날"),
        off("2024-02-12", "대체공휴일(설날)"), off("2024-03-01", "3.1절"),
        off("2024-05-05", "어린이날"),     off("2024-05-06", "대체공휴일(어린이날)"),
        off("2024-05-15", "석가탄신일"),   off("2024-06-06", "현충일"),
        off("2024-08-15", "광복절"),       off("2024-09-16", "추석 전날"),
        off("2024-09-17", "추석"),         off("2024-09-18", "추석 다음날"),
        off("2024-10-03", "개천절"),       off("2024-10-09", "한글날"),
        off("2024-12-25", "크리스마스"),
    };
    EXPECT_EQ(BuildHolidayYear(2024, HolidayRules(), {}).daysOff(), expected);
}

// The eve of the lunar new year is the day before lunar 1.1 also when the twelfth month has 30
// days (lunar 2023-12-30 is 2024-02-09); the lunar holidays never take a leap month.
TEST(Holidays, EveOfTheLunarNewYearIsTheDayBeforeIt)
{
    const struct {
        int year;
        const char* eve;
    } cases[] = {{2024, "2024-02-09"}, {2023, "2023-01-21"}, {2004, "2004-01-21"}, {2020, "2020-01-24"}};
    for (const auto& c : cases) {
        const QList<DayOff> days = BuildHolidayYear(c.year, HolidayRules(), {}).daysOff();
        const auto eve = std::find_if(days.begin(), days.end(), [](const DayOff& d) { return d.name == QStringLiteral("설날 전날"); });
        ASSERT_NE(eve, days.end()) << c.year;
        EXPECT_EQ(eve->date, QDate::fromString(QString::fromLatin1(c.eve), Qt::ISODate)) << c.year;
    }
    // 2020 has a leap fourth month: 석가탄신일 is still the ordinary 4.8 (2020-04-30).
    const QList<DayOff> days2020 = BuildHolidayYear(2020, HolidayRules(), {}).daysOff();
    EXPECT_TRUE(days2020.contains(off("2020-04-30", "석가탄신일")));
}

TEST(Holidays, DayCellNotes)
{
    const struct {
        const char* date;
        const char* note;
        bool dayOff;
    } cases[] = {
        {"2024-02-10", " 설날 1.1", true},     // lunar new year
        {"2024-02-09", " ", true},             // its eve: a nameless day off
        {"2024-02-08", "", false},             // lunar 12.29 of a 30-day month: an ordinary day
        {"2024-02-12", " 대체공휴일", true},   // substitute day
        {"2004-03-21", "윤 2.1", false},       // first day of a leap month
        {"2004-03-30", "2.10", false},        // later days of it: no "윤"
        {"2024-03-10", "2.1", false},          // a Sunday: red by its column, not a day off
        {"2024-05-08", " 어버이날 4.1", false}, // a solar holiday on a lunar 1st
        {"2012-10-09", " 한글날", false},      // not a day off between 1991 and 2012
        {"2013-10-09", " 한글날", true},
        {"2025-07-17", " 제헌절", false},
        {"2026-07-17", " 제헌절", true},
        {"2026-05-01", " 근로자의날", true},
        {"2025-05-05", " 어린이날 석가탄신일", true},
    };
    for (const auto& c : cases) {
        const QDate d = QDate::fromString(QString::fromLatin1(c.date), Qt::ISODate);
        EXPECT_EQ(DayCellNote(d.year(), d.month(), d.day()), (DayNote{QString::fromUtf8(c.note), c.dayOff})) << c.date;
    }
}

// A solar holiday that is also the 1st of a lunar month: the name, then the lunar date.
TEST(Holidays, SolarHolidayOnALunarFirst)
{
    int found = 0;
    for (int year = 2000; year <= 2040 && found < 3; ++year) {
        for (const TLegalHoliday& h : kLegalHolidays) {
            if (h.lunar)
                continue;
            const solarlunar::LunarDay lunar = solarlunar::SolarToLunar({year, h.month, h.day});
            if (lunar.day != 1 || lunar.leap)
                continue;
            const DayNote n = DayCellNote(year, h.month, h.day);
            EXPECT_EQ(n.note, QStringLiteral(" %1 %2.1").arg(QString::fromUtf8(h.name)).arg(lunar.month))
                << year << '-' << h.month << '-' << h.day;
            ++found;
        }
    }
    EXPECT_GE(found, 3);
}

// The month's notes follow the lunar date day by day; they must equal the day-by-day notes,
// inside the KASI table and beyond it.
TEST(Holidays, MonthNotesEqualTheNotesOfEachDay)
{
    for (const int year : {2004, 2017, 2020, 2023, 2024, 2033, 2051}) {
        for (int month = 1; month <= 12; ++month) {
            const QList<DayNote> notes = MonthCellNotes(year, month);
            ASSERT_EQ(notes.size(), QDate(year, month, 1).daysInMonth());
            for (int day = 1; day <= notes.size(); ++day)
                ASSERT_EQ(notes[day - 1], DayCellNote(year, month, day)) << year << '-' << month << '-' << day;
        }
    }
}

TEST(Holidays, OneOffDaysOff)
{
    const QList<OneOffDayOff> oneOff = ParseOneOffDaysOff(QStringLiteral(
        "# 선거일과 임시공휴일\n"
        "2024-04-10 제22대 국회의원 선거일\r\n"
        "\n"
        "2024-10-01  임시공휴일\n"
        "2024-13-01 잘못된 날\n"
        "2024-05-07\n"
        "이것은 날짜가 아님\n"));
    ASSERT_EQ(oneOff.size(), 2);
    EXPECT_EQ(oneOff[0].name, QStringLiteral("제22대 국회의원 선거일"));

    const HolidayYear y = BuildHolidayYear(2024, HolidayRules(), oneOff);
    const QList<DayOff> days = y.daysOff();
    EXPECT_TRUE(days.contains(off("2024-04-10", "제22대 국회의원 선거일")));
    // 국군의날 is a named holiday that is no day off by law: the one-off day joins its name.
    EXPECT_TRUE(days.contains(off("2024-10-01", "임시공휴일")));
    EXPECT_EQ(DayCellNote(y, QDate(2024, 10, 1), {}), (DayNote{QStringLiteral(" 국군의날 임시공휴일"), true}));
    // A substitute day never lands on a one-off day off.
    EXPECT_TRUE(y.substitutes.contains(off("2024-02-12", "대체공휴일(설날)")));
    const HolidayYear blocked = BuildHolidayYear(2024, HolidayRules(), {{QDate(2024, 2, 12), QStringLiteral("임시")}});
    EXPECT_TRUE(blocked.substitutes.contains(off("2024-02-13", "대체공휴일(설날)")));
    // Other years' lines are not this year's.
    EXPECT_TRUE(BuildHolidayYear(2025, HolidayRules(), oneOff).oneOff.isEmpty());
}

TEST(Holidays, OneOffFileInTheProgramHomeIsReadWhenTheYearIsBuilt)
{
    test::TempHome home;
    EXPECT_EQ(OneOffDaysOffFile(), home.file(QStringLiteral("Holidays.txt")));
    ForgetHolidayTable();
    EXPECT_EQ(DayCellNote(2024, 4, 10), (DayNote{}));
    QFile file(home.file(QStringLiteral("Holidays.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("2024-04-10 선거일\n").toUtf8());
    file.close();
    ForgetHolidayTable();
    EXPECT_EQ(DayCellNote(2024, 4, 10), (DayNote{QStringLiteral(" 선거일"), true}));
    ForgetHolidayTable();
}

TEST(Holidays, RuleTableRefusesWhatItCannotMean)
{
    EXPECT_EQ(ParseHolidayRules(QStringLiteral("# c\n\ndayoff 2000 -   설날 다음날\nsubstitute 2014 2020 weekend 어린이날\n")).size(), 2);
    for (const char* bad : {"dayoff 2000 - 없는날", "dayoff 20x0 - 신정", "dayoff 2005 2000 신정", "holiday 2000 - 신정",
                            "substitute 2014 - monday 설날", "substitute 2014 - 설날", "dayoff 2000"}) {
        EXPECT_THROW(ParseHolidayRules(QString::fromUtf8(bad)), std::runtime_error) << bad;
    }
    // The built-in table names every holiday it rules on correctly.
    EXPECT_GT(HolidayRules().size(), 20);
}
