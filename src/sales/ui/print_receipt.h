#pragma once
// Printing the receipt of the transaction just written.
#include <QList>
#include <QString>

class QPainter;

namespace kelda {
class TDm;
struct ReceiptOp;
} // namespace kelda

namespace kelda::ui {

// Paints the operations with the painter's origin at the paper's top-left corner and its unit
// one device pixel at the given resolution.
void paintReceipt(QPainter& painter, const QList<ReceiptOp>& ops, double dotsPerInch, const QString& logoFile);

// Prints the receipt of the transaction with this code (sign +1 sale, -1 return) on the printer
// chosen in the settings, as a job titled "영수증". Without such a printer the receipt is saved
// as a PDF in the program home; gives the PDF's path then, else an empty text. Throws
// std::runtime_error when neither works.
QString PrintReceipt(TDm& dm, const QString& salesCode, int sign);
// What the user is told when the receipt went to a PDF file instead of a printer.
QString ReceiptPdfNotice(const QString& pdfPath);
// Renders the receipt into a PDF file (80 mm wide roll).
void SaveReceiptPdf(const QList<ReceiptOp>& ops, const QString& pdfPath, const QString& logoFile);

} // namespace kelda::ui
