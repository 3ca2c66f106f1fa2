// Customer numbers, the defaults of a new customer, this year's dates and age, and the end of
// the customer dialog, on a real store.
#include "calendar/solar_lunar.h"
#include "calendar/this_year_date.h"
#include "customer_test_support.h"
#include "customers/customer_register.h"

#include <gtest/gtest.h>

using namespace kelda;
using kelda::test::StoreFixture;

TEST(CustomerNumber, OneAboveTheLastZeroPaddedToTheWidth)
{
    struct Case {
        int readEnd;
        QStringList existing;
        QString expected;
    };
    const Case cases[] = {
        {10, {"0000000007", "0000000123", "0000000045"}, "0000000124"},
        {10, {}, "0000000001"},
        {5, {"00099"}, "00100"},
        {3, {"999"}, "1000"},                 // a wider number keeps its digits
        {0, {"41"}, "42"},                    // no mask: plain decimal
        {16, {"7"}, "8"},                     // wider than the mask allows: plain decimal
        {15, {"7"}, "000000000000008"},
        {10, {"", "0000000009"}, "0000000010"}, // an empty number sorts first
    };
    for (const Case& c : cases) {
        StoreFixture f;
        for (const QString& gono : c.existing)
            test::addCustomer(f, gono, QStringLiteral("고객"));
        EXPECT_EQ(NextCustomerNumber(f.db(), c.readEnd), c.expected) << c.readEnd << " " << c.existing.join(',').toStdString();
    }
}

TEST(CustomerNumber, WidthComesFromTheSettingsRowAtTheMomentOfUse)
{
    StoreFixture f;
    test::addCustomer(f, "00123", QStringLiteral("홍길동"));
    test::setSetup(f, "ReadEnd", 10);
    EXPECT_EQ(NextCustomerNumber(), QString("0000000124"));
    test::setSetup(f, "ReadEnd", 7);
    EXPECT_EQ(NextCustomerNumber(), QString("0000124"));
}

TEST(CustomerNumber, ALastNumberThatIsNotANumberIsAClearErrorAndAddsNothing)
{
    StoreFixture f;
    test::addCustomer(f, "0000000005", QStringLiteral("김철수"));
    test::addCustomer(f, "12A", QStringLiteral("이영희"));
    try {
        NextCustomerNumber(f.db(), 10);
        FAIL() << "no error";
    } catch (const StoreError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("'12A'"))) << e.what();
    }
    EXPECT_EQ(f.count("Gomast"), 2);
}

TEST(CustomerRegister, NameMatchIsExactWithCaseIgnored)
{
    StoreFixture f;
    test::addCustomer(f, "00001", QStringLiteral("Kim Minsu"));
    test::addCustomer(f, "00002", QStringLiteral("박지성"));
    EXPECT_TRUE(CustomerNameExists(f.db(), QStringLiteral("kim minsu")));
    EXPECT_TRUE(CustomerNameExists(f.db(), QStringLiteral("박지성")));
    EXPECT_FALSE(CustomerNameExists(f.db(), QStringLiteral("박지")));
    EXPECT_FALSE(CustomerNameExists(f.db(), QStringLiteral("Kim")));
}

TEST(CustomerRegister, NewCustomerGetsTheDefaults)
{
    StoreFixture f;
    TableCursor& c = *f.dm().DbGomast;
    AppendNewCustomer(c, "0000000001", QStringLiteral("홍길동"), QDate(2024, 3, 5));
    FinishCustomerEntry(c, true, "    -  -  ", "    -  -  ");
    ASSERT_EQ(f.count("Gomast"), 1);
    const QVariantMap expected = {{"Gono", "0000000001"}, {"gName", QStringLiteral("홍길동")},
                                  {"gLevel", QStringLiteral("실버")}, {"Incount", 1.0},
                                  {"IssueCnt", 0},       {"Outpay", 0.0},
                                  {"BonusJanPay", 0.0},  {"MiPay", 0.0},
                                  {"FirstDate", "2024-03-05"}, {"LastDate", "2024-03-05"},
                                  {"Dmto", QStringLiteral("자택")}, {"Dmyn", QStringLiteral("허용")},
                                  {"Nai", 0},           {"BirthDay", "    -  -  "},
                                  {"BEm", ""}};
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_EQ(test::customerField(f, "0000000001", it.key()).toString(), it.value().toString()) << it.key().toStdString();
}

