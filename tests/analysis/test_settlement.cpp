// The settlement reports on a real store: what each kind lists and totals, in which order,
// the cells as the grid shows them, the text and spreadsheet files and the printout's pages.
#include "analysis/settlement.h"
#include "analysis/settlement_chart.h"
#include "output/grid_export.h"
#include "store/store_error.h"
#include "store_fixture.h"
#include "text/format_float.h"
#include "zip_entry.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kelda;
using namespace kelda::analysis;
using kelda::test::Backend;
using kelda::test::StoreFixture;

namespace {

void addCustomer(StoreFixture& f, const QString& gono, const QString& name)
{
    f.sql("INSERT INTO Gomast (Gono, gName) VALUES (?, ?)", {gono, name});
}

// One transaction header: cost, sales, discount, cash, card, receivable, points used, profit
// derived from the sales so that every column carries a different number.
void addPay(StoreFixture& f, const QString& gono, const QString& day, const QString& week, double sumPay)
{
    f.sql("INSERT INTO Pay (Gjong, Gono, GDate, GMonth, GWeek, GTime, SalesCode, InSumPay, SumPay, DcPay, CashPay, "
          "CreditPay, MiPay, UsePoint, BonusPoint, NetPay, Bigo, CardSa) "
          "VALUES ('판매', ?, ?, ?, ?, '10:00', '', ?, ?, ?, ?, ?, ?, ?, 0, ?, '', '')",
          {gono, day, day.left(7), week, sumPay * 0.6, sumPay, sumPay * 0.1, sumPay * 0.5, sumPay * 0.3, sumPay * 0.05,
           sumPay * 0.05, sumPay * 0.3});
}

void addLine(StoreFixture& f, const QString& day, const QString& code, int su, double inPay, double sumPay, double dc)
{
    f.sql("INSERT INTO Sales (SalesCode, Gjong, Gono, GDate, GMonth, GWeek, GTime, SangCode, Barcode, SangName, InPay, "
          "Danga, Su, DcPay, SumPay) VALUES ('', '판매', '0001', ?, ?, '월', '10:00', ?, ?, ?, ?, 0, ?, ?, ?)",
          {day, day.left(7), code, "880" + code, QStringLiteral("상품 ") + code, inPay, su, dc, sumPay});
}

void addProduct(StoreFixture& f, const QString& code, double inPay, int stock)
{
    f.sql("INSERT INTO Sangpum (ComCode, SangCode, BarCode, SangName, InPay, Danga, DcRate, Jaego, SafeJaego) "
          "VALUES ('0001', ?, ?, ?, ?, 0, 0, ?, 0)",
          {code, "880" + code, QStringLiteral("상품 ") + code, inPay, stock});
}

// Every grid row as its cells joined with "|".
QStringList gridLines(const SettlementReport& r)
{
    QStringList lines;
    for (int row = 0; row < r.gridRowCount(); ++row) {
        QStringList cells;
        for (int c = 0; c < r.columnCount(); ++c)
            cells.append(r.cellText(row, c));
        lines.append(cells.join('|'));
    }
    return lines;
}

class Settlement : public test::BackendTest {};

} // namespace

