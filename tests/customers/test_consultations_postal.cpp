// Consultations and the birthday greeting; postal addresses, the postal search and the
// nearest-match positioning; on a real store.
#include "customer_test_support.h"
#include "customers/consultations.h"
#include "customers/customer_search.h"
#include "customers/postal.h"
#include "store/sql_query.h"

#include <QSqlField>
#include <QSqlRecord>

#include <gtest/gtest.h>

using namespace kelda;
using kelda::test::StoreFixture;

// The window is counted in days from today and includes both ends. With today at 2024-06-10 and a
// setting of 3, 06-07 and 06-13 greet while 06-06 and 06-14 do not; a setting of 0 leaves only the
// day itself.
TEST(Greeting, WithinEventChkDaysEitherSide)
{
    const QDate today(2024, 6, 10);
    const auto day = [&](int offset) { return today.addDays(offset).toString("yyyy-MM-dd"); };
    struct Case {
        int eventChk;
        QString birthday;
        QString anniversary;
        bool greets;
    };
    // Either date alone is enough for a greeting. The last row holds the inputs that must give
    // none however wide the window: empty, the blank date box, a day that February lacks, and
    // plain text.
    const QList<Case> cases = {
        {3, day(-3), "", true}, {3, day(3), "", true},   {3, day(4), "", false}, {3, day(-4), "", false},
        {0, day(0), "", true},  {0, day(1), "", false},  {0, day(-1), "", false},
        {1, "", day(1), true},  {1, "", day(2), false},
        {5, "", "", false},     {5, "    -  -  ", "", false}, {5, "2024-02-30", "", false}, {5, "abc", "", false},
    };
    for (const Case& c : cases) {
        const auto g = BirthdayGreeting(QStringLiteral("홍길동"), c.birthday, c.anniversary, today, c.eventChk);
        EXPECT_EQ(g.has_value(), c.greets) << c.eventChk << " " << c.birthday.toStdString() << c.anniversary.toStdString();
    }
}

TEST(Greeting, TheTexts)
{
    const QDate today(2024, 6, 10);
    // Both dates lie one day from today, one ahead and one behind, so a window of 1 takes both and
    // the message joins them with a carriage return.
    const auto both = BirthdayGreeting(QStringLiteral("홍길동"), "2024-06-11", "2024-06-09", today, 1);
    ASSERT_TRUE(both);
    EXPECT_EQ(both->nameLine, QStringLiteral("홍길동님의"));
    EXPECT_EQ(both->message, QStringLiteral("생일[2024-06-11] 과\r기념일[2024-06-09] 를 축하드립니다."));
    // The anniversary is three months off, so it drops out of the text and the birthday takes the
    // ending for a single date.
    const auto birthday = BirthdayGreeting(QStringLiteral("홍길동"), "2024-06-10", "2024-09-09", today, 1);
    ASSERT_TRUE(birthday);
    EXPECT_EQ(birthday->message, QStringLiteral("생일[2024-06-10] 을 축하드립니다."));
    const auto anniversary = BirthdayGreeting(QStringLiteral("홍길동"), "2024-01-01", "2024-06-10", today, 1);
    ASSERT_TRUE(anniversary);
    EXPECT_EQ(anniversary->message, QStringLiteral("기념일[2024-06-10] 을 축하드립니다."));
}

TEST(Greeting, TheCurrentCustomerWithTheSettingAtTheMomentOfUse)
{
    StoreFixture f;
    const QDate today(2031, 7, 14);
    test::addCustomer(f, "00001", QStringLiteral("김생일"), {{"YbirthDay", today.addDays(2).toString("yyyy-MM-dd")}});
    // The customer was inserted by plain SQL, so the cursors must reread before there is a current
    // customer to greet.
    test::refreshCursors(f.dm());
    test::setSetup(f, "EventChk", 3);
    EXPECT_TRUE(CurrentCustomerGreeting(f.dm(), today));
    // The birthday is two days ahead: inside a window of 3, outside a window of 1. No cursor is
    // refreshed between the two calls, so the second answer depends on the setting being read at
    // each call.
    test::setSetup(f, "EventChk", 1);
    EXPECT_FALSE(CurrentCustomerGreeting(f.dm(), today));
}

