#pragma once
// Copying a whole store from one engine to the other: the SQLite file of a data directory to a
// PostgreSQL database when a shop moves to several counters, and back. Every row of the twenty
// tables keeps every field, its Num among them, and the target's number counters go past the
// copied numbers, so no number is ever given out twice.
#include "store/connection.h"
#include "store/schema.h"

#include <QList>
#include <QString>

#include <functional>

struct sqlite3_stmt;

namespace kelda::store {

// One end of a copy: a data directory (SQLite) or a server database.
struct StoreAddress {
    Location where;
    QString dataDir; // SQLite only
    QString text() const;
};

// "postgres://USER@HOST:PORT/DATABASE" (USER and PORT may be left out), else a data directory
// or the path of its Kelda.db. Throws StoreError for an address that cannot be read.
StoreAddress parseStoreAddress(const QString& text);

struct TableCopy {
    QString table;
    qlonglong sourceRows = 0;
    qlonglong targetRows = 0;
};

// Copies every table of the source into the target in one transaction on the target, reading
// the source from one consistent snapshot. A target that holds data is refused unless replace
// is set: rows in any table but "Setup" (whose single row the start-up step writes into every
// new store) count as data. Missing tables and indexes are created. The row counts of each
// table are compared before the commit; a difference rolls everything back. progress is told
// each table as it is done. Throws StoreError; the target is unchanged then.
QList<TableCopy> copyStore(const QSqlDatabase& source, const QSqlDatabase& target, bool replace,
                           const std::function<void(const TableCopy&)>& progress = {});

// The table in SQL as a whole-store task means it: on the server the schema's shared table,
// not the connection's own work table of the same name (SalesTmp, Barcode, DmList).
QString sharedTable(const QSqlDatabase& db, const TableDef& table);

// The last number the table's counter gave out (0 when none): the autoinc sequence on the
// server, sqlite_sequence on the file; never below the highest number in the table.
qlonglong lastNumber(const QSqlDatabase& db, const TableDef& table);
// Sets the table's counter so that it gives n + 1 next (nothing for a table without autoinc).
void setLastNumber(const QSqlDatabase& db, const TableDef& table, qlonglong n);

// Writes whole rows (every field of the table, in the schema's order, as the target's driver
// binds them). On the server many rows go to a statement: one statement per row would cost a
// round trip each. A SQLite file takes each row at once through one prepared statement on the
// driver's handle: binding thousands of values through the driver costs more than the writes.
// flush() writes what is pending; the destructor does not.
class RowWriter {
public:
    RowWriter(const QSqlDatabase& db, const TableDef& table);
    ~RowWriter();
    RowWriter(const RowWriter&) = delete;
    RowWriter& operator=(const RowWriter&) = delete;
    void add(const QVariantList& row);
    void flush();

private:
    QSqlDatabase db_;
    const TableDef& table_;
    QSqlQuery full_;
    QVariantList pending_;
    sqlite3_stmt* direct_ = nullptr;
    QList<QByteArray> text_; // a row's text as the statement holds it

};

} // namespace kelda::store
