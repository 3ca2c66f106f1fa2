#pragma once
// The store layer: one SQLite file in the data directory, opened durable (WAL, full sync),
// with table creation from the schema, width checks in CP949 bytes and one transaction per
// user operation. SQLite-only statements stay in this file.
#include "store/schema.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <stdexcept>

namespace kelda {

// An error of the store or of a check on what enters it; what() is the text the user sees.
class StoreError : public std::runtime_error {
public:
    explicit StoreError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

namespace store {

// The database file inside a data directory.
QString databasePath(const QString& dataDir);

// Opens (creating the file when missing) the database of a data directory under the given
// connection name, with WAL journal, synchronous=FULL and a busy timeout.
QSqlDatabase open(const QString& dataDir, const QString& connectionName);
// Closes and removes a connection opened by open().
void close(const QString& connectionName);

// Runs one statement with positional or named bindings; throws StoreError with the engine's
// own text on failure. The returned query is positioned before its first row.
QSqlQuery exec(const QSqlDatabase& db, const QString& sql, const QVariantList& binds = {});
QSqlQuery exec(const QSqlDatabase& db, const QString& sql, const QVariantMap& named);
// The first column of the first row, or an invalid QVariant when there is no row.
QVariant scalar(const QSqlDatabase& db, const QString& sql, const QVariantList& binds = {});
// The first row of a statement that runs again and again (cursor moves and lookups), or an
// empty record when there is none. On SQLite the statement is prepared once per connection
// and read straight from the engine; other drivers go through QSqlQuery.
QSqlRecord fetchFirst(const QSqlDatabase& db, const QString& sql, const QVariantList& binds);
// Throws StoreError with the query's error text when ok is false.
void check(const QSqlQuery& query, bool ok);

bool tableExists(const QSqlDatabase& db, const QString& tableName);
bool indexExists(const QSqlDatabase& db, const QString& indexName);

QString createTableSql(const TableDef& table);
// Index names are per table in the model but per database in SQL: the SQL name is prefixed
// with the table's ("Yeyak_iGono" beside "Gomast_iGono").
QString sqlIndexName(const TableDef& table, const IndexDef& index);
QString createIndexSql(const TableDef& table, const IndexDef& index);

// Widens in place the text fields that an existing table declares narrower than the schema
// (a field made wider after older stores were made): one transaction rebuilds the table with
// its rows, their numbers, the highest number given out and its indexes. A table whose fields
// are not the schema's is left as it is. True when it widened. The declared width is what a
// copy of the file tells others; the program itself checks the schema's width.
bool widenTextFields(const QSqlDatabase& db, const TableDef& table);

// The value as the field stores it: text never NULL, numbers as numbers, booleans as 0/1.
QVariant storedValue(const FieldDef& field, const QVariant& value);
// Refuses text longer than its field's width in CP949 bytes, with a message naming the field.
void checkWidth(const TableDef& table, const FieldDef& field, const QVariant& value);

} // namespace store

// One user operation: everything written between construction and commit() lands on disk
// together, or, when commit() is not reached (an error, an exception), not at all.
// Transactions nest: an inner one joins the outer, and an inner failure fails the whole.
class Transaction {
public:
    explicit Transaction(const QSqlDatabase& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();

private:
    QSqlDatabase db_;
    bool outer_ = false;
    bool done_ = false;
};

} // namespace kelda