// An empty date box over a field that holds no date: a row being edited keeps the field as it
// is ("" from an import, or the blank box); a new row gets the blank box; a typed date is taken.
TEST(CustomerRegister, AnEmptyDateBoxLeavesAnEmptyFieldAsItIs)
{
    StoreFixture f;
    test::addCustomer(f, "00001", QStringLiteral("김빈칸"));
    f.sql("UPDATE Gomast SET BirthDay = '', MarryDay = '    -  -  ' WHERE Gono = '00001'");
    TableCursor& c = *f.dm().DbGomast;
    c.refresh();
    ASSERT_TRUE(c.locate("Gono", "00001"));
    c.edit();
    FinishCustomerEntry(c, true, "    -  -  ", "");
    EXPECT_EQ(test::customerField(f, "00001", "BirthDay").toString(), QString(""));
    EXPECT_EQ(test::customerField(f, "00001", "MarryDay").toString(), QString("    -  -  "));

    c.edit();
    FinishCustomerEntry(c, true, "1980-05-17", "    -  -  ");
    EXPECT_EQ(test::customerField(f, "00001", "BirthDay").toString(), QString("1980-05-17"));
    c.edit();
    FinishCustomerEntry(c, true, "    -  -  ", "    -  -  ");
    EXPECT_EQ(test::customerField(f, "00001", "BirthDay").toString(), QString("    -  -  "));
}

TEST(CustomerRegister, TheDialogsEndSavesOrCancels)
{
    StoreFixture f;
    TableCursor& c = *f.dm().DbGomast;
    AppendNewCustomer(c, "00001", QStringLiteral("취소될사람"), QDate(2024, 1, 1));
    FinishCustomerEntry(c, false, "1980-05-17", "    -  -  ");
    EXPECT_EQ(f.count("Gomast"), 0);

    AppendNewCustomer(c, "00001", QStringLiteral("김민수"), QDate(2024, 1, 1));
    FinishCustomerEntry(c, true, "1980-05-17", "2005-10-09");
    EXPECT_EQ(test::customerField(f, "00001", "BirthDay").toString(), QString("1980-05-17"));
    EXPECT_EQ(test::customerField(f, "00001", "MarryDay").toString(), QString("2005-10-09"));

    c.edit();
    c.setValue("gName", QStringLiteral("바뀐이름"));
    FinishCustomerEntry(c, false, "1999-01-01", "1999-01-01");
    EXPECT_EQ(test::customerField(f, "00001", "gName").toString(), QStringLiteral("김민수"));
    EXPECT_EQ(test::customerField(f, "00001", "BirthDay").toString(), QString("1980-05-17"));
    EXPECT_EQ(c.state(), TableCursor::State::Browse);
}

