// The reads of fetchFirst() and fetchAll(): on SQLite through statements kept on the handle under
// Qt's driver, elsewhere through QSqlQuery.
#include "store/sqlite_direct.h"

#include "store/connection.h"

#include <QHash>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#ifdef KELDA_SQLITE_DIRECT
#include <sqlite3.h>
#endif

namespace kelda {
namespace store {

namespace {
// The first row's record, or every row; the query is finished, so that a kept statement is
// free for the next call.
QSqlRecord firstRecord(QSqlQuery& q)
{
    const QSqlRecord rec = q.next() ? q.record() : QSqlRecord();
    q.finish();
    return rec;
}

Rows allRows(QSqlQuery& q)
{
    Rows rows;
    rows.shape = q.record();
    const int columns = int(rows.shape.count());
    while (q.next()) {
        QVariantList row;
        row.reserve(columns);
        for (int i = 0; i < columns; ++i)
            row.append(q.value(i));
        rows.values.append(std::move(row));
    }
    q.finish();
    return rows;
}
} // namespace

sqlite3* sqliteHandle(const QSqlDatabase& db)
{
    const QVariant v = db.driver() ? db.driver()->handle() : QVariant();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(v.constData());
}

#ifdef KELDA_SQLITE_DIRECT
int bindSqliteValue(sqlite3_stmt* stmt, int position, const QVariant& v, QByteArray* text)
{
    if (v.isNull())
        return sqlite3_bind_null(stmt, position);
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return sqlite3_bind_int64(stmt, position, v.toLongLong());
    case QMetaType::Double: return sqlite3_bind_double(stmt, position, v.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        return sqlite3_bind_blob(stmt, position, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    case QMetaType::QString: {
        const QString& s = *static_cast<const QString*>(v.constData());
        if (text) {
            *text = s.toUtf8();
            return sqlite3_bind_text64(stmt, position, text->constData(), sqlite3_uint64(text->size()), SQLITE_STATIC,
                                       SQLITE_UTF8);
        }
        return sqlite3_bind_text16(stmt, position, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
    }
    default:
        return bindSqliteValue(stmt, position, QVariant(v.toString()), text);
    }
}
#endif

#ifdef KELDA_SQLITE_DIRECT
namespace {
struct Prepared {
    sqlite3_stmt* stmt = nullptr;
    QSqlRecord shape;
};
// Statements kept by fetchFirst, per connection; finalized before the connection closes.
QHash<QString, QHash<QString, Prepared>>& preparedStatements()
{
    static QHash<QString, QHash<QString, Prepared>> p;
    return p;
}

QMetaType columnType(const char* declared)
{
    const QByteArray t = QByteArray(declared ? declared : "").toLower();
    if (t == "integer" || t == "int")
        return QMetaType::fromType<int>();
    if (t == "double" || t == "float" || t == "real" || t.startsWith("numeric"))
        return QMetaType::fromType<double>();
    if (t == "blob")
        return QMetaType::fromType<QByteArray>();
    if (t == "boolean" || t == "bool")
        return QMetaType::fromType<bool>();
    return QMetaType::fromType<QString>();
}
} // namespace

namespace {
// The kept statement of the connection for the SQL, prepared on first use, its values bound.
// Throws StoreError.
Prepared& boundStatement(sqlite3* handle, const QSqlDatabase& db, const QString& sql, const QVariantList& binds)
{
    QHash<QString, Prepared>& cache = preparedStatements()[db.connectionName()];
    auto it = cache.find(sql);
    if (it == cache.end()) {
        Prepared p;
        const QByteArray utf8 = sql.toUtf8();
        if (sqlite3_prepare_v3(handle, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &p.stmt, nullptr)
            != SQLITE_OK)
            throw StoreError(QString::fromUtf8(sqlite3_errmsg(handle)));
        for (int i = 0; i < sqlite3_column_count(p.stmt); ++i)
            p.shape.append(QSqlField(QString::fromUtf8(sqlite3_column_name(p.stmt, i)),
                                     columnType(sqlite3_column_decltype(p.stmt, i))));
        it = cache.insert(sql, p);
    }
    sqlite3_stmt* stmt = it->stmt;
    for (int i = 0; i < binds.size(); ++i) {
        if (bindSqliteValue(stmt, i + 1, binds[i]) != SQLITE_OK) {
            sqlite3_reset(stmt);
            throw StoreError(QString::fromUtf8(sqlite3_errmsg(handle)));
        }
    }
    return *it;
}

// The next row of a bound statement: true with a row, false at the end (the statement is then
// reset); throws StoreError.
bool stepRow(sqlite3* handle, sqlite3_stmt* stmt)
{
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW)
        return true;
    const QString text = QString::fromUtf8(sqlite3_errmsg(handle));
    sqlite3_reset(stmt);
    if (rc == SQLITE_DONE)
        return false;
    throw StoreError(text);
}

QVariant columnValue(sqlite3_stmt* stmt, int i)
{
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER: return qlonglong(sqlite3_column_int64(stmt, i));
    case SQLITE_FLOAT: return sqlite3_column_double(stmt, i);
    case SQLITE_NULL: return {};
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, i)), sqlite3_column_bytes(stmt, i));
    default:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)), sqlite3_column_bytes(stmt, i));
    }
}
} // namespace

