// What no row may hold, checked where rows are posted: names that must be given, point rates
// within 0-100 %, quantities no shop counts. The refusal names the box and the field.
#include "store/connection.h"
#include "store/dm.h"
#include "store/row_rules.h"
#include "store_fixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

using namespace kelda;
using kelda::test::StoreFixture;

namespace {

// Checks the rules a row must meet when it is posted. Each case gives a table, a field, a value
// and the expected message; the parameterised test finds the cursor of that table, posts a new row
// carrying the value, and compares the error, or expects one more row when no refusal is given.
// Two further tests cover edits of existing rows and CheckFieldValue, which applies the rules
// without a cursor.
struct Case {
    const char* name;
    const char* table;
    const char* field;
    QVariant value;
    const char* refusal; // nullptr: stored
};

// Searches by the table name in the schema, not by the cursor's object name; null means no cursor
// has that table, and the caller asserts on it.
TableCursor* cursorOf(TDm& dm, const QString& table)
{
    for (TableCursor* c : dm.cursors())
        if (c->table().name == table)
            return c;
    return nullptr;
}

// A row of the table with the one field set, posted as a new row: the refusal, or nothing.
std::optional<FieldError> postNew(TableCursor& c, const Case& k)
{
    c.append();
    // The other ruled fields of the table get harmless values, so only this one is judged.
    for (const auto& [field, value] : {std::pair{"gName", QVariant("김하나")}, std::pair{"Sangho", QVariant("한빛상사")},
                                       std::pair{"SangName", QVariant("녹차")}, std::pair{"dName", QVariant("이직원")},
                                       std::pair{"Passwd", QVariant("x")}})
        if (c.table().field(QString::fromLatin1(field)))
            c.setValue(QString::fromLatin1(field), value);
    // Set after the harmless values so that it replaces them: CustomerWithoutName first gets a
    // name and then the empty string under test.
    c.setValue(QString::fromLatin1(k.field), k.value);
    try {
        // Only a FieldError counts as a refusal; another exception passes through and fails the
        // test.
        c.post();
    } catch (const FieldError& e) {
        // A refused post leaves the cursor in its edit, so the row is dropped here; the test later
        // expects the Browse state.
        c.cancel();
        return e;
    }
    return std::nullopt;
}

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of Case; without it
// a failure would print the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class RowRules : public ::testing::TestWithParam<Case> {};

} // namespace

TEST_P(RowRules, PostRefusesWhatNoRowMayHold)
{
    // The test parameter is the Case, so no backend is passed and the fixture uses its default.
    StoreFixture f;
    const Case& k = GetParam();
    TableCursor* c = cursorOf(f.dm(), QString::fromLatin1(k.table));
    ASSERT_NE(c, nullptr);
    // Compared as a difference because a table need not start empty: Setup already holds its one
    // row.
    const qlonglong before = f.count(QString::fromLatin1(k.table));
    const std::optional<FieldError> refused = postNew(*c, k);
    // Stored cases end in this branch, since there is no error to dereference in the checks below.
    if (!k.refusal) {
        EXPECT_FALSE(refused) << refused->message().toStdString();
        EXPECT_EQ(f.count(QString::fromLatin1(k.table)), before + 1);
        return;
    }
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->message(), QString::fromUtf8(k.refusal));
    EXPECT_EQ(refused->table(), QString::fromLatin1(k.table));
    EXPECT_EQ(refused->field(), QString::fromLatin1(k.field));
    EXPECT_EQ(f.count(QString::fromLatin1(k.table)), before) << "nothing written";
    EXPECT_EQ(c->state(), TableCursor::State::Browse);
}

// Compared character for character, including the two carriage returns, so a change in the wording
// of the rule must be repeated here.
const char* const kQuantity = "수량이 너무 큽니다.\r\r1,000,000,000 이하로 입력하십시오.";

