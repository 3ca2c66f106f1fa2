#pragma once
// Where the store lives, opening and closing it, and running statements on it: every statement
// goes through exec(), scalar(), fetchFirst() or fetchAll(), which keep prepared statements per
// connection (the server's in a cache, SQLite's on the driver's handle).
#include "store/store_error.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

namespace kelda::store {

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

// A name for the connection that tells another counter's restore screen whose it is: the
// machine, the user and the process.
QString counterName();

} // namespace kelda::store