TEST(Consultations, NewOnesBelongToTheCurrentCustomerAndACancelLeavesNoRow)
{
    StoreFixture f;
    TDm& dm = f.dm();
    // Without a customer the append must refuse before the consultation cursor enters an insert;
    // the state check below would catch a half-started row.
    EXPECT_FALSE(AppendConsultation(dm, QDate(2024, 6, 10))) << "no customer";
    EXPECT_EQ(dm.DbYeyak->state(), TableCursor::State::Browse);

    test::addCustomer(f, "00007", QStringLiteral("상담고객"));
    test::refreshCursors(dm);
    ASSERT_TRUE(AppendConsultation(dm, QDate(2024, 6, 10)));
    dm.DbYeyak->cancel();
    EXPECT_EQ(f.count("Yeyak"), 0);

    ASSERT_TRUE(AppendConsultation(dm, QDate(2024, 6, 10)));
    // Both dates start as the day passed in. Saving then moves only YDate to 2024-07-01, and the
    // checks after it read the table itself, not the cursor's buffer.
    EXPECT_EQ(dm.DbYeyak->text("GDate"), QString("2024-06-10"));
    EXPECT_EQ(dm.DbYeyak->text("YDate"), QString("2024-06-10"));
    SaveConsultation(*dm.DbYeyak, "2024-06-10", "2024-07-01", QStringLiteral("피부 상담"));
    EXPECT_EQ(test::field(f, "Yeyak", "Gono", "Num = ?", {dm.DbYeyak->currentKey()}).toString(), QString("00007"));
    EXPECT_EQ(test::field(f, "Yeyak", "YDate", "Num = ?", {dm.DbYeyak->currentKey()}).toString(), QString("2024-07-01"));
    EXPECT_EQ(dm.DbYeyak->recordCount(), 1);
}

namespace {

// Builds a record with all eight columns whatever the case supplies. A column left out holds an
// empty string that is not null, so a case lists only the parts it cares about.
QSqlRecord postalRow(const QVariantMap& values)
{
    QSqlRecord rec;
    for (const char* name : {"Zipcode", "Sido", "Gugun", "Dong", "Ri", "iland", "Bunji", "abulk"}) {
        QSqlField fieldDef(QLatin1String(name), QMetaType::fromType<QString>());
        fieldDef.setValue(values.value(QLatin1String(name), QString("")));
        rec.append(fieldDef);
    }
    return rec;
}

} // namespace

TEST(Postal, TheAddressOfAChosenRow)
{
    const PostalAddress plain = AddressFromPostalRow(
        postalRow({{"Zipcode", "135080"}, {"Sido", QStringLiteral("서울")}, {"Gugun", QStringLiteral("강남구")}, {"Dong", QStringLiteral("역삼동")}}));
    // Five parts are joined by four blanks. Ri and iland are empty here, so their two blanks
    // remain at the end.
    EXPECT_EQ(plain.firstLine, QStringLiteral("서울 강남구 역삼동  ")); // empty parts keep their blanks
    EXPECT_EQ(plain.secondLine, QString(""));
    EXPECT_EQ(plain.postCode, QString("135080"));

    const PostalAddress full = AddressFromPostalRow(postalRow({{"Zipcode", "409912"}, {"Sido", QStringLiteral("인천")},
                                                               {"Gugun", QStringLiteral("옹진군")}, {"Dong", QStringLiteral("자월면")},
                                                               {"Ri", QStringLiteral("승봉리")}, {"iland", QStringLiteral("승봉도")},
                                                               {"abulk", QStringLiteral("승봉분교")}}));
    EXPECT_EQ(full.firstLine, QStringLiteral("인천 옹진군 자월면 승봉리 승봉도"));
    EXPECT_EQ(full.secondLine, QStringLiteral("승봉분교"));

    // Longer than the address line holds (40 bytes): what fits, never half a syllable.
    const PostalAddress longOne = AddressFromPostalRow(postalRow(
        {{"Sido", QStringLiteral("경상북도")}, {"Gugun", QStringLiteral("울릉군울릉읍")}, {"Dong", QStringLiteral("도동리도동리도동")},
         {"Ri", QStringLiteral("가나다라마바사아")}, {"iland", QStringLiteral("독도")}}));
    // At two bytes a syllable and one a blank, the first three parts with their blanks take 9 + 13
    // + 17 = 39 bytes. The next syllable would need bytes 40 and 41, so the text stops after the
    // blank.
    EXPECT_EQ(longOne.firstLine, QStringLiteral("경상북도 울릉군울릉읍 도동리도동리도동 "));
}

