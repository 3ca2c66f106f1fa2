// Grid output: each export format written from a real query model and read back cell by
// cell, the extension rule of the save dialog, and the printout fitted to the page width.
#include "output/grid_export.h"
#include "stock/stock_moves.h"
#include "store/dm.h"
#include "store/transaction.h"
#include "store_fixture.h"
#include "zip_entry.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

using namespace kelda;
using kelda::test::StoreFixture;
using Table = QList<QStringList>;

namespace {

// Names that trip writers: separators, quotes, markup, braces and a syllable outside EUC-KR.
const QStringList kNames = {"똠방각하 세트", "쉼표, 들어간 \"이름\"", "<태그> & 기호", "{중괄호} \\ 역빗금", "plain"};

// Rows are fully determined by their index, so a test can work out any cell. Every third row is a
// return, names repeat every five rows, and the amount is -12500 times the quantity. For i = 2
// that gives a return of the third name, quantity 3 and amount -37500.
void fill(StoreFixture& f, int rows)
{
    // One transaction for all rows; otherwise each of the up to 600 inserts would commit on its
    // own.
    Transaction tx(f.db());
    for (int i = 0; i < rows; ++i)
        f.sql("INSERT INTO SangInOut (GJong, ComCode, GDate, GWeek, GTime, SangCode, Barcode, SangName, Danga, Su, OutPay) "
              "VALUES (?, '0001', '2024-03-05', '화', '10:00', '000100001', '8800001000038', ?, 12500, ?, ?)",
              {i % 3 == 2 ? "반품" : "매입", kNames[i % kNames.size()], i + 1, -12500.0 * (i + 1)});
    tx.commit();
}

// Opens the query again on each call and hands out its model. The model belongs to the fixture's
// data module, so the fixture must outlive the returned reference.
QAbstractItemModel& openList(StoreFixture& f)
{
    // The period surrounds the one date that fill() writes, and with all kinds and no supplier
    // every filled row is listed.
    stock::OpenMovementList(*f.dm().QrAnalyze, {stock::kAllKinds, "2024-03-01", "2024-03-31", ""});
    return *f.dm().QrAnalyze->model();
}

// Columns as a grid could show them: the row number hidden, the name moved to the front.
const QList<int> kColumns = {7, 1, 2, 9, 10};

// Builds the table an export should read back as: titles first, then the display text of each cell
// in kColumns order. With plainNumbers the quantity and amount lose their thousands separators, so
// "-12,500" is expected as "-12500".
Table expectedCells(QAbstractItemModel& model, bool plainNumbers)
{
    Table t;
    QStringList head;
    for (int c : kColumns)
        head.append(model.headerData(c, Qt::Horizontal).toString());
    t.append(head);
    // rowCount() counts only the rows fetched so far, so without this loop the expected table
    // would stop after the first batch.
    while (model.canFetchMore(QModelIndex()))
        model.fetchMore(QModelIndex());
    for (int r = 0; r < model.rowCount(); ++r) {
        QStringList row;
        for (int c : kColumns) {
            QString s = model.index(r, c).data().toString();
            // 9 and 10 are model columns, not positions in kColumns. Commas are removed only
            // there, since one of the names holds a comma that has to survive.
            if (plainNumbers && (c == 9 || c == 10))
                s.remove(',');
            row.append(s);
        }
        t.append(row);
    }
    return t;
}

// An unreadable file comes back as empty bytes, which then fail the checks of whoever reads them.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Reads text or CSV one character at a time, with "quoted" as the only state. Inside quotes,
// separators and line ends are plain text; outside them a separator ends the field and CRLF ends
// the row.
Table parseSeparated(const QByteArray& bytes, QChar sep)
{
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    // The three bytes of the UTF-8 byte order mark are cut off, or they would become part of the
    // first title.
    const QString text = QString::fromUtf8(bytes.mid(3));
    Table rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Two quotes inside a quoted field stand for one, so the second is skipped. A single
            // quote closes the field.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"' && sep == ',' && field.isEmpty()) {
            // Quotes open a field only in CSV and only at its start. In tab-separated text they
            // are ordinary characters, so the name with quotes reads back unchanged there.
            quoted = true;
        } else if (c == sep) {
            row.append(field);
            field.clear();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            // The last field of a row has no separator after it, so the line end has to store it.
            // A lone CR or LF does not get here; it stays in the field and shows up as a mismatch.
            row.append(field);
            field.clear();
            rows.append(row);
            row.clear();
            ++i;
        } else {
            field += c;
        }
    }
    EXPECT_TRUE(field.isEmpty() && row.isEmpty()) << "the last line ends with CRLF";
    return rows;
}

