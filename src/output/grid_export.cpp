#include "output/grid_export.h"

#include "text/cp949.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace kelda {
namespace {

// Rows measured for column widths; a longer list prints its later cells cut to the width.
constexpr int kMeasuredRows = 1000;

struct Cell {
    QString text;
    std::optional<double> number; // set when the value is a number and shows as one
    int decimals = 0;             // decimals shown
    bool alignRight = false;
};

bool isNumberType(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

Cell cellAt(const QAbstractItemModel& model, int row, int column)
{
    const QModelIndex index = model.index(row, column);
    Cell c;
    c.text = model.data(index, Qt::DisplayRole).toString();
    const QVariant align = model.data(index, Qt::TextAlignmentRole);
    c.alignRight = align.isValid() && (align.toInt() & Qt::AlignRight);
    // A number as shown: "12,000" is 12000; a flag stored as 1 but shown as "True" stays text.
    if (isNumberType(model.data(index, Qt::EditRole)) && !c.text.isEmpty()) {
        QString plain = c.text;
        plain.remove(u',');
        bool ok = false;
        const double v = plain.toDouble(&ok);
        if (ok) {
            c.number = v;
            const qsizetype dot = plain.indexOf(u'.');
            c.decimals = dot < 0 ? 0 : int(plain.size() - dot - 1);
        }
    }
    return c;
}

QString titleOf(const QAbstractItemModel& model, int column)
{
    return model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

// Walks every row of a lazy model, fetching more rows whenever the known ones run out.
template <typename Fn> void forEachRow(QAbstractItemModel& model, Fn fn)
{
    for (int row = 0;; ++row) {
        while (row >= model.rowCount() && model.canFetchMore(QModelIndex()))
            model.fetchMore(QModelIndex());
        if (row >= model.rowCount())
            break;
        fn(row);
    }
}

void commitFile(QSaveFile& file, const QString& path)
{
    if (!file.commit())
        throw ExportError(QStringLiteral("파일을 저장할 수 없습니다: %1\r%2").arg(QDir::toNativeSeparators(path), file.errorString()));
}

void openFile(QSaveFile& file, const QString& path)
{
    file.setFileName(path);
    if (!file.open(QIODevice::WriteOnly))
        throw ExportError(QStringLiteral("파일을 만들 수 없습니다: %1\r%2").arg(QDir::toNativeSeparators(path), file.errorString()));
}

const QByteArray kBom("\xEF\xBB\xBF");

QString flat(QString s)
{
    s.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    s.replace(u'\r', u' ');
    s.replace(u'\n', u' ');
    s.replace(u'\t', u' ');
    return s;
}

// The number as the file carries it: the shown value without thousands separators.
QString plainNumber(const Cell& c)
{
    QString s = c.text;
    s.remove(u',');
    return s;
}

void writeText(QAbstractItemModel& model, const QList<int>& columns, const QString& path)
{
    QSaveFile file;
    openFile(file, path);
    QByteArray out = kBom;
    QStringList titles;
    for (int c : columns)
        titles.append(flat(titleOf(model, c)));
    out += titles.join(u'\t').toUtf8() + "\r\n";
    forEachRow(model, [&](int row) {
        QStringList cells;
        for (int c : columns)
            cells.append(flat(cellAt(model, row, c).text));
        out += cells.join(u'\t').toUtf8() + "\r\n";
        if (out.size() > (1 << 20)) {
            file.write(out);
            out.clear();
        }
    });
    file.write(out);
    commitFile(file, path);
}

QString csvField(const QString& s)
{
    if (s.contains(u',') || s.contains(u'"') || s.contains(u'\n') || s.contains(u'\r') || s.startsWith(u' ')
        || s.endsWith(u' ')) {
        QString q = s;
        q.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        return u'"' + q + u'"';
    }
    return s;
}

void writeCsv(QAbstractItemModel& model, const QList<int>& columns, const QString& path)
{
    QSaveFile file;
    openFile(file, path);
    QByteArray out = kBom;
    QStringList titles;
    for (int c : columns)
        titles.append(csvField(titleOf(model, c)));
    out += titles.join(u',').toUtf8() + "\r\n";
    forEachRow(model, [&](int row) {
        QStringList cells;
        for (int c : columns) {
            const Cell cell = cellAt(model, row, c);
            cells.append(cell.number ? plainNumber(cell) : csvField(cell.text));
        }
        out += cells.join(u',').toUtf8() + "\r\n";
        if (out.size() > (1 << 20)) {
            file.write(out);
            out.clear();
        }
    });
    file.write(out);
    commitFile(file, path);
}

QString html(const QString& s)
{
    return s.toHtmlEscaped();
}

void writeHtml(QAbstractItemModel& model, const QList<int>& columns, const QString& path)
{
    QSaveFile file;
    openFile(file, path);
    QByteArray out;
    out += "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\"/>\r\n"
           "<style>table{border-collapse:collapse}th,td{border:1px solid #808080;padding:2px 6px}"
           "th{background:#e0e0e0}td.n{text-align:right}</style>\r\n</head>\r\n<body>\r\n<table>\r\n<thead><tr>";
    for (int c : columns)
        out += "<th>" + html(titleOf(model, c)).toUtf8() + "</th>";
    out += "</tr></thead>\r\n<tbody>\r\n";
    forEachRow(model, [&](int row) {
        out += "<tr>";
        for (int c : columns) {
            const Cell cell = cellAt(model, row, c);
            out += (cell.number || cell.alignRight) ? "<td class=\"n\">" : "<td>";
            out += html(cell.text).toUtf8() + "</td>";
        }
        out += "</tr>\r\n";
        if (out.size() > (1 << 20)) {
            file.write(out);
            out.clear();
        }
    });
    out += "</tbody>\r\n</table>\r\n</body>\r\n</html>\r\n";
    file.write(out);
    commitFile(file, path);
}

// RTF is 7-bit text: every character beyond ASCII goes as \uN with "?" for readers that
// cannot show it; N is a signed 16-bit number, one per UTF-16 unit.
QByteArray rtf(const QString& s)
{
    QByteArray out;
    for (const QChar ch : s) {
        const ushort u = ch.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\n' || u == '\r' || u == '\t') {
            out += ' ';
        } else if (u < 0x80) {
            out += char(u);
        } else {
            out += "\\u" + QByteArray::number(int(qint16(u))) + '?';
        }
    }
    return out;
}

void writeRtf(QAbstractItemModel& model, const QList<int>& columns, const QString& path)
{
    // Column widths in twips from the widest text of the first rows (a CP949 byte is about
    // half a Hangul syllable wide at 10 points).
    QList<int> bytes;
    for (int c : columns)
        bytes.append(cp949::byteLength(titleOf(model, c)));
    for (int row = 0; row < std::min(model.rowCount(), kMeasuredRows); ++row)
        for (int i = 0; i < columns.size(); ++i)
            bytes[i] = std::max(bytes[i], cp949::byteLength(cellAt(model, row, columns[i]).text));
    QByteArray rowDef = "\\trowd\\trgaph70\\trleft0";
    int x = 0;
    for (int b : bytes) {
        x += std::clamp(b * 110 + 240, 600, 6000);
        rowDef += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\cellx"
            + QByteArray::number(x);
    }
    rowDef += "\r\n";

    QSaveFile file;
    openFile(file, path);
    QByteArray out = "{\\rtf1\\ansi\\ansicpg949\\deff0\\uc1\r\n"
                     "{\\fonttbl{\\f0\\fnil\\fcharset129 Gulim;}}\r\n"
                     "\\paperw11906\\paperh16838\\margl567\\margr567\\margt567\\margb567\\f0\\fs20\r\n";
    out += rowDef + "\\b ";
    for (int c : columns)
        out += "\\pard\\intbl\\ql " + rtf(titleOf(model, c)) + "\\cell ";
    out += "\\b0\\row\r\n";
    forEachRow(model, [&](int row) {
        out += rowDef;
        for (int c : columns) {
            const Cell cell = cellAt(model, row, c);
            out += (cell.number || cell.alignRight) ? "\\pard\\intbl\\qr " : "\\pard\\intbl\\ql ";
            out += rtf(cell.text) + "\\cell ";
        }
        out += "\\row\r\n";
        if (out.size() > (1 << 20)) {
            file.write(out);
            out.clear();
        }
    });
    out += "\\pard\r\n}\r\n";
    file.write(out);
    commitFile(file, path);
}

void xlsxCheck(lxw_error err, const QString& path)
{
    if (err != LXW_NO_ERROR)
        throw ExportError(QStringLiteral("파일을 저장할 수 없습니다: %1\r%2")
                              .arg(QDir::toNativeSeparators(path), QString::fromUtf8(lxw_strerror(err))));
}

void writeSpreadsheet(QAbstractItemModel& model, const QList<int>& columns, const QString& path)
{
    // The workbook is made in a temporary folder and then replaces the file in one step.
    QTemporaryDir tmp;
    if (!tmp.isValid())
        throw ExportError(QStringLiteral("임시 폴더를 만들 수 없습니다."));
    const QByteArray tmpPath = QFile::encodeName(tmp.filePath(QStringLiteral("grid.xlsx")));
    const QByteArray tmpDir = QFile::encodeName(tmp.path());

    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE; // rows go to disk as written: any number of rows fits
    options.tmpdir = const_cast<char*>(tmpDir.constData());
    lxw_workbook* book = workbook_new_opt(tmpPath.constData(), &options);
    if (!book)
        throw ExportError(QStringLiteral("파일을 만들 수 없습니다: %1").arg(QDir::toNativeSeparators(path)));
    bool closed = false;
    auto closeBook = [&] {
        if (!closed) {
            closed = true;
            return workbook_close(book);
        }
        return LXW_NO_ERROR;
    };
    try {
        lxw_worksheet* sheet = workbook_add_worksheet(book, "Sheet1");
        lxw_format* bold = workbook_add_format(book);
        format_set_bold(bold);
        QHash<int, lxw_format*> numberFormats;
        auto numberFormat = [&](int decimals) {
            auto it = numberFormats.find(decimals);
            if (it != numberFormats.end())
                return it.value();
            lxw_format* f = workbook_add_format(book);
            const QByteArray pattern = decimals > 0 ? "#,##0." + QByteArray(decimals, '0') : QByteArray("#,##0");
            format_set_num_format(f, pattern.constData());
            return numberFormats.insert(decimals, f).value();
        };

        // Widths in characters from the titles and the first rows; set before any row is
        // written, as the streaming mode requires.
        QList<double> widths;
        for (int c : columns)
            widths.append(cp949::byteLength(titleOf(model, c)));
        for (int row = 0; row < std::min(model.rowCount(), kMeasuredRows); ++row)
            for (int i = 0; i < columns.size(); ++i)
                widths[i] = std::max<double>(widths[i], cp949::byteLength(cellAt(model, row, columns[i]).text));
        for (int i = 0; i < columns.size(); ++i)
            xlsxCheck(worksheet_set_column(sheet, lxw_col_t(i), lxw_col_t(i), std::clamp(widths[i] + 2, 6.0, 60.0), nullptr),
                      path);

        for (int i = 0; i < columns.size(); ++i)
            xlsxCheck(worksheet_write_string(sheet, 0, lxw_col_t(i), titleOf(model, columns[i]).toUtf8().constData(), bold),
                      path);
        forEachRow(model, [&](int row) {
            const lxw_row_t r = lxw_row_t(row + 1);
            if (r >= LXW_ROW_MAX)
                throw ExportError(QStringLiteral("행이 너무 많아 엑셀 파일로 저장할 수 없습니다."));
            for (int i = 0; i < columns.size(); ++i) {
                const Cell cell = cellAt(model, row, columns[i]);
                if (cell.number)
                    xlsxCheck(worksheet_write_number(sheet, r, lxw_col_t(i), *cell.number, numberFormat(cell.decimals)), path);
                else if (!cell.text.isEmpty())
                    xlsxCheck(worksheet_write_string(sheet, r, lxw_col_t(i), cell.text.toUtf8().constData(), nullptr), path);
            }
        });
        xlsxCheck(closeBook(), path);
    } catch (...) {
        closeBook();
        throw;
    }

    QFile made(QFile::decodeName(tmpPath));
    if (!made.open(QIODevice::ReadOnly))
        throw ExportError(QStringLiteral("파일을 저장할 수 없습니다: %1").arg(QDir::toNativeSeparators(path)));
    QSaveFile file;
    openFile(file, path);
    while (!made.atEnd())
        file.write(made.read(1 << 20));
    commitFile(file, path);
}

} // namespace

const QList<ExportType>& exportTypes()
{
    static const QList<ExportType> types = {
        {ExportFormat::Text, QStringLiteral("txt"), QStringLiteral("Text files (*.txt)")},
        {ExportFormat::Csv, QStringLiteral("csv"), QStringLiteral("Comma separated values (*.csv)")},
        {ExportFormat::Html, QStringLiteral("htm"), QStringLiteral("HTML file (*.htm)")},
        {ExportFormat::Rtf, QStringLiteral("rtf"), QStringLiteral("Rich Text Format (*.rtf)")},
        {ExportFormat::Spreadsheet, QStringLiteral("xlsx"), QStringLiteral("Microsoft Excel Workbook (*.xlsx)")},
    };
    return types;
}

QString exportFilter(const QList<ExportType>& types)
{
    QStringList parts;
    for (const ExportType& t : types)
        parts.append(t.filter);
    return parts.join(QStringLiteral(";;"));
}

ExportFormat exportFormatOfFilter(const QString& filter, const QList<ExportType>& types)
{
    for (const ExportType& t : types)
        if (t.filter == filter)
            return t.format;
    return ExportFormat::Text;
}

QString exportExtension(ExportFormat format)
{
    for (const ExportType& t : exportTypes())
        if (t.format == format)
            return t.extension;
    return QStringLiteral("txt");
}

QString withExportExtension(const QString& fileName, ExportFormat format)
{
    const QString ext = exportExtension(format);
    if (fileName.right(ext.size()).toUpper() == ext.toUpper())
        return fileName;
    if (format == ExportFormat::Spreadsheet && fileName.right(4).toUpper() == QLatin1String(".XLS"))
        return fileName + (fileName.back().isUpper() ? u'X' : u'x');
    return fileName + u'.' + ext;
}

void exportGrid(QAbstractItemModel& model, const QList<int>& columns, ExportFormat format, const QString& path)
{
    switch (format) {
    case ExportFormat::Text:
        writeText(model, columns, path);
        break;
    case ExportFormat::Csv:
        writeCsv(model, columns, path);
        break;
    case ExportFormat::Html:
        writeHtml(model, columns, path);
        break;
    case ExportFormat::Rtf:
        writeRtf(model, columns, path);
        break;
    case ExportFormat::Spreadsheet:
        writeSpreadsheet(model, columns, path);
        break;
    }
}

print::Document layoutGridReport(QAbstractItemModel& model, const QList<int>& columns, const GridReportSpec& spec)
{
    using print::DrawOp;
    print::Document doc;
    doc.paperMm = spec.paperMm;
    const double left = spec.marginsMm.left();
    const double top = spec.marginsMm.top();
    const double width = spec.paperMm.width() - spec.marginsMm.left() - spec.marginsMm.right();
    const double bottom = spec.paperMm.height() - spec.marginsMm.bottom();
    const double pad = 1.0;

    print::Font font = spec.font;
    print::Font headFont = font;
    headFont.bold = true;

    // Natural widths, then one scale for widths and fonts when the grid is wider than the page.
    // A little room beyond the measured text: a scaled font does not scale its advances
    // exactly, and a text exactly as wide as its cell would be cut.
    auto natural = [&](const print::Font& f, const QString& s) { return print::textWidthMm(f, s) * 1.03 + 0.5 + 2 * pad; };
    QList<double> widths;
    for (int c : columns)
        widths.append(natural(headFont, titleOf(model, c)));
    for (int row = 0; row < std::min(model.rowCount(), kMeasuredRows); ++row)
        for (int i = 0; i < columns.size(); ++i)
            widths[i] = std::max(widths[i], natural(font, cellAt(model, row, columns[i]).text));
    double total = 0;
    for (double w : widths)
        total += w;
    const double scale = total > width && total > 0 ? width / total : 1.0;
    for (double& w : widths)
        w *= scale;
    font.pointSize *= scale;
    headFont.pointSize *= scale;
    const double rowHeight = print::lineHeightMm(font) * 1.4;
    const double gridWidth = total * scale;

    print::Font titleFont = spec.font;
    titleFont.pointSize = 14;
    titleFont.bold = true;
    print::Font footFont = spec.font;
    footFont.pointSize = 8;

    double y = top;
    print::Page page;
    auto headerRow = [&] {
        double x = left;
        page.ops.append(print::line(left, y, left + gridWidth, y, 0.2));
        for (int i = 0; i < columns.size(); ++i) {
            page.ops.append(print::text(QRectF(x + pad * scale, y, widths[i] - 2 * pad * scale, rowHeight),
                                        titleOf(model, columns[i]), headFont, Qt::AlignCenter));
            x += widths[i];
        }
        y += rowHeight;
        page.ops.append(print::line(left, y, left + gridWidth, y, 0.2));
    };
    auto finishPage = [&] {
        const QString footer = QString(spec.footer).replace(QStringLiteral("&[Page]"), QString::number(doc.pages.size() + 1));
        page.ops.append(print::text(QRectF(left, bottom + 2, width, print::lineHeightMm(footFont) * 1.3), footer, footFont,
                                    Qt::AlignHCenter | Qt::AlignVCenter));
        doc.pages.append(page);
        page = print::Page();
        y = top;
    };

    if (!spec.title.isEmpty()) {
        const double h = print::lineHeightMm(titleFont) * 1.5;
        page.ops.append(print::text(QRectF(left, y, width, h), spec.title, titleFont, Qt::AlignCenter));
        y += h;
    }
    if (!spec.subtitle.isEmpty()) {
        const double h = print::lineHeightMm(spec.font) * 1.4;
        page.ops.append(print::text(QRectF(left, y, width, h), spec.subtitle, spec.font, Qt::AlignLeft | Qt::AlignVCenter));
        y += h + 1;
    }
    headerRow();
    forEachRow(model, [&](int row) {
        if (y + rowHeight > bottom) {
            finishPage();
            headerRow();
        }
        double x = left;
        for (int i = 0; i < columns.size(); ++i) {
            const Cell cell = cellAt(model, row, columns[i]);
            const int align = (cell.number || cell.alignRight ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
            page.ops.append(print::text(QRectF(x + pad * scale, y, widths[i] - 2 * pad * scale, rowHeight), cell.text, font, align));
            x += widths[i];
        }
        y += rowHeight;
        page.ops.append(print::line(left, y, left + gridWidth, y, 0.05));
    });
    finishPage();
    return doc;
}

} // namespace kelda