TEST(CustomerRegister, ADateThatIsNoDateIsRefusedNamingItsBox)
{
    struct Case {
        QVariantMap row;
        const char* birthDay;
        const char* marryDay;
        const char* refusal; // nullptr: saved
    };
    const QString solar = QStringLiteral("양"), lunar = QStringLiteral("음");
    const Case cases[] = {
        {{}, "1999-13-45", "    -  -  ", "생일 날짜가 올바르지 않습니다."},
        {{}, "1999-1 -  ", "    -  -  ", "생일 날짜가 올바르지 않습니다."}, // a box filled half
        {{}, "    -  -  ", "2001-02-30", "기념일 날짜가 올바르지 않습니다."},
        {{{"BEm", solar}}, "1970-02-30", "", "생일 날짜가 올바르지 않습니다."},
        {{{"MEm", lunar}}, "", "1999-12-31", "기념일 날짜가 올바르지 않습니다."},
        {{{"FirstDate", "2024-02-30"}}, "", "", "최초등록 날짜가 올바르지 않습니다."},
        {{{"LastDate", "2024-1-5"}}, "", "", "최종방문 날짜가 올바르지 않습니다."},
        // Lunar dates by lunar rules; empty boxes and empty dates are no dates, not wrong ones.
        {{{"BEm", lunar}}, "1970-02-30", "", nullptr},
        {{{"MEm", lunar}}, "    -  -  ", "1999-12-30", nullptr},
        {{{"BEm", solar}, {"MEm", solar}}, "1984-02-29", "2010-10-10", nullptr},
        {{{"FirstDate", ""}, {"LastDate", ""}}, "", "", nullptr},
    };
    for (const Case& c : cases) {
        StoreFixture f;
        TableCursor& customers = *f.dm().DbGomast;
        AppendNewCustomer(customers, "00001", QStringLiteral("고객"), QDate(2024, 3, 5));
        for (auto it = c.row.begin(); it != c.row.end(); ++it)
            customers.setValue(it.key(), it.value());
        const std::string what = std::string(c.birthDay) + " / " + c.marryDay;
        if (!c.refusal) {
            EXPECT_NO_THROW(FinishCustomerEntry(customers, true, c.birthDay, c.marryDay)) << what;
            EXPECT_EQ(test::customerField(f, "00001", "BirthDay").toString(), QString(c.birthDay)) << what;
            continue;
        }
        try {
            FinishCustomerEntry(customers, true, c.birthDay, c.marryDay);
            ADD_FAILURE() << "saved: " << what;
        } catch (const StoreError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.refusal)) << what;
        }
        EXPECT_EQ(f.count("Gomast"), 0) << what;
        EXPECT_EQ(customers.state(), TableCursor::State::Browse) << what;
    }
}

TEST(CustomerRegister, ARefusedDateLeavesTheStoredCustomerAsItWas)
{
    StoreFixture f;
    test::addCustomer(f, "00001", QStringLiteral("김민수"), {{"BirthDay", "1970-03-04"}, {"BEm", QStringLiteral("음")}});
    TableCursor& customers = *f.dm().DbGomast;
    customers.refresh();
    customers.first();
    customers.edit();
    customers.setValue("gName", QStringLiteral("바뀐이름"));
    EXPECT_THROW(FinishCustomerEntry(customers, true, "1970-03-31", "    -  -  "), StoreError);
    EXPECT_EQ(test::customerField(f, "00001", "BirthDay").toString(), QString("1970-03-04"));
    EXPECT_EQ(test::customerField(f, "00001", "gName").toString(), QStringLiteral("김민수"));
}

// Derivation on a customer being edited whose yearly fields held older values.
struct Derived {
    QString yBirthDay;
    int nai;
    QString yMarryDay;
};

static Derived derive(StoreFixture& f, const QString& birth, const QString& flag, int year, const QString& marry = {},
                      const QString& marryFlag = {})
{
    test::addCustomer(f, "00001", QStringLiteral("고객"),
                      {{"YbirthDay", "1999-09-09"}, {"Nai", 7}, {"YMarryDay", "1999-08-08"}});
    TableCursor& c = *f.dm().DbGomast;
    c.refresh();
    c.first();
    c.edit();
    CachedLunarConverter converter;
    DeriveBirthday(c, birth, flag, year, converter);
    if (!marry.isEmpty())
        DeriveAnniversary(c, marry, marryFlag, year, converter);
    c.post();
    return {test::customerField(f, "00001", "YbirthDay").toString(), test::customerField(f, "00001", "Nai").toInt(),
            test::customerField(f, "00001", "YMarryDay").toString()};
}

