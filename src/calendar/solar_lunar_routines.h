#pragma once
// The calendar arithmetic and the astronomy behind TSolarLunar: solar terms modelled as fixed
// minute offsets from the start of spring 1996, the moon-sun elongation from a short series of
// periodic terms, new and full moons found by stepping through time. Pure functions.
//
// Every routine that searches or walks takes a Method. Method::literal runs each search and walk
// step by step. The default reaches the same results at a fraction of the cost: closed-form day
// counts, no moon evaluation for steps whose outcome a bound on the moon's speed already
// decides, and a cheap double-precision moon wherever it decides a comparison with a wide
// margin. Every floating-point step of a search is still made, so the instants found are the
// same to the bit (the calendar tests compare the two on a sample, bench_calendar on every day
// from 1900 to 2100).
#include <QtGlobal>

#include <array>

namespace kelda::solarlunar {

struct Date {
    int year = 0;
    int month = 0;
    int day = 0;
    friend bool operator==(const Date&, const Date&) = default;
};

// Local civil time to the minute.
struct Instant {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    Date date() const { return {year, month, day}; }
    static Instant at(const Date& d, int hour = 0, int minute = 0) { return {d.year, d.month, d.day, hour, minute}; }
    friend bool operator==(const Instant&, const Instant&) = default;
};

struct Method {
    bool literal = false;   // every step as written (the reference for the fast path)
    bool kasiTable = true;  // lunar dates from the KASI month table where it reaches
};

// 60-cycle indexes (0..59) of year, month and day.
struct Pillars {
    int year = 0;
    int month = 0;
    int day = 0;
    friend bool operator==(const Pillars&, const Pillars&) = default;
};

struct SolarTerm {
    int index = 0; // 0..24 into the term table; 24 is the next start of spring
    Instant at;
    friend bool operator==(const SolarTerm&, const SolarTerm&) = default;
};
// This month's opening term, its middle term and the term opening the next month.
using MonthTerms = std::array<SolarTerm, 3>;

struct MoonPhaseInstants {
    Instant newMoon;     // at or before the date
    Instant fullMoon;    // after newMoon
    Instant nextNewMoon;
    friend bool operator==(const MoonPhaseInstants&, const MoonPhaseInstants&) = default;
};

struct LunarDay {
    int year = 0;
    int month = 0;
    int day = 0;
    bool leap = false;
    int monthLength = 0; // 29 or 30
    friend bool operator==(const LunarDay&, const LunarDay&) = default;
};

inline constexpr qint64 kSolarYearMinutes = 525949;
inline constexpr Instant kEpoch{1996, 2, 4, 22, 8};   // start of spring 1996
inline constexpr Date kDayCountOrigin{1995, 12, 31};  // day count 0 of the astronomy
// Minute offsets of the 24 solar terms from the start of spring; even indexes open a solar
// month, odd ones are the middle terms.
inline constexpr std::array<qint64, 25> kTermMinutes{
    0,      21355,  42843,  64498,  86335,  108366, 130578, 152958, 175471,
    198077, 220728, 243370, 265955, 288432, 310767, 332928, 354903, 376685,
    398290, 419736, 441060, 462295, 483493, 504693, 525949};

int DayOfYear(int year, int month, int day);
qint64 DaysBetween(const Date& a, const Date& b, const Method& method = {});
qint64 MinutesBetween(const Instant& a, const Instant& b, const Method& method = {});
// The instant n minutes before base (n negative: after it).
Instant DateFromMinutes(const Instant& base, qint64 n, const Method& method = {});
Pillars SexagenaryPillars(const Instant& t, const Method& method = {});
MonthTerms SolarTermsOfMonth(const Instant& t, const Method& method = {});
// Moon longitude minus sun longitude in degrees, 0 <= e < 360, at day count x.
long double MoonElongation(long double x);
MoonPhaseInstants MoonPhases(const Date& d, const Method& method = {});
LunarDay SolarToLunar(const Date& d, const Method& method = {});
// Year 0, month 0, day 0 when the lunar date cannot be converted (also for a month outside 1..12).
Date LunarToSolar(int year, int month, int day, bool leap, const Method& method = {});
int WeekdayIndex(const Date& d); // 0 is Sunday
int MansionIndex(const Date& d); // 0..27

// The instant that a fractional day count stands for.
Instant InstantOfDayCount(long double x, const Method& method = {});

} // namespace kelda::solarlunar
