#pragma once
// What tables, indexes and columns a store has (from either engine's catalog), and the SQL that
// creates a table or index of the schema on either engine.
#include "store/connection.h"
#include "store/schema.h"

#include <QString>
#include <QStringList>

namespace kelda::store {

bool tableExists(const QSqlDatabase& db, const QString& tableName);
bool indexExists(const QSqlDatabase& db, const QString& indexName);
// The indexes of a table by their SQL names, sorted (primary-key indexes left out).
QStringList indexNames(const QSqlDatabase& db, const QString& tableName);
// The columns of a table in their order.
QStringList columnNames(const QSqlDatabase& db, const QString& tableName);

// The column type of a field as the engine declares it.
QString sqlType(const FieldDef& field, Engine engine);
QString createTableSql(const TableDef& table);
QString createTableSql(const TableDef& table, Engine engine);
// Index names are per table in the model but per database in SQL: the SQL name is prefixed
// with the table's ("Yeyak_iGono" beside "Gomast_iGono").
QString sqlIndexName(const TableDef& table, const IndexDef& index);
QString createIndexSql(const TableDef& table, const IndexDef& index);

} // namespace kelda::store
