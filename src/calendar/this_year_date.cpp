/*
 * Brings a stored solar or lunar birthday or anniversary into a given year, and checks and writes
 * the date texts behind it. ThisYearDate first sifts out blank or invalid texts, then swaps the
 * year in a solar date or passes a lunar one to a LunarConverter. The overload without a converter
 * makes a plain one for a single call. A CachedLunarConverter passed in by the caller gives the
 * same texts but keeps each month's first day between calls.
 */
#include "calendar/this_year_date.h"

#include "calendar/solar_lunar.h"
#include "store/table_cursor.h"
#include "text/text_utils.h"

#include <QDate>

namespace kelda {
namespace {

const QString kSolar = QStringLiteral("양");
const QString kLunar = QStringLiteral("음");

bool isDigits(const QString& text, qsizetype from, qsizetype count)
{
    for (qsizetype i = from; i < from + count; ++i)
        if (text[i] < u'0' || text[i] > u'9')
            return false;
    return true;
}

// "YYYY-MM-DD" with plain digits in the places TSolarLunar reads (separators not looked at).
std::optional<solarlunar::Date> plainDate(const QString& text)
{
    // The length test comes first, so the fixed positions read by isDigits exist. Only the shape
    // is checked here: "2024-13-45" passes, and the callers test ranges themselves.
    if (text.size() != 10 || !isDigits(text, 0, 4) || !isDigits(text, 5, 2) || !isDigits(text, 8, 2))
        return std::nullopt;
    return solarlunar::Date{text.left(4).toInt(), text.mid(5, 2).toInt(), text.mid(8, 2).toInt()};
}

} // namespace

QString LunarConverter::lunarToSolar(const QString& lunarDate)
{
    return OrdinaryLunarToSolar(lunarDate);
}

bool IsEmptyDateText(const QString& date)
{
    for (QChar c : date)
        if (c != u' ' && c != u'-')
            return false;
    return true;
}

void WriteDateText(TableCursor& row, const QString& field, const QString& date)
{
    const QString stored = row.text(field);
    if (stored == date)
        return;
    // Only a row in Edit state keeps its own blank spelling; in any other state a differing blank
    // text is written to the field.
    if (row.state() == TableCursor::State::Edit && IsEmptyDateText(stored) && IsEmptyDateText(date))
        return;
    row.setValue(field, date);
}

bool IsLunarDateText(const QString& date)
{
    const std::optional<solarlunar::Date> d = plainDate(date);
    return d && date[4] == u'-' && date[7] == u'-' && d->year >= 1 && d->month >= 1 && d->month <= 12 && d->day >= 1
           && d->day <= 30;
}

bool IsDateOfCalendar(const QString& date, const QString& flag)
{
    return flag == kLunar ? IsLunarDateText(date) : IsDateText(date);
}

std::optional<QString> RefuseDateBox(const QString& box, const QString& date, const QString& flag)
{
    if (IsEmptyDateText(date) || IsDateOfCalendar(date, flag))
        return std::nullopt;
    return box + QStringLiteral(" 날짜가 올바르지 않습니다.");
}

std::optional<QString> ThisYearDate(const QString& date, const QString& flag, int year)
{
    LunarConverter converter;
    return ThisYearDate(date, flag, year, converter);
}

std::optional<QString> ThisYearDate(const QString& date, const QString& flag, int year, LunarConverter& converter)
{
    // The size test ensures that the month and day part cut out below has all six characters.
    if (IsEmptyDateText(date) || date.size() < 10 || (flag != kSolar && flag != kLunar) || !IsDateOfCalendar(date, flag))
        return std::nullopt;
    const QString y = QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'));
    // Keeps the leading hyphen: "1980-12-15" gives "-12-15", ready to follow a four-digit year.
    const QString md = date.mid(4, 6);
    if (flag == kSolar)
        return y + md;
    try {
        QString solar = converter.lunarToSolar(y + md);
        // Comparing as text works because both sides are zero-padded with the year first. For
        // 2024, lunar "2024-12-15" converts to "2025-01-14", which is past "2024-12-31", so
        // "2023-12-15" is converted instead and gives "2024-01-25".
        if (solar > y + QStringLiteral("-12-31")) {
            const QString previous = QStringLiteral("%1").arg(year - 1, 4, 10, QLatin1Char('0'));
            solar = converter.lunarToSolar(previous + md);
        }
        // A failed conversion comes back as a text of year 0000, not as an exception. Testing here
        // covers both the first attempt and the one for the previous year.
        if (solar.size() != 10 || solar.startsWith(QLatin1String("0000")))
            return std::nullopt;
        return solar;
    } catch (const SolarLunarConversionError&) {
        return std::nullopt;
    }
}

std::optional<int> CountingAge(const QString& birthDay, int year)
{
    bool ok = false;
    const int born = birthDay.left(4).toInt(&ok);
    if (!ok)
        return std::nullopt;
    // Born in 1980, the age in 2024 is 2024 - 1980 + 1 = 45; in the birth year itself it is 1.
    return year - born + 1;
}

QString CachedLunarConverter::lunarToSolar(const QString& lunarDate)
{
    using solarlunar::Date;
    const std::optional<Date> lunar = plainDate(lunarDate);
    // Outside these years the calendar arithmetic of the routines and QDate may part.
    if (!lunar || lunar->year < 1000 || lunar->year > 3999)
        return LunarConverter::lunarToSolar(lunarDate);

    const MonthKey key{lunar->year, lunar->month};
    // A month that fails is stored too, as an all-zero Date, so it is not tried again and still
    // counts in monthsConverted().
    auto it = months_.find(key);
    if (it == months_.end())
        it = months_.insert(key, solarlunar::LunarToSolar(lunar->year, lunar->month, 1, false));
    // Which month answers does not depend on the day: a month that cannot be converted fails
    // for every day, and day d of one that can lies d - 1 days after its first (a day beyond
    // the month's length runs into the next month, as the routine counts it too).
    if (it.value() == Date{})
        return solarlunar::dateText(Date{});
    // Day 1 adds nothing; day 30 adds 29 days, which in a 29-day month lands on the first of the
    // next.
    const QDate day = QDate(it->year, it->month, it->day).addDays(lunar->day - 1);
    return solarlunar::dateText(day.year(), day.month(), day.day());
}

} // namespace kelda
