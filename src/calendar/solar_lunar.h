#pragma once
// TSolarLunar: the solar-lunar converter that every screen needing one creates for itself.
// Writing SolarDate derives everything else; writing LunarDate converts it to a solar date
// (asking for the leap month when IntercalaryMoon is set) and writes that.
#include "calendar/solar_lunar_routines.h"

#include <QObject>
#include <QString>

#include <array>
#include <stdexcept>

namespace kelda {

// A date text whose year, month or day is not a number.
class SolarLunarConversionError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

namespace solarlunar {

QString sexagenaryName(int index); // 0..59, "甲子" .. "癸亥"
QString weekdayName(int index);    // 0..6, "일요일" .. "토요일"
QString mansionName(int index);    // 0..27
QString termName(int index);       // 0..24, "입춘" .. "입춘"

// Everything a solar date yields.
struct DayDescription {
    LunarDay lunar;
    QString weekday;
    QString mansion;
    std::array<QString, 7> texts; // zStr1 .. zStr7
    friend bool operator==(const DayDescription&, const DayDescription&) = default;
};
DayDescription describeSolarDay(const Date& date, const Method& method = {});

// Dates as the program writes them: 4-digit year, 2-digit month and day, "-" between.
QString dateText(int year, int month, int day);
inline QString dateText(const Date& d) { return dateText(d.year, d.month, d.day); }

} // namespace solarlunar

// The solar date of a lunar date text in the ordinary month of its number, as TSolarLunar
// gives it with IntercalaryMoon false: what a stored birthday or anniversary means, since none
// carries a leap flag. A day past the month's end runs into the month after it (which may be
// the leap month). "0000-00-00" when the month cannot be converted; empty for a text that is
// not 10 characters long. Throws SolarLunarConversionError when year, month or day is not a
// number.
QString OrdinaryLunarToSolar(const QString& lunarDate);

class TSolarLunar : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString SolarDate READ solarDate WRITE setSolarDate NOTIFY solarDateChanged)
    Q_PROPERTY(QString WeekDayStr READ weekDayStr NOTIFY OnChange)
    Q_PROPERTY(QString S28DayStr READ s28DayStr NOTIFY OnChange)
    Q_PROPERTY(QString LunarDate READ lunarDate WRITE setLunarDate NOTIFY lunarDateChanged)
    Q_PROPERTY(bool IntercalaryMoon READ intercalaryMoon WRITE setIntercalaryMoon NOTIFY intercalaryMoonChanged)
    Q_PROPERTY(bool LargeMonthBool READ largeMonthBool NOTIFY OnChange)
    Q_PROPERTY(QString zStr1 READ zStr1 NOTIFY OnChange)
    Q_PROPERTY(QString zStr2 READ zStr2 NOTIFY OnChange)
    Q_PROPERTY(QString zStr3 READ zStr3 NOTIFY OnChange)
    Q_PROPERTY(QString zStr4 READ zStr4 NOTIFY OnChange)
    Q_PROPERTY(QString zStr5 READ zStr5 NOTIFY OnChange)
    Q_PROPERTY(QString zStr6 READ zStr6 NOTIFY OnChange)
    Q_PROPERTY(QString zStr7 READ zStr7 NOTIFY OnChange)

public:
    // Starts on the program's today (text/clock.h).
    explicit TSolarLunar(QObject* parent = nullptr);

    QString solarDate() const { return solarDate_; }
    QString weekDayStr() const { return weekDayStr_; }
    QString s28DayStr() const { return s28DayStr_; }
    QString lunarDate() const { return lunarDate_; }
    bool intercalaryMoon() const { return intercalaryMoon_; }
    bool largeMonthBool() const { return largeMonthBool_; }
    QString zStr1() const { return zStr_[0]; }
    QString zStr2() const { return zStr_[1]; }
    QString zStr3() const { return zStr_[2]; }
    QString zStr4() const { return zStr_[3]; }
    QString zStr5() const { return zStr_[4]; }
    QString zStr6() const { return zStr_[5]; }
    QString zStr7() const { return zStr_[6]; }

    // A text that is not 10 characters long empties LunarDate and changes nothing else.
    // Throws SolarLunarConversionError when year, month or day is not a number.
    void setSolarDate(const QString& text);
    // A text that is not 10 characters long empties SolarDate and changes nothing else.
    // Throws SolarLunarConversionError when year, month or day is not a number.
    void setLunarDate(const QString& text);
    // Stores the flag and converts the current LunarDate again.
    void setIntercalaryMoon(bool leap);

signals:
    // After every recomputation from a solar date.
    void OnChange();
    void solarDateChanged(const QString& solarDate);
    void lunarDateChanged(const QString& lunarDate);
    void intercalaryMoonChanged(bool leap);

private:
    struct Inputs {
        QString solarDate;
        QString lunarDate;
        bool intercalaryMoon;
    };
    Inputs inputs() const { return {solarDate_, lunarDate_, intercalaryMoon_}; }
    template <typename Write> void changeInputs(Write write);
    bool writeSolarDate(const QString& text);
    bool writeLunarDate(const QString& text);

    QString solarDate_;
    QString weekDayStr_;
    QString s28DayStr_;
    QString lunarDate_;
    bool intercalaryMoon_ = false;
    bool largeMonthBool_ = false;
    std::array<QString, 7> zStr_;
};

} // namespace kelda
