#include "store/migrate.h"

#include "store/catalog.h"
#include "store/create_db.h"
#include "store/name_search.h"
#include "store/sql_dialect.h"
#include "store/sqlite_direct.h"
#include "store/transaction.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QUrl>

#ifdef KELDA_SQLITE_DIRECT
#include <sqlite3.h>
#endif

namespace kelda::store {

QString StoreAddress::text() const
{
    if (where.engine == Engine::Sqlite)
        return QDir::toNativeSeparators(databasePath(dataDir));
    return QStringLiteral("postgres://%1%2:%3/%4")
        .arg(where.user.isEmpty() ? QString() : where.user + u'@', where.host)
        .arg(where.port)
        .arg(where.database);
}

StoreAddress parseStoreAddress(const QString& text)
{
    StoreAddress a;
    if (text.startsWith(QLatin1String("postgres://")) || text.startsWith(QLatin1String("postgresql://"))) {
        const QUrl url(text, QUrl::StrictMode);
        const QString database = url.path().mid(1);
        if (!url.isValid() || url.host().isEmpty() || database.isEmpty() || database.contains(u'/'))
            throw StoreError(QStringLiteral("서버 주소를 읽을 수 없습니다: %1 (postgres://사용자@호스트:포트/데이터베이스)").arg(text));
        if (!url.password().isEmpty())
            throw StoreError(QStringLiteral("주소에 비밀번호를 넣지 마십시오. 비밀번호는 PGPASSWORD나 pgpass 파일에 둡니다."));
        a.where.engine = Engine::Postgres;
        a.where.host = url.host();
        a.where.port = url.port(5432);
        a.where.database = database;
        a.where.user = url.userName();
        return a;
    }
    if (text.isEmpty())
        throw StoreError(QStringLiteral("자료의 위치가 비어 있습니다."));
    const QFileInfo info(text);
    // The file itself names its directory; the store always lives in Kelda.db there.
    a.dataDir = info.isFile() || info.fileName().compare(QLatin1String("Kelda.db"), Qt::CaseInsensitive) == 0
        ? info.absolutePath()
        : info.absoluteFilePath();
    return a;
}

namespace {

} // namespace

QString sharedTable(const QSqlDatabase& db, const TableDef& table)
{
    if (engineOf(db) == Engine::Sqlite)
        return u'"' + table.name + u'"';
    const QString schema = scalar(db, QStringLiteral("SELECT current_schema()")).toString();
    return u'"' + QString(schema).replace(u'"', QStringLiteral("\"\"")) + QStringLiteral("\".\"") + table.name.toLower() + u'"';
}

namespace {

qlonglong rowCount(const QSqlDatabase& db, const TableDef& table)
{
    return scalar(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(sharedTable(db, table))).toLongLong();
}

const FieldDef* autoIncField(const TableDef& table)
{
    for (const FieldDef& f : table.fields)
        if (f.type == FieldType::AutoInc)
            return &f;
    return nullptr;
}

QString serverSequence(const QSqlDatabase& db, const TableDef& table, const FieldDef& field)
{
    const QString seq = scalar(db, QStringLiteral("SELECT pg_get_serial_sequence(?, ?)"),
                               {sharedTable(db, table), field.name.toLower()})
                            .toString();
    if (seq.isEmpty())
        throw StoreError(QStringLiteral("서버의 %1.%2에 번호 시퀀스가 없습니다.").arg(table.name, field.name));
    return seq;
}

// A value read from either engine as the target's driver should bind it.
QVariant portable(const FieldDef& field, const QVariant& v)
{
    switch (field.type) {
    case FieldType::Text:
    case FieldType::Memo:
        return v.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(v.toString());
    case FieldType::Float:
        return v.isNull() ? QVariant(QMetaType::fromType<double>()) : QVariant(v.toDouble());
    case FieldType::Integer:
    case FieldType::AutoInc:
        return v.isNull() ? QVariant(QMetaType::fromType<qlonglong>()) : QVariant(v.toLongLong());
    case FieldType::Boolean:
        return v.isNull() ? QVariant(QMetaType::fromType<int>()) : QVariant(v.toBool() ? 1 : 0);
    case FieldType::Blob:
    case FieldType::Graphic:
        return v.isNull() ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(v.toByteArray());
    }
    return v;
}

// Rows go to the target many at a time: one statement per row would cost a round trip each
// on the server.
constexpr int kRowsPerInsert = 100;

QString insertSql(const QSqlDatabase& db, const TableDef& table, int rows)
{
    QStringList cols, marks;
    for (const FieldDef& f : table.fields) {
        cols.append(u'"' + f.name + u'"');
        marks.append(QStringLiteral("?"));
    }
    const QString row = u'(' + marks.join(QStringLiteral(", ")) + u')';
    QStringList values;
    for (int i = 0; i < rows; ++i)
        values.append(row);
    return QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
        .arg(sharedTable(db, table), cols.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
}

void insertRows(const QSqlDatabase& db, const TableDef& table, const QVariantList& values, QSqlQuery* full)
{
    const int rows = int(values.size() / table.fields.size());
    QSqlQuery partial(db);
    QSqlQuery& q = rows == kRowsPerInsert ? *full : partial;
    if (rows != kRowsPerInsert)
        check(q, q.prepare(dialect(db, insertSql(db, table, rows))));
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    check(q, q.exec());
}

TableCopy copyTable(const QSqlDatabase& source, const QSqlDatabase& target, const TableDef& table)
{
    QStringList cols;
    for (const FieldDef& f : table.fields)
        cols.append(u'"' + f.name + u'"');
    QSqlQuery read = exec(source, QStringLiteral("SELECT %1 FROM %2 ORDER BY \"%3\"")
                                      .arg(cols.join(QStringLiteral(", ")), sharedTable(source, table), table.rowKey()));
    RowWriter writer(target, table);
    QVariantList row;
    while (read.next()) {
        row.clear();
        for (int i = 0; i < table.fields.size(); ++i)
            row.append(portable(table.fields[i], read.value(i)));
        writer.add(row);
    }
    writer.flush();
    read.finish();

    setLastNumber(target, table, lastNumber(source, table));
    return {table.name, rowCount(source, table), rowCount(target, table)};
}

// The source is read from one snapshot, so that a counter still at work cannot make the
// tables disagree with each other; nothing is written to it.
class SourceSnapshot {
public:
    explicit SourceSnapshot(const QSqlDatabase& db) : db_(db)
    {
        // Written in the engine's own words: "level" is also a field name of the schema.
        QSqlQuery q(db_);
        check(q, q.exec(engineOf(db_) == Engine::Postgres ? QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY")
                                                          : QStringLiteral("BEGIN")));
    }
    ~SourceSnapshot() { QSqlQuery(db_).exec(QStringLiteral("ROLLBACK")); }
    SourceSnapshot(const SourceSnapshot&) = delete;
    SourceSnapshot& operator=(const SourceSnapshot&) = delete;

private:
    QSqlDatabase db_;
};

} // namespace

qlonglong lastNumber(const QSqlDatabase& db, const TableDef& table)
{
    const FieldDef* field = autoIncField(table);
    if (!field)
        return 0;
    const qlonglong highest =
        scalar(db, QStringLiteral("SELECT MAX(\"%1\") FROM %2").arg(field->name, sharedTable(db, table))).toLongLong();
    qlonglong counter = 0;
    if (engineOf(db) == Engine::Postgres) {
        const QString seq = serverSequence(db, table, *field);
        // The sequence's name comes from the server's catalog, already quoted where it must be.
        counter = scalar(db, QStringLiteral("SELECT CASE WHEN is_called THEN last_value ELSE 0 END FROM %1").arg(seq))
                      .toLongLong();
    } else if (tableExists(db, QStringLiteral("sqlite_sequence"))) {
        counter = scalar(db, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE lower(name) = lower(?)"), {table.name})
                      .toLongLong();
    }
    return std::max(highest, counter);
}

void setLastNumber(const QSqlDatabase& db, const TableDef& table, qlonglong n)
{
    const FieldDef* field = autoIncField(table);
    if (!field)
        return;
    if (engineOf(db) == Engine::Postgres) {
        const QString seq = serverSequence(db, table, *field);
        if (n > 0)
            scalar(db, QStringLiteral("SELECT setval(?, ?, true)"), {seq, n});
        else
            scalar(db, QStringLiteral("SELECT setval(?, 1, false)"), {seq});
        return;
    }
    exec(db, QStringLiteral("DELETE FROM sqlite_sequence WHERE lower(name) = lower(?)"), {table.name});
    if (n > 0)
        exec(db, QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"), {table.name, n});
}

RowWriter::RowWriter(const QSqlDatabase& db, const TableDef& table) : db_(db), table_(table), full_(db)
{
#ifdef KELDA_SQLITE_DIRECT
    if (sqlite3* handle = sqliteHandle(db)) {
        const QByteArray sql = insertSql(db, table, 1).toUtf8();
        if (sqlite3_prepare_v3(handle, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &direct_, nullptr)
            != SQLITE_OK)
            throw StoreError(QString::fromUtf8(sqlite3_errmsg(handle)));
        return;
    }
#endif
    check(full_, full_.prepare(dialect(db, insertSql(db, table, kRowsPerInsert))));
    pending_.reserve(kRowsPerInsert * table.fields.size());
}

RowWriter::~RowWriter()
{
#ifdef KELDA_SQLITE_DIRECT
    sqlite3_finalize(direct_);
#endif
}

void RowWriter::add(const QVariantList& row)
{
#ifdef KELDA_SQLITE_DIRECT
    if (direct_) {
        const auto fail = [this] {
            sqlite3* handle = sqlite3_db_handle(direct_);
            const QString text = QString::fromUtf8(sqlite3_errmsg(handle));
            const QString code = QString::number(sqlite3_extended_errcode(handle));
            sqlite3_reset(direct_);
            throw StoreError(text, code);
        };
        text_.resize(row.size());
        for (int i = 0; i < row.size(); ++i)
            if (bindSqliteValue(direct_, i + 1, row[i], &text_[i]) != SQLITE_OK)
                fail();
        if (sqlite3_step(direct_) != SQLITE_DONE)
            fail();
        sqlite3_reset(direct_);
        return;
    }
#endif
    pending_.append(row);
    if (pending_.size() == kRowsPerInsert * table_.fields.size())
        flush();
}

void RowWriter::flush()
{
    if (pending_.isEmpty())
        return;
    insertRows(db_, table_, pending_, &full_);
    pending_.clear();
}

QList<TableCopy> copyStore(const QSqlDatabase& source, const QSqlDatabase& target, bool replace,
                           const std::function<void(const TableCopy&)>& progress)
{
    for (const TableDef& table : schemaTables())
        if (!tableExists(source, table.name))
            throw StoreError(QStringLiteral("원본 자료에 %1 테이블이 없습니다.").arg(table.name));

    SourceSnapshot snapshot(source);
    QList<TableCopy> done;
    Transaction tx(target);
    if (!replace) {
        for (const TableDef& table : schemaTables()) {
            if (table.name == QLatin1String("Setup") || !tableExists(target, table.name))
                continue;
            if (const qlonglong n = rowCount(target, table); n > 0)
                throw StoreError(QStringLiteral("대상에 이미 자료가 있습니다 (%1: %2행). "
                                                "대상의 자료를 모두 바꾸려면 --replace를 주십시오.")
                                     .arg(table.name)
                                     .arg(n));
        }
    }
    CreateMissingTables(target);
    for (const TableDef& table : schemaTables())
        exec(target, QStringLiteral("DELETE FROM %1").arg(sharedTable(target, table)));
    for (const TableDef& table : schemaTables()) {
        done.append(copyTable(source, target, table));
        // The copy takes the fields; the initials the target computes for itself.
        ensureInitials(target, table);
        if (progress)
            progress(done.last());
    }
    for (const TableCopy& c : done)
        if (c.sourceRows != c.targetRows)
            throw StoreError(QStringLiteral("%1: 원본은 %2행인데 대상은 %3행입니다. 아무것도 옮기지 않았습니다.")
                                 .arg(c.table)
                                 .arg(c.sourceRows)
                                 .arg(c.targetRows));
    tx.commit();
    return done;
}

} // namespace kelda::store