// Reads the page with an XML reader, so the export must also be well-formed: an unclosed tag or a
// bare & ends the reading with an error. Text counts only between the start and end of a td or th,
// which leaves out the whitespace between tags.
Table parseHtml(const QByteArray& bytes)
{
    QXmlStreamReader xml(bytes);
    Table rows;
    QString cell;
    bool inCell = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"tr")
            rows.append(QStringList());
        else if (xml.isStartElement() && (xml.name() == u"td" || xml.name() == u"th")) {
            inCell = true;
            // Cleared at the start of a cell because the reader may deliver the text in several
            // pieces, which are then joined.
            cell.clear();
        } else if (xml.isCharacters() && inCell)
            cell += xml.text();
        else if (xml.isEndElement() && (xml.name() == u"td" || xml.name() == u"th")) {
            // Relies on a tr having been opened before the first cell, as last() needs a row to
            // append to.
            rows.last().append(cell);
            inCell = false;
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return rows;
}

// Enough of RTF to read a table back: groups, control words, \uN with one fallback
// character, escaped symbols, \cell and \row.
Table parseRtf(const QByteArray& bytes)
{
    Table rows;
    QStringList row;
    QString cell;
    // Counts open groups, so that the end of the font table can be told from the end of a group
    // nested in it.
    int depth = 0;
    int skipDepth = -1; // inside the font table
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '{') {
            ++depth;
            // The depth is noted after the increment. If the table opens at depth 2, its inner
            // groups close at 3 or deeper, and only the brace closing depth 2 ends the skipping.
            if (bytes.mid(i, 9) == "{\\fonttbl" && skipDepth < 0)
                skipDepth = depth;
            continue;
        }
        if (c == '}') {
            // Compared before the decrement, to match the depth noted when the group opened.
            if (depth == skipDepth)
                skipDepth = -1;
            --depth;
            continue;
        }
        // Font names are dropped here. Braces were handled above, so the depth stays right while
        // skipping.
        if (skipDepth >= 0)
            continue;
        if (c == '\\') {
            const char n = bytes[i + 1];
            if (n == '\\' || n == '{' || n == '}') {
                cell += QChar(n);
                ++i;
                continue;
            }
            // A control word is a run of letters, then an optional signed number, then at most one
            // space that belongs to the word and not to the text.
            qsizetype j = i + 1;
            while (j < bytes.size() && isalpha(uchar(bytes[j])))
                ++j;
            const QByteArray word = bytes.mid(i + 1, j - i - 1);
            qsizetype k = j;
            if (k < bytes.size() && (bytes[k] == '-' || isdigit(uchar(bytes[k]))))
                ++k;
            while (k < bytes.size() && isdigit(uchar(bytes[k])))
                ++k;
            const QByteArray number = bytes.mid(j, k - j);
            if (k < bytes.size() && bytes[k] == ' ')
                ++k;
            // One less than the next unread position, because the loop adds one itself.
            i = k - 1;
            if (word == "u") {
                // RTF writes UTF-16 units as signed 16-bit numbers. 똠 (U+B620, 46624) is written
                // as -18912, and the casts turn that back into 46624.
                cell += QChar(ushort(qint16(number.toInt())));
                ++i; // the fallback character
            } else if (word == "cell") {
                // The cell text is cleared only here, so any stray text before a cell would be
                // glued to it and fail the comparison.
                row.append(cell);
                cell.clear();
            } else if (word == "row") {
                rows.append(row);
                row.clear();
            }
            continue;
        }
        // Line breaks in the source of an RTF file only lay it out and are not part of the text.
        if (c == '\r' || c == '\n')
            continue;
        cell += QChar(c);
    }
    return rows;
}