TEST_P(Settlement, DailyMonthlyAndWeekdayGroupTheTakingsOfThePeriod)
{
    StoreFixture f(GetParam());
    addPay(f, "0001", "2024-03-04", "월", 1000);
    addPay(f, "0002", "2024-03-04", "월", 2000);
    addPay(f, "0001", "2024-03-06", "수", 4000);
    addPay(f, "0001", "2024-04-02", "화", 8000);
    addPay(f, "0001", "2024-03-03", "일", 90000); // the day before the period
    addPay(f, "0001", "2024-04-03", "수", 90000); // the day after

    const QString title = "|매입합계|매출합계|할인합계|현금합계|카드합계|미수합계|적립사용|수익금액";
    struct Case {
        int kind;
        QStringList expected;
    } cases[] = {
        {kDaily,
         {"월일" + title, "2024-03-04|1,800|3,000|300|1,500|900|150|150|900",
          "2024-03-06|2,400|4,000|400|2,000|1,200|200|200|1,200",
          "2024-04-02|4,800|8,000|800|4,000|2,400|400|400|2,400",
          "총계|9,000|15,000|1,500|7,500|4,500|750|750|4,500"}},
        {kMonthly,
         {"연월" + title, "2024-03|4,200|7,000|700|3,500|2,100|350|350|2,100",
          "2024-04|4,800|8,000|800|4,000|2,400|400|400|2,400", "총계|9,000|15,000|1,500|7,500|4,500|750|750|4,500"}},
        // Weekdays in the order of their syllables as text, not in week order.
        {kWeekday,
         {"요일" + title, "수|2,400|4,000|400|2,000|1,200|200|200|1,200",
          "월|1,800|3,000|300|1,500|900|150|150|900", "화|4,800|8,000|800|4,000|2,400|400|400|2,400",
          "총계|9,000|15,000|1,500|7,500|4,500|750|750|4,500"}},
    };
    for (const Case& c : cases) {
        const SettlementReport r = RunSettlementReport(f.db(), c.kind, "2024-03-04", "2024-04-02");
        EXPECT_EQ(r.columnCount(), 9);
        EXPECT_EQ(r.title, settlementReportNames()[c.kind]);
        EXPECT_EQ(gridLines(r), c.expected) << c.kind;
        EXPECT_EQ(r.totalsSpan, 1);
    }
}

TEST_P(Settlement, PerCustomerListsOnlyCustomersOfThePeriodSmallestSalesFirst)
{
    StoreFixture f(GetParam());
    addCustomer(f, "0001", "김철수");
    addCustomer(f, "0002", "이영희");
    addCustomer(f, "0003", "박민수");
    addPay(f, "0001", "2024-03-04", "월", 3000);
    addPay(f, "0001", "2024-03-05", "화", 4000);
    addPay(f, "0002", "2024-03-05", "화", 5000);
    addPay(f, "0003", "2024-02-01", "목", 100); // outside the period

    const SettlementReport r = RunSettlementReport(f.db(), kPerCustomer, "2024-03-01", "2024-03-31");
    EXPECT_EQ(r.columnCount(), 10);
    EXPECT_EQ(gridLines(r), (QStringList{
                                "고객번호|고객성명|매입합계|매출합계|할인합계|현금합계|카드합계|미수합계|적립사용|수익금액",
                                "0002|이영희|3,000|5,000|500|2,500|1,500|250|250|1,500",
                                "0001|김철수|4,200|7,000|700|3,500|2,100|350|350|2,100",
                                "총계||7,200|12,000|1,200|6,000|3,600|600|600|3,600",
                            }));
    EXPECT_EQ(r.totalsSpan, 2);
}

TEST_P(Settlement, PerProductWorksOutTheProfitAndTotalsAllButTheQuantity)
{
    StoreFixture f(GetParam());
    addLine(f, "2024-03-04", "0002", 2, 1000, 5000, 500);
    addLine(f, "2024-03-05", "0001", 1, 300, 700, 0);
    addLine(f, "2024-03-06", "0002", -1, 1000, -2500, -250); // a return
    addLine(f, "2024-05-01", "0001", 9, 300, 9000, 0);       // outside the period

    const SettlementReport r = RunSettlementReport(f.db(), kPerProduct, "2024-03-04", "2024-03-06");
    EXPECT_EQ(r.columnCount(), 8);
    EXPECT_EQ(gridLines(r), (QStringList{
                                "코드|바코드|상품명|판매수량|매입금액|판매금액|할인금액|수익금액",
                                "0001|8800001|상품 0001|1|300|700|0|400",
                                "0002|8800002|상품 0002|1|1,000|2,500|250|1,250",
                                "||||1,300|3,200|250|1,650",
                            }));
    EXPECT_EQ(r.totalsSpan, 3);

    // The example line alone: 2 units at 1,000 sold for 5,000 with 500 off.
    const SettlementReport one = RunSettlementReport(f.db(), kPerProduct, "2024-03-04", "2024-03-04");
    EXPECT_EQ(gridLines(one)[1], "0002|8800002|상품 0002|2|2,000|5,000|500|2,500");
}

