#include "stock/bar_labels.h"

#include "stock/stock_codes.h"
#include "stock/stock_moves.h"
#include "store/field_values.h"
#include "store/transaction.h"
#include "text/format_float.h"

#include <QSqlQuery>

#include <zint.h>

#include <cmath>
#include <limits>
#include <memory>

namespace kelda::stock {

int FillBarcodeTable(const QSqlDatabase& db, const QString& blankText, const std::function<void(const FillProgress&)>& progress)
{
    store::exec(db, QStringLiteral("DELETE FROM Barcode"));
    const QList<EntryLine> lines = LoadEntryLines(db);
    FillProgress p;
    p.lineMax = int(lines.size()) + 1;
    p.line = 1;
    if (progress)
        progress(p);
    const int blanks = ToInteger(blankText);
    // Blanks skip the used positions of one sheet fed again; more would be pages of nothing.
    if (blanks > kMaxBlanks)
        throw StoreError(kBlanksMessage);

    const QString insert = QStringLiteral("INSERT INTO Barcode (Barcode, Danga, SangpumName) VALUES (?, ?, ?)");
    int written = 0;
    // One transaction: a few hundred labels would otherwise wait for as many disk flushes.
    Transaction tx(db);
    if (blanks > 0) {
        p.labelMax = blanks;
        for (int i = 0; i < blanks; ++i) {
            store::exec(db, insert, {QStringLiteral("0"), QString(""), QString("")});
            ++written;
            p.label = i + 1;
            if (progress)
                progress(p);
        }
    }
    const TableDef& table = *findTable(QStringLiteral("Barcode"));
    for (int i = 0; i < lines.size(); ++i) {
        const EntryLine& line = lines[i];
        const int n = WholeQuantity(line.su);
        if (n > 0 && line.prnStatus && !line.barCode.isEmpty()) {
            const QString danga = FormatFloat(QStringLiteral("0"), line.danga);
            store::checkWidth(table, *table.field(QStringLiteral("Danga")), danga);
            store::checkWidth(table, *table.field(QStringLiteral("SangpumName")), line.sangName);
            p.labelMax = n;
            for (int k = 0; k < n; ++k) {
                store::exec(db, insert, {line.barCode, danga, line.sangName});
                ++written;
                p.label = k + 1;
                if (progress)
                    progress(p);
            }
        }
        p.line = i + 2;
        if (progress)
            progress(p);
    }
    tx.commit();
    return written;
}

QList<LabelRow> LoadLabelRows(const QSqlDatabase& db)
{
    QSqlQuery q = store::exec(db, QStringLiteral("SELECT Barcode, SangpumName, Danga FROM Barcode ORDER BY Num"));
    QList<LabelRow> rows;
    while (q.next())
        rows.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
    return rows;
}

namespace sheet {

int rowsPerColumn()
{
    return int(std::floor((kPaperHeight - kTop - kBottom) / kLabelHeight));
}

int labelsPerPage()
{
    return rowsPerColumn() * kColumns;
}

int pageOf(int position)
{
    return position / labelsPerPage();
}

QRectF labelRect(int position)
{
    const int onPage = position % labelsPerPage();
    const int column = onPage / rowsPerColumn();
    const int row = onPage % rowsPerColumn();
    return QRectF(kLeft + column * kColumnWidth, kTop + row * kLabelHeight, kColumnWidth, kLabelHeight);
}

} // namespace sheet

namespace {

// Bars of 26 modules leave room for the digits, the name and the price on a 21 mm label.
constexpr float kBarModules = 26;

struct ZintDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

} // namespace

Ean13Symbol EncodeEan13(const QString& code, double moduleMm)
{
    Ean13Symbol out;
    if (!IsValidEan13(code))
        return out;
    std::unique_ptr<zint_symbol, ZintDeleter> symbol(ZBarcode_Create());
    if (!symbol)
        return out;
    symbol->symbology = BARCODE_EANX;
    symbol->height = kBarModules;
    const QByteArray data = code.toLatin1();
    if (ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(data.constData()), int(data.size())) >= ZINT_ERROR
        || ZBarcode_Buffer_Vector(symbol.get(), 0) >= ZINT_ERROR || !symbol->vector || !symbol->vector->rectangles)
        return out;
    // The first rectangle is the left guard bar, one module wide: it gives the vector unit.
    const double unit = moduleMm / symbol->vector->rectangles->width;
    for (const zint_vector_rect* r = symbol->vector->rectangles; r; r = r->next)
        if (r->colour == -1)
            out.bars.append(QRectF(r->x * unit, r->y * unit, r->width * unit, r->height * unit));
    // The digits go right under the short bars, between the guard bars that reach down.
    double shortBars = std::numeric_limits<double>::max();
    for (const QRectF& bar : out.bars)
        shortBars = std::min(shortBars, bar.bottom());
    for (const zint_vector_string* s = symbol->vector->strings; s; s = s->next) {
        print::Font font;
        font.family = QStringLiteral("굴림");
        const double em = s->fsize * unit * 0.8;
        font.pointSize = em / 25.4 * 72;
        const double w = std::max<double>(s->width, s->fsize) * unit;
        const double top = shortBars + 0.15;
        QRectF rect;
        int align = Qt::AlignTop;
        switch (s->halign) {
        case 1:
            rect = QRectF(s->x * unit, top, w, em * 1.3);
            align |= Qt::AlignLeft;
            break;
        case 2:
            rect = QRectF(s->x * unit - w, top, w, em * 1.3);
            align |= Qt::AlignRight;
            break;
        default:
            rect = QRectF(s->x * unit - w / 2, top, w, em * 1.3);
            align |= Qt::AlignHCenter;
            break;
        }
        print::DrawOp op = print::text(rect, QString::fromUtf8(reinterpret_cast<const char*>(s->text), s->length), font, align);
        op.elide = false;
        out.digits.append(op);
    }
    out.width = symbol->vector->width * unit;
    out.height = symbol->vector->height * unit;
    out.valid = !out.bars.isEmpty();
    return out;
}

