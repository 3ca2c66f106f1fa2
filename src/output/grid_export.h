#pragma once
// Output of a grid: the "저장" files (text, CSV, HTML, RTF, spreadsheet) and the "출력" printout
// fitted to the page width. Both work on any item model with a list of visible columns in
// their grid order, read every row (fetching more from lazy models as they go) and take each
// cell as the grid shows it; a cell whose value is a number is written as a number where the
// format has numbers.
//
// Text and CSV files are UTF-8 with a byte-order mark and CRLF line ends: Excel and LibreOffice
// both recognise the mark, and unlike CP949 it holds every character a name may contain.
// The spreadsheet is an Excel workbook (.xlsx), which Excel and LibreOffice Calc open natively.
#include "output/print_layout.h"

#include <QList>
#include <QMarginsF>
#include <QString>

#include <stdexcept>

class QAbstractItemModel;

namespace kelda {

class ExportError : public std::runtime_error {
public:
    explicit ExportError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

enum class ExportFormat { Text, Csv, Html, Rtf, Spreadsheet };

struct ExportType {
    ExportFormat format;
    QString extension; // without the dot, lower case
    QString filter;    // one entry of a save dialog's filter, "Text files (*.txt)"
};

// The types in the order the save dialog offers them.
const QList<ExportType>& exportTypes();
// The save dialog's filter: the entries joined with ";;".
QString exportFilter(const QList<ExportType>& types = exportTypes());
// The type of a filter entry as the save dialog reports it; Text when unknown.
ExportFormat exportFormatOfFilter(const QString& filter, const QList<ExportType>& types = exportTypes());
QString exportExtension(ExportFormat format);
// Appends "." and the extension when the name does not already end in it (letter case ignored).
// A spreadsheet named "book.xls" becomes "book.xlsx": the file written is a workbook, and
// "book.xls.xlsx" would name two kinds of file.
QString withExportExtension(const QString& fileName, ExportFormat format);

// Writes the rows of the model with the given columns (logical column numbers in the order
// they show) and their titles. The file is replaced whole or not at all. Throws ExportError.
void exportGrid(QAbstractItemModel& model, const QList<int>& columns, ExportFormat format, const QString& path);

// The printout of a grid: the title centred on the first page, a line of text under it, the
// column titles on top of every page, the rows, and a footer on every page in which "&[Page]"
// stands for the page number. Columns take the width of their widest text; when they are
// wider than the paper allows, everything is scaled down to fit the page width.
struct GridReportSpec {
    QString title;
    QString subtitle;
    QString footer = QStringLiteral("Page. &[Page]");
    QSizeF paperMm = QSizeF(210, 297);
    QMarginsF marginsMm = QMarginsF(10, 10, 10, 12);
    print::Font font;
};
print::Document layoutGridReport(QAbstractItemModel& model, const QList<int>& columns, const GridReportSpec& spec);

} // namespace kelda