// Stored amounts that hold fractions of a won (10 % of 1,235 is 123.5) show whole in each row;
// the totals row adds up what the rows show, so that every printed column foots.
TEST_P(Settlement, TheTotalsRowAddsUpTheCellsAsTheyAreShown)
{
    StoreFixture f(GetParam());
    for (const char* day : {"2024-03-04", "2024-03-05", "2024-03-06"}) {
        f.sql("INSERT INTO Pay (Gjong, Gono, GDate, GMonth, GWeek, GTime, SalesCode, InSumPay, SumPay, DcPay, CashPay, "
              "CreditPay, MiPay, UsePoint, BonusPoint, NetPay, Bigo, CardSa) "
              "VALUES ('판매', '0001', ?, '2024-03', '월', '10:00', '', 1000, 1235, 123.5, 1111.5, 0, 0, 0.5, 0, 111.5, '', '')",
              {QString::fromLatin1(day)});
        addLine(f, QString::fromLatin1(day), QString::fromLatin1(day).right(4), 1, 0, 1235, 123.5);
    }
    const SettlementReport daily = RunSettlementReport(f.db(), kDaily, "2024-03-04", "2024-03-06");
    EXPECT_EQ(gridLines(daily)[1], "2024-03-04|1,000|1,235|124|1,112|0|0|1|112");
    EXPECT_EQ(gridLines(daily).last(), "총계|3,000|3,705|372|3,336|0|0|3|336");
    const SettlementReport products = RunSettlementReport(f.db(), kPerProduct, "2024-03-04", "2024-03-06");
    EXPECT_EQ(gridLines(products)[1], "3-04|8803-04|상품 3-04|1|0|1,235|124|1,112");
    EXPECT_EQ(gridLines(products).last(), "||||0|3,705|372|3,336");
}

TEST_P(Settlement, StockValueIgnoresThePeriodAndNegativeStockLowersTheTotal)
{
    StoreFixture f(GetParam());
    addProduct(f, "0001", 1500, 10);
    addProduct(f, "0002", 2000, -3);
    addProduct(f, "0003", 700, 0);
    // A product moved to another supplier in "상품 수정" keeps its code.
    f.sql("UPDATE Sangpum SET ComCode = '0007' WHERE SangCode = '0002'");

    const SettlementReport r = RunSettlementReport(f.db(), kStockValue, "2099-01-01", "2099-01-01");
    EXPECT_EQ(r.columnCount(), 6);
    EXPECT_EQ(gridLines(r), (QStringList{
                                "코드|바코드|상품명|입고단가|재고수량|자산금액",
                                "0001|8800001|상품 0001|1,500|10|15,000",
                                "0002|8800002|상품 0002|2,000|-3|-6,000",
                                "0003|8800003|상품 0003|700|0|0",
                                "|||||9,000",
                            }));
    EXPECT_EQ(r.totalsSpan, 5);
    // The supplier each product has now comes with its row, for the chart.
    ASSERT_EQ(r.rows.size(), 3);
    EXPECT_EQ(r.rows[0].supplier, "0001");
    EXPECT_EQ(r.rows[1].supplier, "0007");
    EXPECT_EQ(r.rows[2].supplier, "0001");
    const SettlementChart chart = settlementChart(r);
    EXPECT_EQ(chart.categories, (QStringList{"입고처 0001", "입고처 0007"}));
    EXPECT_EQ(chart.series[0].values, (QList<double>{15000, -6000}));
}

TEST_P(Settlement, APeriodWithoutTransactionsGivesTitlesAndZeroTotals)
{
    StoreFixture f(GetParam());
    addPay(f, "0001", "2024-03-04", "월", 1000);
    addLine(f, "2024-03-04", "0001", 1, 300, 700, 0);
    // A start after the end selects nothing either.
    for (const auto& [from, to] : {std::pair{"2025-01-01", "2025-12-31"}, std::pair{"2024-03-05", "2024-03-03"}}) {
        for (int kind = kDaily; kind <= kPerProduct; ++kind) {
            const SettlementReport r = RunSettlementReport(f.db(), kind, from, to);
            ASSERT_EQ(r.gridRowCount(), 2) << kind;
            const QStringList cells = gridLines(r)[1].split('|');
            for (int c = r.totalsSpan; c < r.columnCount(); ++c)
                EXPECT_EQ(cells[c], c == 3 && kind == kPerProduct ? "" : "0") << kind << " column " << c;
        }
    }
}

