// TSolarLunar as the screens use it: property writes, what they derive and what they signal.
#include "calendar/solar_lunar.h"
#include "calendar_test_support.h"
#include "fixed_clock.h"

#include <QDate>
#include <QMetaProperty>
#include <QSignalSpy>

#include <gtest/gtest.h>

using kelda::TSolarLunar;

namespace {

struct SolarDayCase {
    const char* solar;
    const char* lunar;
    bool leap;
    bool large;
    const char* weekday;
    const char* mansion;
    std::array<const char*, 7> texts;
};

void PrintTo(const SolarDayCase& c, std::ostream* os)
{
    *os << c.solar;
}

class SolarDayTest : public ::testing::TestWithParam<SolarDayCase> {};

TEST_P(SolarDayTest, SolarDateWriteDerivesEveryOutput)
{
    const SolarDayCase& c = GetParam();
    TSolarLunar converter;
    converter.setSolarDate(QString::fromUtf8(c.solar));
    EXPECT_EQ(converter.solarDate(), QString::fromUtf8(c.solar));
    EXPECT_EQ(converter.lunarDate(), QString::fromUtf8(c.lunar));
    EXPECT_EQ(converter.intercalaryMoon(), c.leap);
    EXPECT_EQ(converter.largeMonthBool(), c.large);
    EXPECT_EQ(converter.weekDayStr(), QString::fromUtf8(c.weekday));
    EXPECT_EQ(converter.s28DayStr(), QString::fromUtf8(c.mansion));
    for (int i = 0; i < 7; ++i) {
        const QByteArray name = "zStr" + QByteArray::number(i + 1);
        EXPECT_EQ(converter.property(name.constData()).toString(), QString::fromUtf8(c.texts[size_t(i)])) << name.constData();
    }
}

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, SolarDayTest,
    ::testing::Values(
        SolarDayCase{"2003-10-15", "2003-09-20", false, false, "수요일", "진",
                     {"癸未년 壬戌월 辛酉일", "이번달 절입 : 한로 양력2003년 10월 09일 01시 54분",
                      "이번달 중기 : 상강 양력2003년 10월 24일 04시 56분",
                      "다음달 절입 : 입동 양력2003년 11월 08일 05시 01분",
                      "이번달 합삭일시 : 양력 2003년 09월 26일 12시 19분 ",
                      "이번달   망일시 : 양력 2003년 10월 10일 16시 34분 ",
                      "다음달 합삭일시 : 양력 2003년 10월 25일 21시 54분 "}},
        SolarDayCase{"2004-03-03", "2004-02-13", false, true, "수요일", "진",
                     {"甲申년 丙寅월 辛巳일", "이번달 절입 : 입춘 양력2004년 02월 04일 20시 40분",
                      "이번달 중기 : 우수 양력2004년 02월 19일 16시 35분",
                      "다음달 절입 : 경칩 양력2004년 03월 05일 14시 43분",
                      "이번달 합삭일시 : 양력 2004년 02월 20일 18시 09분 ",
                      "이번달   망일시 : 양력 2004년 03월 07일 08시 36분 ",
                      "다음달 합삭일시 : 양력 2004년 03월 21일 07시 42분 "}}),
    [](const ::testing::TestParamInfo<SolarDayCase>& info) { return QString::fromLatin1(info.param.solar).replace(u'-', u'_').toStdString(); });

struct LeapStartCase {
    const char* solar;
    const char* lunar; // first day of a leap month
};

TEST(SolarLunar, LeapMonthsStartWhereTheCalendarPutsThem)
{
    const LeapStartCase cases[] = {{"2004-03-21", "2004-02-01"}, {"2009-06-23", "2009-05-01"},
                                   {"2012-04-21", "2012-03-01"}, {"2014-10-24", "2014-09-01"},
                                   {"2017-06-24", "2017-05-01"}, {"2020-05-23", "2020-04-01"},
                                   {"2023-03-22", "2023-02-01"}};
    TSolarLunar converter;
    for (const LeapStartCase& c : cases) {
        converter.setSolarDate(QString::fromLatin1(c.solar));
        EXPECT_EQ(converter.lunarDate(), QString::fromLatin1(c.lunar)) << c.solar;
        EXPECT_TRUE(converter.intercalaryMoon()) << c.solar;
        // The day before still belongs to the ordinary month of the same number.
        const QDate before = QDate::fromString(QString::fromLatin1(c.solar), Qt::ISODate).addDays(-1);
        converter.setSolarDate(before.toString(Qt::ISODate));
        EXPECT_EQ(converter.lunarDate().left(8), QString::fromLatin1(c.lunar).left(8)) << c.solar;
        EXPECT_FALSE(converter.intercalaryMoon()) << c.solar;
    }
}

