// The yearly recomputation of this year's birthdays, anniversaries and ages, and the
// converter of the run, which must give for each date what a TSolarLunar gives for it alone.
#include "calendar/solar_lunar.h"
#include "calendar/this_year_date.h"
#include "customer_test_support.h"
#include "customers/yearly_dates.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <set>
#include <utility>

using namespace kelda;
using kelda::test::StoreFixture;

namespace {

// What a stored lunar date converts to: the solar date a TSolarLunar gives with its leap flag
// false, whatever was converted before.
QString ordinarySolar(const QString& lunarDate)
{
    TSolarLunar converter;
    converter.setSolarDate("2000-01-01"); // a day of an ordinary month: the flag is false
    converter.setLunarDate(lunarDate);
    return converter.solarDate();
}

struct Yearly {
    QString yBirthDay;
    QString yMarryDay;
    QVariant nai;
    friend bool operator==(const Yearly&, const Yearly&) = default;
};

std::vector<Yearly> snapshot(StoreFixture& f)
{
    std::vector<Yearly> rows;
    QSqlQuery q = f.sql("SELECT YbirthDay, YMarryDay, Nai FROM Gomast ORDER BY Num");
    while (q.next())
        rows.push_back({q.value(0).toString(), q.value(1).toString(), q.value(2)});
    return rows;
}

} // namespace

TEST(YearlyDates, EveryCustomerRecomputed)
{
    struct Case {
        QVariantMap row;
        int year;
        Yearly expected;
    };
    const QString solar = QStringLiteral("양"), lunar = QStringLiteral("음");
    const QList<Case> cases = {
        {{{"BirthDay", "1975-03-09"}, {"BEm", solar}}, 2025, {"2025-03-09", "", 51}},
        // An anniversary box left empty empties an older yearly date.
        {{{"BirthDay", "1975-03-09"}, {"BEm", solar}, {"MarryDay", "    -  -  "}, {"YMarryDay", "2020-01-01"}},
         2025, {"2025-03-09", "", 51}},
        // Lunar 12-20 of 2024 lies in January 2025: last year's lunar 12-20 instead.
        {{{"BirthDay", "1970-12-20"}, {"BEm", lunar}}, 2024, {"2024-01-30", "", 55}},
        // A flag other than solar or lunar: no yearly date, but the age.
        {{{"BirthDay", "1980-05-17"}, {"BEm", ""}, {"YbirthDay", "2023-05-17"}}, 2024, {"", "", 45}},
        // No birthday or one that is not a date: the age stays.
        {{{"BirthDay", "    -  -  "}, {"BEm", solar}, {"Nai", 33}, {"YbirthDay", "2023-01-01"}}, 2024, {"", "", 33}},
        {{{"BirthDay", "1980-99-99"}, {"BEm", solar}, {"Nai", 12}}, 2024, {"", "", 12}},
        {{{"BirthDay", ""}, {"BEm", lunar}}, 2024, {"", "", QVariant()}},
        {{{"BirthDay", "1991-07-01"}, {"BEm", solar}, {"MarryDay", "2015-05-05"}, {"MEm", lunar}}, 2024,
         {"2024-07-01", "2024-06-10", 34}}, // lunar 5-1 of 2024 is 2024-06-06
        {{{"MarryDay", "2015-05-05"}, {"MEm", "?"}, {"YMarryDay", "2023-05-05"}}, 2024, {"", "", QVariant()}},
        // Lunar dates are dates by lunar rules: a 29th and 30th of the second month are.
        {{{"BirthDay", "1970-02-30"}, {"BEm", lunar}, {"MarryDay", "1999-02-29"}, {"MEm", lunar}}, 2024,
         {"2024-04-08", "2024-04-07", 55}},
        // A 31st is no lunar date: the yearly date empties and the age stays.
        {{{"BirthDay", "1970-01-31"}, {"BEm", lunar}, {"Nai", 20}, {"YbirthDay", "2023-03-01"}}, 2024,
         {"", "", 20}},
    };
    // One year per run: each case in a store of its own year.
    for (const Case& c : cases) {
        StoreFixture one;
        test::addCustomer(one, "00001", QStringLiteral("고객"), c.row);
        EXPECT_EQ(RecomputeYearlyDates(one.db(), {c.year, 2000, 0, {}}), 1);
        const Yearly got = snapshot(one).at(0);
        EXPECT_EQ(got.yBirthDay, c.expected.yBirthDay) << c.row.value("BirthDay").toString().toStdString();
        EXPECT_EQ(got.yMarryDay, c.expected.yMarryDay) << c.row.value("MarryDay").toString().toStdString();
        EXPECT_EQ(got.nai.isNull(), c.expected.nai.isNull());
        if (!c.expected.nai.isNull()) {
            EXPECT_EQ(got.nai.toInt(), c.expected.nai.toInt()) << c.row.value("BirthDay").toString().toStdString();
        }
    }
    StoreFixture empty;
    EXPECT_EQ(RecomputeYearlyDates(empty.db(), {2024, 2000, 0, {}}), 0) << "an empty register";
}