QByteArray unzipEntry(const QString& zip, const char* entry) { return test::zipEntry(zip, entry); }

// Cells of the first worksheet by reference; numbers keep their stored value.
Table parseXlsx(const QString& path, QStringList* numberStyles = nullptr)
{
    // The shared strings are read first, since text cells hold only an index into this list. Its
    // order must therefore be that of the si elements.
    QStringList shared;
    {
        QXmlStreamReader xml(unzipEntry(path, "xl/sharedStrings.xml"));
        QString s;
        while (!xml.atEnd()) {
            xml.readNext();
            // One string can be split over several t elements, so the text is collected until the
            // si ends.
            if (xml.isStartElement() && xml.name() == u"si")
                s.clear();
            else if (xml.isStartElement() && xml.name() == u"t")
                s += xml.readElementText();
            else if (xml.isEndElement() && xml.name() == u"si")
                shared.append(s);
        }
    }
    Table rows;
    QXmlStreamReader xml(unzipEntry(path, "xl/worksheets/sheet1.xml"));
    QString ref, type, value;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"c") {
            ref = xml.attributes().value("r").toString();
            type = xml.attributes().value("t").toString();
            value.clear();
            // A cell without a type attribute is a number. Collecting its style lets a caller
            // count the numeric cells.
            if (numberStyles && type.isEmpty())
                numberStyles->append(xml.attributes().value("s").toString());
        } else if (xml.isStartElement() && (xml.name() == u"v" || xml.name() == u"t")) {
            value = xml.readElementText();
        } else if (xml.isEndElement() && xml.name() == u"c") {
            static const QRegularExpression cellRef("^([A-Z]+)([0-9]+)$");
            const auto m = cellRef.match(ref);
            // "E2" becomes row 1, column 4. Only the first letter is used, which covers columns A
            // to Z.
            const int row = m.captured(2).toInt() - 1;
            const int col = m.captured(1)[0].unicode() - 'A';
            // A sheet may leave out empty cells, so rows and columns are padded up to the position
            // the reference names.
            while (rows.size() <= row)
                rows.append(QStringList());
            while (rows[row].size() <= col)
                rows[row].append(QString());
            rows[row][col] = type == "s" ? shared.value(value.toInt()) : value;
        }
    }
    return rows;
}

} // namespace

TEST(GridExport, EveryFormatReadsBackWithTitlesAndAllRows)
{
    StoreFixture f;
    fill(f, 600); // more rows than a query model fetches at once
    QAbstractItemModel& model = openList(f);
    // The shown text is what text, HTML and RTF must hold; CSV and the workbook hold the numbers
    // without separators.
    const Table shown = expectedCells(model, false);
    const Table plain = expectedCells(model, true);
    // 600 rows and the title row. The next two checks pin the expected table itself, so a wrong
    // model cannot pass by agreeing with its own export.
    ASSERT_EQ(shown.size(), 601);
    ASSERT_EQ(shown[0], (QStringList{"상품명", "구분", "거래일", "수량", "금액"}));
    ASSERT_EQ(shown[1][4], "-12,500");

    QTemporaryDir dir;
    struct Case {
        ExportFormat format;
        std::function<Table(const QString&)> read;
        // Refers to one of the two tables above, which both live until the end of the test.
        const Table& expected;
    };
    const QList<Case> cases = {
        {ExportFormat::Text, [](const QString& p) { return parseSeparated(readAll(p), '\t'); }, shown},
        {ExportFormat::Csv, [](const QString& p) { return parseSeparated(readAll(p), ','); }, plain},
        {ExportFormat::Html, [](const QString& p) { return parseHtml(readAll(p)); }, shown},
        {ExportFormat::Rtf, [](const QString& p) { return parseRtf(readAll(p)); }, shown},
        {ExportFormat::Spreadsheet, [](const QString& p) { return parseXlsx(p); }, plain},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath("grid." + exportExtension(c.format));
        // A fresh query each time: the writer must fetch the rows itself.
        QAbstractItemModel& m = openList(f);
        exportGrid(m, kColumns, c.format, path);
        const Table back = c.read(path);
        // Stops here on a different row count, because the loop below indexes both tables by the
        // same row.
        ASSERT_EQ(back.size(), c.expected.size()) << path.toStdString();
        for (int r = 0; r < back.size(); ++r)
            ASSERT_EQ(back[r], c.expected[r]) << path.toStdString() << " row " << r;
    }
}