struct LunarWriteCase {
    const char* lunar;
    bool leap;
    const char* solar;
};

TEST(SolarLunar, LunarDateWriteGivesTheSolarDate)
{
    const LunarWriteCase cases[] = {
        {"2004-02-13", false, "2004-03-03"}, {"2004-02-13", true, "2004-04-02"},
        {"2029-11-28", false, "2030-01-01"}, {"2004-01-01", false, "2004-01-22"},
        {"2003-08-15", false, "2003-09-11"},
        {"2003-08-15", true, "2003-09-11"},  // no leap 8th month in 2003: the ordinary one
        {"2029-12-01", false, "2030-01-04"}, // a twelfth month beginning in January
    };
    for (const LunarWriteCase& c : cases) {
        TSolarLunar converter;
        converter.setSolarDate(QStringLiteral("2003-10-15")); // not in a leap month
        converter.setLunarDate(QString::fromLatin1(c.lunar));
        // Asking for the leap month converts the lunar date again.
        if (c.leap)
            converter.setIntercalaryMoon(true);
        EXPECT_EQ(converter.solarDate(), QString::fromLatin1(c.solar)) << c.lunar << " leap " << c.leap;
    }
}

TEST(SolarLunar, ADayBeyondTheMonthRunsIntoTheNext)
{
    TSolarLunar converter;
    converter.setSolarDate(QStringLiteral("2004-01-22")); // lunar 2004-01-01
    ASSERT_FALSE(converter.largeMonthBool());             // 29 days
    converter.setLunarDate(QStringLiteral("2004-01-30"));
    EXPECT_EQ(converter.lunarDate(), QStringLiteral("2004-02-01"));
}

TEST(SolarLunar, TwelfthMonthStartingInJanuaryBelongsToThePreviousYear)
{
    TSolarLunar converter;
    converter.setSolarDate(QStringLiteral("2004-01-21")); // the day before lunar new year 2004
    EXPECT_EQ(converter.lunarDate(), QStringLiteral("2003-12-30"));
    converter.setSolarDate(QStringLiteral("2030-01-04")); // lunar 2029-12-01
    EXPECT_EQ(converter.lunarDate(), QStringLiteral("2029-12-01"));
}

TEST(SolarLunar, DatesPastTheEndOfAMonthCountOn)
{
    // The separators and ranges are not checked: the day count simply runs on.
    const std::pair<const char*, const char*> cases[] = {
        {"2003-02-30", "2003-03-02"}, {"2004-02-30", "2004-03-01"}, {"2003-13-01", "2004-01-01"},
        {"2004-00-15", "2004-01-15"}, {"2003-09-31", "2003-10-01"}};
    for (const auto& [unusual, plain] : cases) {
        TSolarLunar a;
        TSolarLunar b;
        a.setSolarDate(QString::fromLatin1(unusual));
        b.setSolarDate(QString::fromLatin1(plain));
        EXPECT_EQ(a.lunarDate(), b.lunarDate()) << unusual;
        EXPECT_EQ(a.weekDayStr(), b.weekDayStr()) << unusual;
        EXPECT_EQ(a.s28DayStr(), b.s28DayStr()) << unusual;
        for (const char* name : {"zStr1", "zStr2", "zStr5", "zStr6", "zStr7"})
            EXPECT_EQ(a.property(name), b.property(name)) << unusual << " " << name;
    }
}

