#pragma once
// This year's solar date of a birthday or anniversary entered as a solar ("양") or lunar ("음")
// date, and the Korean counting age.
#include "calendar/solar_lunar_routines.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>

namespace kelda {

class TSolarLunar;

// A lunar date text to a solar date text, as writing LunarDate and reading SolarDate of one
// TSolarLunar does: the leap flag derived from one result asks for the leap month in the next
// conversion. Throws SolarLunarConversionError when year, month or day is not a number.
class LunarConverter {
public:
    virtual ~LunarConverter() = default;
    virtual QString lunarToSolar(const QString& lunarDate) = 0;
};

// date is "YYYY-MM-DD"; year the current year. "양" keeps month and day in this year (29
// February stays 29 February); "음" converts this year's lunar month and day with the given
// converter and, when that falls into next year, last year's instead. Nothing for an empty
// date text, another flag or a date that does not convert. The converter keeps its leap flag
// from one call to the next, as a run over many dates relies on.
std::optional<QString> ThisYearDate(const QString& date, const QString& flag, int year, TSolarLunar& converter);
std::optional<QString> ThisYearDate(const QString& date, const QString& flag, int year, LunarConverter& converter);

// The counting age in the given year: year - birth year + 1; nothing when the birthday has no
// numeric year.
std::optional<int> CountingAge(const QString& birthDay, int year);

// True for the blank text of an empty date box ("    -  -  ") or an empty text.
bool IsEmptyDateText(const QString& date);

// The converter of a run over many dates (the yearly recomputation of every customer): the
// same texts and the same leap flag, call after call, as one TSolarLunar that starts with
// IntercalaryMoon false, but each lunar month of a year is converted once. The days of a
// lunar month follow its first day one by one, so a month's first day and the leap flag of
// each resulting solar date are all the run computes; texts that are not plain digits go
// through a TSolarLunar brought to the same leap flag.
class CachedLunarConverter : public LunarConverter {
public:
    CachedLunarConverter();
    ~CachedLunarConverter() override;

    QString lunarToSolar(const QString& lunarDate) override;
    bool intercalaryMoon() const { return leap_; }
    // How many distinct lunar months (year, month, leap wanted) were converted.
    int monthsConverted() const { return int(months_.size()); }

private:
    struct MonthKey {
        int year;
        int month;
        bool leap;
        friend bool operator==(const MonthKey&, const MonthKey&) = default;
    };
    friend size_t qHash(const MonthKey& key, size_t seed) { return qHashMulti(seed, key.year, key.month, key.leap); }

    QString viaConverter(const QString& lunarDate);
    bool leapOfSolar(const solarlunar::Date& date);

    bool leap_ = false;
    QString lastSolar_;                                // the result whose leap flag is leap_
    QHash<MonthKey, solarlunar::Date> months_;          // first day of each month asked for
    QHash<qint64, bool> leapOfDay_;                    // leap flag of a result, by day number
    std::optional<bool> leapOfZero_;                   // of the date 0000-00-00 (no such month)
    std::unique_ptr<TSolarLunar> converter_;           // made on first need
};

} // namespace kelda
