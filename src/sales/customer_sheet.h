#pragma once
// The customer sheet: the current customer's particulars in a framed block and every
// transaction of theirs, newest first, laid out on Letter paper in millimetres.
#include "output/print_layout.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

namespace kelda {

class TDm;

struct CustomerSheet {
    // Label and text of each particular, in the order the block shows them.
    QList<QPair<QString, QString>> particulars;
    QString memo;
    struct Row {
        QString gDate, gjong;
        double sumPay = 0, dcPay = 0, cashPay = 0, creditPay = 0, miPay = 0;
        QString bigo;
    };
    QList<Row> rows;
};

// Reads the sheet of the data module's current customer; an empty sheet when there is none.
CustomerSheet ReadCustomerSheet(TDm& dm);

inline const QString kCustomerSheetTitle = QStringLiteral("고객정보");

// Pages of Letter paper: the heading and the print time, the block, then the transactions
// with their column titles repeated on every page.
print::Document LayoutCustomerSheet(const CustomerSheet& sheet, const QDateTime& printedAt);

} // namespace kelda
