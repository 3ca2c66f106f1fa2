#include "calendar/solar_lunar_routines.h"

#include "calendar/kasi_lunar_table.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <tuple>
#include <vector>

namespace kelda::solarlunar {
namespace {

constexpr Date kEpochDate{1996, 2, 4};
constexpr long double kHourStep = 0.04166666666L;
constexpr long double kMinuteStep = 0.000694444L;
constexpr long double kRadians = std::numbers::pi_v<long double> / 180.0L;

constexpr qint64 floorDiv(qint64 a, qint64 b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

constexpr int februaryLength(qint64 year)
{
    // C++ remainders take the sign of the dividend; only zero is tested, so any sign works.
    return 28 + (year % 4 == 0) - (year % 100 == 0) + (year % 400 == 0) - (year % 4000 == 0);
}

// Years k with 0 <= k < year that are multiples of q (negated count below zero).
constexpr qint64 multiplesBefore(qint64 year, qint64 q)
{
    return floorDiv(year - 1, q) + 1;
}

// Days of the years before `year`, counted from year 0.
constexpr qint64 daysBeforeYear(qint64 year)
{
    return 365 * year + multiplesBefore(year, 4) - multiplesBefore(year, 100) + multiplesBefore(year, 400)
           - multiplesBefore(year, 4000);
}

// A day number such that DaysBetween(a, b) == dayNumber(a) - dayNumber(b).
qint64 dayNumber(const Date& d)
{
    return daysBeforeYear(d.year) + DayOfYear(d.year, d.month, d.day);
}

Date dateOfDayNumber(qint64 n)
{
    qint64 year = floorDiv(n * 10000, 3652425);
    while (daysBeforeYear(year) >= n)
        --year;
    while (daysBeforeYear(year + 1) < n)
        ++year;
    qint64 ordinal = n - daysBeforeYear(year);
    int month = 1;
    for (;; ++month) {
        const int length = month == 2 ? februaryLength(year) : (month == 4 || month == 6 || month == 9 || month == 11) ? 30 : 31;
        if (ordinal <= length || month == 12)
            break;
        ordinal -= length;
    }
    return {int(year), month, int(ordinal)};
}

qint64 minuteNumber(const Instant& t)
{
    return dayNumber(t.date()) * 1440 + qint64(t.hour) * 60 + t.minute;
}

Instant instantOfMinuteNumber(qint64 n)
{
    const Date d = dateOfDayNumber(floorDiv(n, 1440));
    const qint64 inDay = n - floorDiv(n, 1440) * 1440;
    return {d.year, d.month, d.day, int(inDay / 60), int(inDay % 60)};
}

qint64 literalDaysBetween(const Date& a, const Date& b)
{
    if (a.year == b.year)
        return DayOfYear(a.year, a.month, a.day) - DayOfYear(b.year, b.month, b.day);
    const bool aLater = a.year > b.year;
    const Date& early = aLater ? b : a;
    const Date& late = aLater ? a : b;
    qint64 days = DayOfYear(early.year, 12, 31) - DayOfYear(early.year, early.month, early.day);
    for (qint64 y = qint64(early.year) + 1; y < late.year; ++y)
        days += DayOfYear(int(y), 12, 31);
    days += DayOfYear(late.year, late.month, late.day);
    return aLater ? days : -days;
}

Instant literalDateFromMinutes(const Instant& base, qint64 n)
{
    const Method literal{.literal = true};
    // At or before the target exactly when the measure reaches n.
    const auto atOrBefore = [&](int y, int mo, int d, int h) {
        return MinutesBetween(base, {y, mo, d, h, 0}, literal) >= n;
    };
    const bool down = n >= 0;
    int year = int(base.year - n / kSolarYearMinutes + (down ? 2 : -2));
    if (down) {
        while (!atOrBefore(year, 1, 1, 0))
            --year;
    } else {
        while (atOrBefore(year + 1, 1, 1, 0))
            ++year;
    }
    int month = down ? 12 : 1;
    if (down) {
        while (month > 1 && !atOrBefore(year, month, 1, 0))
            --month;
    } else {
        while (month < 12 && atOrBefore(year, month + 1, 1, 0))
            ++month;
    }
    int day = down ? 31 : 1;
    if (down) {
        while (day > 1 && !atOrBefore(year, month, day, 0))
            --day;
    } else {
        while (day < 31 && atOrBefore(year, month, day + 1, 0))
            ++day;
    }
    int hour = down ? 23 : 0;
    if (down) {
        while (hour > 0 && !atOrBefore(year, month, day, hour))
            --hour;
    } else {
        while (hour < 23 && atOrBefore(year, month, day, hour + 1))
            ++hour;
    }
    const qint64 minute = MinutesBetween(base, {year, month, day, hour, 0}, literal) - n;
    return {year, month, day, hour, int(minute)};
}

long double normalizedDegrees(long double a)
{
    a -= 360.0L * std::trunc(a / 360.0L);
    while (a < 0.0L)
        a += 360.0L;
    while (a >= 360.0L)
        a -= 360.0L;
    return a;
}

long double sinDegrees(long double a)
{
    return sinl(a * kRadians);
}

// An upper bound of the elongation's daily motion: the mean motions plus every periodic
// term's amplitude times its argument's motion, plus a margin far above rounding.
constexpr long double maxElongationRate()
{
    constexpr long double ms = 0.98564736L - 0.00004708L;
    constexpr long double mm = 13.17639648L - 0.11140356L;
    constexpr long double f = 13.17639648L + 0.05295377L;
    constexpr long double rad = std::numbers::pi_v<long double> / 180.0L;
    constexpr long double moonTerms = 5.068889L * mm + 0.146111L * 2 * mm + 0.01L * 3 * mm + 0.238056L * ms
                                      + 0.087778L * (mm + ms) + 0.048889L * (mm - ms) + 0.129722L * 2 * f
                                      + 0.011111L * (2 * f - mm) + 0.012778L * (2 * f + mm);
    constexpr long double sunTerms = 1.919L * ms + 0.02L * 2 * ms;
    return 13.17639648L + moonTerms * rad - (0.98564736L - sunTerms * rad) + 0.5L;
}
constexpr long double kMaxRate = maxElongationRate();

// The elongation in double precision, angles reduced before the sines and the multiple-angle
// terms from three sine-cosine pairs: a dozen times cheaper than MoonElongation and, where it
// is used (|x| <= kApproximationReach), within 1.2e-9 degrees of it (measured every 0.07 days).
// A comparison that the approximation cannot decide with kApproximationError to spare goes to
// MoonElongation, so every decision of a search is the one MoonElongation makes.
constexpr double kApproximationError = 1e-6;
constexpr long double kApproximationReach = 100000; // days from 1995-12-31, about 1722 to 2269

double approximateElongation(long double day)
{
    constexpr double rad = std::numbers::pi / 180.0;
    const auto radians = [](double degrees) { return std::fmod(degrees, 360.0) * rad; };
    const double x = double(day);
    const double ls = 0.98564736 * x + 278.956807;
    const double ms = ls - (0.00004708 * x + 282.869498);
    const double lm = 13.17639648 * x + 27.836584;
    const double mm = lm - (0.11140356 * x + 280.425774);
    const double f2 = 2 * (lm - (202.489407 - 0.05295377 * x));
    const double sMs = std::sin(radians(ms)), cMs = std::cos(radians(ms));
    const double sMm = std::sin(radians(mm)), cMm = std::cos(radians(mm));
    const double sF2 = std::sin(radians(f2)), cF2 = std::cos(radians(f2));
    const double s2Mm = 2 * sMm * cMm, c2Mm = cMm * cMm - sMm * sMm;

    const double sun = ls + 1.919 * sMs + 0.02 * (2 * sMs * cMs);
    const double moon = lm + 5.068889 * sMm + 0.146111 * s2Mm + 0.01 * (s2Mm * cMm + c2Mm * sMm) - 0.238056 * sMs
                        - 0.087778 * (sMm * cMs + cMm * sMs) + 0.048889 * (sMm * cMs - cMm * sMs) - 0.129722 * sF2
                        - 0.011111 * (sF2 * cMm - cF2 * sMm) - 0.012778 * (sF2 * cMm + cF2 * sMm);
    double e = std::fmod(moon - sun, 360.0);
    if (e < 0)
        e += 360.0;
    return e >= 360.0 ? e - 360.0 : e;
}

enum class While { Above, Below };

struct Elongation {
    long double value;
    long double uncertainty;
};

Elongation elongationToCompare(long double x, long double threshold, const Method& method)
{
    if (!method.literal && std::fabs(x) <= kApproximationReach) {
        const double e = approximateElongation(x);
        if (e > kApproximationError && e < 360.0 - kApproximationError && std::fabs(e - double(threshold)) > kApproximationError)
            return {e, kApproximationError};
    }
    return {MoonElongation(x), 0};
}

// Steps x while the elongation is above (or below) the threshold. Without method.literal a
// step whose outcome the speed bound already decides is made without evaluating the moon;
// the additions themselves are all made, so x ends on the same bits.
long double stepWhile(long double x, long double step, While cond, long double threshold, const Method& method)
{
    const bool forward = step > 0;
    const long double perStep = kMaxRate * std::fabs(step);
    for (;;) {
        const Elongation e = elongationToCompare(x, threshold, method);
        if (cond == While::Above ? !(e.value > threshold) : !(e.value < threshold))
            return x;
        qint64 certain = 0;
        if (!method.literal) {
            // How far e may move before the condition can change: to the threshold, or, where
            // the elongation runs away from it, to the wrap at 0/360.
            long double room = 0;
            if (forward)
                room = cond == While::Below ? threshold - e.value : 360.0L - e.value;
            else
                room = cond == While::Above ? e.value - threshold : e.value;
            room -= 2 * e.uncertainty;
            certain = room > 0 ? qint64(room / perStep) : 0;
            if (certain > 0 && room <= perStep * certain)
                --certain;
        }
        for (qint64 i = 0; i <= certain; ++i)
            x += step;
    }
}

std::vector<qint64> kasiFirstDays()
{
    std::vector<qint64> first;
    for (const KasiMonthRow& row : kasiMonthRows())
        first.push_back(dayNumber({row.solarYear, row.solarMonth, row.solarDay}));
    return first;
}

const std::vector<qint64>& kasiFirstDayNumbers()
{
    static const std::vector<qint64> first = kasiFirstDays();
    return first;
}

bool kasiSolarToLunar(const Date& d, LunarDay& out)
{
    const auto rows = kasiMonthRows();
    const auto& first = kasiFirstDayNumbers();
    const qint64 n = dayNumber(d);
    if (first.empty() || n < first.front() || n >= first.back() + rows.back().length)
        return false;
    const auto at = std::upper_bound(first.begin(), first.end(), n) - first.begin() - 1;
    const KasiMonthRow& row = rows[size_t(at)];
    out = {row.lunarYear, row.lunarMonth, int(n - first[size_t(at)] + 1), row.leap, row.length};
    return true;
}

bool kasiLunarToSolar(int year, int month, int day, bool leap, Date& out)
{
    const auto rows = kasiMonthRows();
    const auto before = [](const KasiMonthRow& row, std::tuple<int, int, bool> key) {
        return std::tuple<int, int, bool>(row.lunarYear, row.lunarMonth, row.leap) < key;
    };
    const auto ordinary = std::lower_bound(rows.begin(), rows.end(), std::tuple(year, month, false), before);
    if (ordinary == rows.end() || ordinary->lunarYear != year || ordinary->lunarMonth != month || ordinary->leap)
        return false;
    auto row = ordinary;
    // A leap month asked for where none exists gives the ordinary month.
    if (leap && row + 1 != rows.end() && row[1].lunarYear == year && row[1].lunarMonth == month && row[1].leap)
        ++row;
    const auto index = size_t(row - rows.begin());
    out = dateOfDayNumber(kasiFirstDayNumbers()[index] + day - 1);
    return true;
}

LunarDay astronomicalSolarToLunar(const Date& d, const Method& method)
{
    const MoonPhaseInstants phases = MoonPhases(d, method);
    const Instant& n1 = phases.newMoon;
    const Instant& n2 = phases.nextNewMoon;
    LunarDay lunar;
    lunar.day = int(DaysBetween(d, n1.date(), method) + 1);
    lunar.monthLength = int(std::abs(DaysBetween(n1.date(), n2.date(), method)));

    const SolarTerm z = SolarTermsOfMonth(n1, method)[1];
    const int j = z.index;
    const int j2 = j + 2 > 24 ? 1 : j + 2;
    qint64 gap = kTermMinutes[size_t(j2)] - kTermMinutes[size_t(j)];
    if (gap < 0)
        gap += kSolarYearMinutes;
    const Instant z2 = DateFromMinutes(z.at, -gap, method);

    const bool zInMonth = (z.at.month == n1.month && z.at.day >= n1.day) || (z.at.month == n2.month && z.at.day < n2.day);
    const bool z2InMonth = (z2.month == n2.month && z2.day < n2.day) || (z2.month == n1.month && z2.day >= n1.day)
                           || (n1.month < z2.month && z2.month < n2.month);
    if (zInMonth) {
        lunar.month = (j - 1) / 2 + 1;
    } else if (z2InMonth) {
        lunar.month = (j2 - 1) / 2 + 1;
    } else {
        lunar.month = (j - 1) / 2 + 1;
        lunar.leap = true;
    }
    lunar.year = n1.year - (lunar.month == 12 && n1.month == 1 ? 1 : 0);

    const auto stepBack = [&lunar] {
        if (--lunar.month == 0) {
            lunar.month = 12;
            --lunar.year;
        }
    };
    if ((lunar.month >= 1 && lunar.month <= 5) || lunar.month == 12 || (lunar.leap && lunar.month == 11)) {
        const LunarDay previous = SolarToLunar(DateFromMinutes(n1, 2880, method).date(), method);
        const int expected = lunar.month == 1 ? 12 : lunar.month - 1;
        if (expected == previous.month) {
            lunar.leap = false;
        } else if (lunar.leap) {
            if (lunar.month != previous.month) {
                stepBack();
                lunar.leap = false;
            }
        } else if (lunar.month == previous.month) {
            lunar.leap = true;
        } else {
            stepBack();
        }
    }
    return lunar;
}

} // namespace

int DayOfYear(int year, int month, int day)
{
    static constexpr int kDaysBefore[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
    // Months past December have no length of their own.
    const int before = month <= 1 ? 0 : kDaysBefore[std::min(month, 13) - 1];
    return before + (month > 2 ? februaryLength(year) - 28 : 0) + day;
}

qint64 DaysBetween(const Date& a, const Date& b, const Method& method)
{
    return method.literal ? literalDaysBetween(a, b) : dayNumber(a) - dayNumber(b);
}

qint64 MinutesBetween(const Instant& a, const Instant& b, const Method& method)
{
    return DaysBetween(a.date(), b.date(), method) * 1440 + qint64(a.hour - b.hour) * 60 + (a.minute - b.minute);
}

Instant DateFromMinutes(const Instant& base, qint64 n, const Method& method)
{
    return method.literal ? literalDateFromMinutes(base, n) : instantOfMinuteNumber(minuteNumber(base) - n);
}

Instant InstantOfDayCount(long double x, const Method& method)
{
    const auto minutes = qint64(std::trunc((x + 0.375L) * 1440.0L));
    return DateFromMinutes(Instant::at(kDayCountOrigin), -minutes, method);
}

Pillars SexagenaryPillars(const Instant& t, const Method& method)
{
    const qint64 v = MinutesBetween(kEpoch, t, method);
    const qint64 q = v / kSolarYearMinutes + (v >= 0 ? 1 : 0);
    Pillars p;
    p.year = int(12 - q % 60);
    while (p.year < 0)
        p.year += 60;
    while (p.year > 59)
        p.year -= 60;

    qint64 w = kSolarYearMinutes - v % kSolarYearMinutes;
    if (w < 0)
        w += kSolarYearMinutes;
    else if (w >= kSolarYearMinutes)
        w -= kSolarYearMinutes;
    int i = 0;
    while (i < 11 && kTermMinutes[size_t(2 * i + 2)] <= w)
        ++i;
    p.month = i + 12 * ((p.year % 10) % 5) + 2;
    if (p.month > 59)
        p.month -= 60;

    p.day = int(7 - DaysBetween(kEpochDate, t.date(), method) % 60);
    while (p.day < 0)
        p.day += 60;
    while (p.day > 59)
        p.day -= 60;
    return p;
}

MonthTerms SolarTermsOfMonth(const Instant& t, const Method& method)
{
    const qint64 v = MinutesBetween(kEpoch, t, method);
    qint64 w = kSolarYearMinutes - v % kSolarYearMinutes;
    if (w < 0)
        w += kSolarYearMinutes;
    else if (w >= kSolarYearMinutes)
        w -= kSolarYearMinutes;
    int i = SexagenaryPillars(t, method).month % 12 - 2;
    if (i < 0)
        i += 12;
    MonthTerms terms;
    for (int k = 0; k < 3; ++k) {
        const int j = 2 * i + k;
        terms[size_t(k)] = {j, DateFromMinutes(kEpoch, v + w - kTermMinutes[size_t(j)], method)};
    }
    return terms;
}

long double MoonElongation(long double x)
{
    const long double ls = 0.98564736L * x + 278.956807L;
    const long double ps = 0.00004708L * x + 282.869498L;
    const long double ms = ls - ps;
    const long double sun = normalizedDegrees(ls + 1.919L * sinDegrees(ms) + 0.02L * sinDegrees(2 * ms));

    const long double lm = 13.17639648L * x + 27.836584L;
    const long double pm = 0.11140356L * x + 280.425774L;
    const long double mm = lm - pm;
    const long double node = 202.489407L - 0.05295377L * x;
    const long double f = lm - node;
    const long double moon = normalizedDegrees(
        lm + 5.068889L * sinDegrees(mm) + 0.146111L * sinDegrees(2 * mm) + 0.01L * sinDegrees(3 * mm)
        - 0.238056L * sinDegrees(ms) - 0.087778L * sinDegrees(mm + ms) + 0.048889L * sinDegrees(mm - ms)
        - 0.129722L * sinDegrees(2 * f) - 0.011111L * sinDegrees(2 * f - mm) - 0.012778L * sinDegrees(2 * f + mm));
    return normalizedDegrees(moon - sun);
}

MoonPhaseInstants MoonPhases(const Date& d, const Method& method)
{
    const auto x0 = static_cast<long double>(DaysBetween(d, kDayCountOrigin, method));
    MoonPhaseInstants phases;

    long double u = x0;
    u = stepWhile(u, -1.0L, While::Above, 13.5L, method);
    u = stepWhile(u, -kHourStep, While::Above, 1.0L, method);
    u = stepWhile(u, -kMinuteStep, While::Below, 359.99L, method);
    phases.newMoon = InstantOfDayCount(u, method);

    long double x = x0;
    x = stepWhile(x, 1.0L, While::Below, 346.5L, method);
    x = stepWhile(x, kHourStep, While::Below, 359.0L, method);
    x = stepWhile(x, kMinuteStep, While::Above, 0.01L, method);
    phases.nextNewMoon = InstantOfDayCount(x, method);

    // The conjunction comes later on the same day: the month starts today.
    if (phases.nextNewMoon.month == d.month && phases.nextNewMoon.day == d.day) {
        phases.newMoon = phases.nextNewMoon;
        x = stepWhile(x, 1.0L, While::Below, 347.0L, method);
        x = stepWhile(x, kHourStep, While::Below, 359.0L, method);
        x = stepWhile(x, kMinuteStep, While::Above, 0.01L, method);
        phases.nextNewMoon = InstantOfDayCount(x, method);
    }

    auto y = static_cast<long double>(DaysBetween(phases.newMoon.date(), kDayCountOrigin, method) + 12);
    y = stepWhile(y, 1.0L, While::Below, 166.5L, method);
    y = stepWhile(y, kHourStep, While::Below, 179.0L, method);
    y = stepWhile(y, kMinuteStep, While::Below, 179.99L, method);
    phases.fullMoon = InstantOfDayCount(y, method);
    return phases;
}

LunarDay SolarToLunar(const Date& d, const Method& method)
{
    LunarDay lunar;
    if (method.kasiTable && kasiSolarToLunar(d, lunar))
        return lunar;
    return astronomicalSolarToLunar(d, method);
}

Date LunarToSolar(int year, int month, int day, bool leap, const Method& method)
{
    if (month < 1 || month > 12)
        return {};
    Date result;
    if (method.kasiTable && kasiLunarToSolar(year, month, day, leap, result))
        return result;

    const Instant spring = SolarTermsOfMonth({year, 2, 15, 0, 0}, method)[0].at;
    const Instant middle = DateFromMinutes(spring, -kTermMinutes[size_t(2 * month - 1)], method);
    const MoonPhaseInstants phases = MoonPhases(middle.date(), method);
    // The month's day `day`, counted from the date of new moon n.
    const auto dayOfMonth = [&](const Instant& n) {
        return DateFromMinutes(Instant::at(n.date()), 10 - 1440 * qint64(day), method).date();
    };
    const LunarDay first = SolarToLunar(phases.newMoon.date(), method);
    if (first.year == year && first.month == month) {
        result = dayOfMonth(phases.newMoon);
        if (!leap)
            return result;
    }
    const LunarDay second = SolarToLunar(phases.nextNewMoon.date(), method);
    if (second.year == year && second.month == month)
        result = dayOfMonth(phases.nextNewMoon);
    return result;
}

int WeekdayIndex(const Date& d)
{
    auto n = int(DaysBetween(d, kEpochDate) % 7);
    return n < 0 ? n + 7 : n;
}

int MansionIndex(const Date& d)
{
    auto n = int(DaysBetween(d, kEpochDate) % 28);
    if (n < 0)
        n += 28;
    return n >= 11 ? n - 11 : n + 17;
}

} // namespace kelda::solarlunar
