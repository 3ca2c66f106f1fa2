// Barcode labels: the work table filled from the receipt lines, the sheet layout in
// millimetres, and the printed sheet read back by a barcode reader.
#include "program_output.h"
#include "stock/bar_labels.h"
#include "stock/stock_moves.h"
#include "store/dm.h"
#include "store/store_error.h"
#include "store_fixture.h"
#include "widgets/print_preview.h"

#include <QFont>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kelda;
using kelda::test::StoreFixture;

namespace {

// Adds one receipt line to the work table that the labels are made from. Su is the quantity, which
// sets the number of labels, and the print mark is stored as 1 or 0.
void addLine(StoreFixture& f, const QString& barcode, double su, bool print, const QString& name = QStringLiteral("라벨 상품"),
             double danga = 12000)
{
    f.sql("INSERT INTO SalesTmp (SangCode, BarCode, SangName, InPay, Danga, Su, SumPay, Prnstatus) VALUES (?, ?, ?, 0, ?, ?, 0, ?)",
          {"000100001", barcode, name, danga, su, print ? 1 : 0});
}

// Keeps the order in which LoadLabelRows delivers the rows; that order decides the position of
// each label on the sheet.
QStringList barcodeColumn(StoreFixture& f)
{
    QStringList out;
    for (const stock::LabelRow& r : stock::LoadLabelRows(f.db()))
        out.append(r.barcode);
    return out;
}

// Collects the bars, which are drawn as filled rectangles. Only those lying wholly inside the area
// count, so a bar sticking out of its label would be missing from the result.
QList<QRectF> fillRectsIn(const print::Page& page, const QRectF& area)
{
    QList<QRectF> out;
    for (const print::DrawOp& op : page.ops)
        if (op.kind == print::DrawOp::Kind::FillRect && area.contains(op.rect))
            out.append(op.rect);
    return out;
}

// Unlike the bars, a text counts as soon as its box overlaps the area. Callers that must not pick
// up a neighbouring label's text shrink the area by half a millimetre on each side.
QStringList textsIn(const print::Page& page, const QRectF& area)
{
    QStringList out;
    for (const print::DrawOp& op : page.ops)
        if (op.kind == print::DrawOp::Kind::Text && area.intersects(op.rect))
            out.append(op.text);
    return out;
}

} // namespace

TEST(BarLabels, BlanksComeFirstThenOneRowPerLabel)
{
    StoreFixture f;
    addLine(f, "8800001000038", 2, true);
    QList<stock::FillProgress> progress;
    // Three blanks and two labels make the five rows returned. A blank is a row with the barcode
    // "0", which the layout leaves empty, so that a partly used sheet can be fed again.
    EXPECT_EQ(stock::FillBarcodeTable(f.db(), "3", [&](const stock::FillProgress& p) { progress.append(p); }), 5);
    EXPECT_EQ(barcodeColumn(f), (QStringList{"0", "0", "0", "8800001000038", "8800001000038"}));
    const QList<stock::LabelRow> rows = stock::LoadLabelRows(f.db());
    EXPECT_EQ(rows[3].name, "라벨 상품");
    EXPECT_EQ(rows[3].danga, "12000");
    ASSERT_FALSE(progress.isEmpty());
    // Progress counts labels within a receipt line: its quantity of 2 is the maximum, and the last
    // report reaches it.
    EXPECT_EQ(progress.front().lineMax, 2);
    EXPECT_EQ(progress.back().line, 2);

    // On the sheet the first three positions stay empty, the labels follow down the column.
    const print::Document doc = stock::LayoutLabelSheets(rows);
    ASSERT_EQ(doc.pages.size(), 1);
    for (int pos = 0; pos < 3; ++pos) {
        EXPECT_TRUE(fillRectsIn(doc.pages[0], stock::sheet::labelRect(pos)).isEmpty()) << pos;
        EXPECT_TRUE(textsIn(doc.pages[0], stock::sheet::labelRect(pos).adjusted(0.5, 0.5, -0.5, -0.5)).isEmpty()) << pos;
    }
    for (int pos = 3; pos < 5; ++pos) {
        const QRectF label = stock::sheet::labelRect(pos);
        // Positions run down the column first, so 3 and 4 are still in the leftmost one.
        EXPECT_EQ(label.left(), 5.0);
        EXPECT_FALSE(fillRectsIn(doc.pages[0], label).isEmpty()) << pos;
        const QStringList texts = textsIn(doc.pages[0], label.adjusted(0.5, 0.5, -0.5, -0.5));
        EXPECT_TRUE(texts.contains("라벨 상품")) << pos;
        EXPECT_TRUE(texts.contains("가격 : ₩12,000")) << pos;
    }
}