TEST(SolarLunar, OnlyTenCharacterTextsAreConverted)
{
    for (const QString& text : {QStringLiteral("2003-10-1"), QStringLiteral("2003-10-155"), QString()}) {
        TSolarLunar converter;
        converter.setSolarDate(QStringLiteral("2003-10-15"));
        const QString zStr7 = converter.zStr7();
        QSignalSpy changes(&converter, &TSolarLunar::OnChange);
        converter.setSolarDate(text);
        EXPECT_EQ(converter.lunarDate(), QString()) << qPrintable(text);
        EXPECT_EQ(converter.solarDate(), QStringLiteral("2003-10-15"));
        EXPECT_EQ(converter.weekDayStr(), QStringLiteral("수요일"));
        EXPECT_EQ(converter.zStr7(), zStr7);
        EXPECT_EQ(changes.count(), 0);

        converter.setSolarDate(QStringLiteral("2003-10-15"));
        converter.setLunarDate(text);
        EXPECT_EQ(converter.solarDate(), QString()) << qPrintable(text);
        EXPECT_EQ(converter.lunarDate(), QStringLiteral("2003-09-20"));
        EXPECT_EQ(converter.zStr7(), zStr7);
    }
}

TEST(SolarLunar, SeparatorsAreNotExamined)
{
    TSolarLunar converter;
    converter.setSolarDate(QStringLiteral("2003/10.15"));
    EXPECT_EQ(converter.solarDate(), QStringLiteral("2003/10.15"));
    EXPECT_EQ(converter.lunarDate(), QStringLiteral("2003-09-20"));
}

TEST(SolarLunar, ANonNumericPartIsAConversionError)
{
    TSolarLunar converter;
    converter.setSolarDate(QStringLiteral("2003-10-15"));
    EXPECT_THROW(converter.setSolarDate(QStringLiteral("    -  -  ")), kelda::SolarLunarConversionError);
    EXPECT_EQ(converter.solarDate(), QStringLiteral("    -  -  ")); // stored before it is read
    EXPECT_EQ(converter.lunarDate(), QStringLiteral("2003-09-20"));
    EXPECT_THROW(converter.setLunarDate(QStringLiteral("2003-1x-15")), kelda::SolarLunarConversionError);
    EXPECT_EQ(converter.lunarDate(), QStringLiteral("2003-1x-15"));
}

TEST(SolarLunar, LeapFlagOfOneLunarWriteIsUsedByTheNext)
{
    TSolarLunar converter;
    converter.setIntercalaryMoon(false);
    converter.setLunarDate(QStringLiteral("2004-02-13"));
    EXPECT_EQ(converter.solarDate(), QStringLiteral("2004-03-03"));

    // Setting the flag converts the current lunar date again, now into the leap month.
    converter.setIntercalaryMoon(true);
    EXPECT_EQ(converter.solarDate(), QStringLiteral("2004-04-02"));
    EXPECT_TRUE(converter.intercalaryMoon());

    // The flag derived back from the leap month stays set for the next write.
    converter.setLunarDate(QStringLiteral("2004-02-20"));
    EXPECT_EQ(converter.solarDate(), QStringLiteral("2004-04-09"));
    EXPECT_TRUE(converter.intercalaryMoon());

    // A month without a leap twin gives the ordinary month and clears the flag ...
    converter.setLunarDate(QStringLiteral("2004-03-01"));
    EXPECT_EQ(converter.solarDate(), QStringLiteral("2004-04-19"));
    EXPECT_FALSE(converter.intercalaryMoon());
    // ... so the leap month of 2004 is not reached again without setting the flag.
    converter.setLunarDate(QStringLiteral("2004-02-13"));
    EXPECT_EQ(converter.solarDate(), QStringLiteral("2004-03-03"));

    // A solar write that lands in a leap month sets the flag for the next lunar write too.
    converter.setSolarDate(QStringLiteral("2023-03-22"));
    ASSERT_TRUE(converter.intercalaryMoon());
    converter.setLunarDate(QStringLiteral("2023-02-10"));
    EXPECT_EQ(converter.solarDate(), QStringLiteral("2023-03-31"));
}

TEST(SolarLunar, AMonthOutsideOneToTwelveCannotBeConverted)
{
    TSolarLunar converter;
    converter.setLunarDate(QStringLiteral("2004-13-01"));
    EXPECT_EQ(converter.solarDate(), QStringLiteral("0000-00-00"));
}

TEST(SolarLunar, OutputsCannotBeWritten)
{
    TSolarLunar converter;
    converter.setSolarDate(QStringLiteral("2003-10-15"));
    for (const char* name : {"WeekDayStr", "S28DayStr", "LargeMonthBool", "zStr1", "zStr4", "zStr7"}) {
        const QVariant before = converter.property(name);
        EXPECT_FALSE(converter.setProperty(name, QVariant(QStringLiteral("x")))) << name;
        EXPECT_EQ(converter.property(name), before) << name;
    }
}

