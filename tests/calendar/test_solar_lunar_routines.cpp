// The calendar arithmetic and astronomy under TSolarLunar, and the fast path against the
// step-by-step computation it stands in for.
#include "calendar/solar_lunar.h"
#include "calendar_test_support.h"

#include <QDate>
#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace kelda::solarlunar;

namespace {

// Selects the step-by-step computation and leaves the other members at their defaults. Repeating a
// call with it holds both paths to one expectation.
const Method kLiteral{.literal = true};

Date dateOf(const QDate& d)
{
    return {d.year(), d.month(), d.day()};
}

TEST(SolarLunarRoutines, DayOfYearFollowsTheLeapYearRule)
{
    struct Case {
        int year, month, day, ordinal;
    };
    // 1 March tells leap years apart: 31 + 28 + 1 = 60 in 2003, but 61 in 2004. The years 4000 and
    // 8000 end on day 365 although 400 divides them, and year -4 counts as a leap year.
    const Case cases[] = {
        {2003, 3, 1, 60},   {2004, 3, 1, 61},   {1900, 12, 31, 365}, {2000, 12, 31, 366},
        {2100, 12, 31, 365}, {2400, 12, 31, 366}, {4000, 12, 31, 365}, {8000, 12, 31, 365},
        {-4, 12, 31, 366},  {2004, 1, 17, 17},  {2003, 10, 15, 288},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DayOfYear(c.year, c.month, c.day), c.ordinal) << c.year << "-" << c.month << "-" << c.day;
}

TEST(SolarLunarRoutines, DaysBetweenCountsLikeTheGregorianCalendar)
{
    const QDate dates[] = {{1, 1, 1},    {1582, 10, 15}, {1899, 12, 31}, {1900, 3, 1},
                           {1995, 12, 31}, {1996, 2, 4},  {2000, 2, 29},  {2003, 10, 15},
                           {2099, 12, 31}, {2100, 3, 1},  {3999, 12, 31}};
    // Takes both orders of two dates and a date against itself, so positive, negative and zero
    // results occur. The result is the first date minus the second, hence b.daysTo(a). The list
    // has to stop before March 4000, where QDate has a 29 February that DaysBetween lacks.
    for (const QDate& a : dates) {
        for (const QDate& b : dates) {
            const qint64 expected = b.daysTo(a);
            EXPECT_EQ(DaysBetween(dateOf(a), dateOf(b)), expected);
            EXPECT_EQ(DaysBetween(dateOf(a), dateOf(b), kLiteral), expected);
        }
    }
    // 4000 is not a leap year here, unlike in the Gregorian calendar.
    EXPECT_EQ(DaysBetween({4001, 1, 1}, {4000, 1, 1}), 365);
    // Two years of 365 days, 3999 and 4000; the Gregorian count would be 731.
    EXPECT_EQ(DaysBetween({4001, 1, 1}, {3999, 1, 1}, kLiteral), 730);
}

TEST(SolarLunarRoutines, DateFromMinutesCountsBackFromTheBase)
{
    // UTC has no clock changes, so QDateTime moves by exactly the minutes asked for.
    const QTimeZone utc = QTimeZone::utc();
    const Instant bases[] = {kEpoch, {1995, 12, 31, 0, 0}, {2003, 10, 15, 23, 25}, {1900, 1, 1, 0, 0}};
    const qint64 offsets[] = {0, 1, -1, 59, 60, 1439, 1440, -1441, 525949, -525949, 2880, 100'000'007, -99'999'989};
    for (const Instant& base : bases) {
        const QDateTime start(QDate(base.year, base.month, base.day), QTime(base.hour, base.minute), utc);
        for (const qint64 n : offsets) {
            // A positive n goes back in time, a negative one forward: from 1995-12-31 00:00, n =
            // -1441 gives 1996-01-01 00:01.
            const QDateTime target = start.addSecs(-60 * n);
            const Instant expected{target.date().year(), target.date().month(), target.date().day(), target.time().hour(),
                                   target.time().minute()};
            EXPECT_EQ(DateFromMinutes(base, n), expected) << n;
            EXPECT_EQ(DateFromMinutes(base, n, kLiteral), expected) << n;
            // MinutesBetween has to undo DateFromMinutes, sign included.
            EXPECT_EQ(MinutesBetween(base, expected), n);
        }
    }
}

TEST(SolarLunarRoutines, YearPillarTurnsAtTheModelledStartOfSpring)
{
    // Positions in the cycle of sixty count from 0 at 甲子, the year 1984, so 2003 has 2003 - 1984 =
    // 19.
    EXPECT_EQ(SexagenaryPillars({2003, 10, 15, 23, 25}), (Pillars{19, 58, 57}));
    // Spring 2004 begins at 20:40 on 4 February: 癸未 (19) until then, 甲申 (20) from then on.
    const Pillars before = SexagenaryPillars({2004, 2, 4, 20, 39});
    const Pillars after = SexagenaryPillars({2004, 2, 4, 20, 40});
    EXPECT_EQ(before.year, 19);
    EXPECT_EQ(after.year, 20);
    EXPECT_EQ(sexagenaryName(after.year), QStringLiteral("甲申"));
    EXPECT_EQ(sexagenaryName(after.month), QStringLiteral("丙寅"));
    // The minute that turns the year pillar leaves the day pillar alone.
    EXPECT_EQ(before.day, after.day);
    // Before the epoch the count runs the other way.
    EXPECT_EQ(sexagenaryName(SexagenaryPillars({1996, 1, 1, 12, 0}).year), QStringLiteral("乙亥"));
    // March lies after the start of spring, so 1984 has its own pillar here, while January 1996
    // above still has that of 1995.
    EXPECT_EQ(sexagenaryName(SexagenaryPillars({1984, 3, 1, 12, 0}).year), QStringLiteral("甲子"));
}

TEST(SolarLunarRoutines, SolarTermsFrameTheSolarMonth)
{
    const MonthTerms terms = SolarTermsOfMonth({2003, 10, 15, 23, 25});
    // The outer two terms bound the solar month: 15 October falls after term 16 and before term
    // 18.
    EXPECT_EQ(terms[0], (SolarTerm{16, {2003, 10, 9, 1, 54}}));
    EXPECT_EQ(terms[1], (SolarTerm{17, {2003, 10, 24, 4, 56}}));
    EXPECT_EQ(terms[2], (SolarTerm{18, {2003, 11, 8, 5, 1}}));
    // The last solar month of the cycle closes with the next start of spring, index 24.
    const MonthTerms january = SolarTermsOfMonth({2004, 1, 20, 0, 0});
    // The index runs on to 24 instead of wrapping to 0, and termName has to accept it.
    EXPECT_EQ(january[2].index, 24);
    EXPECT_EQ(termName(january[2].index), QStringLiteral("입춘"));
    EXPECT_EQ(january[2].at, (Instant{2004, 2, 4, 20, 40}));
}

TEST(SolarLunarRoutines, WeekdayAndMansion)
{
    // Qt numbers Monday 1 to Sunday 7; the remainder by 7 turns Sunday into 0 and keeps the
    // others.
    for (QDate d(1999, 12, 20); d <= QDate(2000, 1, 20); d = d.addDays(1))
        EXPECT_EQ(WeekdayIndex(dateOf(d)), d.dayOfWeek() % 7);
    EXPECT_EQ(WeekdayIndex({1996, 2, 4}), 0);
    // The index rises by one a day and wraps after 27: 15 February is 11 days on, and 17 + 11 = 28
    // becomes 0.
    EXPECT_EQ(MansionIndex({1996, 2, 4}), 17);
    EXPECT_EQ(MansionIndex({1996, 2, 15}), 0);
    EXPECT_EQ(MansionIndex({1996, 2, 14}), 27);
    EXPECT_EQ(MansionIndex({1996, 1, 7}), 17); // 28 days earlier
}

TEST(SolarLunarRoutines, MoonPhasesBracketTheDate)
{
    // A conjunction later on the day itself opens the month on that day.
    const MoonPhaseInstants sameDay = MoonPhases({2003, 10, 25});
    EXPECT_EQ(sameDay.newMoon, (Instant{2003, 10, 25, 21, 54}));
    // The day before belongs to the previous lunation, whose nextNewMoon must be the very instant
    // that opens the next one.
    const MoonPhaseInstants dayBefore = MoonPhases({2003, 10, 24});
    EXPECT_EQ(dayBefore.nextNewMoon, sameDay.newMoon);
    EXPECT_EQ(dayBefore.newMoon, (Instant{2003, 9, 26, 12, 19}));
    EXPECT_EQ(dayBefore.fullMoon, (Instant{2003, 10, 10, 16, 34}));
}

// The fast path must give exactly what the step-by-step computation gives. bench_calendar runs
// this over every day of 1900-2100; here a sample that the sanitizer build gets through quickly.
TEST(SolarLunarRoutines, FastPathMatchesTheStepByStepComputation)
{
    for (QDate d(1900, 1, 1); d <= QDate(2100, 12, 31); d = d.addDays(23)) {
        const DayDescription fast = describeSolarDay(dateOf(d));
        const DayDescription literal = describeSolarDay(dateOf(d), kLiteral);
        ASSERT_EQ(fast, literal) << qPrintable(d.toString(Qt::ISODate));
    }
    // Both methods turn kasiTable off and differ only in literal, so a mismatch comes from the
    // choice of path.
    const Method astronomy{.kasiTable = false};
    const Method astronomyLiteral{.literal = true, .kasiTable = false};
    for (int year = 1895; year <= 2100; year += 7) {
        for (int month = 1; month <= 12; month += 2) {
            // A leap month is asked for whether or not the year has it; both paths must give the
            // same answer then too.
            for (const bool leap : {false, true}) {
                // Stays within 1 to 30 and shifts with year and month: 1895 and month 1 give 1 +
                // 1896 % 30 = 7.
                const int day = 1 + (year + month) % 30;
                ASSERT_EQ(LunarToSolar(year, month, day, leap, astronomy), LunarToSolar(year, month, day, leap, astronomyLiteral))
                    << year << "-" << month << "-" << day << " leap " << leap;
            }
        }
    }
}

} // namespace
