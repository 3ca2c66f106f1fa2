#pragma once
// Customers in a real store for the tests: rows written straight into the tables, and the
// data module's cursors told about them.
#include "store/connection.h"
#include "store/dm.h"
#include "store_fixture.h"

#include <QStringList>
#include <QVariantMap>

#include <ostream>

namespace kelda::test {

// Inserts a row with the given fields (names from the test's own fixed lists); gives its Num.
inline qlonglong insertRow(const QSqlDatabase& db, const QString& table, const QVariantMap& fields)
{
    QStringList cols, marks;
    QVariantList binds;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        cols.append(u'"' + it.key() + u'"');
        marks.append(QStringLiteral("?"));
        binds.append(it.value());
    }
    QSqlQuery q = store::exec(db, QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                                      .arg(table, cols.join(u','), marks.join(u',')),
                              binds);
    return q.lastInsertId().toLongLong();
}

inline qlonglong addCustomer(StoreFixture& f, const QString& gono, const QString& name, QVariantMap more = {})
{
    more.insert(QStringLiteral("Gono"), gono);
    more.insert(QStringLiteral("gName"), name);
    return insertRow(f.db(), QStringLiteral("Gomast"), more);
}

inline QVariant field(StoreFixture& f, const QString& table, const QString& column, const QString& where,
                      const QVariantList& binds)
{
    return store::scalar(f.db(), QStringLiteral("SELECT \"%1\" FROM \"%2\" WHERE %3").arg(column, table, where), binds);
}

inline QVariant customerField(StoreFixture& f, const QString& gono, const QString& column)
{
    return field(f, QStringLiteral("Gomast"), column, QStringLiteral("\"Gono\" = ?"), {gono});
}

inline void setSetup(StoreFixture& f, const QString& column, const QVariant& value)
{
    store::exec(f.db(), QStringLiteral("UPDATE \"Setup\" SET \"%1\" = ?").arg(column), {value});
}

// After rows were written around the cursors.
inline void refreshCursors(TDm& dm)
{
    for (TableCursor* c : dm.cursors())
        c->refresh();
}

} // namespace kelda::test

// Readable values in failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
