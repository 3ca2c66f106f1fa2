#pragma once
// Bringing an existing store to the schema of this program: the schema version it records,
// fields it lacks and text fields it declares narrower.
#include "store/schema.h"

#include <QSqlDatabase>

namespace kelda::store {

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

// Widens in place the text fields that an existing table declares narrower than the schema
// (a field made wider after older stores were made): one transaction rebuilds the table with
// its rows, their numbers, the highest number given out and its indexes. A table whose fields
// are not the schema's is left as it is. True when it widened. The declared width is what a
// copy of the file tells others; the program itself checks the schema's width.
bool widenTextFields(const QSqlDatabase& db, const TableDef& table);
// Adds at the end the fields that the schema has since gained and an existing table lacks
// (text fields start empty, never NULL). True when it added any.
bool addMissingFields(const QSqlDatabase& db, const TableDef& table);

} // namespace kelda::store