TEST_P(Settlement, DatesAreValuesNotStatementText)
{
    StoreFixture f(GetParam());
    addPay(f, "0001", "2024-03-04", "월", 1000);
    // A "date" that would widen the period if it were spliced into the statement.
    const SettlementReport r = RunSettlementReport(f.db(), kDaily, "2024-03-05' or '1'='1", "2024-03-31");
    EXPECT_EQ(r.rows.size(), 0);
    EXPECT_EQ(f.count("Pay"), 1);
}

KELDA_ON_BOTH_STORES(Settlement);

TEST(SettlementRun, ACancelledReportStopsWithoutResult)
{
    StoreFixture f;
    addPay(f, "0001", "2024-03-04", "월", 1000);
    SettlementCancel cancel;
    cancel.cancel();
    EXPECT_THROW(RunSettlementReport(f.db(), kDaily, "2024-01-01", "2024-12-31", &cancel), SettlementCancelled);
    // The connection stays usable for the next report.
    EXPECT_EQ(RunSettlementReport(f.db(), kDaily, "2024-01-01", "2024-12-31").rows.size(), 1);
}

TEST(SettlementRun, AnEngineErrorIsReportedWithItsText)
{
    StoreFixture f;
    f.sql("DROP TABLE Sales");
    try {
        RunSettlementReport(f.db(), kPerProduct, "2024-01-01", "2024-12-31");
        FAIL() << "no error";
    } catch (const StoreError& e) {
        EXPECT_TRUE(e.message().contains("Sales")) << e.message().toStdString();
    }
}

namespace {

SettlementReport smallReport()
{
    SettlementReport r = emptySettlementReport(kPerCustomer);
    addSettlementRow(r, {"0002", "이영희"}, {1, 5000, 3, 4, 5, 6, 7, 8});
    addSettlementRow(r, {"0001", "김철수"}, {1, 1234567, 3, 4, 5, 6, 7, -8});
    return r;
}

QString unzipped(const QString& path, const char* entry) { return QString::fromUtf8(test::zipEntry(path, entry)); }

} // namespace

TEST(SettlementGrid, AmountsShowAsTheProgramFormatsMoney)
{
    const QList<double> values = {0, 1, -1, 999, 1000, -1000, 999999, 1234567.4, 1234567.5, -1234567.5, 0.4, -0.4,
                                  -0.6, 2.5, 1e15, 123456789012345, -9.87654321e12};
    SettlementReport r = emptySettlementReport(kStockValue);
    for (double v : values)
        addSettlementRow(r, {"", "", ""}, {v, v, v});
    for (int i = 0; i < values.size(); ++i)
        EXPECT_EQ(r.cellText(i + 1, 3), FormatFloat(",0", values[i])) << values[i];
}

TEST(SettlementFiles, TheTextFileHoldsTheGridAndAlwaysGetsTxtAppended)
{
    EXPECT_EQ(settlementTextFileName("/a/report.TXT"), "/a/report.TXT.TXT");
    EXPECT_EQ(settlementTextFileName("/a/report"), "/a/report.TXT");

    QTemporaryDir dir;
    const QString path = dir.filePath("report.TXT.TXT");
    saveSettlementText(smallReport(), path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(QString::fromUtf8(bytes.mid(3)),
              "고객번호\t고객성명\t매입합계\t매출합계\t할인합계\t현금합계\t카드합계\t미수합계\t적립사용\t수익금액\r\n"
              "0002\t이영희\t1\t5,000\t3\t4\t5\t6\t7\t8\r\n"
              "0001\t김철수\t1\t1,234,567\t3\t4\t5\t6\t7\t-8\r\n"
              "총계\t\t2\t1,239,567\t6\t8\t10\t12\t14\t0\r\n");
}

TEST(SettlementFiles, TheSpreadsheetHoldsNumbersAndAMergedRedOnYellowTotalsRow)
{
    QTemporaryDir dir;
    // The name as typed: no extension is added or changed.
    const QString path = dir.filePath("결산.XLS");
    saveSettlementSpreadsheet(smallReport(), path);
    ASSERT_TRUE(QFile::exists(path));
    const QString sheet = unzipped(path, "xl/worksheets/sheet1.xml");
    const QString strings = unzipped(path, "xl/sharedStrings.xml");
    const QString styles = unzipped(path, "xl/styles.xml");
    EXPECT_TRUE(sheet.contains("<mergeCell ref=\"A4:B4\"/>")) << sheet.toStdString();
    // Amounts are numbers: the big one and the totals' sum.
    EXPECT_TRUE(sheet.contains("<v>1234567</v>"));
    EXPECT_TRUE(sheet.contains("<v>1239567</v>"));
    for (const char* s : {"고객성명", "이영희", "총계"})
        EXPECT_TRUE(strings.contains(QString::fromUtf8(s))) << s;
    EXPECT_TRUE(styles.contains("FFFF0000")) << "red text";
    EXPECT_TRUE(styles.contains("FFFFFF00")) << "yellow fill";
    EXPECT_TRUE(styles.contains("#,##0"));
}

TEST(SettlementFiles, AFileThatCannotBeWrittenIsAnError)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("no/such/folder/report.TXT");
    EXPECT_THROW(saveSettlementText(smallReport(), path), ExportError);
    EXPECT_THROW(saveSettlementSpreadsheet(smallReport(), dir.filePath("no/such/folder/a.XLS")), ExportError);
}

