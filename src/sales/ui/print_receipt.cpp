#include "sales/ui/print_receipt.h"

#include "platform/program_home.h"
#include "platform/ui/printers.h"
#include "sales/receipt.h"
#include "store/settings.h"
#include "text/clock.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <stdexcept>

namespace kelda::ui {
namespace {

// The lowest point the receipt reaches, in 0.1 mm below the top.
int depthOf(const QList<ReceiptOp>& ops)
{
    int depth = 0;
    for (const ReceiptOp& op : ops)
        depth = std::max(depth, op.kind == ReceiptOp::Kind::Logo ? -op.logo.y() + op.logo.height() : -op.y + op.height);
    return depth;
}

void printOn(QPrinter& printer, const QList<ReceiptOp>& ops, const QString& logoFile)
{
    QPainter painter;
    if (!painter.begin(&printer))
        throw std::runtime_error("영수증을 인쇄할 수 없습니다.");
    // Positions count from the corner of the sheet, not from the printable area.
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    const QRectF page = printer.pageRect(QPrinter::DevicePixel);
    painter.translate(paper.topLeft() - page.topLeft());
    try {
        paintReceipt(painter, ops, printer.resolution(), logoFile);
    } catch (...) {
        painter.end();
        throw;
    }
    painter.end();
}

} // namespace

void paintReceipt(QPainter& painter, const QList<ReceiptOp>& ops, double dotsPerInch, const QString& logoFile)
{
    painter.save();
    painter.scale(dotsPerInch / 254.0, dotsPerInch / 254.0); // one unit is 0.1 mm
    painter.setPen(Qt::black);
    for (const ReceiptOp& op : ops) {
        if (op.kind == ReceiptOp::Kind::Logo) {
            const QImage logo(logoFile);
            if (!logo.isNull())
                painter.drawImage(QRect(op.logo.x(), -op.logo.y(), op.logo.width(), op.logo.height()), logo);
            continue;
        }
        QFont font(kReceiptFont);
        font.setStyleHint(QFont::Monospace);
        font.setPixelSize(op.height);
        painter.setFont(font);
        // Text hangs below its point, as the printer places it.
        painter.drawText(QPointF(op.x, -op.y + QFontMetricsF(font).ascent()), op.text);
    }
    painter.restore();
}

void SaveReceiptPdf(const QList<ReceiptOp>& ops, const QString& pdfPath, const QString& logoFile)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdfPath);
    printer.setDocName(QStringLiteral("영수증"));
    printer.setPageSize(QPageSize(QSizeF(80, depthOf(ops) / 10.0 + 10), QPageSize::Millimeter, QStringLiteral("Receipt")));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    printOn(printer, ops, logoFile);
}

QString PrintReceipt(TDm& dm, const QString& salesCode, int sign)
{
    const QString logoFile = homeFile(QStringLiteral("logo.bmp"));
    const QList<ReceiptOp> ops =
        ReceiptLayout(ReadReceiptData(dm, salesCode), sign, Now(), QFileInfo::exists(logoFile));
    QPrinter printer(QPrinter::HighResolution);
    if (selectPrinter(printer, settings::printerIndex())) {
        printer.setDocName(QStringLiteral("영수증"));
        printer.setPageSize(QPageSize(QSizeF(80, depthOf(ops) / 10.0 + 10), QPageSize::Millimeter, QStringLiteral("Receipt")));
        printOn(printer, ops, logoFile);
        return {};
    }
    const QString pdf = homeFile(QStringLiteral("receipt-%1.pdf").arg(salesCode));
    SaveReceiptPdf(ops, pdf, logoFile);
    return pdf;
}

QString ReceiptPdfNotice(const QString& pdfPath)
{
    return QStringLiteral("영수증 프린터가 없어 PDF로 저장했습니다.\r") + QDir::toNativeSeparators(pdfPath)
        + QStringLiteral("\r\r영수증 프린터는 \"기초 설정\"에서 고릅니다.");
}

} // namespace kelda::ui
