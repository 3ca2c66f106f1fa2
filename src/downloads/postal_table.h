#pragma once
// The maker's postal-code table as the server provides it ("/zipcode/Zipcode.csv"): CSV text in
// UTF-8 or CP949, a first line naming the columns by their field names (Zipcode, Sido, Gugun,
// Dong, Ri, Bunji, iland, abulk, Doro; any order, Zipcode and Dong required, the rest optional),
// then one postal row per line. Fields may be quoted with '"' and hold commas and doubled quotes.
// A download replaces the rows of "Zipcode" whole, in one transaction, and builds its indexes
// again; a file that is not such a table leaves the old rows as they were.
#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

namespace kelda::downloads {

struct PostalTable {
    QStringList columns;     // field names as the schema spells them
    QList<QStringList> rows; // values in the order of columns
};

// Reads the file's text; throws StoreError with the reason in Korean when it is not a postal
// table (unknown or missing column, a row of the wrong length, a code that is not five digits,
// a value longer than its field, no rows at all).
PostalTable ParsePostalTable(const QByteArray& data);

// Replaces every row of "Zipcode" with the table's rows and re-creates the table's indexes, in
// one transaction; `progress` is told the rows written so far now and then. Throws StoreError;
// the old rows stay then. Gives the number of rows written.
qlonglong ReplacePostalTable(const QSqlDatabase& db, const PostalTable& table,
                             const std::function<void(qlonglong)>& progress = {});

// Reads the file and replaces the table with it.
qlonglong ReplacePostalTableFromFile(const QSqlDatabase& db, const QString& file,
                                     const std::function<void(qlonglong)>& progress = {});

} // namespace kelda::downloads