TEST(SettlementPrint, EveryPageRepeatsTheTitlesAndNumbersItself)
{
    SettlementReport r = emptySettlementReport(kDaily);
    for (int i = 0; i < 150; ++i)
        addSettlementRow(r, {QString("2024-01-%1").arg(i % 28 + 1, 2, 10, QChar('0'))}, {1, 2, 3, 4, 5, 6, 7, double(i)});
    SettlementPrintSettings s;
    const print::Document doc = layoutSettlementReport(r, s);
    ASSERT_GE(doc.pages.size(), 3);
    int rowsPrinted = 0;
    for (int p = 0; p < doc.pages.size(); ++p) {
        QStringList texts;
        for (const print::DrawOp& op : doc.pages[p].ops)
            if (op.kind == print::DrawOp::Kind::Text)
                texts.append(op.text);
        EXPECT_EQ(texts.count(r.title), 1) << p;
        EXPECT_EQ(texts.count("월일"), 1) << p;
        EXPECT_EQ(texts.count(QString::number(p + 1)) >= 1, true) << p;
        rowsPrinted += int(std::count_if(texts.begin(), texts.end(), [](const QString& t) { return t.startsWith("2024-"); }));
        for (const print::DrawOp& op : doc.pages[p].ops) {
            EXPECT_LE(op.rect.bottom(), 297 - s.marginBottomMm + 0.01) << p;
            EXPECT_LE(op.rect.right(), 210 - s.marginRightMm + 0.01) << p;
        }
    }
    EXPECT_EQ(rowsPrinted, 150);

    // The totals row: red text on a yellow fill, "총계" over the merged start.
    const print::Page& last = doc.pages.back();
    const auto totalCell = std::find_if(last.ops.begin(), last.ops.end(), [](const print::DrawOp& op) {
        return op.kind == print::DrawOp::Kind::Text && op.text == "총계";
    });
    ASSERT_NE(totalCell, last.ops.end());
    EXPECT_EQ(totalCell->color, 0xffff0000u);
    EXPECT_EQ(totalCell->align & Qt::AlignHCenter, Qt::AlignHCenter);
    const bool filled = std::any_of(last.ops.begin(), last.ops.end(), [&](const print::DrawOp& op) {
        return op.kind == print::DrawOp::Kind::FillRect && op.color == 0xffffff00u && op.rect.intersects(totalCell->rect);
    });
    EXPECT_TRUE(filled);
}

TEST(SettlementPrint, LandscapeAndMarginsFollowTheSettingsWhichAreKept)
{
    test::TempHome home;
    SettlementPrintSettings s = loadSettlementPrintSettings();
    s.landscape = true;
    s.marginLeftMm = 25.5;
    s.borders = false;
    saveSettlementPrintSettings(s);
    const SettlementPrintSettings back = loadSettlementPrintSettings();
    EXPECT_TRUE(back.landscape);
    EXPECT_DOUBLE_EQ(back.marginLeftMm, 25.5);
    EXPECT_FALSE(back.borders);

    const print::Document doc = layoutSettlementReport(smallReport(), back);
    EXPECT_EQ(doc.paperMm, QSizeF(297, 210));
    for (const print::DrawOp& op : doc.pages[0].ops) {
        EXPECT_NE(op.kind, print::DrawOp::Kind::Line);
        EXPECT_GE(op.rect.left(), 25.5 - 0.01);
    }
}
