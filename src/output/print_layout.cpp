#include "output/print_layout.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>

namespace kelda::print {
namespace {

constexpr double kMmPerInch = 25.4;
constexpr int kMeasureDpi = 1200;

QFont qfont(const Font& f)
{
    QFont font(f.family);
    font.setPointSizeF(f.pointSize);
    font.setBold(f.bold);
    return font;
}

// Text is measured against a device of printer resolution: screen metrics are hinted to
// whole pixels and would make printed columns come out too narrow or too wide.
const QImage& measureDevice()
{
    static const QImage image = [] {
        QImage img(1, 1, QImage::Format_Mono);
        const int dpm = qRound(kMeasureDpi / kMmPerInch * 1000);
        img.setDotsPerMeterX(dpm);
        img.setDotsPerMeterY(dpm);
        return img;
    }();
    return image;
}

} // namespace

DrawOp text(const QRectF& rectMm, const QString& s, const Font& font, int align)
{
    DrawOp op;
    op.kind = DrawOp::Kind::Text;
    op.rect = rectMm;
    op.text = s;
    op.font = font;
    op.align = align;
    return op;
}

DrawOp line(double x1, double y1, double x2, double y2, double penMm)
{
    DrawOp op;
    op.kind = DrawOp::Kind::Line;
    op.rect = QRectF(QPointF(x1, y1), QPointF(x2, y2));
    op.penMm = penMm;
    return op;
}

DrawOp fillRect(const QRectF& rectMm)
{
    DrawOp op;
    op.kind = DrawOp::Kind::FillRect;
    op.rect = rectMm;
    return op;
}

double textWidthMm(const Font& font, const QString& s)
{
    const QFontMetricsF fm(qfont(font), &measureDevice());
    return fm.horizontalAdvance(s) / kMeasureDpi * kMmPerInch;
}

double lineHeightMm(const Font& font)
{
    const QFontMetricsF fm(qfont(font), &measureDevice());
    return fm.height() / kMeasureDpi * kMmPerInch;
}

void paintPage(QPainter& painter, const Page& page, const QPointF& offsetMm)
{
    QPaintDevice* device = painter.device();
    const double sx = device->logicalDpiX() / kMmPerInch;
    const double sy = device->logicalDpiY() / kMmPerInch;
    auto px = [&](const QRectF& r) {
        return QRectF((r.x() - offsetMm.x()) * sx, (r.y() - offsetMm.y()) * sy, r.width() * sx, r.height() * sy);
    };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const DrawOp& op : page.ops) {
        switch (op.kind) {
        case DrawOp::Kind::FillRect:
            painter.fillRect(px(op.rect), QColor::fromRgba(op.color));
            break;
        case DrawOp::Kind::Line: {
            QPen pen(QColor::fromRgba(op.color));
            pen.setWidthF(op.penMm * sx);
            painter.setPen(pen);
            const QRectF r = px(op.rect);
            painter.drawLine(r.topLeft(), r.bottomRight());
            break;
        }
        case DrawOp::Kind::Text: {
            const QFont font = qfont(op.font);
            painter.setFont(font);
            painter.setPen(QColor::fromRgba(op.color));
            const QRectF r = px(op.rect);
            QString s = op.text;
            if (op.elide)
                s = QFontMetricsF(font, device).elidedText(s, Qt::ElideRight, r.width());
            painter.drawText(r, op.align | Qt::TextSingleLine, s);
            break;
        }
        }
    }
    painter.restore();
}

void paintDocument(QPagedPaintDevice& device, const Document& document, bool fromPaperCorner)
{
    // A device in its standard mode measures from the printable area: move everything back
    // by its margins so that positions stay measured from the paper's corner.
    QPointF offset;
    const QPageLayout layout = device.pageLayout();
    if (fromPaperCorner && layout.mode() == QPageLayout::StandardMode)
        offset = layout.paintRect(QPageLayout::Millimeter).topLeft();
    QPainter painter;
    if (!painter.begin(&device))
        return;
    for (qsizetype i = 0; i < document.pages.size(); ++i) {
        if (i > 0)
            device.newPage();
        paintPage(painter, document.pages[i], offset);
    }
    painter.end();
}

} // namespace kelda::print
