#pragma once
// What the parts of the store share among themselves and nothing above the store uses: running
// a statement exactly as written, in the engine's own dialect (catalog queries, pragmas), and
// quoting a name for the server.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

namespace kelda::store {

// Statements made from values rather than parameters would grow the cache without end.
constexpr qsizetype kCachedStatements = 500;

QSqlQuery execRaw(const QSqlDatabase& db, const QString& sql, const QVariantList& binds = {});
QVariant scalarRaw(const QSqlDatabase& db, const QString& sql, const QVariantList& binds);
QString quotedName(const QString& name);

} // namespace kelda::store
