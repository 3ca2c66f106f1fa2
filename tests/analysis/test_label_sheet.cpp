// Mailing labels: which address each customer gets, blank labels on a partly used sheet, and
// where the labels fall on the A4 sheet of two columns of eight.
#include "analysis/label_sheet.h"

#include <gtest/gtest.h>

using namespace kelda;
using namespace kelda::analysis;

namespace {

Recipient customer(int n, const QString& dmto)
{
    const QString gono = QString::number(n).rightJustified(4, '0');
    return {gono, "고객" + gono, {}, {}, {}, "11111", "자택1 " + gono, "자택2", "22222", "직장1 " + gono, "직장2", {}, {},
            dmto};
}

// The texts of a page, with the label position each falls in.
QList<QPair<int, QString>> textsByPosition(const print::Page& page)
{
    QList<QPair<int, QString>> texts;
    for (const print::DrawOp& op : page.ops) {
        for (int p = 0; p < kLabelsPerPage; ++p) {
            const QRectF label(labelCorner(p), QSizeF(101.5, 33.9));
            if (label.contains(op.rect.topLeft()))
                texts.append({p, op.text});
        }
    }
    return texts;
}

} // namespace

TEST(LabelSheet, HomeOrWorkAddressAsChosen)
{
    struct Case {
        QString dmto, juso1, zipcode;
    } cases[] = {{"직장", "직장1 0001", "22222"}, {"자택", "자택1 0001", "11111"}, {"", "자택1 0001", "11111"}};
    for (const Case& c : cases) {
        const LabelRow row = LabelFor(customer(1, c.dmto));
        EXPECT_EQ(row.cardno, "0001");
        EXPECT_EQ(row.juso1, c.juso1);
        EXPECT_EQ(row.juso2, c.dmto == "직장" ? "직장2" : "자택2");
        EXPECT_EQ(row.zipcode, c.zipcode);
        EXPECT_EQ(row.gname, "고객0001");
    }
}

TEST(LabelSheet, BlankLabelsComeFirstAndPrintNothing)
{
    const QList<LabelRow> rows = BuildLabelRows({customer(1, "자택"), customer(2, "직장")}, 3);
    ASSERT_EQ(rows.size(), 5);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(rows[i].cardno, kBlankLabel);
    EXPECT_EQ(rows[3].cardno, "0001");
    const print::Document doc = LayoutLabelSheet(rows);
    ASSERT_EQ(doc.pages.size(), 1);
    const auto texts = textsByPosition(doc.pages[0]);
    ASSERT_EQ(texts.size(), 12); // six items on each of two labels
    EXPECT_EQ(texts.first().first, 3);
    EXPECT_EQ(texts.last().first, 4);
    EXPECT_TRUE(texts.contains({3, "고객0001"}));
    EXPECT_TRUE(texts.contains({4, "22222"}));
    EXPECT_TRUE(texts.contains({4, "님 귀하 "}));
}

TEST(LabelSheet, SeventeenRecipientsFillOnePageAndOneLabel)
{
    QList<Recipient> list;
    for (int i = 1; i <= 17; ++i)
        list.append(customer(i, "자택"));
    const print::Document doc = LayoutLabelSheet(BuildLabelRows(list, 0));
    ASSERT_EQ(doc.pages.size(), 2);
    EXPECT_EQ(doc.pages[0].ops.size(), 16 * 6);
    EXPECT_EQ(doc.pages[1].ops.size(), 6);
    EXPECT_TRUE(textsByPosition(doc.pages[1]).contains({0, "0017"}));
    EXPECT_EQ(doc.paperMm, QSizeF(210, 297));
}

TEST(LabelSheet, PositionsOnTheSheet)
{
    struct Case {
        int position;
        QPointF corner;
    } cases[] = {{0, {5, 16}}, {1, {5, 16 + 33.9}}, {7, {5, 16 + 7 * 33.9}}, {8, {106.5, 16}}, {16, {5, 16}}};
    for (const Case& c : cases) {
        EXPECT_NEAR(labelCorner(c.position).x(), c.corner.x(), 1e-9) << c.position;
        EXPECT_NEAR(labelCorner(c.position).y(), c.corner.y(), 1e-9) << c.position;
    }
    // The last row ends above the bottom margin of 8 mm.
    EXPECT_LE(labelCorner(7).y() + 33.9, 297 - 8 + 1e-9);
    const print::Document doc = LayoutLabelSheet(BuildLabelRows({customer(1, "자택")}, 0));
    const QList<print::DrawOp>& ops = doc.pages[0].ops;
    ASSERT_EQ(ops.size(), 6);
    EXPECT_EQ(ops[0].rect.topLeft(), QPointF(15.0, 19.4)); // juso1
    EXPECT_EQ(ops[3].text, "고객0001");
    EXPECT_TRUE(ops[3].font.bold);
    EXPECT_TRUE(ops[3].align & Qt::AlignRight);
    EXPECT_EQ(ops[5].font.pointSize, 13); // zipcode
    EXPECT_EQ(ops[5].rect.left(), 57.0);
}