TEST(SolarLunar, PublishesItsPropertiesInOrder)
{
    const QMetaObject& meta = TSolarLunar::staticMetaObject;
    QStringList names;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
        names << QString::fromLatin1(meta.property(i).name());
    EXPECT_EQ(names, (QStringList{"SolarDate", "WeekDayStr", "S28DayStr", "LunarDate", "IntercalaryMoon",
                                  "LargeMonthBool", "zStr1", "zStr2", "zStr3", "zStr4", "zStr5", "zStr6", "zStr7"}));
    TSolarLunar converter;
    converter.setProperty("LunarDate", QStringLiteral("2003-08-15"));
    EXPECT_EQ(converter.property("SolarDate").toString(), QStringLiteral("2003-09-11"));
}

TEST(SolarLunar, StartsOnTheProgramsToday)
{
    kelda::test::FixedClock clock(QDate(2003, 10, 15), QTime(23, 59));
    TSolarLunar converter;
    EXPECT_EQ(converter.solarDate(), QStringLiteral("2003-10-15"));
    EXPECT_EQ(converter.lunarDate(), QStringLiteral("2003-09-20"));
    EXPECT_EQ(converter.zStr1(), QStringLiteral("癸未년 壬戌월 辛酉일"));
}

TEST(SolarLunar, SignalsTellWhatChanged)
{
    TSolarLunar converter;
    converter.setSolarDate(QStringLiteral("2004-03-03"));
    QSignalSpy onChange(&converter, &TSolarLunar::OnChange);
    QSignalSpy solar(&converter, &TSolarLunar::solarDateChanged);
    QSignalSpy lunar(&converter, &TSolarLunar::lunarDateChanged);
    QSignalSpy leap(&converter, &TSolarLunar::intercalaryMoonChanged);
    const auto counts = [&] { return std::array<qsizetype, 4>{onChange.count(), solar.count(), lunar.count(), leap.count()}; };
    const auto clear = [&] {
        onChange.clear();
        solar.clear();
        lunar.clear();
        leap.clear();
    };

    // Into the leap month: everything changes, OnChange comes after the values are in place.
    QString lunarSeenByOnChange;
    const auto connection = QObject::connect(&converter, &TSolarLunar::OnChange,
                                             [&] { lunarSeenByOnChange = converter.lunarDate(); });
    converter.setSolarDate(QStringLiteral("2004-03-21"));
    EXPECT_EQ(counts(), (std::array<qsizetype, 4>{1, 1, 1, 1}));
    EXPECT_EQ(solar.takeFirst().at(0).toString(), QStringLiteral("2004-03-21"));
    EXPECT_EQ(lunar.takeFirst().at(0).toString(), QStringLiteral("2004-02-01"));
    EXPECT_EQ(leap.takeFirst().at(0).toBool(), true);
    EXPECT_EQ(lunarSeenByOnChange, QStringLiteral("2004-02-01"));
    QObject::disconnect(connection);
    clear();

    // The same date again: recomputed, nothing changed.
    converter.setSolarDate(QStringLiteral("2004-03-21"));
    EXPECT_EQ(counts(), (std::array<qsizetype, 4>{1, 0, 0, 0}));
    clear();

    // A lunar write whose solar date is the same one: the text written is replaced by the
    // derived one, which is the same again.
    converter.setLunarDate(QStringLiteral("2004-02-01"));
    EXPECT_EQ(counts(), (std::array<qsizetype, 4>{1, 0, 0, 0}));
    clear();

    // A short text: LunarDate empties, no recomputation.
    converter.setSolarDate(QStringLiteral("2004-3-21"));
    EXPECT_EQ(counts(), (std::array<qsizetype, 4>{0, 0, 1, 0}));
    clear();

    // A failing conversion still tells about the text it stored.
    EXPECT_THROW(converter.setSolarDate(QStringLiteral("abcd-ef-gh")), kelda::SolarLunarConversionError);
    EXPECT_EQ(counts(), (std::array<qsizetype, 4>{0, 1, 0, 0}));
}

} // namespace
