#pragma once
// The SQLite handle under Qt's driver, for the few places where going through the driver costs
// more than the statement itself: many rows written, many small lookups.
#include <QSqlDatabase>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

namespace kelda::store {

// The connection's SQLite handle; null on the server, or when the driver is not SQLite's.
sqlite3* sqliteHandle(const QSqlDatabase& db);

// Binds a value as Qt's SQLite driver would: null, whole numbers and logicals as integers,
// numbers as reals, bytes as blobs, anything else as text. Returns SQLite's result code.
// With `text` given, text goes in as UTF-8 held there, not copied by SQLite: it must stay as it
// is until the statement has run. Built with KELDA_SQLITE_DIRECT only.
int bindSqliteValue(sqlite3_stmt* stmt, int position, const QVariant& value, QByteArray* text = nullptr);

// Finalizes the statements fetchFirst() and fetchAll() kept on a connection that closes.
void forgetSqliteStatements(const QString& connectionName);

} // namespace kelda::store