TEST(GridExport, SpreadsheetHoldsNumbersAsNumbersWithSeparators)
{
    StoreFixture f;
    fill(f, 3);
    QTemporaryDir dir;
    const QString path = dir.filePath("grid.xlsx");
    exportGrid(openList(f), kColumns, ExportFormat::Spreadsheet, path);
    QStringList styles;
    const Table back = parseXlsx(path, &styles);
    // Row 1 is the first movement and column 4 its amount, stored without a separator.
    EXPECT_EQ(back[1][4], "-12500");
    EXPECT_EQ(styles.size(), 6); // quantity and amount of three rows
    // The separator comes from the cell format, so the sheet shows -12,500 while the value stays a
    // number.
    EXPECT_TRUE(unzipEntry(path, "xl/styles.xml").contains("formatCode=\"#,##0\""));
    // The file is a workbook both spreadsheet programs read: a zip with the workbook parts.
    EXPECT_TRUE(readAll(path).startsWith("PK"));
    // unzip reads "[]" in a name as a pattern.
    EXPECT_TRUE(unzipEntry(path, "[Content_Types].xml").contains("spreadsheetml"));
}

TEST(GridExport, CsvIsUtf8AndHoldsEveryKoreanCharacter)
{
    StoreFixture f;
    // Five rows use each test name exactly once.
    fill(f, 5);
    QTemporaryDir dir;
    const QString path = dir.filePath("grid.csv");
    exportGrid(openList(f), {7}, ExportFormat::Csv, path);
    const QByteArray bytes = readAll(path);
    // 똠 (U+B620) is in CP949 but not in EUC-KR; UTF-8 holds it as EB 98 A0.
    EXPECT_TRUE(bytes.contains("\xEB\x98\xA0\xEB\xB0\xA9"));
    EXPECT_TRUE(bytes.contains("\"쉼표, 들어간 \"\"이름\"\"\""));
}

TEST(GridExport, ExtensionRuleOfTheSaveDialog)
{
    // The format's own extension is recognised in any case and kept as typed. An extension of
    // another format counts as part of the name, so "목록.txt" saved as CSV gets a second one.
    // "axls" has no dot and therefore no extension.
    const QList<std::tuple<QString, ExportFormat, QString>> cases = {
        {"목록", ExportFormat::Text, "목록.txt"},
        {"목록.TXT", ExportFormat::Text, "목록.TXT"},
        {"목록.txt", ExportFormat::Csv, "목록.txt.csv"},
        {"report", ExportFormat::Html, "report.htm"},
        {"report.HTM", ExportFormat::Html, "report.HTM"},
        {"a.rtf", ExportFormat::Rtf, "a.rtf"},
        // A workbook typed with the old spreadsheet extension gets the workbook's, not a second one.
        {"a.xls", ExportFormat::Spreadsheet, "a.xlsx"},
        {"a.XLS", ExportFormat::Spreadsheet, "a.XLSX"},
        {"a.xls", ExportFormat::Csv, "a.xls.csv"},
        {"axls", ExportFormat::Spreadsheet, "axls.xlsx"},
        {"a.XLSX", ExportFormat::Spreadsheet, "a.XLSX"},
    };
    for (const auto& [name, format, expected] : cases)
        EXPECT_EQ(withExportExtension(name, format), expected) << name.toStdString();
    // Qt's file dialogs separate filters with ";;". The position of a filter must lead back to its
    // format, checked here for the second and the last.
    const QStringList filters = exportFilter().split(";;");
    ASSERT_EQ(filters.size(), 5);
    EXPECT_EQ(filters[0], "Text files (*.txt)");
    EXPECT_EQ(exportFormatOfFilter(filters[1]), ExportFormat::Csv);
    EXPECT_EQ(exportFormatOfFilter(filters[4]), ExportFormat::Spreadsheet);
}