TEST(CustomerDerivation, ThisYearsBirthdayAndAge)
{
    struct Case {
        const char* birth;
        const char* flag;
        int year;
        const char* yBirthDay;
        int nai;
    };
    const Case cases[] = {
        {"1980-05-17", "양", 2024, "2024-05-17", 45},
        {"1984-02-29", "양", 2023, "2023-02-29", 40}, // the day is not checked
        {"1980-05-17", "음", 2024, "2024-06-22", 45}, // lunar 5-1 of 2024 is 2024-06-06
        // Lunar 12-20 of 2024 falls on 2025-01-19: last year's lunar 12-20 instead.
        {"1970-12-20", "음", 2024, "2024-01-30", 55},
        // The first lunar month of 2024 has 29 days: its 30th is the 1st of the second month.
        {"1990-01-30", "음", 2024, "2024-03-10", 35},
        // Nothing is derived from a box without a date or a text that is not a date.
        {"    -  -  ", "양", 2024, "1999-09-09", 7},
        {"", "음", 2024, "1999-09-09", 7},
        {"1980-13-45", "양", 2024, "1999-09-09", 7},
        {"19x0-05-17", "음", 2024, "1999-09-09", 7},
        {"1980-05-17", "", 2024, "1999-09-09", 7}, // no flag chosen: no derivation
        // A lunar date is a date by lunar rules: every month may have a 30th, none a 31st.
        {"1970-02-30", "음", 2024, "2024-04-08", 55},
        {"1971-02-29", "음", 2024, "2024-04-07", 54},
        {"1970-02-31", "음", 2024, "1999-09-09", 7},
        {"1980-01-31", "음", 2024, "1999-09-09", 7},
        {"1970-13-01", "음", 2024, "1999-09-09", 7},
        {"1970-00-10", "음", 2024, "1999-09-09", 7},
        {"1970-02-30", "양", 2024, "1999-09-09", 7}, // no 30 February in the solar calendar
    };
    for (const Case& c : cases) {
        StoreFixture f;
        const Derived d = derive(f, QString::fromUtf8(c.birth), QString::fromUtf8(c.flag), c.year);
        EXPECT_EQ(d.yBirthDay, QString::fromLatin1(c.yBirthDay)) << c.birth << " " << c.flag;
        EXPECT_EQ(d.nai, c.nai) << c.birth << " " << c.flag;
        EXPECT_EQ(d.yMarryDay, QString("1999-08-08")) << "the birthday leaves the anniversary";
    }
}

TEST(CustomerDerivation, TheAnniversarySetsNoAge)
{
    StoreFixture f;
    const Derived d = derive(f, "    -  -  ", "양", 2025, "2001-10-03", QStringLiteral("음"));
    // Lunar 2025-10-03 is 2025-11-22 (the tenth month begins on 2025-11-20).
    EXPECT_EQ(d.yMarryDay, QString("2025-11-22"));
    EXPECT_EQ(d.nai, 7);
    EXPECT_EQ(d.yBirthDay, QString("1999-09-09"));
}

TEST(CustomerDerivation, EveryLunarDateConvertsAsTheOrdinaryMonth)
{
    // The fifth lunar month of 2017 has 29 days and a leap fifth month follows it: the 30th
    // runs into the leap month, but a stored date never asks for the leap month itself, so the
    // dates after it convert as before it.
    CachedLunarConverter converter;
    const QString lunar = QStringLiteral("음");
    EXPECT_EQ(ThisYearDate("1960-05-10", lunar, 2017, converter), QString("2017-06-04"));
    EXPECT_EQ(ThisYearDate("1960-05-30", lunar, 2017, converter), QString("2017-06-24"));
    EXPECT_EQ(ThisYearDate("1960-05-10", lunar, 2017, converter), QString("2017-06-04"));
    EXPECT_EQ(ThisYearDate("1961-05-29", lunar, 2017, converter), QString("2017-06-23"));
    // 2023 has a leap second month: a lunar 2-10 is the ordinary month's, before and after a
    // date that falls into the leap month.
    EXPECT_EQ(ThisYearDate("1950-02-30", lunar, 2023, converter), QString("2023-03-21"));
    EXPECT_EQ(ThisYearDate("1950-02-10", lunar, 2023, converter), QString("2023-03-01"));
    // The converter without a cache gives the same.
    LunarConverter plain;
    EXPECT_EQ(ThisYearDate("1960-05-30", lunar, 2017, plain), QString("2017-06-24"));
    EXPECT_EQ(ThisYearDate("1960-05-10", lunar, 2017, plain), QString("2017-06-04"));
    EXPECT_EQ(ThisYearDate("1950-02-10", lunar, 2023), QString("2023-03-01"));
}
