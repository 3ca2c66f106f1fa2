#pragma once
// A printout as logic computes it: pages of draw operations placed in millimetres from the
// paper's top-left corner. Tests check the operations; screens paint them onto a printer, a
// PDF or a preview with paintDocument(), so what is checked is what is printed.
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QtCore/qnamespace.h>

class QPainter;
class QPagedPaintDevice;
class QPaintDevice;

namespace kelda::print {

struct Font {
    QString family = QStringLiteral("굴림");
    double pointSize = 9;
    bool bold = false;
};

struct DrawOp {
    enum class Kind { Text, Line, FillRect };
    Kind kind = Kind::Text;
    QRectF rect;   // millimetres; a line runs from rect.topLeft() to rect.bottomRight()
    QString text;  // Text only
    Font font;     // Text only
    int align = Qt::AlignLeft | Qt::AlignVCenter;
    bool elide = true;           // Text: cut with "…" when wider than the rect
    double penMm = 0.1;          // Line only
    unsigned int color = 0xff000000; // ARGB of the text, the line or the fill
};

struct Page {
    QList<DrawOp> ops;
};

struct Document {
    QSizeF paperMm = QSizeF(210, 297);
    QList<Page> pages;
};

DrawOp text(const QRectF& rectMm, const QString& text, const Font& font, int align = Qt::AlignLeft | Qt::AlignVCenter);
DrawOp line(double x1, double y1, double x2, double y2, double penMm = 0.1);
DrawOp fillRect(const QRectF& rectMm);

// The width of a text in millimetres as it prints (measured at a printer resolution, not the
// screen's, so that layouts made here fit on paper).
double textWidthMm(const Font& font, const QString& text);
// The height of one line of the font in millimetres.
double lineHeightMm(const Font& font);

// Paints one page onto a device whose origin is the paper's top-left corner minus offsetMm
// (a printer that measures from its printable area gives its margin here).
void paintPage(QPainter& painter, const Page& page, const QPointF& offsetMm = {});
// Paints every page, starting a new page of the device between them.
void paintDocument(QPagedPaintDevice& device, const Document& document, bool fromPaperCorner = true);

} // namespace kelda::print
