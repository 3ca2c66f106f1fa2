#include "calendar/solar_lunar.h"

#include "text/clock.h"

#include <QDate>

namespace kelda {
namespace solarlunar {
namespace {

// The program fixes its date separator to "-" at start-up, whatever the machine's settings.
constexpr QChar kDateSeparator = u'-';

constexpr std::array<const char16_t*, 10> kStems{u"甲", u"乙", u"丙", u"丁", u"戊", u"己", u"庚", u"辛", u"壬", u"癸"};
constexpr std::array<const char16_t*, 12> kBranches{u"子", u"丑", u"寅", u"卯", u"辰", u"巳",
                                                    u"午", u"未", u"申", u"酉", u"戌", u"亥"};
constexpr std::array<const char16_t*, 7> kWeekdays{u"일요일", u"월요일", u"화요일", u"수요일",
                                                   u"목요일", u"금요일", u"토요일"};
constexpr std::array<const char16_t*, 28> kMansions{u"角", u"亢", u"저", u"房", u"心", u"尾", u"箕",
                                                    u"斗", u"牛", u"女", u"虛", u"危", u"室", u"壁",
                                                    u"奎", u"누", u"胃", u"昴", u"畢", u"자", u"參",
                                                    u"井", u"鬼", u"柳", u"星", u"張", u"翼", u"진"};
constexpr std::array<const char16_t*, 25> kTerms{
    u"입춘", u"우수", u"경칩", u"춘분", u"청명", u"곡우", u"입하", u"소만", u"망종",
    u"하지", u"소서", u"대서", u"입추", u"처서", u"백로", u"추분", u"한로", u"상강",
    u"입동", u"소설", u"대설", u"동지", u"소한", u"대한", u"입춘"};

QString padded(int value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

// "2003년 10월 09일 01시 54분"
QString instantText(const Instant& t)
{
    return padded(t.year, 4) + QStringLiteral("년 ") + padded(t.month, 2) + QStringLiteral("월 ") + padded(t.day, 2) + QStringLiteral("일 ") + padded(t.hour, 2)
           + QStringLiteral("시 ") + padded(t.minute, 2) + QStringLiteral("분");
}

QString termText(const QString& caption, const SolarTerm& term)
{
    return caption + termName(term.index) + QStringLiteral(" 양력") + instantText(term.at);
}

QString phaseText(const QString& caption, const Instant& t)
{
    return caption + instantText(t) + QLatin1Char(' ');
}

int integerPart(const QString& text, qsizetype from, qsizetype length)
{
    const QString part = text.mid(from, length);
    // Leading blanks and a sign are accepted, as by the usual text-to-integer conversion.
    qsizetype i = 0;
    while (i < part.size() && part[i] == u' ')
        ++i;
    if (i < part.size() && (part[i] == u'+' || part[i] == u'-'))
        ++i;
    bool ok = i < part.size();
    for (qsizetype k = i; ok && k < part.size(); ++k)
        ok = part[k] >= u'0' && part[k] <= u'9';
    if (!ok)
        throw SolarLunarConversionError(QStringLiteral("'%1' is not a valid integer value").arg(part).toStdString());
    return part.trimmed().toInt();
}

// Year, month and day by position; the separators are not looked at.
Date parseDateText(const QString& text)
{
    return {integerPart(text, 0, 4), integerPart(text, 5, 2), integerPart(text, 8, 2)};
}

} // namespace

QString sexagenaryName(int index)
{
    return QString::fromUtf16(kStems[size_t(index % 10)]) + QString::fromUtf16(kBranches[size_t(index % 12)]);
}

QString weekdayName(int index)
{
    return QString::fromUtf16(kWeekdays[size_t(index)]);
}

QString mansionName(int index)
{
    return QString::fromUtf16(kMansions[size_t(index)]);
}

QString termName(int index)
{
    return QString::fromUtf16(kTerms[size_t(index)]);
}

QString dateText(int year, int month, int day)
{
    return padded(year, 4) + kDateSeparator + padded(month, 2) + kDateSeparator + padded(day, 2);
}

DayDescription describeSolarDay(const Date& date, const Method& method)
{
    DayDescription out;
    out.lunar = SolarToLunar(date, method);
    out.weekday = weekdayName(WeekdayIndex(date));
    out.mansion = mansionName(MansionIndex(date));

    const Instant evening = Instant::at(date, 23, 25);
    const Pillars pillars = SexagenaryPillars(evening, method);
    out.texts[0] = sexagenaryName(pillars.year) + QStringLiteral("년 ") + sexagenaryName(pillars.month) + QStringLiteral("월 ")
                   + sexagenaryName(pillars.day) + QStringLiteral("일");

    const MonthTerms terms = SolarTermsOfMonth(evening, method);
    out.texts[1] = termText(QStringLiteral("이번달 절입 : "), terms[0]);
    out.texts[2] = termText(QStringLiteral("이번달 중기 : "), terms[1]);
    out.texts[3] = termText(QStringLiteral("다음달 절입 : "), terms[2]);

    const MoonPhaseInstants phases = MoonPhases(date, method);
    out.texts[4] = phaseText(QStringLiteral("이번달 합삭일시 : 양력 "), phases.newMoon);
    out.texts[5] = phaseText(QStringLiteral("이번달   망일시 : 양력 "), phases.fullMoon);
    out.texts[6] = phaseText(QStringLiteral("다음달 합삭일시 : 양력 "), phases.nextNewMoon);
    return out;
}

} // namespace solarlunar

using namespace solarlunar;

namespace {

QString lunarTextToSolar(const QString& lunarDate, bool leap)
{
    const Date lunar = parseDateText(lunarDate);
    return dateText(LunarToSolar(lunar.year, lunar.month, lunar.day, leap));
}

} // namespace

QString OrdinaryLunarToSolar(const QString& lunarDate)
{
    if (lunarDate.size() != 10)
        return QString("");
    return lunarTextToSolar(lunarDate, false);
}

TSolarLunar::TSolarLunar(QObject* parent) : QObject(parent)
{
    const QDate today = Today();
    writeSolarDate(dateText(today.year(), today.month(), today.day()));
}

// Runs one property write and then tells what it changed, also when the write throws.
template <typename Write> void TSolarLunar::changeInputs(Write write)
{
    const Inputs before = inputs();
    bool recomputed = false;
    const auto notify = [&] {
        if (solarDate_ != before.solarDate)
            emit solarDateChanged(solarDate_);
        if (lunarDate_ != before.lunarDate)
            emit lunarDateChanged(lunarDate_);
        if (intercalaryMoon_ != before.intercalaryMoon)
            emit intercalaryMoonChanged(intercalaryMoon_);
        if (recomputed)
            emit OnChange();
    };
    try {
        recomputed = write();
    } catch (...) {
        notify();
        throw;
    }
    notify();
}

void TSolarLunar::setSolarDate(const QString& text)
{
    changeInputs([&] { return writeSolarDate(text); });
}

void TSolarLunar::setLunarDate(const QString& text)
{
    changeInputs([&] { return writeLunarDate(text); });
}

void TSolarLunar::setIntercalaryMoon(bool leap)
{
    changeInputs([&] {
        intercalaryMoon_ = leap;
        return writeLunarDate(lunarDate_);
    });
}

bool TSolarLunar::writeSolarDate(const QString& text)
{
    if (text.size() != 10) {
        lunarDate_.clear();
        return false;
    }
    solarDate_ = text;
    const DayDescription day = describeSolarDay(parseDateText(text));
    lunarDate_ = dateText(day.lunar.year, day.lunar.month, day.lunar.day);
    intercalaryMoon_ = day.lunar.leap;
    largeMonthBool_ = day.lunar.monthLength == 30;
    weekDayStr_ = day.weekday;
    s28DayStr_ = day.mansion;
    zStr_ = day.texts;
    return true;
}

bool TSolarLunar::writeLunarDate(const QString& text)
{
    if (text.size() != 10) {
        solarDate_.clear();
        return false;
    }
    lunarDate_ = text;
    return writeSolarDate(lunarTextToSolar(text, intercalaryMoon_));
}

} // namespace kelda
