#include "store/store.h"

#include "text/cp949.h"

#include <QDir>
#include <QHash>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlField>

#ifdef KELDA_SQLITE_DIRECT
#include <sqlite3.h>
#endif

#include <algorithm>

namespace kelda {
namespace store {

QString databasePath(const QString& dataDir)
{
    return QDir(dataDir).filePath(QStringLiteral("Kelda.db"));
}

QSqlDatabase open(const QString& dataDir, const QString& connectionName)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    db.setDatabaseName(databasePath(dataDir));
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) {
        const QString text = db.lastError().text();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throw StoreError(text);
    }
    exec(db, QStringLiteral("PRAGMA journal_mode=WAL"));
    exec(db, QStringLiteral("PRAGMA synchronous=FULL"));
    exec(db, QStringLiteral("PRAGMA foreign_keys=OFF"));
    return db;
}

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

sqlite3* sqliteHandle(const QSqlDatabase& db)
{
    const QVariant v = db.driver() ? db.driver()->handle() : QVariant();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(v.constData());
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

QSqlRecord fetchFirst(const QSqlDatabase& db, const QString& sql, const QVariantList& binds)
{
    sqlite3* handle = sqliteHandle(db);
    if (!handle) {
        QSqlQuery q = exec(db, sql, binds);
        return q.next() ? q.record() : QSqlRecord();
    }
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
        const QVariant& v = binds[i];
        int rc;
        if (v.isNull()) {
            rc = sqlite3_bind_null(stmt, i + 1);
        } else {
            switch (v.typeId()) {
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong: rc = sqlite3_bind_int64(stmt, i + 1, v.toLongLong()); break;
            case QMetaType::Double: rc = sqlite3_bind_double(stmt, i + 1, v.toDouble()); break;
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                rc = sqlite3_bind_blob(stmt, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QString s = v.toString();
                rc = sqlite3_bind_text16(stmt, i + 1, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
            }
            }
        }
        if (rc != SQLITE_OK) {
            sqlite3_reset(stmt);
            throw StoreError(QString::fromUtf8(sqlite3_errmsg(handle)));
        }
    }
    const int rc = sqlite3_step(stmt);
    if (rc != SQLITE_ROW) {
        const QString text = QString::fromUtf8(sqlite3_errmsg(handle));
        sqlite3_reset(stmt);
        if (rc == SQLITE_DONE)
            return {};
        throw StoreError(text);
    }
    QSqlRecord rec = it->shape;
    for (int i = 0; i < rec.count(); ++i) {
        switch (sqlite3_column_type(stmt, i)) {
        case SQLITE_INTEGER: rec.setValue(i, qlonglong(sqlite3_column_int64(stmt, i))); break;
        case SQLITE_FLOAT: rec.setValue(i, sqlite3_column_double(stmt, i)); break;
        case SQLITE_NULL: rec.setNull(i); break;
        case SQLITE_BLOB:
            rec.setValue(i, QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, i)), sqlite3_column_bytes(stmt, i)));
            break;
        default:
            rec.setValue(i, QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)),
                                              sqlite3_column_bytes(stmt, i)));
        }
    }
    sqlite3_reset(stmt); // ends the read: no snapshot is held between calls
    return rec;
}
#else
QSqlRecord fetchFirst(const QSqlDatabase& db, const QString& sql, const QVariantList& binds)
{
    QSqlQuery q = exec(db, sql, binds);
    return q.next() ? q.record() : QSqlRecord();
}
#endif

void close(const QString& connectionName)
{
#ifdef KELDA_SQLITE_DIRECT
    for (const Prepared& p : preparedStatements().take(connectionName))
        sqlite3_finalize(p.stmt);
#endif
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

void check(const QSqlQuery& query, bool ok)
{
    if (!ok) {
        QString text = query.lastError().databaseText();
        if (text.isEmpty())
            text = query.lastError().text();
        throw StoreError(text);
    }
}

QSqlQuery exec(const QSqlDatabase& db, const QString& sql, const QVariantList& binds)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (binds.isEmpty()) {
        check(q, q.exec(sql));
        return q;
    }
    check(q, q.prepare(sql));
    for (const QVariant& v : binds)
        q.addBindValue(v);
    check(q, q.exec());
    return q;
}

