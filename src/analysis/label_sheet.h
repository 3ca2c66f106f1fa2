#pragma once
// Mailing labels: one row per recipient, addressed to home or work as the customer chose, after
// any blank labels left for a partly used sheet; and the A4 sheet of two columns of eight
// labels they print on.
#include "analysis/recipients.h"
#include "output/print_layout.h"

#include <QList>
#include <QString>

namespace kelda::analysis {

struct LabelRow {
    QString cardno; // the customer number, or "N" for a blank label
    QString juso1;
    QString juso2;
    QString gname;
    QString zipcode;
};

inline const QString kBlankLabel = QStringLiteral("N");
constexpr int kLabelsPerColumn = 8;
constexpr int kLabelsPerPage = 2 * kLabelsPerColumn;

LabelRow LabelFor(const Recipient& recipient);
// The blank labels first, then one label per recipient in list order.
QList<LabelRow> BuildLabelRows(const QList<Recipient>& recipients, int blanks);

// The label at this position of the sheet, counted from 0, down the left column and then down
// the right one: its top-left corner in millimetres from the paper's corner.
QPointF labelCorner(int position);
print::Document LayoutLabelSheet(const QList<LabelRow>& rows);

} // namespace kelda::analysis
