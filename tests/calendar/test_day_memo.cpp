// Day memos in "Scedule.DB", on both stores.
#include "calendar/day_memo.h"
#include "calendar_test_support.h"
#include "store_fixture.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace kelda;
using kelda::test::StoreFixture;

class DayMemo : public kelda::test::BackendTest {};

TEST_P(DayMemo, SaveLoadAndDelete)
{
    StoreFixture f(GetParam());
    const QDate day(2024, 1, 5);
    EXPECT_EQ(DayMemoKey(day), QStringLiteral("20240105"));
    QStringList lines{QStringLiteral("그대로")};
    EXPECT_FALSE(HasDayMemo(day));
    EXPECT_FALSE(LoadDayMemo(lines, day));
    EXPECT_EQ(lines, QStringList{QStringLiteral("그대로")});

    SaveDayMemo({QStringLiteral("10시 거래처 방문"), QString(), QStringLiteral("똠얌 재료 주문")}, day);
    EXPECT_EQ(f.sql("SELECT Memo FROM Scedule WHERE SDate = ?", {QStringLiteral("20240105")}).next(), true);
    EXPECT_TRUE(HasDayMemo(day));
    ASSERT_TRUE(LoadDayMemo(lines, day));
    EXPECT_EQ(lines, (QStringList{QStringLiteral("10시 거래처 방문"), QString(), QStringLiteral("똠얌 재료 주문")}));

    // Saved again: the one row is edited, not doubled.
    SaveDayMemo({QStringLiteral("바뀜")}, day);
    EXPECT_EQ(f.count(QStringLiteral("Scedule")), 1);
    ASSERT_TRUE(LoadDayMemo(lines, day));
    EXPECT_EQ(lines, QStringList{QStringLiteral("바뀜")});

    // An emptied memo is kept as an empty row.
    SaveDayMemo({}, day);
    EXPECT_EQ(f.count(QStringLiteral("Scedule")), 1);
    EXPECT_TRUE(HasDayMemo(day));
    ASSERT_TRUE(LoadDayMemo(lines, day));
    EXPECT_TRUE(lines.isEmpty());
    auto q = f.sql("SELECT Memo FROM Scedule WHERE SDate = ?", {QStringLiteral("20240105")});
    ASSERT_TRUE(q.next());
    EXPECT_FALSE(q.value(0).isNull());

    DeleteDayMemo(day);
    EXPECT_FALSE(HasDayMemo(day));
    EXPECT_EQ(f.count(QStringLiteral("Scedule")), 0);
    DeleteDayMemo(day); // nothing to delete: no error
}

TEST_P(DayMemo, MonthOfMemosInOneQuery)
{
    StoreFixture f(GetParam());
    // A row written with Windows line breaks reads as the same lines.
    f.sql("INSERT INTO Scedule (SDate, Memo) VALUES (?, ?)", {QStringLiteral("20240301"), QStringLiteral("가\r\n나")});
    SaveDayMemo({QStringLiteral("말일")}, QDate(2024, 3, 31));
    SaveDayMemo({}, QDate(2024, 3, 15));
    SaveDayMemo({QStringLiteral("2월")}, QDate(2024, 2, 29));
    SaveDayMemo({QStringLiteral("4월")}, QDate(2024, 4, 1));
    const QHash<QDate, QStringList> memos = LoadDayMemos(QDate(2024, 3, 1), QDate(2024, 3, 31));
    EXPECT_EQ(memos.size(), 3);
    EXPECT_EQ(memos.value(QDate(2024, 3, 1)), (QStringList{QStringLiteral("가"), QStringLiteral("나")}));
    EXPECT_EQ(memos.value(QDate(2024, 3, 31)), QStringList{QStringLiteral("말일")});
    EXPECT_TRUE(memos.contains(QDate(2024, 3, 15)));
    EXPECT_TRUE(memos.value(QDate(2024, 3, 15)).isEmpty());
}

KELDA_ON_BOTH_STORES(DayMemo);
