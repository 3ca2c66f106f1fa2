#include "calendar/this_year_date.h"

#include "calendar/solar_lunar.h"

#include <QDate>

namespace kelda {
namespace {

// One TSolarLunar as a LunarConverter.
class SolarLunarConverter : public LunarConverter {
public:
    explicit SolarLunarConverter(TSolarLunar& converter) : converter_(converter) {}
    QString lunarToSolar(const QString& lunarDate) override
    {
        converter_.setLunarDate(lunarDate);
        return converter_.solarDate();
    }

private:
    TSolarLunar& converter_;
};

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
    if (text.size() != 10 || !isDigits(text, 0, 4) || !isDigits(text, 5, 2) || !isDigits(text, 8, 2))
        return std::nullopt;
    return solarlunar::Date{text.left(4).toInt(), text.mid(5, 2).toInt(), text.mid(8, 2).toInt()};
}

} // namespace

bool IsEmptyDateText(const QString& date)
{
    for (QChar c : date)
        if (c != u' ' && c != u'-')
            return false;
    return true;
}

std::optional<QString> ThisYearDate(const QString& date, const QString& flag, int year, TSolarLunar& converter)
{
    SolarLunarConverter adapter(converter);
    return ThisYearDate(date, flag, year, adapter);
}

std::optional<QString> ThisYearDate(const QString& date, const QString& flag, int year, LunarConverter& converter)
{
    if (IsEmptyDateText(date) || date.size() < 10)
        return std::nullopt;
    const QString y = QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'));
    const QString md = date.mid(4, 6);
    if (flag == QStringLiteral("양"))
        return y + md;
    if (flag != QStringLiteral("음"))
        return std::nullopt;
    try {
        QString solar = converter.lunarToSolar(y + md);
        if (solar > y + QStringLiteral("-12-31")) {
            const QString previous = QStringLiteral("%1").arg(year - 1, 4, 10, QLatin1Char('0'));
            solar = converter.lunarToSolar(previous + md);
        }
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
    return year - born + 1;
}

CachedLunarConverter::CachedLunarConverter() = default;
CachedLunarConverter::~CachedLunarConverter() = default;

QString CachedLunarConverter::lunarToSolar(const QString& lunarDate)
{
    using solarlunar::Date;
    const std::optional<Date> lunar = plainDate(lunarDate);
    // Outside these years the calendar arithmetic of the routines and QDate may part.
    if (!lunar || lunar->year < 1000 || lunar->year > 3999)
        return viaConverter(lunarDate);

    const MonthKey key{lunar->year, lunar->month, leap_};
    auto it = months_.find(key);
    if (it == months_.end())
        it = months_.insert(key, solarlunar::LunarToSolar(lunar->year, lunar->month, 1, leap_));
    // Which month answers does not depend on the day: a month that cannot be converted fails
    // for every day, and day d of one that can lies d - 1 days after its first (a day beyond
    // the month's length runs into the next month, as the routine counts it too).
    Date solar;
    if (!(it.value() == Date{})) {
        const QDate day = QDate(it->year, it->month, it->day).addDays(lunar->day - 1);
        solar = {day.year(), day.month(), day.day()};
    }
    const QString text = solarlunar::dateText(solar);
    leap_ = leapOfSolar(solar);
    lastSolar_ = text;
    return text;
}

bool CachedLunarConverter::leapOfSolar(const solarlunar::Date& date)
{
    if (date == solarlunar::Date{}) {
        if (!leapOfZero_)
            leapOfZero_ = solarlunar::SolarToLunar(date).leap;
        return *leapOfZero_;
    }
    const qint64 day = QDate(date.year, date.month, date.day).toJulianDay();
    auto it = leapOfDay_.find(day);
    if (it == leapOfDay_.end())
        it = leapOfDay_.insert(day, solarlunar::SolarToLunar(date).leap);
    return it.value();
}

QString CachedLunarConverter::viaConverter(const QString& lunarDate)
{
    if (!converter_)
        converter_ = std::make_unique<TSolarLunar>();
    // Bring the converter to the run's leap flag: writing the solar date that gave the flag
    // derives it again (a date of an ordinary month for the starting flag false).
    if (converter_->intercalaryMoon() != leap_)
        converter_->setSolarDate(lastSolar_.isEmpty() ? QStringLiteral("2000-01-01") : lastSolar_);
    converter_->setLunarDate(lunarDate); // throws before anything changes
    const QString solar = converter_->solarDate();
    if (lunarDate.size() == 10) {
        leap_ = converter_->intercalaryMoon();
        lastSolar_ = solar;
    }
    return solar;
}

} // namespace kelda
