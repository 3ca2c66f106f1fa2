#pragma once
// Barcode labels for goods just received: the work table "Barcode.Db" filled from the lines
// of the receipt entry (one row per label position, blanks first), and the A4 sheet of five
// label columns, each label an EAN-13 barcode with the product name and its price.
#include "output/print_layout.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <functional>

namespace kelda::stock {

// A row of "Barcode.Db"; the barcode "0" marks a position left blank.
struct LabelRow {
    QString barcode;
    QString name;
    QString danga; // sale price as whole-number text
    bool blank() const { return barcode == QLatin1String("0"); }
};

struct FillProgress {
    int line = 0;     // lines done + 1, up to lineMax
    int lineMax = 0;  // lines + 1
    int label = 0;    // labels of the current line (or blanks) done
    int labelMax = 0;
};

// Blanks only skip the used positions of a sheet fed again: a few, never pages of them.
inline constexpr int kMaxBlanks = 15;
inline const QString kBlanksMessage = QStringLiteral("라벨 공란수는 0에서 15 사이로 입력하세요.");

// Empties "Barcode.Db", then adds blankText blank positions and, for every line of
// "SalesTmp.DB" marked for printing with a barcode, as many labels as its quantity rounded to
// a whole number. A blank count that is not a whole number, or is above kMaxBlanks, throws
// StoreError before anything is added (a count below 0 leaves no blanks). Gives the number of
// rows written.
int FillBarcodeTable(const QSqlDatabase& db, const QString& blankText,
                     const std::function<void(const FillProgress&)>& progress = {});
QList<LabelRow> LoadLabelRows(const QSqlDatabase& db);

// The sheet: A4 portrait, margins left 5, right 2, top 12, bottom 8 mm, five columns of
// 40.6 mm, labels of 21.2 mm filling each column from the top before the next column.
namespace sheet {
inline constexpr double kPaperWidth = 210;
inline constexpr double kPaperHeight = 297;
inline constexpr double kLeft = 5;
inline constexpr double kRight = 2;
inline constexpr double kTop = 12;
inline constexpr double kBottom = 8;
inline constexpr int kColumns = 5;
inline constexpr double kColumnWidth = 40.6;
inline constexpr double kLabelHeight = 80.126 / 96.0 * 25.4; // report units at 96 per inch
inline constexpr double kModule = 25.4 / 96.0 * 1.3;         // one bar module at zoom 1.3
int rowsPerColumn();
int labelsPerPage();
// The page (0-based) and the rectangle in millimetres of the label at a position.
int pageOf(int position);
QRectF labelRect(int position);
} // namespace sheet

// An EAN-13 symbol drawn by zint, in millimetres from the symbol's top-left corner.
struct Ean13Symbol {
    bool valid = false;       // false: no bars, the text alone shows
    QList<QRectF> bars;
    QList<print::DrawOp> digits;
    double width = 0;
    double height = 0;
};
// A valid EAN-13 code (thirteen digits with the right check digit) gives its bars and digits;
// anything else gives no bars.
Ean13Symbol EncodeEan13(const QString& code, double moduleMm = sheet::kModule);

// "가격 : " and the price as a money amount, "₩12,000".
QString PriceText(const QString& danga);

// The label sheets of the rows, in order; a blank row leaves its position empty.
print::Document LayoutLabelSheets(const QList<LabelRow>& rows);

} // namespace kelda::stock
