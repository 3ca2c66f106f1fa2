// The receipt's layout in 0.1 mm, and one receipt rendered to PDF and read back.
#include "sales/receipt.h"
#include "sales/ui/print_receipt.h"
#include "temp_home.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace kelda;

namespace {

// Checks the receipt in two stages: the positions and texts that ReceiptLayout computes, then one
// layout saved as a PDF and read back through outside tools. twoLines gives the sample sale, and
// find picks an operation of the layout by its exact text. Coordinates are in 0.1 mm with y
// growing more negative down the paper, so a step of -40 is 4 mm lower. The second argument of
// ReceiptLayout is +1 for a sale and -1 for a return.
ReceiptData twoLines()
{
    ReceiptData d;
    d.gono = "00012";
    d.gName = "홍길동";
    d.bonusBalance = 1234.5;
    d.lines = {{"우유", 2, 12000}, {"빵", 1, 500}};
    d.sumPay = 12500;
    d.dcPay = 500;
    d.cashPay = 10000;
    d.creditPay = 2000;
    d.sangho = "행복마트";
    d.saNo = "123-45-67890";
    d.name = "김사장";
    d.tel = "02-123-4567";
    d.juso1 = "서울시 강남구";
    d.juso2 = "1층";
    return d;
}

// Gives the first operation with exactly this text, leading blanks included, or null. The pointer
// goes into the caller's list, so that list must stay alive and unchanged while it is used.
const ReceiptOp* find(const QList<ReceiptOp>& ops, const QString& text)
{
    for (const ReceiptOp& op : ops)
        if (op.text == text)
            return &op;
    return nullptr;
}

const QDateTime kNow(QDate(2026, 12, 15), QTime(14, 5, 9));

} // namespace

TEST(Receipt, PositionsOfLinesSeparatorsAndTotals)
{
    const QList<ReceiptOp> ops = ReceiptLayout(twoLines(), +1, kNow, false);
    ASSERT_TRUE(find(ops, "우유"));
    // Each line takes 40: the two lines stand at -170 and -210, so the total follows at -250. With
    // a single line the total moves up to -210, as the return test shows.
    EXPECT_EQ(find(ops, "우유")->y, -170);
    EXPECT_EQ(find(ops, "빵")->y, -210);
    const ReceiptOp* total = find(ops, QStringLiteral(" 판매합계: "));
    ASSERT_TRUE(total);
    EXPECT_EQ(total->y, -250);
    int separators = 0;
    for (const ReceiptOp& op : ops)
        if (op.text.startsWith(" - -")) {
            EXPECT_EQ(op.height, 10);
            EXPECT_EQ(op.text.size(), 151);
            ++separators;
            if (separators == 2)
                EXPECT_EQ(op.y, -240);
        }
    EXPECT_EQ(separators, 3);
    // Amounts are right aligned by text length: six characters start at 630, three at 675, which
    // is 15 per character.
    EXPECT_EQ(find(ops, "12,000")->x, 630);
    EXPECT_EQ(find(ops, "500")->x, 675);
    EXPECT_EQ(find(ops, "2")->x, 500);
    // The balance 1234.5 prints as a whole number, rounded up.
    EXPECT_EQ(find(ops, QStringLiteral(" 적립금액: 1,235"))->y, -90);
    // Everything below the total keeps a fixed distance from it, hence the offsets written from
    // -250.
    EXPECT_EQ(find(ops, QStringLiteral(" 거래일시: 2026-12-15 14:05:09"))->y, -250 - 400);
    EXPECT_EQ(find(ops, QStringLiteral(" 123-45-67890 김사장 TEL:02-123-4567"))->y, -250 - 320);
    EXPECT_EQ(ops.last().text, " ") << "without a logo the receipt ends with the blank line";
    EXPECT_EQ(ops.last().y, -250 - 440);
    EXPECT_EQ(find(ops, QStringLiteral(" 상품명") + QString(24, ' ') + QStringLiteral("수량      금액 "))->y, -130);

    const QList<ReceiptOp> withLogo = ReceiptLayout(twoLines(), +1, kNow, true);
    EXPECT_EQ(withLogo.last().kind, ReceiptOp::Kind::Logo);
    EXPECT_EQ(withLogo.last().logo, QRect(15, -250 - 480, 750, 100));
}

TEST(Receipt, ReturnsShowNegativeLinesAndPositiveTotals)
{
    ReceiptData d = twoLines();
    d.lines = {{"가나다라마바사아자차카타파하가나다라마바", 3, 12000}};
    d.sumPay = -12000; // a return row holds its totals negated
    const QList<ReceiptOp> ops = ReceiptLayout(d, -1, kNow, false);
    ASSERT_TRUE(find(ops, "가나다라마바사아자차카타파하가")) << "15 characters of a 20-syllable name";
    // The minus sign is one more character, so the text starts 15 further left than without it:
    // 485 against 500, and 615 against 630.
    EXPECT_EQ(find(ops, "-3")->x, 485);
    EXPECT_EQ(find(ops, "-12,000")->x, 615);
    EXPECT_TRUE(find(ops, QStringLiteral(" 반품합계: ")));
    EXPECT_EQ(find(ops, "12,000")->y, -210) << "the total of a return prints positive";
    struct Case {
        int length, x;
    };
    // Lengths 1 to 3, 5 to 7 and 9 follow 705 - 15 * (length - 1); lengths 4, 8 and 10 give 560
    // instead.
    for (const Case c : {Case{1, 705}, Case{2, 690}, Case{3, 675}, Case{4, 560}, Case{5, 645}, Case{6, 630},
                         Case{7, 615}, Case{8, 560}, Case{9, 585}, Case{10, 560}})
        EXPECT_EQ(RightAlignedX(c.length), c.x) << c.length;
}

TEST(Receipt, RenderedPdfReadsBack)
{
    kelda::test::TempHome home;
    // With KELDA_KEEP_PDF set, the PDF goes to the path it names, to be looked at after the run.
    const QString pdf = qEnvironmentVariableIsSet("KELDA_KEEP_PDF") ? qEnvironmentVariable("KELDA_KEEP_PDF") : home.file("receipt.pdf");
    ui::SaveReceiptPdf(ReceiptLayout(twoLines(), +1, kNow, false), pdf, QString());
    ASSERT_TRUE(QFile::exists(pdf));
    QProcess text;
    // pdftotext and pdfinfo must be on the path; the final "-" sends the text to standard output.
    text.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(30000));
    // Blanks come back as blanks or as control characters, depending on the font's glyph map.
    const QString out = QString::fromUtf8(text.readAllStandardOutput()).remove(QRegularExpression("[\\s\\x01]"));
    for (const char* expected : {"회원번호: 00012", "판매합계:", "12,500", "행복마트", "2026-12-15 14:05:09"})
        EXPECT_TRUE(out.contains(QString::fromUtf8(expected).remove(u' '))) << expected << "\n" << out.toStdString();
    QProcess info;
    info.start("pdfinfo", {pdf});
    ASSERT_TRUE(info.waitForFinished(30000));
    const QString meta = QString::fromUtf8(info.readAllStandardOutput());
    // A PDF point is 1/72 inch, so 80 mm is 80 / 25.4 * 72 = 226.8 points, expected here as 227.
    EXPECT_TRUE(meta.contains(QRegularExpression("Page size: +227 x"))) << "80 mm wide\n" << meta.toStdString();
}