QString PriceText(const QString& danga)
{
    bool ok = false;
    const double v = danga.trimmed().toDouble(&ok);
    return QStringLiteral("가격 : ") + (ok ? QStringLiteral("₩") + FormatFloat(QStringLiteral(",0;-,0"), v) : danga);
}

print::Document LayoutLabelSheets(const QList<LabelRow>& rows)
{
    print::Document doc;
    doc.paperMm = QSizeF(sheet::kPaperWidth, sheet::kPaperHeight);
    print::Font font;
    font.family = QStringLiteral("굴림");
    font.pointSize = 11.0 * 72 / 96; // 11 pixels at 96 per inch
    const double textHeight = print::lineHeightMm(font) * 1.1;
    // Every EAN-13 symbol has the same size: any valid code gives it.
    const Ean13Symbol probe = EncodeEan13(AppendCheckDigit(QStringLiteral("880000000000")));
    const double symbolWidth = probe.width;
    const double symbolHeight = probe.height;

    for (int i = 0; i < rows.size(); ++i) {
        const int pageNo = sheet::pageOf(i);
        while (doc.pages.size() <= pageNo)
            doc.pages.append(print::Page());
        const LabelRow& row = rows[i];
        if (row.blank())
            continue;
        QList<print::DrawOp>& ops = doc.pages[pageNo].ops;
        const QRectF label = sheet::labelRect(i);
        const double x0 = label.x() + (label.width() - symbolWidth) / 2;
        const double y0 = label.y() + 0.8;
        const Ean13Symbol symbol = EncodeEan13(row.barcode);
        if (symbol.valid) {
            for (const QRectF& bar : symbol.bars)
                ops.append(print::fillRect(bar.translated(x0, y0)));
            for (print::DrawOp digit : symbol.digits) {
                digit.rect.translate(x0, y0);
                ops.append(digit);
            }
        } else {
            // No bars for a code that is not EAN-13: the code as text where the digits go.
            print::DrawOp op = print::text(QRectF(label.x() + 1, y0 + symbolHeight - textHeight, label.width() - 2, textHeight),
                                           row.barcode, font, Qt::AlignHCenter | Qt::AlignBottom);
            ops.append(op);
        }
        const double nameTop = y0 + symbolHeight + 0.3;
        ops.append(print::text(QRectF(label.x() + 1, nameTop, label.width() - 2, textHeight), row.name, font,
                               Qt::AlignHCenter | Qt::AlignVCenter));
        ops.append(print::text(QRectF(label.x() + 1, nameTop + textHeight, label.width() - 2, textHeight),
                               PriceText(row.danga), font, Qt::AlignHCenter | Qt::AlignVCenter));
    }
    return doc;
}

} // namespace kelda::stock
