#pragma once
// Stock receipts ("매입") and returns ("반품") from suppliers: the movement rows of
// "SangInOut.DB" and the stock on hand they change. A movement and its stock change are one
// database transaction, and so are all the lines of one entry: a crash never leaves a
// movement without its stock change or a stock change without its movement.
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTime>

#include <optional>

namespace kelda {
class SqlQuery;
class TableCursor;
}

namespace kelda::stock {

inline const QString kReceipt = QStringLiteral("매입");
inline const QString kReturn = QStringLiteral("반품");
inline const QString kAllKinds = QStringLiteral("전체");

// A line of the receipt entry dialog, a row of the work table "SalesTmp.DB".
struct EntryLine {
    QString sangCode;
    QString barCode;
    QString sangName;
    double inPay = 0; // purchase price
    double danga = 0; // sale price
    double su = 0;    // quantity
    bool prnStatus = false;
    double sumPay = 0; // as stored; WriteEntryLine makes it quantity × purchase price
};

// Writes the line into the cursor's row (which must be in insert or edit state) with
// SumPay = quantity × purchase price, and posts it.
void WriteEntryLine(TableCursor& lines, const EntryLine& line);
EntryLine ReadEntryLine(const TableCursor& lines);

// The lines of the work table in the order they were added.
QList<EntryLine> LoadEntryLines(const QSqlDatabase& db);

// The quantity of a movement: the line's quantity rounded to a whole number.
int WholeQuantity(double quantity);

// Records every line of the work table as a movement of the kind for the supplier on the
// date, and changes each product's stock (a receipt adds, a return subtracts); a line whose
// product does not exist is recorded without a stock change. All or nothing. Gives the number
// of movements written. Throws StoreError.
int ApplyEntryLines(const QSqlDatabase& db, const QString& kind, const QString& supplierCode, const QDate& date,
                    const QTime& time);

struct Movement {
    qlonglong num = 0;
    QString kind;
    QString comCode;
    QString date;
    QString sangCode;
    QString sangName;
    double danga = 0;
    double su = 0;
    double outPay = 0;
};
std::optional<Movement> FindMovement(const QSqlDatabase& db, qlonglong num);

// Sets a movement's price and quantity (amount = price × quantity) and moves the product's
// stock by the difference to the old quantity. False when the movement does not exist; throws
// FieldError for a quantity beyond what a shop counts.
bool EditMovement(const QSqlDatabase& db, qlonglong num, double price, int quantity);
// Deletes a movement and undoes its stock change. False when the movement does not exist.
bool DeleteMovement(const QSqlDatabase& db, qlonglong num);

// What the movement list shows: the period (both days included), "전체", "매입" or "반품",
// and a supplier code or empty for all.
struct MovementFilter {
    QString kind = kAllKinds;
    QString fromDate;
    QString toDate;
    QString supplierCode;
};

// The list's column titles, in the order of its columns.
const QStringList& MovementListTitles();
// Opens the query on the movements of the filter, ordered by date and entry.
void OpenMovementList(SqlQuery& query, const MovementFilter& filter);

struct MovementTotals {
    double receipts = 0;
    double returns = 0;
    double net() const { return receipts - returns; }
};
// The receipt and return sums of the period and supplier; the kind of the filter is ignored.
MovementTotals LoadMovementTotals(SqlQuery& query, const MovementFilter& filter);

} // namespace kelda::stock