TEST(YearlyDates, NoLeapFlagCarriesFromRowToRow)
{
    for (int batch : {1, 2, 500}) {
        StoreFixture f;
        const QString lunar = QStringLiteral("음");
        test::addCustomer(f, "00001", "A", {{"BirthDay", "1960-05-30"}, {"BEm", lunar}});
        test::addCustomer(f, "00002", "B", {{"BirthDay", "1961-05-10"}, {"BEm", lunar}});
        test::addCustomer(f, "00003", "C", {{"BirthDay", "1962-05-30"}, {"BEm", lunar}});
        test::addCustomer(f, "00004", "D", {{"BirthDay", "1963-05-10"}, {"BEm", lunar}});
        RecomputeYearlyDates(f.db(), {2017, batch, 0, {}});
        const std::vector<Yearly> rows = snapshot(f);
        // 2017 has a leap fifth month after a 29-day fifth month: the 30th of the fifth month
        // runs into it, and a customer after that one still has the ordinary month's date.
        EXPECT_EQ(rows[0].yBirthDay, QString("2017-06-24")) << batch;
        EXPECT_EQ(rows[1].yBirthDay, QString("2017-06-04")) << batch;
        EXPECT_EQ(rows[2].yBirthDay, QString("2017-06-24")) << batch;
        EXPECT_EQ(rows[3].yBirthDay, QString("2017-06-04")) << batch;
    }
}

TEST(YearlyDates, RunningTwiceGivesTheSameAndBatchesReportProgress)
{
    StoreFixture f;
    QRandomGenerator rng(515);
    // Dates of their calendars: a lunar month has no 31st.
    const auto dateOf = [](QDate d, bool lunar) {
        return (lunar && d.day() == 31 ? d.addDays(-1) : d).toString("yyyy-MM-dd");
    };
    for (int i = 0; i < 35; ++i) {
        const QDate birth = QDate(1940, 1, 1).addDays(rng.bounded(365 * 60));
        const QDate marry = birth.addYears(25).addDays(rng.bounded(3000));
        const bool lunarBirth = rng.bounded(3) == 0, lunarMarry = rng.bounded(2) == 0;
        test::addCustomer(f, QString::number(i + 1).rightJustified(5, u'0'), "X",
                          {{"BirthDay", dateOf(birth, lunarBirth)},
                           {"BEm", lunarBirth ? QStringLiteral("음") : QStringLiteral("양")},
                           {"MarryDay", i % 4 == 0 ? QString("    -  -  ") : dateOf(marry, lunarMarry)},
                           {"MEm", lunarMarry ? QStringLiteral("음") : QStringLiteral("양")}});
    }
    QList<int> progress;
    const auto report = [&](int done, int total) {
        EXPECT_EQ(total, 35);
        progress.append(done);
    };
    // Progress every seven rows, twenty rows a transaction: a chunk never spans two.
    RecomputeYearlyDates(f.db(), {2025, 20, 7, report});
    EXPECT_EQ(progress, (QList<int>{7, 14, 20, 27, 34, 35}));
    const std::vector<Yearly> first = snapshot(f);
    for (const Yearly& y : first)
        EXPECT_TRUE(y.yBirthDay.startsWith("2025-") || y.yBirthDay.startsWith("2024-")) << y.yBirthDay.toStdString();
    progress.clear();
    RecomputeYearlyDates(f.db(), {2025, 10, 1000, report});
    EXPECT_EQ(progress, (QList<int>{10, 20, 30, 35}));
    EXPECT_EQ(snapshot(f), first);
}

