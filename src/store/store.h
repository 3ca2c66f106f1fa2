#pragma once
// The store layer: one SQLite file in the data directory, opened durable (WAL, full sync), or a
// database on a PostgreSQL server (several counters of one shop), chosen in "Kelda.ini". Table
// creation from the schema, width checks in CP949 bytes and one transaction per user
// operation. Code above this layer writes one SQL; every difference between the two engines
// (types, autoinc, case-insensitive LIKE, identifier case, catalog queries, pragmas) is
// handled here.
#include "store/schema.h"

#include <functional>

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
    explicit StoreError(const QString& message, const QString& code = {})
        : std::runtime_error(message.toStdString()), message_(message), code_(code)
    {
    }
    const QString& message() const { return message_; }
    // The engine's own error code (PostgreSQL: the SQLSTATE), empty when there is none.
    const QString& code() const { return code_; }
    // A conflict with another counter's transaction that running the operation again may pass:
    // a serialization failure or a deadlock on the server.
    bool isConflict() const { return code_ == QLatin1String("40001") || code_ == QLatin1String("40P01"); }

private:
    QString message_;
    QString code_;
};

namespace store {

enum class Engine { Sqlite, Postgres };

// Where the store lives, from the section [Store] of "Kelda.ini":
//   Driver=sqlite (the default: the file Kelda.db in the data directory) or postgres, and for
//   postgres Host, Port (5432), Database (kelda) and User. The password is never kept in the
//   INI: the PostgreSQL client library takes it from PGPASSWORD or the user's pgpass file.
struct Location {
    Engine engine = Engine::Sqlite;
    QString host;
    int port = 5432;
    QString database;
    QString user;
};
Location configuredLocation();
Engine engineOf(const QSqlDatabase& db);

// The database file inside a data directory.
QString databasePath(const QString& dataDir);

// Opens the configured store under the given connection name: on SQLite the database of the
// data directory (created when missing) with WAL journal, synchronous=FULL and a busy timeout;
// on PostgreSQL the configured server database.
QSqlDatabase open(const QString& dataDir, const QString& connectionName);
QSqlDatabase open(const QString& dataDir, const QString& connectionName, const Location& where);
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
// Every row of such a statement (a transaction's lines), with the names and declared types of
// its columns; on SQLite read the same way as fetchFirst, through the kept statement.
struct Rows {
    QSqlRecord shape;
    QList<QVariantList> values;
};
Rows fetchAll(const QSqlDatabase& db, const QString& sql, const QVariantList& binds);
// A statement that returns no rows and runs again and again (the writes of a sale): the number
// of rows it changed. On SQLite it runs on a statement kept the same way as fetchFirst's.
int execWrite(const QSqlDatabase& db, const QString& sql, const QVariantList& binds);
// Throws StoreError with the query's error text when ok is false.
void check(const QSqlQuery& query, bool ok);

// The statement as the connection's engine runs it. The program writes SQL that SQLite takes
// (names in any case, quoted or not, LIKE matching without regard to case); on PostgreSQL
// table and field names of the schema are quoted in their schema spelling, a bare alias after
// AS keeps its case, LIKE becomes ILIKE and IFNULL COALESCE. Text in quotes and parameters
// are left as they are.
QString dialect(const QSqlDatabase& db, const QString& sql);
QString dialect(Engine engine, const QString& sql);

bool tableExists(const QSqlDatabase& db, const QString& tableName);
bool indexExists(const QSqlDatabase& db, const QString& indexName);
// The indexes of a table by their SQL names, sorted (primary-key indexes left out).
QStringList indexNames(const QSqlDatabase& db, const QString& tableName);
// The columns of a table in their order.
QStringList columnNames(const QSqlDatabase& db, const QString& tableName);

// Inside a transaction: waits until no other connection's transaction holds the same name,
// and keeps it until this transaction ends. Serialises read-then-write steps such as the
// first counter row of a day. SQLite has one writer at a time and needs nothing.
void lockName(const QSqlDatabase& db, const QString& name);

// A restore of a server store holds this advisory lock exclusively, on a connection of its own,
// from before its safety archive until the restored data is in place. Every transaction of a
// counter takes it shared and is refused while a restore holds it, so no counter writes into
// data that the restore is about to replace (its sale would be in neither the safety archive
// nor the restored data). Beyond the int4 range of lockName's keys.
constexpr qint64 kRestoreLock = 0x4B454C4441LL;
// The refusal a counter's operation gets meanwhile.
QString restoreRunningMessage();
// Runs a write that is no part of an operation's transaction (a cursor's post or delete) as an
// operation of its own on the server, so that a restore holds it off as well; inside a
// transaction, and on the file store, it simply runs.
void asOperation(const QSqlDatabase& db, const std::function<void()>& write);
// A name for the connection that tells another counter's restore screen whose it is: the
// machine, the user and the process.
QString counterName();

// Runs one user operation as one transaction. On a conflict with another counter's
// transaction (serialization failure, deadlock) the whole operation runs again, at most
// kConflictAttempts times; then the error is reported. Inside an outer transaction the
// operation simply joins it (the outer one decides about running again).
constexpr int kConflictAttempts = 5;
void inTransaction(const QSqlDatabase& db, const std::function<void()>& operation);

// The version of the store's make-up (tables, fields, widths, derived columns) that this
// program keeps. A store records the version its last upgrade brought it to, so that the
// upgrade of an older store runs once and an ordinary start reads no table. Raise it with every
// change that an existing store must be brought to.
constexpr int kSchemaVersion = 1;
// The version the store records: 0 for a store made before versions were recorded. SQLite keeps
// it in the file's header (PRAGMA user_version); the server in the comment of the settings
// table, which a dump carries and a restore of an older dump leaves out.
int schemaVersion(const QSqlDatabase& db);
void setSchemaVersion(const QSqlDatabase& db, int version);

// The column type of a field as the engine declares it.
QString sqlType(const FieldDef& field, Engine engine);
QString createTableSql(const TableDef& table);
QString createTableSql(const TableDef& table, Engine engine);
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
// Adds at the end the fields that the schema has since gained and an existing table lacks
// (text fields start empty, never NULL). True when it added any.
bool addMissingFields(const QSqlDatabase& db, const TableDef& table);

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