QSqlQuery exec(const QSqlDatabase& db, const QString& sql, const QVariantMap& named)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    check(q, q.prepare(sql));
    for (auto it = named.begin(); it != named.end(); ++it)
        q.bindValue(it.key().startsWith(u':') ? it.key() : u':' + it.key(), it.value());
    check(q, q.exec());
    return q;
}

QVariant scalar(const QSqlDatabase& db, const QString& sql, const QVariantList& binds)
{
    QSqlQuery q = exec(db, sql, binds);
    return q.next() ? q.value(0) : QVariant();
}

bool tableExists(const QSqlDatabase& db, const QString& tableName)
{
    return scalar(db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND lower(name)=lower(?)"),
                  {tableName})
        .isValid();
}

bool indexExists(const QSqlDatabase& db, const QString& indexName)
{
    return scalar(db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='index' AND lower(name)=lower(?)"),
                  {indexName})
        .isValid();
}

namespace {

QString sqlType(const FieldDef& f)
{
    switch (f.type) {
    case FieldType::AutoInc: return QStringLiteral("INTEGER");
    case FieldType::Text: return QStringLiteral("VARCHAR(%1)").arg(f.width);
    case FieldType::Float: return QStringLiteral("DOUBLE"); // the type name Qt's SQLite driver reads as a double
    case FieldType::Integer: return QStringLiteral("INTEGER");
    case FieldType::Boolean: return QStringLiteral("BOOLEAN");
    case FieldType::Memo: return QStringLiteral("TEXT");
    case FieldType::Blob:
    case FieldType::Graphic: return QStringLiteral("BLOB");
    }
    return QStringLiteral("TEXT");
}

} // namespace

QString createTableSql(const TableDef& table)
{
    QStringList cols;
    for (const FieldDef& f : table.fields) {
        QString col = QStringLiteral("\"%1\" %2").arg(f.name, sqlType(f));
        const bool key = f.name == table.rowKey();
        if (key && f.type == FieldType::AutoInc)
            col += QStringLiteral(" PRIMARY KEY AUTOINCREMENT"); // numbers are never given out twice
        else if (key)
            col += QStringLiteral(" PRIMARY KEY");
        cols.append(col);
    }
    return QStringLiteral("CREATE TABLE \"%1\" (%2)").arg(table.name, cols.join(QStringLiteral(", ")));
}

QString sqlIndexName(const TableDef& table, const IndexDef& index)
{
    return table.name + u'_' + index.name;
}

QString createIndexSql(const TableDef& table, const IndexDef& index)
{
    QStringList cols;
    for (int i = 0; i < index.fields.size(); ++i) {
        QString c = u'"' + index.fields[i] + u'"';
        if (i < index.descending.size() && index.descending[i])
            c += QStringLiteral(" DESC");
        cols.append(c);
    }
    return QStringLiteral("CREATE INDEX IF NOT EXISTS \"%1\" ON \"%2\" (%3)")
        .arg(sqlIndexName(table, index), table.name, cols.join(QStringLiteral(", ")));
}

bool widenTextFields(const QSqlDatabase& db, const TableDef& table)
{
    // Only a table of exactly the schema's fields, as the start-up made it, is rebuilt.
    QStringList names, types;
    {
        QSqlQuery info = exec(db, QStringLiteral("PRAGMA table_info(\"%1\")").arg(table.name));
        while (info.next()) {
            names.append(info.value(1).toString());
            types.append(info.value(2).toString().trimmed());
        }
    }
    if (names.size() != table.fields.size())
        return false;
    static const QRegularExpression varchar(QStringLiteral("^VARCHAR\\((\\d+)\\)$"), QRegularExpression::CaseInsensitiveOption);
    bool narrower = false;
    QStringList columns;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const FieldDef& field = table.fields[i];
        if (names[i].compare(field.name, Qt::CaseInsensitive) != 0)
            return false;
        columns.append(u'"' + field.name + u'"');
        const QRegularExpressionMatch declared = varchar.match(types[i]);
        if (field.isText() && declared.hasMatch() && declared.captured(1).toInt() < field.width)
            narrower = true;
    }
    if (!narrower)
        return false;

    // SQLite cannot change a column's declared type: a new table takes the rows, then the
    // name, the indexes and the highest number ever given out (so none is given twice).
    TableDef wide = table;
    wide.name = table.name + QStringLiteral("__wide");
    const QString list = columns.join(QStringLiteral(", "));
    // An autoinc key keeps its count in sqlite_sequence, which exists with such a table.
    const bool counted = table.fields.first().type == FieldType::AutoInc && table.fields.first().name == table.rowKey();
    const QString sequenceOf = QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?");
    Transaction transaction(db);
    const qlonglong given = counted ? scalar(db, sequenceOf, {table.name}).toLongLong() : 0;
    exec(db, createTableSql(wide));
    exec(db, QStringLiteral("INSERT INTO \"%1\" (%2) SELECT %2 FROM \"%3\"").arg(wide.name, list, table.name));
    exec(db, QStringLiteral("DROP TABLE \"%1\"").arg(table.name));
    exec(db, QStringLiteral("ALTER TABLE \"%1\" RENAME TO \"%2\"").arg(wide.name, table.name));
    for (const IndexDef& index : table.indexes)
        exec(db, createIndexSql(table, index));
    if (counted) {
        const qlonglong copied = scalar(db, sequenceOf, {table.name}).toLongLong();
        exec(db, QStringLiteral("DELETE FROM sqlite_sequence WHERE name = ?"), {table.name});
        exec(db, QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"),
             {table.name, std::max(given, copied)});
    }
    transaction.commit();
    return true;
}