TEST(YearlyDates, AnInterruptedRunKeepsTheBatchesBeforeIt)
{
    StoreFixture f;
    for (int i = 1; i <= 35; ++i)
        test::addCustomer(f, QString::number(i).rightJustified(5, u'0'), "X",
                          {{"BirthDay", "1980-05-17"}, {"BEm", QStringLiteral("양")}, {"YbirthDay", "old"}, {"Nai", 1}});
    // The store refuses the save of the 25th customer, in the second batch of twenty.
    f.sql("CREATE TRIGGER refuse BEFORE UPDATE ON Gomast WHEN NEW.Num = 25 "
          "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");
    try {
        RecomputeYearlyDates(f.db(), {2024, 20, 5, {}});
        FAIL() << "the run did not stop";
    } catch (const StoreError& e) {
        EXPECT_TRUE(e.message().contains("disk I/O error")) << e.what();
    }
    const std::vector<Yearly> rows = snapshot(f);
    for (int i = 0; i < 35; ++i) {
        const bool done = i < 20;
        EXPECT_EQ(rows[size_t(i)].yBirthDay, done ? QString("2024-05-17") : QString("old")) << i + 1;
        EXPECT_EQ(rows[size_t(i)].nai.toInt(), done ? 45 : 1) << i + 1;
    }
}

TEST(CachedLunarConverter, GivesTheOrdinaryMonthsDateCallAfterCall)
{
    // Dates of a few years, with leap months (2017, 2020, 2023, 2025), a year past the month
    // table (computed astronomically), day 30 of short months (which runs into a following
    // leap month), and texts that are not plain digits, in a shuffled order: no conversion may
    // depend on the one before it.
    QStringList texts;
    for (int year : {2017, 2020, 2023, 2024, 2025})
        for (int month = 1; month <= 12; ++month)
            for (int day : {1, 17, 29, 30})
                texts.append(QStringLiteral("%1-%2-%3").arg(year).arg(month, 2, 10, QLatin1Char('0')).arg(day, 2, 10, QLatin1Char('0')));
    for (int month : {2, 5, 11})
        texts.append(QStringLiteral("2052-%1-30").arg(month, 2, 10, QLatin1Char('0')));
    texts << "2025- 6-30" << "2017-+5-10" << "2024-00-10" << "2024-13-01" << "2024-1-01";
    QRandomGenerator rng(20240607);
    for (qsizetype i = texts.size() - 1; i > 0; --i)
        texts.swapItemsAt(i, rng.bounded(int(i + 1)));
    // Runs of the same month, as a register sorted by birthday would give.
    texts << "2017-05-30" << "2017-05-10" << "2017-05-11" << "2017-05-30" << "2017-05-12";

    CachedLunarConverter cached;
    std::set<std::pair<int, int>> months;
    for (const QString& text : texts) {
        bool ok1 = false, ok2 = false, ok3 = false;
        const int y = text.left(4).toInt(&ok1), m = text.mid(5, 2).toInt(&ok2);
        text.mid(8, 2).toInt(&ok3);
        if (ok1 && ok2 && ok3 && text.mid(5, 2)[0].isDigit())
            months.insert({y, m});
        QString expected, got;
        try {
            expected = ordinarySolar(text);
        } catch (const SolarLunarConversionError&) {
            expected = "error";
        }
        try {
            got = cached.lunarToSolar(text);
        } catch (const SolarLunarConversionError&) {
            got = "error";
        }
        ASSERT_EQ(got, expected) << text.toStdString();
    }
    // Each lunar month was converted once.
    EXPECT_EQ(cached.monthsConverted(), int(months.size()));
    EXPECT_LT(cached.monthsConverted(), int(texts.size()) / 3);
}
