/*
 * Works out a year's holidays, their substitute days and the notes for calendar cells. Rules
 * parsed from a built-in resource say in which years an entry of the fixed table is a day off, and
 * a user file adds one-off days. BuildHolidayYear combines these into a HolidayYear, which
 * DayCellNote and daysOff read. The last year built is kept under a lock, and ForgetHolidayTable
 * drops it.
 */
#include "calendar/holidays.h"

#include "platform/program_home.h"

#include <QFile>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace kelda {

using solarlunar::Date;
using solarlunar::LunarDay;

// HolidayOfYear::entry is an index into this table, and the order here is the order of names
// within a cell. The first text is shown in cells and may be empty; the last one is what rules and
// daysOff use, so it must match the rule file. For the lunar 12/29 entry the day number is not
// used: BuildHolidayYear takes the day before lunar new year.
const std::array<TLegalHoliday, 23> kLegalHolidays{{
    {1, 1, "신정", false, true, "신정"},
    {3, 1, "3.1절", false, true, "3.1절"},
    {4, 5, "식목일", false, false, "식목일"},
    {5, 1, "근로자의날", false, false, "근로자의날"},
    {5, 5, "어린이날", false, true, "어린이날"},
    {5, 8, "어버이날", false, false, "어버이날"},
    {5, 15, "스승의날", false, false, "스승의날"},
    {5, 19, "성년의날", false, false, "성년의날"},
    {6, 6, "현충일", false, true, "현충일"},
    {6, 25, "육이오", false, false, "육이오"},
    {7, 17, "제헌절", false, false, "제헌절"},
    {8, 15, "광복절", false, true, "광복절"},
    {10, 1, "국군의날", false, false, "국군의날"},
    {10, 3, "개천절", false, true, "개천절"},
    {10, 9, "한글날", false, false, "한글날"},
    {12, 25, "크리스마스", false, true, "크리스마스"},
    {1, 1, "설날", true, true, "설날"},
    {1, 2, "", true, true, "설날 다음날"},
    {4, 8, "석가탄신일", true, true, "석가탄신일"},
    {8, 14, "", true, true, "추석 전날"},
    {8, 15, "추석", true, true, "추석"},
    {8, 16, "", true, true, "추석 다음날"},
    {12, 29, "", true, true, "설날 전날"},
}};

namespace {

// Last year of a rule written with "-", so that being in force stays a plain range test.
constexpr int kInForce = 9999;

QString substituteName(const QString& names)
{
    return QStringLiteral("대체공휴일(%1)").arg(names);
}

// 설날 and 추석 with the days either side form one group for their substitute rule.
QString groupOf(const QString& ruleName)
{
    // "추석 전날" gives "추석"; a name outside both groups, such as "어린이날", is a group of its own.
    for (const char* main : {"설날", "추석"}) {
        const QString m = QString::fromUtf8(main);
        if (ruleName == m || ruleName == m + QStringLiteral(" 전날") || ruleName == m + QStringLiteral(" 다음날"))
            return m;
    }
    return ruleName;
}

bool isWeekend(const QDate& d)
{
    // Qt counts from Monday as 1, so 6 is Saturday and 7 is Sunday.
    return d.dayOfWeek() >= 6;
}

} // namespace