TEST(Postal, OnlyPlaceNamesAreSearched)
{
    EXPECT_FALSE(IsPlaceNameText(""));
    EXPECT_FALSE(IsPlaceNameText("135"));
    EXPECT_FALSE(IsPlaceNameText(QStringLiteral("1역삼")));
    EXPECT_TRUE(IsPlaceNameText(QStringLiteral("역삼")));
    // Digits are not refused as such: "1역삼" fails on its leading digit, while this text passes
    // because it starts with a hyphen.
    EXPECT_TRUE(IsPlaceNameText("-135"));
}

TEST(Postal, TheSearchFindsTheLiteralText)
{
    StoreFixture f;
    for (const QString& dong : {QStringLiteral("역삼1동"), QStringLiteral("역삼%동"), QStringLiteral("it's동"),
                                QStringLiteral("역_동"), QStringLiteral("삼성동")})
        test::insertRow(f.db(), "Zipcode", {{"Zipcode", "135000"}, {"Sido", QStringLiteral("서울")}, {"Dong", dong}});
    // Runs one search on the data module's shared query and closes it again, so each call starts
    // afresh with its own text and parameter.
    const auto search = [&](const QString& text) {
        SqlQuery& q = *f.dm().DmQuery;
        q.setSql(PostalSearchSql());
        q.setParam(":P0", ContainsPattern(text));
        q.open();
        QStringList found;
        for (int row = 0; row < q.recordCount(); ++row)
            found.append(q.value(row, "Dong").toString());
        q.close();
        return found;
    };
    // The lists are compared in order, and the matches are expected in the order the rows were
    // inserted.
    EXPECT_EQ(search(QStringLiteral("삼")), (QStringList{QStringLiteral("역삼1동"), QStringLiteral("역삼%동"), QStringLiteral("삼성동")}));
    // As a bare LIKE wildcard, % or _ would match all five rows; a single hit shows that the
    // character was taken literally.
    EXPECT_EQ(search("%"), QStringList{QStringLiteral("역삼%동")});
    EXPECT_EQ(search("_"), QStringList{QStringLiteral("역_동")});
    EXPECT_EQ(search("'"), QStringList{QStringLiteral("it's동")});
    EXPECT_EQ(search(QStringLiteral("없는동")), QStringList{});
}

TEST(Postal, NearestMatchByDong)
{
    StoreFixture f;
    for (const QString& dong : {QStringLiteral("역삼동"), QStringLiteral("가락동"), QStringLiteral("청담동"), QStringLiteral("논현동")})
        test::insertRow(f.db(), "Zipcode", {{"Dong", dong}});
    TableCursor zip(QStringLiteral("TbZipcode"), QStringLiteral("Zipcode.db"));
    zip.setDatabase(f.db());
    zip.open();
    struct Case {
        QString typed;
        QString at;
    };
    // In dong order the rows are 가락동, 논현동, 역삼동, 청담동, and the cursor lands on the first one not
    // below the typed text. So "나" gives 논현동, while "zzz" gives the first row because Latin
    // letters sort before Hangul.
    const QList<Case> cases = {{QStringLiteral("역삼동"), QStringLiteral("역삼동")}, {QStringLiteral("나"), QStringLiteral("논현동")},
                               {QStringLiteral("역"), QStringLiteral("역삼동")},     {"", QStringLiteral("가락동")},
                               {QStringLiteral("힣"), QStringLiteral("청담동")}, // after every name: the last row
                               {"zzz", QStringLiteral("가락동")}};
    for (const Case& c : cases) {
        ASSERT_TRUE(LocateNearestDong(zip, c.typed));
        EXPECT_EQ(zip.text("Dong"), c.at) << c.typed.toStdString();
        EXPECT_EQ(zip.indexName(), QString("Idong"));
        EXPECT_EQ(zip.recordCount(), 4) << "nothing is filtered";
    }
    // 역삼동 was inserted first, so finding 가락동 here shows that the index chosen by the search is
    // still in force afterwards.
    zip.first();
    EXPECT_EQ(zip.text("Dong"), QStringLiteral("가락동")) << "the rows stay in dong order";
    zip.emptyTable();
    // With no rows there is nothing to stand on, not even a last row to fall back to, so the
    // result is false.
    EXPECT_FALSE(LocateNearestDong(zip, QStringLiteral("역삼")));
}