// A quantity is rounded to the nearest whole number, so 2.4 gives two labels and 2.6 three; zero
// and negative quantities give none. With no blanks asked for, the returned number is the number
// of labels.
TEST(BarLabels, QuantitiesRoundAndUnmarkedOrCodelessLinesGiveNone)
{
    struct Case {
        QString barcode;
        double su;
        bool print;
        int labels;
    };
    const QList<Case> cases = {
        {"8800001000038", 2.4, true, 2}, {"8800001000038", 2.6, true, 3}, {"8800001000038", 3, false, 0},
        {"", 3, true, 0},                {"8800001000038", 0, true, 0},   {"8800001000038", -2, true, 0},
        {"ABC-1", 1, true, 1}, // not EAN-13: still a label
    };
    for (const Case& c : cases) {
        StoreFixture f;
        addLine(f, c.barcode, c.su, c.print);
        EXPECT_EQ(stock::FillBarcodeTable(f.db(), "0"), c.labels) << c.barcode.toStdString() << ' ' << c.su;
        EXPECT_EQ(f.count("Barcode"), c.labels);
    }
}

TEST(BarLabels, ABlankCountThatIsNotAWholeNumberAddsNothing)
{
    StoreFixture f;
    addLine(f, "8800001000038", 2, true);
    // Leaves three rows behind, so that the first bad count below meets a filled table and shows
    // that it is emptied even when the call fails.
    stock::FillBarcodeTable(f.db(), "1");
    ASSERT_EQ(f.count("Barcode"), 3);
    for (const char* bad : {"2.5", "abc", "", "1 2"}) {
        EXPECT_THROW(stock::FillBarcodeTable(f.db(), QString::fromLatin1(bad)), StoreError) << bad;
        EXPECT_EQ(f.count("Barcode"), 0) << bad; // emptied before the count is read
    }
    EXPECT_EQ(stock::FillBarcodeTable(f.db(), "-4"), 2); // a negative count leaves no blanks
}

TEST(BarLabels, BlanksStayWithinOneSheetsFewPositions)
{
    StoreFixture f;
    addLine(f, "8800001000038", 2, true);
    // 15 is the highest count accepted: 15 blanks and 2 labels make 17 rows. They are still there
    // when the first count beyond the limit is tried, and must be gone afterwards.
    EXPECT_EQ(stock::FillBarcodeTable(f.db(), "15"), 17);
    // Beyond 15 nothing is written, however large: two thousand million once filled the memory.
    for (const char* many : {"16", "100000", "2000000000"}) {
        try {
            stock::FillBarcodeTable(f.db(), QString::fromLatin1(many));
            ADD_FAILURE() << many << " was taken";
        } catch (const StoreError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("라벨 공란수는 0에서 15 사이로 입력하세요.")) << many;
        }
        EXPECT_EQ(f.count("Barcode"), 0) << many;
    }
}

TEST(BarLabels, SheetGeometry)
{
    using namespace stock::sheet;
    // Thirteen rows of 21.2 mm below a top margin of 12 mm end at 287.6 mm; a fourteenth would
    // pass the 297 mm of the sheet. Five columns of 13 make 65 labels.
    EXPECT_EQ(rowsPerColumn(), 13);
    EXPECT_EQ(labelsPerPage(), 65);
    const QList<double> columns = {5.0, 45.6, 86.2, 126.8, 167.4};
    // A step of 13 positions moves one column to the right, and the columns lie 40.6 mm apart.
    for (int c = 0; c < 5; ++c)
        EXPECT_NEAR(labelRect(c * 13).left(), columns[c], 1e-9) << c;
    EXPECT_NEAR(labelRect(0).top(), 12.0, 1e-9);
    EXPECT_NEAR(labelRect(1).top(), 12.0 + 21.2, 0.01);
    EXPECT_NEAR(labelRect(12).bottom(), 12.0 + 13 * 21.2, 0.05);
    EXPECT_LE(labelRect(64).bottom(), 297.0 - 8.0);
    EXPECT_LE(labelRect(64).right(), 210.0 - 2.0);
    EXPECT_EQ(pageOf(64), 0);
    EXPECT_EQ(pageOf(65), 1);
    // Rectangles are relative to their own page, so position 65 has the same one as position 0 and
    // pageOf has to tell them apart.
    EXPECT_EQ(labelRect(65), labelRect(0));
}

TEST(BarLabels, PriceShowsAsMoney)
{
    EXPECT_EQ(stock::PriceText("12000"), "가격 : ₩12,000");
    EXPECT_EQ(stock::PriceText("0"), "가격 : ₩0");
    EXPECT_EQ(stock::PriceText("1234567"), "가격 : ₩1,234,567");
}

