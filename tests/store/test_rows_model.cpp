// Rows read whole through a statement kept on the connection (a transaction's lines on the
// sales screen) and the model a grid shows them in: every row with its values and types, the
// statement run again with other values, numbers shown as the shared queries show them.
#include "store/connection.h"
#include "store/schema.h"
#include "store/sql_query.h"
#include "store_fixture.h"

#include <gtest/gtest.h>

using namespace kelda;
using kelda::test::StoreFixture;

class RowsRead : public kelda::test::BackendTest {};
KELDA_ON_BOTH_STORES(RowsRead);

namespace {

const QString kLines = QStringLiteral("Select * from Sales where SalesCode = ? order by Num");

// The server names columns in lower case; the record finds them in any case.
int columnOf(const RowsModel& model, const QString& field)
{
    return model.record().indexOf(field);
}

} // namespace

TEST_P(RowsRead, EveryRowOfEachRunInAModelThatShowsNumbersAsQueriesDo)
{
    StoreFixture f(GetParam());
    const QString insert = QStringLiteral("INSERT INTO Sales (SalesCode, Gjong, SangName, Danga, Su, DcPay, SumPay) "
                                          "VALUES (?, ?, ?, ?, ?, ?, ?)");
    f.sql(insert, {"2026121800001", QStringLiteral("판매"), QStringLiteral("우유"), 1500.0, 2, 0.0, 3000.0});
    f.sql(insert, {"2026121800001", QStringLiteral("판매"), QStringLiteral("똠양꿍 라면"), 1234567.0, 1, 0.0, 1234567.0});
    f.sql(insert, {"2026121800002", QStringLiteral("반품"), QStringLiteral("비누"), 3000.0, -5, QVariant(), -15000.0});

    RowsModel model;
    struct Case {
        const char* code;
        QStringList names;
        QStringList quantities; // as the grid shows them
        QStringList discounts;
    };
    const Case cases[] = {
        {"2026121800001", {QStringLiteral("우유"), QStringLiteral("똠양꿍 라면")}, {"2", "1"}, {"0", "0"}},
        {"2026121800002", {QStringLiteral("비누")}, {"-5"}, {""}},
        {"2026121899999", {}, {}, {}},
        {"2026121800001", {QStringLiteral("우유"), QStringLiteral("똠양꿍 라면")}, {"2", "1"}, {"0", "0"}},
    };
    for (const Case& c : cases) {
        model.setRows(store::fetchAll(f.db(), kLines, {QString::fromLatin1(c.code)}));
        ASSERT_EQ(model.rowCount(), c.names.size()) << c.code;
        ASSERT_EQ(model.columnCount(), int(findTable("Sales")->fields.size())) << "every field of the table";
        const int name = columnOf(model, "SangName"), su = columnOf(model, "Su"), dc = columnOf(model, "DcPay");
        for (int r = 0; r < model.rowCount(); ++r) {
            EXPECT_EQ(model.index(r, name).data().toString(), c.names[r]) << c.code;
            EXPECT_EQ(model.index(r, su).data().toString(), c.quantities[r]) << c.code;
            EXPECT_EQ(model.index(r, dc).data().toString(), c.discounts[r]) << c.code;
        }
    }

    // Money with thousands separators, right aligned; text as it is, aligned as text.
    const int danga = columnOf(model, "Danga"), name = columnOf(model, "SangName");
    EXPECT_EQ(model.index(1, danga).data().toString(), QStringLiteral("1,234,567"));
    EXPECT_EQ(model.index(1, danga).data(Qt::EditRole).toDouble(), 1234567.0);
    EXPECT_EQ(model.index(1, danga).data(Qt::TextAlignmentRole), QVariant(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_FALSE(model.index(1, name).data(Qt::TextAlignmentRole).isValid());
    // Titles as the screen sets them, back to field names for the next rows.
    EXPECT_TRUE(model.setHeaderData(name, Qt::Horizontal, QStringLiteral("상품명")));
    EXPECT_EQ(model.headerData(name, Qt::Horizontal).toString(), QStringLiteral("상품명"));
    model.clear();
    EXPECT_EQ(model.rowCount(), 0);

    // A statement the store refuses says so.
    EXPECT_THROW(store::fetchAll(f.db(), QStringLiteral("Select * from Sales where NoSuchField = ?"), {1}), StoreError);
}
