#include "analysis/label_sheet.h"

#include <algorithm>

namespace kelda::analysis {

namespace {
constexpr double kLeftMm = 5.0;
constexpr double kTopMm = 16.0;
constexpr double kColumnPitchMm = 101.5;
constexpr double kLabelHeightMm = 33.9;

print::Font font(double size, bool bold = false)
{
    print::Font f;
    f.family = QStringLiteral("굴림");
    f.pointSize = size;
    f.bold = bold;
    return f;
}

// One item of the label: its place inside the label, in millimetres.
void put(print::Page& page, const QPointF& corner, double left, double top, double width, const QString& text,
         const print::Font& f, int align = Qt::AlignLeft | Qt::AlignVCenter)
{
    const QRectF rect(corner.x() + left, corner.y() + top, width, print::lineHeightMm(f));
    page.ops.append(print::text(rect, text, f, align));
}
} // namespace

LabelRow LabelFor(const Recipient& r)
{
    // Anything but "직장" goes home, as an unset choice does.
    if (r.dmto == QStringLiteral("직장"))
        return {r.gono, r.juso21, r.juso22, r.gName, r.post2};
    return {r.gono, r.juso11, r.juso12, r.gName, r.post1};
}

QList<LabelRow> BuildLabelRows(const QList<Recipient>& recipients, int blanks)
{
    QList<LabelRow> rows;
    rows.reserve(std::max(0, blanks) + recipients.size());
    for (int i = 0; i < blanks; ++i)
        rows.append({kBlankLabel, {}, {}, {}, {}});
    for (const Recipient& r : recipients)
        rows.append(LabelFor(r));
    return rows;
}

QPointF labelCorner(int position)
{
    const int onPage = position % kLabelsPerPage;
    return {kLeftMm + (onPage / kLabelsPerColumn) * kColumnPitchMm,
            kTopMm + (onPage % kLabelsPerColumn) * kLabelHeightMm};
}

print::Document LayoutLabelSheet(const QList<LabelRow>& rows)
{
    print::Document doc;
    doc.paperMm = QSizeF(210, 297);
    const auto right = int(Qt::AlignRight | Qt::AlignVCenter);
    for (int i = 0; i < rows.size(); ++i) {
        if (i % kLabelsPerPage == 0)
            doc.pages.append(print::Page{});
        const LabelRow& row = rows[i];
        if (row.cardno == kBlankLabel)
            continue;
        print::Page& page = doc.pages.last();
        const QPointF c = labelCorner(i);
        put(page, c, 10.0, 3.4, 80.0, row.juso1, font(10));
        put(page, c, 10.0, 9.9, 80.0, row.juso2, font(10));
        put(page, c, 10.1, 17.2, 27.0, row.cardno, font(8));
        put(page, c, 39.5, 17.0, 34.0, row.gname, font(10, true), right);
        put(page, c, 74.8, 17.2, 12.8, QStringLiteral("님 귀하 "), font(10));
        put(page, c, 52.0, 23.0, 35.6, row.zipcode, font(13, true), right);
    }
    return doc;
}

} // namespace kelda::analysis