// For 880000100003 the digits in odd places add up to 9 and those in even places to 11, so 9 + 3 *
// 11 = 42 and the check digit is 8. The code ending in 1 is therefore invalid. Such codes still
// get a label showing the code as text, but no bars a reader could misread.
TEST(BarLabels, AnInvalidCodePrintsAsTextUnderAnEmptyBarArea)
{
    const QList<stock::LabelRow> rows = {{"8800001000031", "잘못된 검사", "100"}, {"ABC-1", "영문 코드", "200"},
                                         {"8800001000038", "정상", "300"}};
    EXPECT_FALSE(stock::EncodeEan13("8800001000031").valid);
    EXPECT_FALSE(stock::EncodeEan13("ABC-1").valid);
    const print::Document doc = stock::LayoutLabelSheets(rows);
    ASSERT_EQ(doc.pages.size(), 1);
    for (int pos = 0; pos < 2; ++pos) {
        const QRectF label = stock::sheet::labelRect(pos);
        EXPECT_TRUE(fillRectsIn(doc.pages[0], label).isEmpty()) << pos;
        EXPECT_TRUE(textsIn(doc.pages[0], label).contains(rows[pos].barcode)) << pos;
    }
    // EAN-13: 30 bars, the left guard a module wide.
    const QList<QRectF> bars = fillRectsIn(doc.pages[0], stock::sheet::labelRect(2));
    // Each of the three guards has two bars and each of the twelve encoded digits two more: 6 + 24
    // = 30. The first digit has no bars of its own.
    ASSERT_EQ(bars.size(), 30);
    EXPECT_NEAR(bars.front().width(), stock::sheet::kModule, 1e-6);
}

TEST(BarLabels, PrintedSheetReadsBackWithABarcodeReader)
{
    QFont::insertSubstitution(QStringLiteral("굴림"), QStringLiteral("NanumGothic"));
    QList<stock::LabelRow> rows;
    // A blank at position 0 puts the codes at positions 1 to 6, so the read-back covers a sheet
    // with a skipped label as well.
    rows.append({"0", "", ""});
    const QStringList codes = {"8800001000038", "8800002000044", "4006381333931", "9780201379624", "5901234123457",
                               "8801234567893"};
    for (int i = 0; i < codes.size(); ++i)
        rows.append({codes[i], QStringLiteral("상품 %1").arg(i + 1), QString::number(1000 * (i + 1))});
    // Enough rows for a second page, whose first label is the same product again.
    while (rows.size() < stock::sheet::labelsPerPage())
        rows.append({"0", "", ""});
    rows.append({codes[0], QStringLiteral("둘째 장"), "12000"});

    QTemporaryDir dir;
    const QString pdf = dir.filePath("labels.pdf");
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageSize(QPageSize(QPageSize::A4));
        // The layout measures from the edge of the paper. Without the full page setting the
        // printer's margins would shift every label.
        printer.setFullPage(true);
        ui::PrintDocument(&printer, stock::LayoutLabelSheets(rows));
    }
    ASSERT_TRUE(QFileInfo::exists(pdf));
    // The inner block above has destroyed the printer by now, which completes the PDF; read
    // earlier, the file could be unfinished. With fewer than ten pages pdftoppm numbers its images
    // with a single digit, hence page-1.png and page-2.png.
    test::programOutput("pdftoppm", {"-r", "300", "-png", pdf, dir.filePath("page")});
    QStringList found = test::programOutput("zbarimg", {"--quiet", "--raw", dir.filePath("page-1.png")}).split('\n', Qt::SkipEmptyParts);
    // The reader reports codes in the order it finds them, not by position, so both lists are
    // sorted. The sorting is done on a copy, as codes[0] is still needed for the second page.
    found.sort();
    QStringList expected = codes;
    expected.sort();
    EXPECT_EQ(found, expected);
    EXPECT_EQ(test::programOutput("zbarimg", {"--quiet", "--raw", dir.filePath("page-2.png")}).trimmed(), codes[0]);

    // The text layer without spaces: extractors drop or mangle the space between placed words.
    QString text = test::programOutput("pdftotext", {pdf, "-"});
    text.remove(QRegularExpression("[\\s\\x00-\\x1f]"));
    EXPECT_TRUE(text.contains("상품1")) << text.toStdString();
    // The sixth product costs 1000 * 6, so this checks the last label of the series and the
    // grouping of thousands in the printed text.
    EXPECT_TRUE(text.contains("가격:₩6,000")) << text.toStdString();
    EXPECT_TRUE(text.contains("둘째장"));
}
