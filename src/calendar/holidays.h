#pragma once
// The holidays of the schedule calendar: the 23 named days (solar and lunar), which of them are
// days off in a given year and the substitute days off, both from the rule table in
// resources/holiday-rules.txt, plus one-off days off from "Holidays.txt" in the program home.
// DayCellNote gives the text a day cell shows beside its number.
#include "calendar/solar_lunar_routines.h"

#include <QDate>
#include <QList>
#include <QString>

#include <array>

namespace kelda {

struct TLegalHoliday {
    int month = 0;
    int day = 0;
    const char* name = "";    // what the cell shows; empty for the days around 설날 and 추석
    bool lunar = false;       // month and day are lunar
    bool holiday = false;     // a day off in the calendar as first drawn (the rule table decides)
    const char* ruleName = ""; // the name the rule table and the holiday list use
};

// The holiday table in its order. The twelfth-month entry stands for the eve of the lunar new
// year: its solar day is the day before lunar 1.1, whether the twelfth month has 29 or 30 days.
extern const std::array<TLegalHoliday, 23> kLegalHolidays;

// One rule of the rule table.
struct HolidayRule {
    enum class Kind { DayOff, Substitute };
    enum class Trigger { Sunday, Weekend };
    Kind kind = Kind::DayOff;
    int firstYear = 0;
    int lastYear = 0; // 9999 while in force
    Trigger trigger = Trigger::Sunday;
    QString holiday;
};
// Parses the rule table's text; throws std::runtime_error naming the line that is wrong.
QList<HolidayRule> ParseHolidayRules(const QString& text);
// The rule table built into the program.
const QList<HolidayRule>& HolidayRules();

// One-off days off from a text file: "YYYY-MM-DD name" per line, "#" comments and blank lines
// skipped. A line that is not of that form is skipped too (the file comes from outside).
struct OneOffDayOff {
    QDate date;
    QString name;
};
QList<OneOffDayOff> ParseOneOffDaysOff(const QString& text);
// "Holidays.txt" in the program home; the file name.
QString OneOffDaysOffFile();

// A day off of one year.
struct DayOff {
    QDate date;
    QString name; // "설날 전날", "대체공휴일(설날)", a one-off day's own name
    friend bool operator==(const DayOff&, const DayOff&) = default;
};

// A holiday of the working copy for one year: the entry's solar day in that year.
struct HolidayOfYear {
    int entry = 0; // index into kLegalHolidays
    int month = 0; // 0 when its lunar date did not convert (it then matches no day)
    int day = 0;
    bool dayOff = false;
};

// Everything the calendar needs about the holidays of one year.
struct HolidayYear {
    int year = 0;
    QList<HolidayOfYear> holidays;  // the 23 entries in table order
    QList<DayOff> substitutes;      // in date order
    QList<OneOffDayOff> oneOff;     // of this year, in file order
    // Every day off of the year in date order: the holidays that are days off (by their rule
    // names), the substitute days and the one-off days.
    QList<DayOff> daysOff() const;
};

// Builds the year from the given rules and one-off days; lunar entries convert in their
// ordinary month (never a leap month).
HolidayYear BuildHolidayYear(int year, const QList<HolidayRule>& rules, const QList<OneOffDayOff>& oneOff);
// The same with the built-in rules and the program home's one-off file.
HolidayYear BuildHolidayTable(int year);

// The note of a day cell and whether the day is drawn as a day off.
struct DayNote {
    QString note;
    bool dayOff = false;
    friend bool operator==(const DayNote&, const DayNote&) = default;
};
// One day cell: the holidays of the day (" " + name each), " 대체공휴일" on a substitute day,
// the one-off day's name, then the lunar date on lunar days 1, 10 and 20 ("윤" before it on
// the first day of a leap month). The holiday year is kept for the whole run and rebuilt when
// another year is asked for.
DayNote DayCellNote(int year, int month, int day);
// The same from a holiday year already built and the day's lunar date.
DayNote DayCellNote(const HolidayYear& holidays, const QDate& date, const solarlunar::LunarDay& lunar);
// The notes of every day of a month (index 0 is the 1st): the lunar date of the 1st is
// converted and followed day by day to the end of its lunar month, so a month costs two or
// three conversions instead of one per day.
QList<DayNote> MonthCellNotes(int year, int month);

// Forgets the holiday year kept for DayCellNote, so that the next call reads the one-off file
// again (after it was refreshed).
void ForgetHolidayTable();

} // namespace kelda
