#include "app/store.h"

#include "app/cp949.h"

#include <QDir>
#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>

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

void close(const QString& connectionName)
{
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
