#pragma once
// This year's solar date of a birthday or anniversary entered as a solar ("양") or lunar ("음")
// date, the Korean counting age, and which texts are dates of their calendar.
#include "calendar/solar_lunar_routines.h"

#include <QHash>
#include <QString>

#include <optional>

namespace kelda {

class TableCursor;

// A lunar date text to a solar date text in the ordinary month of its number
// (OrdinaryLunarToSolar). A stored birthday or anniversary carries no leap flag, so no
// conversion depends on the one before it. Throws SolarLunarConversionError when year, month
// or day is not a number.
class LunarConverter {
public:
    virtual ~LunarConverter() = default;
    virtual QString lunarToSolar(const QString& lunarDate);
};

// True for the blank text of an empty date box ("    -  -  ") or an empty text.
bool IsEmptyDateText(const QString& date);
// Writes a date box's text into a field. A row being edited whose field holds no date keeps
// its own spelling of it ("" or the blank box) when the box is empty too, so that confirming
// a dialog without a change changes nothing.
void WriteDateText(TableCursor& row, const QString& field, const QString& date);
// A lunar date by lunar rules: "YYYY-MM-DD" in digits, a year from 1, a month from 1 to 12 and
// a day from 1 to 30 in any month (the 30th of a 29-day month is the first of the next, as the
// conversion counts it).
bool IsLunarDateText(const QString& date);
// A date of the calendar its flag names: lunar rules for "음", a solar date (IsDateText) for
// any other flag.
bool IsDateOfCalendar(const QString& date, const QString& flag);

// The refusal of a date box whose text is neither a date of its calendar nor empty, naming the
// box: "생일 날짜가 올바르지 않습니다."; nothing when it may be saved.
std::optional<QString> RefuseDateBox(const QString& box, const QString& date, const QString& flag = {});

// date is "YYYY-MM-DD"; year the current year. "양" keeps month and day in this year (29
// February stays 29 February); "음" converts this year's lunar month and day with the given
// converter and, when that falls into next year, last year's instead. Nothing for an empty
// date text, another flag, a date that is no date of its calendar or one that does not
// convert.
std::optional<QString> ThisYearDate(const QString& date, const QString& flag, int year, LunarConverter& converter);
std::optional<QString> ThisYearDate(const QString& date, const QString& flag, int year);

// The counting age in the given year: year - birth year + 1; nothing when the birthday has no
// numeric year.
std::optional<int> CountingAge(const QString& birthDay, int year);

// The converter of a run over many dates (the yearly recomputation of every customer): the
// same texts as LunarConverter, but each lunar month of a year is converted once. The days of
// a lunar month follow its first day one by one, so a month's first day is all the run
// computes; texts that are not plain digits are converted one by one.
class CachedLunarConverter : public LunarConverter {
public:
    QString lunarToSolar(const QString& lunarDate) override;
    // How many distinct lunar months (year, month) were converted.
    int monthsConverted() const { return int(months_.size()); }

private:
    struct MonthKey {
        int year;
        int month;
        friend bool operator==(const MonthKey&, const MonthKey&) = default;
    };
    friend size_t qHash(const MonthKey& key, size_t seed) { return qHashMulti(seed, key.year, key.month); }

    QHash<MonthKey, solarlunar::Date> months_; // first day of each month asked for
};

} // namespace kelda
