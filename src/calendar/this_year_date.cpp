#include "calendar/this_year_date.h"

#include "calendar/solar_lunar.h"

namespace kelda {

bool IsEmptyDateText(const QString& date)
{
    for (QChar c : date)
        if (c != u' ' && c != u'-')
            return false;
    return true;
}

std::optional<QString> ThisYearDate(const QString& date, const QString& flag, int year, TSolarLunar& converter)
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
        converter.setLunarDate(y + md);
        QString solar = converter.solarDate();
        if (solar > y + QStringLiteral("-12-31")) {
            const QString previous = QStringLiteral("%1").arg(year - 1, 4, 10, QLatin1Char('0'));
            converter.setLunarDate(previous + md);
            solar = converter.solarDate();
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

} // namespace kelda