QVariant storedValue(const FieldDef& field, const QVariant& value)
{
    switch (field.type) {
    case FieldType::Text:
    case FieldType::Memo: {
        const QString s = value.toString();
        return s.isNull() ? QString("") : s;
    }
    case FieldType::Boolean:
        return value.isNull() ? QVariant(QMetaType::fromType<int>()) : QVariant(value.toBool() ? 1 : 0);
    case FieldType::Float:
        return value.isNull() || (value.typeId() == QMetaType::QString && value.toString().isEmpty())
            ? QVariant(QMetaType::fromType<double>())
            : QVariant(value.toDouble());
    case FieldType::Integer:
    case FieldType::AutoInc:
        return value.isNull() || (value.typeId() == QMetaType::QString && value.toString().isEmpty())
            ? QVariant(QMetaType::fromType<qlonglong>())
            : QVariant(value.toLongLong());
    case FieldType::Blob:
    case FieldType::Graphic:
        if (value.typeId() == QMetaType::QString)
            return value.toString().toUtf8();
        return value.isNull() ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(value.toByteArray());
    }
    return value;
}

void checkWidth(const TableDef& table, const FieldDef& field, const QVariant& value)
{
    Q_UNUSED(table);
    if (field.type != FieldType::Text)
        return;
    const QString s = value.toString();
    const int bytes = cp949::byteLength(s);
    if (bytes > field.width) {
        const QString name = field.label.isEmpty() ? field.name : field.label;
        throw StoreError(QStringLiteral("'%1' 항목은 %2바이트(한글 %3자)까지 입력할 수 있습니다.\r현재 %4바이트입니다.")
                             .arg(name)
                             .arg(field.width)
                             .arg(field.width / 2)
                             .arg(bytes));
    }
}

} // namespace store

namespace {
// Depth of open transactions per connection. All database work runs on the one UI thread.
QHash<QString, int>& depths()
{
    static QHash<QString, int> d;
    return d;
}
QHash<QString, bool>& failedInner()
{
    static QHash<QString, bool> f;
    return f;
}
} // namespace

Transaction::Transaction(const QSqlDatabase& db) : db_(db)
{
    int& depth = depths()[db_.connectionName()];
    if (depth == 0) {
        if (!db_.transaction())
            throw StoreError(db_.lastError().text());
        outer_ = true;
        failedInner()[db_.connectionName()] = false;
    }
    ++depth;
}

Transaction::~Transaction()
{
    const QString name = db_.connectionName();
    --depths()[name];
    if (!done_) {
        if (outer_)
            db_.rollback();
        else
            failedInner()[name] = true;
    }
}

void Transaction::commit()
{
    if (done_)
        return;
    const QString name = db_.connectionName();
    if (outer_) {
        if (failedInner().value(name)) {
            done_ = true;
            db_.rollback();
            throw StoreError(QStringLiteral("작업의 일부가 실패하여 모두 취소되었습니다."));
        }
        if (!db_.commit()) {
            const QString text = db_.lastError().text();
            db_.rollback();
            done_ = true;
            throw StoreError(text);
        }
    }
    done_ = true;
}

} // namespace kelda