// A line holds the kind, first year, last year or "-", then for substitute rules the trigger, then
// the holiday. "substitute 2014 - sunday 설날" gives the years 2014 to 9999, trigger Sunday, holiday
// "설날". Blank lines and # lines are skipped; a malformed line throws and no rules are returned.
QList<HolidayRule> ParseHolidayRules(const QString& text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QList<HolidayRule> rules;
    const QStringList lines = text.split(u'\n');
    for (int n = 0; n < lines.size(); ++n) {
        const QString line = lines[n].trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // Throws in each case, so the code after a fail() call can rely on the check before it.
        // The number counts skipped lines too and starts at 1.
        const auto fail = [&] {
            throw std::runtime_error(QStringLiteral("holiday rules, line %1: %2").arg(n + 1).arg(line).toStdString());
        };
        QStringList words = line.split(blanks, Qt::SkipEmptyParts);
        if (words.size() < 4)
            fail();
        HolidayRule rule;
        if (words[0] == QLatin1String("dayoff"))
            rule.kind = HolidayRule::Kind::DayOff;
        else if (words[0] == QLatin1String("substitute"))
            rule.kind = HolidayRule::Kind::Substitute;
        else
            fail();
        bool ok = false;
        rule.firstYear = words[1].toInt(&ok);
        if (!ok)
            fail();
        // For "-" ok keeps the true left by the first year, so the check below then tests just the
        // order of the years.
        rule.lastYear = words[2] == QLatin1String("-") ? kInForce : words[2].toInt(&ok);
        if (!ok || rule.lastYear < rule.firstYear)
            fail();
        int nameAt = 3;
        if (rule.kind == HolidayRule::Kind::Substitute) {
            if (words.size() < 5)
                fail();
            if (words[3] == QLatin1String("sunday"))
                rule.trigger = HolidayRule::Trigger::Sunday;
            else if (words[3] == QLatin1String("weekend"))
                rule.trigger = HolidayRule::Trigger::Weekend;
            else
                fail();
            nameAt = 4;
        }
        // Joining with single blanks makes a name typed with wider gaps equal to the table's "설날
        // 다음날".
        rule.holiday = words.mid(nameAt).join(u' ');
        // A misspelt holiday stops here with its line number; otherwise the rule would match
        // nothing and go unnoticed.
        const bool known = std::any_of(kLegalHolidays.begin(), kLegalHolidays.end(), [&](const TLegalHoliday& h) {
            return QString::fromUtf8(h.ruleName) == rule.holiday;
        });
        if (!known)
            fail();
        rules << rule;
    }
    return rules;
}

const QList<HolidayRule>& HolidayRules()
{
    // Parsed on the first call and kept for the program's life, so the returned reference stays
    // valid. If parsing throws, the next call tries again.
    static const QList<HolidayRule> rules = [] {
        QFile file(QStringLiteral(":/calendar/holiday-rules.txt"));
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("the holiday rule table is missing from the program");
        return ParseHolidayRules(QString::fromUtf8(file.readAll()));
    }();
    return rules;
}

// More lenient than the rule parser: a line that does not fit is passed over and the rest still
// count. "2024-02-30 x" has the right form but is no date, so it is dropped as well.
QList<OneOffDayOff> ParseOneOffDaysOff(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2})\\s+(\\S.*)$"));
    QList<OneOffDayOff> days;
    for (const QString& raw : text.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QRegularExpressionMatch m = form.match(line);
        if (!m.hasMatch())
            continue;
        const QDate date = QDate::fromString(m.captured(1), Qt::ISODate);
        if (date.isValid())
            days << OneOffDayOff{date, m.captured(2).trimmed()};
    }
    return days;
}

QString OneOffDaysOffFile()
{
    return homeFile(QStringLiteral("Holidays.txt"));
}

// Merges the three sources into one entry per date, sorted by the map. In 2025 both 어린이날 and 석가탄신일
// fall on 5 May; with both as days off the name is "어린이날/석가탄신일". Month 0 marks an entry without a
// day in this year.
QList<DayOff> HolidayYear::daysOff() const
{
    QMap<QDate, QStringList> byDate;
    for (const HolidayOfYear& h : holidays) {
        if (h.dayOff && h.month > 0)
            byDate[QDate(year, h.month, h.day)] << QString::fromUtf8(kLegalHolidays[size_t(h.entry)].ruleName);
    }
    for (const DayOff& s : substitutes)
        byDate[s.date] << s.name;
    for (const OneOffDayOff& o : oneOff)
        byDate[o.date] << o.name;
    QList<DayOff> days;
    for (auto it = byDate.cbegin(); it != byDate.cend(); ++it) {
        QStringList names = it.value();
        names.removeDuplicates();
        days << DayOff{it.key(), names.join(u'/')};
    }
    return days;
}

