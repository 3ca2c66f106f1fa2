// kelda-calendar: the solar-lunar converter on the command line.
//   kelda-calendar [options] solar YYYY-MM-DD        lunar date, leap flag, month length, weekday,
//                                                    mansion and the seven display texts
//   kelda-calendar [options] lunar YYYY-MM-DD [leap] the solar date (0000-00-00: no such date)
//   kelda-calendar [options] range FROM TO           per solar day: "YYYY-MM-DD ly lm ld leap"
//   kelda-calendar holidays YEAR                     the days off of the year in date order,
//                                                    "YYYY-MM-DD<TAB>name" (one-off days off from
//                                                    "Holidays.txt" in the program home included)
// Options: --astronomy  compute every lunar date, also where the KASI table reaches
//          --literal    run every search step by step (slow; the reference for the fast path)
#include "calendar/holidays.h"
#include "calendar/solar_lunar.h"
#include "platform/console.h"

#include <QCoreApplication>
#include <QDate>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <optional>
#include <string>

using namespace kelda;
using namespace kelda::solarlunar;

namespace {

int usage()
{
    writeConsole(stderr, QStringLiteral("사용법: kelda-calendar [--astronomy] [--literal] solar YYYY-MM-DD\n"
                                        "        kelda-calendar [--astronomy] [--literal] lunar YYYY-MM-DD [leap]\n"
                                        "        kelda-calendar [--astronomy] [--literal] range 시작일 끝일\n"
                                        "        kelda-calendar holidays 연도\n"));
    return 2;
}

std::optional<Date> parseDate(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^(-?\\d{1,4})-(\\d{1,2})-(\\d{1,2})$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    return Date{m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()};
}

void print(const QString& line)
{
    writeConsole(stdout, line + QLatin1Char('\n'));
}

} // namespace

int main(int argc, char** argv)
{
    // For the program home (the one-off days off) when KELDA_HOME does not name it.
    QCoreApplication app(argc, argv);
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    Method method;
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
        const QString option = args.takeFirst();
        if (option == QLatin1String("--astronomy"))
            method.kasiTable = false;
        else if (option == QLatin1String("--literal"))
            method.literal = true;
        else
            return usage();
    }
    if (args.size() < 2)
        return usage();
    const QString command = args[0];

    if (command == QLatin1String("solar") && args.size() == 2) {
        const std::optional<Date> date = parseDate(args[1]);
        if (!date)
            return usage();
        const DayDescription day = describeSolarDay(*date, method);
        print(QStringLiteral("lunar: ") + dateText(day.lunar.year, day.lunar.month, day.lunar.day));
        print(QStringLiteral("leap: %1").arg(day.lunar.leap ? 1 : 0));
        print(QStringLiteral("length: %1").arg(day.lunar.monthLength));
        print(QStringLiteral("weekday: ") + day.weekday);
        print(QStringLiteral("mansion: ") + day.mansion);
        for (size_t i = 0; i < day.texts.size(); ++i)
            print(QStringLiteral("zStr%1: ").arg(i + 1) + day.texts[i]);
        return 0;
    }
    if (command == QLatin1String("lunar") && (args.size() == 2 || args.size() == 3)) {
        const std::optional<Date> date = parseDate(args[1]);
        if (!date)
            return usage();
        bool leap = false;
        if (args.size() == 3) {
            if (args[2] != QLatin1String("leap") && args[2] != QLatin1String("1") && args[2] != QLatin1String("0"))
                return usage();
            leap = args[2] != QLatin1String("0");
        }
        print(dateText(LunarToSolar(date->year, date->month, date->day, leap, method)));
        return 0;
    }
    if (command == QLatin1String("range") && args.size() == 3) {
        const QDate from = QDate::fromString(args[1], Qt::ISODate);
        const QDate to = QDate::fromString(args[2], Qt::ISODate);
        if (!from.isValid() || !to.isValid())
            return usage();
        std::string out;
        for (QDate d = from; d <= to; d = d.addDays(1)) {
            const LunarDay lunar = SolarToLunar({d.year(), d.month(), d.day()}, method);
            out += QStringLiteral("%1 %2 %3 %4 %5\n")
                       .arg(d.toString(Qt::ISODate))
                       .arg(lunar.year)
                       .arg(lunar.month)
                       .arg(lunar.day)
                       .arg(lunar.leap ? 1 : 0)
                       .toStdString();
            if (out.size() > (1 << 16)) {
                std::fwrite(out.data(), 1, out.size(), stdout);
                out.clear();
            }
        }
        std::fwrite(out.data(), 1, out.size(), stdout);
        return 0;
    }
    if (command == QLatin1String("holidays") && args.size() == 2) {
        bool ok = false;
        const int year = args[1].toInt(&ok);
        if (!ok || year < 1 || year > 9999)
            return usage();
        for (const DayOff& day : BuildHolidayTable(year).daysOff())
            print(day.date.toString(Qt::ISODate) + u'\t' + day.name);
        return 0;
    }
    return usage();
}
