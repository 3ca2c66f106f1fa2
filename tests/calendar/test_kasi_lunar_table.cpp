// Lunar dates follow the KASI calendar where data/kasi-lunar-months.txt reaches, and the
// astronomical computation outside it.
#include "calendar/kasi_lunar_table.h"
#include "calendar/solar_lunar_routines.h"
#include "calendar_test_support.h"

#include <gtest/gtest.h>

using namespace kelda::solarlunar;
using kelda::test::KasiMonth;

namespace {

Date dateOf(const QDate& d)
{
    return {d.year(), d.month(), d.day()};
}

QDate qdateOf(const Date& d)
{
    return QDate(d.year, d.month, d.day);
}

const Method kAstronomy{.kasiTable = false};

TEST(KasiLunarTable, TheBuiltInRowsAreTheFile)
{
    const std::vector<KasiMonth> file = kelda::test::readKasiTableFile();
    const auto rows = kasiMonthRows();
    ASSERT_EQ(rows.size(), file.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const KasiMonthRow& r = rows[i];
        const KasiMonth& f = file[i];
        ASSERT_EQ(std::tuple(int(r.lunarYear), int(r.lunarMonth), r.leap, QDate(r.solarYear, r.solarMonth, r.solarDay), int(r.length)),
                  std::tuple(f.year, f.month, f.leap, f.first, f.length))
            << "row " << i;
    }
    // The months follow each other without gaps, in calendar order.
    for (size_t i = 1; i < file.size(); ++i)
        ASSERT_EQ(file[i - 1].first.addDays(file[i - 1].length), file[i].first) << "row " << i;
    EXPECT_EQ(file.front().first, QDate(1900, 1, 31));
}

TEST(KasiLunarTable, EveryDayConvertsBothWays)
{
    const std::vector<KasiMonth> file = kelda::test::readKasiTableFile();
    for (size_t i = 0; i < file.size(); ++i) {
        const KasiMonth& m = file[i];
        const bool hasLeapTwin = !m.leap && i + 1 < file.size() && file[i + 1].leap;
        for (int day = 1; day <= m.length; ++day) {
            const QDate solar = m.first.addDays(day - 1);
            const LunarDay lunar = SolarToLunar(dateOf(solar));
            ASSERT_EQ(lunar, (LunarDay{m.year, m.month, day, m.leap, m.length})) << qPrintable(solar.toString(Qt::ISODate));
            ASSERT_EQ(qdateOf(LunarToSolar(m.year, m.month, day, m.leap)), solar)
                << m.year << "-" << m.month << "-" << day << " leap " << m.leap;
            // A leap month asked for where none exists gives the ordinary month.
            if (!m.leap && !hasLeapTwin) {
                ASSERT_EQ(qdateOf(LunarToSolar(m.year, m.month, day, true)), solar);
            }
        }
        // A day beyond the month's length runs into the next month.
        ASSERT_EQ(qdateOf(LunarToSolar(m.year, m.month, m.length + 1, m.leap)), m.first.addDays(m.length));
    }
}

struct MendedMonth {
    QDate solar;
    LunarDay kasi;
    LunarDay astronomy; // what the computation alone says
};

// Months where the simplified moon or the leap-month rule goes wrong.
TEST(KasiLunarTable, MendsWhatTheComputationGetsWrong)
{
    const MendedMonth cases[] = {
        {{2016, 2, 8}, {2016, 1, 1, false, 30}, {2015, 12, 30, false, 30}},   // Seollal 2016
        {{2033, 9, 8}, {2033, 8, 15, false, 29}, {2033, 7, 15, true, 29}},    // Chuseok 2033
        {{2033, 12, 22}, {2033, 11, 1, true, 29}, {2033, 11, 1, false, 29}},  // leap after the 11th
        {{1976, 11, 21}, {1976, 9, 30, false, 30}, {1976, 10, 1, false, 30}},
        {{2015, 8, 14}, {2015, 7, 1, false, 30}, {2015, 6, 30, false, 30}},
        {{2017, 2, 26}, {2017, 2, 1, false, 30}, {2017, 1, 30, false, 30}},
        {{2019, 11, 26}, {2019, 10, 30, false, 30}, {2019, 11, 1, false, 30}},
        {{2044, 11, 19}, {2044, 10, 1, false, 30}, {2044, 9, 30, false, 30}},
    };
    for (const MendedMonth& c : cases) {
        const Date solar = dateOf(c.solar);
        const LunarDay kasi = SolarToLunar(solar);
        EXPECT_EQ(std::tuple(kasi.year, kasi.month, kasi.day, kasi.leap),
                  std::tuple(c.kasi.year, c.kasi.month, c.kasi.day, c.kasi.leap))
            << qPrintable(c.solar.toString(Qt::ISODate));
        EXPECT_EQ(kasi.monthLength, c.kasi.monthLength);
        const LunarDay computed = SolarToLunar(solar, kAstronomy);
        EXPECT_EQ(std::tuple(computed.year, computed.month, computed.day, computed.leap),
                  std::tuple(c.astronomy.year, c.astronomy.month, c.astronomy.day, c.astronomy.leap))
            << qPrintable(c.solar.toString(Qt::ISODate));
        EXPECT_EQ(qdateOf(LunarToSolar(c.kasi.year, c.kasi.month, c.kasi.day, c.kasi.leap)), c.solar);
    }
    // Chuseok 2033 by the computation alone falls a month late.
    EXPECT_EQ(qdateOf(LunarToSolar(2033, 8, 15, false, kAstronomy)), QDate(2033, 10, 7));
}

TEST(KasiLunarTable, OutsideTheTableTheComputationStands)
{
    const std::vector<KasiMonth> file = kelda::test::readKasiTableFile();
    const QDate first = file.front().first;
    const QDate last = file.back().first.addDays(file.back().length - 1);
    for (const QDate& d : {first.addDays(-1), first.addDays(-40), last.addDays(1), last.addDays(45)})
        EXPECT_EQ(SolarToLunar(dateOf(d)), SolarToLunar(dateOf(d), kAstronomy)) << qPrintable(d.toString(Qt::ISODate));
    EXPECT_EQ(SolarToLunar(dateOf(first.addDays(-1))).year, 1899);
    EXPECT_EQ(SolarToLunar(dateOf(last.addDays(1))).month, file.back().month + 1);
}

struct OutsideCase {
    int lunarYear;
    int lunarMonth;
    int lunarDay;
    QDate solar;
};

// Lunar new year and Chuseok beyond the table, as the computation run step by step gives them.
TEST(KasiLunarTable, CrossCheckBeyondTheTable)
{
    const OutsideCase cases[] = {
        {1895, 1, 1, {1895, 1, 26}},  {1896, 1, 1, {1896, 2, 14}},  {1897, 1, 1, {1897, 2, 2}},
        {1898, 1, 1, {1898, 1, 22}},  {1899, 1, 1, {1899, 2, 10}},  {1897, 8, 15, {1897, 9, 11}},
        {1899, 8, 15, {1899, 9, 19}}, {2051, 1, 1, {2051, 2, 11}},  {2052, 1, 1, {2052, 2, 1}},
        {2053, 1, 1, {2053, 2, 19}},  {2054, 1, 1, {2054, 2, 8}},   {2055, 1, 1, {2055, 1, 28}},
        {2051, 8, 15, {2051, 9, 19}}, {2055, 8, 15, {2055, 10, 5}}, {2099, 1, 1, {2099, 1, 21}},
    };
    for (const OutsideCase& c : cases) {
        EXPECT_EQ(qdateOf(LunarToSolar(c.lunarYear, c.lunarMonth, c.lunarDay, false)), c.solar)
            << c.lunarYear << "-" << c.lunarMonth << "-" << c.lunarDay;
        const LunarDay lunar = SolarToLunar(dateOf(c.solar));
        EXPECT_EQ(std::tuple(lunar.year, lunar.month, lunar.day, lunar.leap),
                  std::tuple(c.lunarYear, c.lunarMonth, c.lunarDay, false))
            << qPrintable(c.solar.toString(Qt::ISODate));
    }
}

} // namespace