// Depends on its arguments alone and touches neither files nor the kept year. The entries get
// their solar dates first, because the substitute step needs to know which days are already off.
HolidayYear BuildHolidayYear(int year, const QList<HolidayRule>& rules, const QList<OneOffDayOff>& oneOff)
{
    HolidayYear y;
    y.year = year;
    const auto inForce = [year](const HolidayRule& r) { return r.firstYear <= year && year <= r.lastYear; };

    // The solar day of every entry in this year. Lunar entries convert as the ordinary month.
    for (int i = 0; i < int(kLegalHolidays.size()); ++i) {
        const TLegalHoliday& entry = kLegalHolidays[size_t(i)];
        HolidayOfYear h{i, entry.month, entry.day, false};
        if (entry.lunar) {
            QDate solar;
            // The last lunar month can have 29 or 30 days, so the eve is counted back from new
            // year: in 2024 new year is 10 February and the eve 9 February. Using this year's new
            // year also puts the eve in the year being built.
            if (entry.month == 12) {
                const Date newYear = solarlunar::LunarToSolar(year, 1, 1, false);
                // A year of 0 from the conversion is taken as no date, which leaves solar invalid.
                if (newYear.year != 0)
                    solar = QDate(newYear.year, newYear.month, newYear.day).addDays(-1);
            } else {
                const Date d = solarlunar::LunarToSolar(year, entry.month, entry.day, false);
                if (d.year != 0)
                    solar = QDate(d.year, d.month, d.day);
            }
            // A day that falls outside the year shown matches no day of it.
            if (solar.isValid() && solar.year() == year) {
                h.month = solar.month();
                h.day = solar.day();
            } else {
                h.month = 0;
                h.day = 0;
            }
        }
        const QString name = QString::fromUtf8(entry.ruleName);
        // Being in the table does not make a day off; a DayOff rule for that exact name must cover
        // the year. The days beside 설날 and 추석 therefore need rules of their own.
        h.dayOff = h.month > 0 && std::any_of(rules.begin(), rules.end(), [&](const HolidayRule& r) {
                       return r.kind == HolidayRule::Kind::DayOff && r.holiday == name && inForce(r);
                   });
        y.holidays << h;
    }
    for (const OneOffDayOff& o : oneOff) {
        if (o.date.year() == year)
            y.oneOff << o;
    }

    // Substitute days. A day off that falls on a day a rule counts as lost (a Sunday; a
    // Saturday for "weekend" rules; each further day off on the same day) gives one
    // substitute day, after the day itself or after the third day of 설날 or 추석.
    struct Eligible {
        HolidayRule::Trigger trigger;
    };
    QHash<QString, Eligible> eligible; // by group name
    for (const HolidayRule& r : rules) {
        // A group has one slot, so when several rules in force name its days, the last one sets
        // the trigger.
        if (r.kind == HolidayRule::Kind::Substitute && inForce(r))
            eligible.insert(groupOf(r.holiday), {r.trigger});
    }
    // Sorted by date, so earlier holidays pick their substitute days first.
    QMap<QDate, QList<int>> entriesOn; // day-off entries by date
    QSet<QDate> taken;
    QHash<QString, QDate> groupEnd;
    for (const HolidayOfYear& h : std::as_const(y.holidays)) {
        if (!h.dayOff)
            continue;
        const QDate d(year, h.month, h.day);
        entriesOn[d] << h.entry;
        taken.insert(d);
        const QString group = groupOf(QString::fromUtf8(kLegalHolidays[size_t(h.entry)].ruleName));
        // A group not seen yet gives a null QDate, which sorts before real dates, so the first day
        // replaces it.
        groupEnd[group] = std::max(groupEnd.value(group), d);
    }
    // One-off days block a date for substitutes but earn none themselves.
    for (const OneOffDayOff& o : std::as_const(y.oneOff))
        taken.insert(o.date);

    // In 2025 추석 runs from Sunday 5 to Tuesday 7 October. With a substitute rule the Sunday loses
    // one day, after becomes the 7th, and the substitute is Wednesday the 8th. Without the group
    // end, the search would start inside the holiday.
    for (auto it = entriesOn.cbegin(); it != entriesOn.cend(); ++it) {
        const QDate d = it.key();
        QStringList names;
        bool sundayCounts = false;
        bool saturdayCounts = false;
        QDate after = d;
        for (const int entry : it.value()) {
            const QString group = groupOf(QString::fromUtf8(kLegalHolidays[size_t(entry)].ruleName));
            if (!eligible.contains(group))
                continue;
            names << group;
            // Both triggers count a Sunday; a Saturday counts if one of the groups on this date
            // has the Weekend trigger.
            sundayCounts = true;
            saturdayCounts = saturdayCounts || eligible[group].trigger == HolidayRule::Trigger::Weekend;
            after = std::max(after, groupEnd.value(group, d));
        }
        if (names.isEmpty())
            continue;
        // Two entries on one weekday lose one day, and on a Sunday two. Entries without a
        // substitute rule are counted here too, as long as another entry on the date has one.
        int lost = int(it.value().size()) - 1;
        if ((d.dayOfWeek() == 7 && sundayCounts) || (d.dayOfWeek() == 6 && saturdayCounts))
            ++lost;
        names.removeDuplicates();
        for (int n = 0; n < lost; ++n) {
            QDate s = after.addDays(1);
            // With a weekend rule, Saturday 27 May 2023 tries Sunday the 28th and settles on
            // Monday the 29th. Marking the result as taken makes the next substitute move on to a
            // later day.
            while (isWeekend(s) || taken.contains(s))
                s = s.addDays(1);
            taken.insert(s);
            y.substitutes << DayOff{s, substituteName(names.join(u'/'))};
        }
    }
    // A substitute placed after a group's third day can come later than one found for a later
    // date, so the list is put in order here.
    std::sort(y.substitutes.begin(), y.substitutes.end(),
              [](const DayOff& a, const DayOff& b) { return a.date < b.date; });
    return y;
}