// The limits themselves are allowed: 0, 100 and 1e9 are stored, while -1, 100.5 and 1e9 + 1 are
// refused. Quantities are limited in both directions, so -1e17 gets the same message as 1e17. Each
// case name becomes part of a test name and must be unique, with letters and digits only.
INSTANTIATE_TEST_SUITE_P(
    Fields, RowRules,
    ::testing::Values(
        Case{"CustomerWithoutName", "Gomast", "gName", QString(""), "성명을 입력하십시오."},
        Case{"CustomerNamedInBlanks", "Gomast", "gName", QString("   "), "성명을 입력하십시오."},
        Case{"CustomerWithName", "Gomast", "gName", QString("박둘"), nullptr},
        Case{"SupplierWithoutName", "Company", "Sangho", QString(""), "상호를 입력하십시오."},
        Case{"ProductWithoutName", "Sangpum", "SangName", QString(" "), "상품명을 입력하십시오."},
        Case{"StaffWithoutName", "Damdang", "dName", QString(""), "담당성명을 입력하십시오."},
        Case{"StaffWithoutPassword", "Damdang", "Passwd", QString(""), "비밀번호를 입력하십시오."},
        Case{"RateBelowZero", "Setup", "CashVIP", -1, "VIP 현금 적립율은 0에서 100 사이로 입력하십시오."},
        Case{"RateAboveAHundred", "Setup", "CreditSILVER", 100.5, "실버 카드 적립율은 0에서 100 사이로 입력하십시오."},
        Case{"RateOfAHundred", "Setup", "CashGOLD", 100, nullptr},
        Case{"RateOfZero", "Setup", "CreditGOLD", 0, nullptr},
        Case{"CartQuantityOfABillion", "SalesTmp", "Su", 1e9, nullptr},
        Case{"CartQuantityAboveABillion", "SalesTmp", "Su", 1e9 + 1, kQuantity},
        Case{"CartQuantityOf1e17", "SalesTmp", "Su", 1e17, kQuantity},
        Case{"CartQuantityFarBelowZero", "SalesTmp", "Su", -1e17, kQuantity},
        Case{"MovementQuantity", "SangInOut", "Su", 5e9, kQuantity},
        Case{"StockOnHand", "Sangpum", "Jaego", 2000000000, "현재 재고가 너무 큽니다.\r\r1,000,000,000 이하로 입력하십시오."},
        Case{"SafetyStock", "Sangpum", "SafeJaego", 1500000000, "안전 재고가 너무 큽니다.\r\r1,000,000,000 이하로 입력하십시오."}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(RowRules, AnEditIsJudgedByTheFieldsItWrites)
{
    StoreFixture f;
    // An old customer saved without a name (imported, or from before the rule) can still be
    // renumbered or get a telephone number; clearing a name is refused.
    f.sql("INSERT INTO Gomast (Gono, gName) VALUES ('00001', '')");
    f.sql("INSERT INTO Gomast (Gono, gName) VALUES ('00002', '김하나')");
    TableCursor& customers = *f.dm().DbGomast;
    // The rows came in by SQL, so the open cursor must reload before locate can find them.
    customers.refresh();
    ASSERT_TRUE(customers.locate("Gono", "00001"));
    customers.edit();
    customers.setValue("Tel1", "02-123-4567");
    // The stored gName is still empty, but only Tel1 was set, so the name rule is not applied.
    EXPECT_NO_THROW(customers.post());

    ASSERT_TRUE(customers.locate("Gono", "00002"));
    customers.edit();
    customers.setValue("gName", "");
    // The check must leave the edit open, because the post below has to meet the same pending
    // value.
    EXPECT_THROW(customers.checkRow(), FieldError) << "checked before posting, too";
    EXPECT_THROW(customers.post(), FieldError);
    EXPECT_EQ(customers.state(), TableCursor::State::Edit) << "the edit stays for a correction";
    customers.cancel();
    EXPECT_EQ(store::scalar(f.db(), "SELECT gName FROM Gomast WHERE Gono = '00002'").toString(), "김하나");
}

TEST(RowRules, OperationsWithTheirOwnSqlAskTheSameRules)
{
    // One above the limit is refused and the limit itself passes, the same boundary as for posted
    // rows.
    EXPECT_THROW(CheckFieldValue("SangInOut", "Su", 1000000001), FieldError);
    EXPECT_NO_THROW(CheckFieldValue("SangInOut", "Su", 1000000000));
    EXPECT_NO_THROW(CheckFieldValue("Sangpum", "Danga", 1e15)) << "prices are not quantities";
    // A misspelt field raises an error instead of passing as a field without rules.
    EXPECT_THROW(CheckFieldValue("Sangpum", "NoSuchField", 1), StoreError);
}