TEST(GridExport, AFileThatCannotBeWrittenIsAnErrorWithItsName)
{
    StoreFixture f;
    fill(f, 2);
    QTemporaryDir dir;
    for (ExportFormat format : {ExportFormat::Csv, ExportFormat::Spreadsheet}) {
        // The folder "missing" is never created, so the file cannot be opened for writing.
        const QString path = dir.filePath("missing/grid." + exportExtension(format));
        try {
            exportGrid(openList(f), kColumns, format, path);
            // Reached only if the export returned normally. An exception of another type is not
            // caught here and fails the test as well.
            ADD_FAILURE() << "no error for " << path.toStdString();
        } catch (const ExportError& e) {
            EXPECT_TRUE(e.message().contains("grid." + exportExtension(format))) << e.message().toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(path));
    }
}

TEST(GridExport, PrintoutFitsThePageWidthWithTitleDateAndPageFooters)
{
    StoreFixture f;
    fill(f, 150);
    GridReportSpec spec;
    spec.title = "가나상사[2024-03-01~2024-03-31]";
    spec.subtitle = "출력일 : 2024-04-02";
    const QList<int> all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const print::Document doc = layoutGridReport(openList(f), all, spec);
    ASSERT_GE(doc.pages.size(), 2);
    // The right edge of the printable area in millimetres; no drawing operation may pass it.
    const double right = spec.paperMm.width() - spec.marginsMm.right();
    int rowsPrinted = 0;
    for (int p = 0; p < doc.pages.size(); ++p) {
        QStringList texts;
        for (const print::DrawOp& op : doc.pages[p].ops) {
            EXPECT_GE(op.rect.left(), spec.marginsMm.left() - 1e-6);
            // The larger edge is taken so that a rectangle of negative width is measured at its
            // true right side. The small tolerance absorbs rounding.
            EXPECT_LE(std::max(op.rect.right(), op.rect.left()), right + 1e-6);
            if (op.kind == print::DrawOp::Kind::Text) {
                texts.append(op.text);
                EXPECT_LE(op.rect.bottom(), spec.paperMm.height());
            }
        }
        EXPECT_EQ(texts.count("Page. " + QString::number(p + 1)), 1) << p;
        EXPECT_EQ(texts.count("일련번호"), 1) << "column titles on every page";
        EXPECT_EQ(texts.contains(spec.title), p == 0);
        EXPECT_EQ(texts.contains(spec.subtitle), p == 0);
        // Counts texts that are exactly the date, so the dates inside the title are not included.
        // Each row prints it once, and a sum of 150 shows that no row is lost or repeated at a
        // page break.
        rowsPrinted += int(texts.count("2024-03-05"));
    }
    EXPECT_EQ(rowsPrinted, 150);

    // A grid far wider than the paper is scaled down, fonts with it.
    QStandardItemModel wide(2, 12);
    for (int c = 0; c < 12; ++c) {
        // The model takes ownership of the items, so they are not deleted here.
        wide.setHorizontalHeaderItem(c, new QStandardItem(QString("아주 긴 열 제목 %1").arg(c)));
        for (int r = 0; r < 2; ++r)
            wide.setItem(r, c, new QStandardItem("상당히 길게 쓴 내용의 칸입니다"));
    }
    QList<int> columns;
    for (int c = 0; c < 12; ++c)
        columns.append(c);
    const print::Document wideDoc = layoutGridReport(wide, columns, spec);
    // Starts above any size expected in print: if no cell text is found, it stays at 99 and the
    // last check fails.
    double maxRight = 0, fontSize = 99;
    for (const print::DrawOp& op : wideDoc.pages[0].ops) {
        maxRight = std::max(maxRight, op.rect.right());
        // Only cell text is measured; a small title or footer font must not pass for a scaled
        // grid.
        if (op.kind == print::DrawOp::Kind::Text && op.text.startsWith("상당히"))
            fontSize = std::min(fontSize, op.font.pointSize);
    }
    EXPECT_LE(maxRight, right + 1e-6);
    // Together with the check above this puts the grid within a millimetre of the margin: it is
    // scaled down as far as needed and no further.
    EXPECT_GT(maxRight, right - 1);
    EXPECT_LT(fontSize, spec.font.pointSize);
}