// The user's file is optional: if it cannot be opened, the year is built without one-off days. A
// bad rule table still throws.
HolidayYear BuildHolidayTable(int year)
{
    QList<OneOffDayOff> oneOff;
    QFile file(OneOffDaysOffFile());
    if (file.open(QIODevice::ReadOnly))
        oneOff = ParseOneOffDaysOff(QString::fromUtf8(file.readAll()));
    return BuildHolidayYear(year, HolidayRules(), oneOff);
}

namespace {

// Guards keptYear, which holds one year at a time; asking for another year replaces it.
std::mutex holidayLock;
std::optional<HolidayYear> keptYear;

// Returns a copy, so the caller can go on reading after the lock is released, even if another
// thread replaces or forgets the year.
HolidayYear holidaysOf(int year)
{
    const std::lock_guard lock(holidayLock);
    if (!keptYear || keptYear->year != year)
        keptYear = BuildHolidayTable(year);
    return *keptYear;
}

} // namespace

// Needed after the one-off file changes, since the kept year still holds the old days. The
// built-in rules are not read again.
void ForgetHolidayTable()
{
    const std::lock_guard lock(holidayLock);
    keptYear.reset();
}

// Joins what falls on the date in a fixed order: table names, substitute, one-off names, lunar
// date. Holiday parts bring their own leading blank, so 설날 gives " 설날 1.1", while a lunar date
// standing alone has none.
DayNote DayCellNote(const HolidayYear& holidays, const QDate& date, const LunarDay& lunar)
{
    DayNote n;
    for (const HolidayOfYear& h : holidays.holidays) {
        if (h.month != date.month() || h.day != date.day())
            continue;
        n.note += u' ' + QString::fromUtf8(kLegalHolidays[size_t(h.entry)].name);
        n.dayOff = n.dayOff || h.dayOff;
    }
    for (const DayOff& s : holidays.substitutes) {
        if (s.date == date) {
            n.note += QStringLiteral(" 대체공휴일");
            n.dayOff = true;
        }
    }
    for (const OneOffDayOff& o : holidays.oneOff) {
        if (o.date == date) {
            n.note += u' ' + o.name;
            n.dayOff = true;
        }
    }
    // The lunar date appears on its 1st, 10th and 20th day. The leap mark goes with the 1st alone,
    // so a leap sixth month begins with "윤 6.1".
    if (lunar.day == 1 || lunar.day == 10 || lunar.day == 20) {
        if (lunar.day == 1 && lunar.leap)
            n.note = n.note.isEmpty() ? QStringLiteral("윤") : n.note + QStringLiteral(" 윤");
        const QString md = QStringLiteral("%1.%2").arg(lunar.month).arg(lunar.day);
        n.note = n.note.isEmpty() ? md : n.note + u' ' + md;
    }
    return n;
}

DayNote DayCellNote(int year, int month, int day)
{
    const QDate date(year, month, day);
    const HolidayYear holidays = holidaysOf(year);
    return DayCellNote(holidays, date, solarlunar::SolarToLunar({year, month, day}));
}

// Builds the same notes as day-by-day calls but fetches the year once and converts few dates.
QList<DayNote> MonthCellNotes(int year, int month)
{
    const HolidayYear holidays = holidaysOf(year);
    const QDate first(year, month, 1);
    QList<DayNote> notes;
    LunarDay lunar;
    for (int day = 1; day <= first.daysInMonth(); ++day) {
        // Within a lunar month the day is just counted on; the conversion runs on day 1 and after
        // a lunar month ends. If day 1 is lunar 20 in a month of 30, day 11 is lunar 30 and day 12
        // is converted anew, which also brings the next month's length and leap flag.
        if (day > 1 && lunar.day < lunar.monthLength)
            ++lunar.day;
        else
            lunar = solarlunar::SolarToLunar({year, month, day});
        notes << DayCellNote(holidays, QDate(year, month, day), lunar);
    }
    return notes;
}

} // namespace kelda