QSqlRecord fetchFirst(const QSqlDatabase& db, const QString& sql, const QVariantList& binds)
{
    sqlite3* handle = sqliteHandle(db);
    if (!handle) {
        QSqlQuery q = exec(db, sql, binds);
        return firstRecord(q);
    }
    const Prepared& p = boundStatement(handle, db, sql, binds);
    if (!stepRow(handle, p.stmt))
        return {};
    QSqlRecord rec = p.shape;
    for (int i = 0; i < rec.count(); ++i) {
        const QVariant v = columnValue(p.stmt, i);
        if (v.isNull())
            rec.setNull(i);
        else
            rec.setValue(i, v);
    }
    sqlite3_reset(p.stmt); // ends the read: no snapshot is held between calls
    return rec;
}

Rows fetchAll(const QSqlDatabase& db, const QString& sql, const QVariantList& binds)
{
    sqlite3* handle = sqliteHandle(db);
    if (!handle) {
        QSqlQuery q = exec(db, sql, binds);
        return allRows(q);
    }
    Rows rows;
    const Prepared& p = boundStatement(handle, db, sql, binds);
    rows.shape = p.shape;
    const int columns = int(p.shape.count());
    while (stepRow(handle, p.stmt)) {
        QVariantList row;
        row.reserve(columns);
        for (int i = 0; i < columns; ++i)
            row.append(columnValue(p.stmt, i));
        rows.values.append(std::move(row));
    }
    return rows;
}

int execWrite(const QSqlDatabase& db, const QString& sql, const QVariantList& binds)
{
    sqlite3* handle = sqliteHandle(db);
    if (!handle)
        return exec(db, sql, binds).numRowsAffected();
    const Prepared& p = boundStatement(handle, db, sql, binds);
    while (stepRow(handle, p.stmt)) {
    }
    return sqlite3_changes(handle);
}
#else
QSqlRecord fetchFirst(const QSqlDatabase& db, const QString& sql, const QVariantList& binds)
{
    QSqlQuery q = exec(db, sql, binds);
    return firstRecord(q);
}

Rows fetchAll(const QSqlDatabase& db, const QString& sql, const QVariantList& binds)
{
    QSqlQuery q = exec(db, sql, binds);
    return allRows(q);
}

int execWrite(const QSqlDatabase& db, const QString& sql, const QVariantList& binds)
{
    return exec(db, sql, binds).numRowsAffected();
}
#endif

void forgetSqliteStatements(const QString& connectionName)
{
#ifdef KELDA_SQLITE_DIRECT
    for (const Prepared& p : preparedStatements().take(connectionName))
        sqlite3_finalize(p.stmt);
#endif
    Q_UNUSED(connectionName);
}

} // namespace store
} // namespace kelda
