/*
 * Opens the program's data store, either a local SQLite file or a PostgreSQL server, and runs the
 * same SQL on both. Statements pass from exec() through dialect(), which rewrites them for the
 * server, to a one-off or a kept prepared query; built with KELDA_SQLITE_DIRECT, the fetch
 * functions and execWrite() step SQLite's own statements instead. Tables, indexes and schema
 * upgrades are built from table definitions. Kept statements and transaction depth are shared by
 * connection name, and close() must release the statements before the connection goes.
 * Transactions nest by counting: the outermost one begins and commits, and inTransaction() repeats
 * an operation that met a conflict.
 */
#include "store/store.h"

#include "platform/ini_file.h"
#include "store/sqlite_direct.h"
#include "store/statement_batch.h"
#include "platform/program_home.h"
#include "text/cp949.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlField>
#include <QSysInfo>
#include <QThread>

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

namespace {
// Declared ahead because open() and the schema functions need SQL in the engine's own dialect.
// These functions do not pass through dialect(), so names that must be folded or quoted are the
// caller's business.
QSqlQuery execRaw(const QSqlDatabase& db, const QString& sql, const QVariantList& binds = {});
QVariant scalarRaw(const QSqlDatabase& db, const QString& sql, const QVariantList& binds);
QString quotedName(const QString& name);

// Statements prepared on a PostgreSQL server, kept per connection and keyed by their text.
// Qt's driver prepares on the server for every new QSqlQuery (PREPARE, then EXECUTE, then
// DEALLOCATE when the query goes): three round trips where a kept statement needs one. SQLite
// prepares in the process and keeps no cache here.
struct StatementCache {
    const QSqlDriver* driver = nullptr; // the connection the statements were prepared on
    // The key is the text as sent to the server, after dialect() has rewritten it. execPrepared()
    // must be given that same text, or it would remove the wrong entry.
    QHash<QString, QSqlQuery> queries;
};
// Statements made from values rather than parameters would grow the cache without end.
constexpr qsizetype kCachedStatements = 500;

QHash<QString, StatementCache>& statementCaches()
{
    static QHash<QString, StatementCache> caches;
    return caches;
}

bool keepsStatements(const QSqlDatabase& db)
{
    return engineOf(db) == Engine::Postgres;
}

// A kept query is free when no caller can still be reading from it: a statement without rows,
// rows read to the end, or a query finished or failed. A caller that stopped halfway keeps its
// rows, and the statement is prepared afresh.
bool isFree(const QSqlQuery& q)
{
    // An INSERT is free as soon as it has run, since it is no select. A SELECT becomes free when
    // next() has returned false, or when finish() has made it inactive. A SELECT whose reader
    // stopped at row 3 of 10 is not free.
    return !q.isActive() || !q.isSelect() || q.at() == QSql::AfterLastRow;
}

// A second handle on the same query: Qt shares one result between copies of a QSqlQuery,
// which is what the cache needs (the caller reads the rows the kept query ran), so the
// warning against copying does not apply here.
QSqlQuery sharedHandle(const QSqlQuery& q)
{
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    return QSqlQuery(q);
    QT_WARNING_POP
}

// The query for the statement, prepared and with no values bound.
QSqlQuery preparedQuery(const QSqlDatabase& db, const QString& sql)
{
    if (keepsStatements(db)) {
        StatementCache& cache = statementCaches()[db.connectionName()];
        // Statements belong to the server session they were prepared in. A new driver object under
        // the same connection name means a new session, where the old ones do not exist.
        if (cache.driver != db.driver()) { // a connection of the same name opened anew
            cache.queries.clear();
            cache.driver = db.driver();
        }
        auto it = cache.queries.find(sql);
        // When the kept query is still being read, the code falls through and prepares a second
        // one. Its insert below replaces the busy one in the cache; the earlier reader goes on
        // undisturbed, because its own handle keeps the old result alive.
        if (it != cache.queries.end() && isFree(*it)) {
            it->finish();
            return sharedHandle(*it);
        }
    }
    QSqlQuery q(db);
    // Has to be set before the query is prepared. Rows are then read once from first to last, so
    // callers cannot step back or jump to a row.
    q.setForwardOnly(true);
    check(q, q.prepare(sql));
    if (keepsStatements(db)) {
        StatementCache& cache = statementCaches()[db.connectionName()];
        // The whole cache is emptied rather than its oldest entry, so no order of use has to be
        // kept. Queries still held by callers survive this, as they share the result with the
        // cache.
        if (cache.queries.size() >= kCachedStatements)
            cache.queries.clear();
        cache.queries.insert(sql, sharedHandle(q));
    }
    return q;
}

// Runs a query from preparedQuery with its values bound. A failed statement aborts the
// server's transaction but leaves what is prepared valid, so the query stays kept; only a
// statement the server no longer has, or whose rows changed shape, is dropped.
void execPrepared(const QSqlDatabase& db, const QString& sql, QSqlQuery& q)
{
    if (q.exec())
        return;
    // 26000 is the server's code for a statement name it does not know, and 0A000 is what it gives
    // when a kept plan would return different columns. The failed call still throws; removing the
    // entry lets the next call with this text prepare it anew.
    const QString code = q.lastError().nativeErrorCode();
    if (keepsStatements(db) && (code == QLatin1String("26000") || code == QLatin1String("0A000")))
        statementCaches()[db.connectionName()].queries.remove(sql);
    check(q, false);
}

// A change of tables may change what a kept statement returns: they are prepared afresh.
void forgetStatementsOnSchemaChange(const QSqlDatabase& db, const QString& sql)
{
    if (!keepsStatements(db))
        return;
    // Six characters are enough to tell CREATE, and the shorter words are compared on their own
    // length: "DROP T" is cut to "DROP". The test sees only the start of the text, so a statement
    // that begins with a comment is not recognised as a change of tables.
    const QStringView head = QStringView(sql).trimmed().left(6);
    if (head.compare(QLatin1String("CREATE"), Qt::CaseInsensitive) == 0
        || head.left(4).compare(QLatin1String("DROP"), Qt::CaseInsensitive) == 0
        || head.left(5).compare(QLatin1String("ALTER"), Qt::CaseInsensitive) == 0)
        statementCaches().remove(db.connectionName());
}

// The first row's first value or record; the query is finished, so that a kept statement is
// free for the next call.
QVariant firstValue(QSqlQuery& q)
{
    // No row gives an invalid QVariant, while a row holding NULL gives a valid one that is null.
    // catalogHas() relies on this difference to tell whether a row was found.
    const QVariant v = q.next() ? q.value(0) : QVariant();
    q.finish();
    return v;
}

QSqlRecord firstRecord(QSqlQuery& q)
{
    const QSqlRecord rec = q.next() ? q.record() : QSqlRecord();
    q.finish();
    return rec;
}

Rows allRows(QSqlQuery& q)
{
    Rows rows;
    // Taken before the first row is read, so that a result without rows still tells its columns.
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

// Reads the [Store] section of Kelda.ini. A missing or empty Driver means SQLite; a word that is
// not known throws instead of quietly falling back to the local file, which would split the shop's
// data over two stores. Port and Database have defaults, 5432 and kelda, and Host and User may
// stay empty.
Location configuredLocation()
{
    const IniFile ini(homeFile(QStringLiteral("Kelda.ini")));
    const QString section = QStringLiteral("Store");
    Location where;
    const QString driver = ini.readString(section, QStringLiteral("Driver")).trimmed().toLower();
    if (driver == QLatin1String("postgres") || driver == QLatin1String("postgresql") || driver == QLatin1String("qpsql"))
        where.engine = Engine::Postgres;
    else if (!driver.isEmpty() && driver != QLatin1String("sqlite"))
        throw StoreError(QStringLiteral("Kelda.ini [Store] Driver=%1: sqlite 또는 postgres만 쓸 수 있습니다.").arg(driver));
    where.host = ini.readString(section, QStringLiteral("Host")).trimmed();
    where.port = ini.readInteger(section, QStringLiteral("Port"), 5432);
    where.database = ini.readString(section, QStringLiteral("Database"), QStringLiteral("kelda")).trimmed();
    where.user = ini.readString(section, QStringLiteral("User")).trimmed();
    return where;
}

// The driver's name alone decides: a connection with any driver other than QPSQL is treated as
// SQLite.
Engine engineOf(const QSqlDatabase& db)
{
    return db.driverName() == QLatin1String("QPSQL") ? Engine::Postgres : Engine::Sqlite;
}

QSqlDatabase open(const QString& dataDir, const QString& connectionName)
{
    return open(dataDir, connectionName, configuredLocation());
}

// Registers the connection under the given name, opens it and sets up the session. The name is
// also the key for the kept statements and the transaction depth, so two connections in use at
// once need different names.
QSqlDatabase open(const QString& dataDir, const QString& connectionName, const Location& where)
{
    const bool server = where.engine == Engine::Postgres;
    const QString driver = server ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
#ifdef KELDA_NO_SERVER_STORE
    // This build (the Windows one) carries no PostgreSQL driver at all.
    if (server)
        throw StoreError(QStringLiteral("이 켈다(Windows용)는 PostgreSQL 서버 저장소를 쓸 수 없습니다. "
                                        "Kelda.ini의 [Store] Driver=postgres를 지우면 이 컴퓨터의 저장소를 씁니다."));
#endif
    if (!QSqlDatabase::isDriverAvailable(driver))
        throw StoreError(server ? QStringLiteral("PostgreSQL 드라이버(QPSQL)가 설치되어 있지 않습니다.")
                                : QStringLiteral("SQLite 드라이버(QSQLITE)가 설치되어 있지 않습니다."));
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, connectionName);
    if (server) {
        // No password here: libpq reads PGPASSWORD or the user's pgpass file itself.
        db.setHostName(where.host);
        db.setPort(where.port);
        db.setDatabaseName(where.database);
        db.setUserName(where.user);
        // Qt splits this text at semicolons. counterName() replaces such characters, so a host or
        // user name cannot break the options apart.
        db.setConnectOptions(QStringLiteral("connect_timeout=10;application_name=") + counterName());
    } else {
        db.setDatabaseName(databasePath(dataDir));
        // A statement that finds the file locked by another process waits up to 5000 ms before it
        // fails.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    }
    if (!db.open()) {
        const QString text = db.lastError().text();
        // The local handle must let go of the connection first: Qt warns when a connection is
        // removed while a QSqlDatabase still refers to it. The error text is taken before that,
        // since it goes with the connection.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throw StoreError(text);
    }
    if (server) {
        // Warnings of the server (an index that exists, say) are no news to the program.
        exec(db, QStringLiteral("SET client_min_messages TO error"));
        // Each counter has its own cart and label lists: the work tables are per connection,
        // shaped as the shared ones (which stay for the start-up step to find).
        const QString schema = scalarRaw(db, QStringLiteral("SELECT current_schema()"), {}).toString();
        // A temporary table hides a shared one of the same name, so later statements that name the
        // table without a schema reach this counter's own copy. The shared table is therefore
        // named with its schema: CREATE TEMPORARY TABLE "barcode" (LIKE "public"."barcode"
        // INCLUDING ALL).
        for (const char* work : {"SalesTmp", "Barcode", "DmList"}) {
            const QString name = QString::fromLatin1(work);
            // A shared table that does not exist yet is passed over; the session then has no
            // temporary copy of it. The statement goes through execRaw() because dialect() would
            // turn its LIKE into ILIKE.
            if (tableExists(db, name))
                execRaw(db, QStringLiteral("CREATE TEMPORARY TABLE %1 (LIKE %2.%1 INCLUDING ALL)")
                                .arg(quotedName(name.toLower()), quotedName(schema)));
        }
        return db;
    }
    // With a write-ahead log, readers go on while another connection writes. The mode is recorded
    // in the database file, whereas the two settings below hold for this connection only and must
    // be made at each opening.
    exec(db, QStringLiteral("PRAGMA journal_mode=WAL"));
    // In this mode each commit is forced to the disk before it returns, so a committed sale
    // survives a power cut at the cost of a slower commit.
    exec(db, QStringLiteral("PRAGMA synchronous=FULL"));
    exec(db, QStringLiteral("PRAGMA foreign_keys=OFF"));
    return db;
}

sqlite3* sqliteHandle(const QSqlDatabase& db)
{
    const QVariant v = db.driver() ? db.driver()->handle() : QVariant();
    // The handle arrives as a QVariant whose type name tells which driver made it. The name has to
    // be checked before the cast below, which would otherwise read another driver's pointer as
    // SQLite's.
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    // constData() points at the pointer stored in the variant, hence the cast to a pointer to a
    // pointer and the dereference.
    return *static_cast<sqlite3* const*>(v.constData());
}

#ifdef KELDA_SQLITE_DIRECT
int bindSqliteValue(sqlite3_stmt* stmt, int position, const QVariant& v, QByteArray* text)
{
    // Tested before the type, because a null variant may still carry one: a null of type int would
    // otherwise be stored as 0.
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
        // The array is a local that ends with this call, so SQLite is told to make its own copy
        // (SQLITE_TRANSIENT).
        const QByteArray b = v.toByteArray();
        return sqlite3_bind_blob(stmt, position, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    case QMetaType::QString: {
        const QString& s = *static_cast<const QString*>(v.constData());
        // With a buffer from the caller, SQLite keeps only the pointer (SQLITE_STATIC) and makes
        // no copy. One buffer can therefore serve one bound position at a time: using it again
        // before the statement has run would change the text already bound.
        if (text) {
            *text = s.toUtf8();
            return sqlite3_bind_text64(stmt, position, text->constData(), sqlite3_uint64(text->size()), SQLITE_STATIC,
                                       SQLITE_UTF8);
        }
        // The length is in bytes, two for each UTF-16 unit: "AB" gives 4.
        return sqlite3_bind_text16(stmt, position, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
    }
    default:
        // Goes one level deep at most, since the converted value is a QString and has its own case
        // above. Dates and other types are stored in the form toString() gives them.
        return bindSqliteValue(stmt, position, QVariant(v.toString()), text);
    }
}
#endif

#ifdef KELDA_SQLITE_DIRECT
namespace {
// Holds a raw SQLite statement without owning it in the C++ sense: copies share the pointer and no
// destructor frees it. The copy in the hash is the one that counts, and close() finalizes it.
struct Prepared {
    sqlite3_stmt* stmt = nullptr;
    // Column names and declared types, built once when the statement is prepared and copied for
    // each result.
    QSqlRecord shape;
};
// Statements kept by fetchFirst, per connection; finalized before the connection closes.
QHash<QString, QHash<QString, Prepared>>& preparedStatements()
{
    static QHash<QString, QHash<QString, Prepared>> p;
    return p;
}

// Maps a column's declared type to the type of its record field. An expression such as COUNT(*)
// has no declared type, arrives as null and counts as text. VARCHAR(20) is text too, as it matches
// none of the names, while NUMERIC(10,2) is matched by its beginning.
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
    // Preparing happens once for each SQL text and connection. The reference given back points
    // into this hash, so it must not be used after another statement has been added or the
    // connection closed.
    QHash<QString, Prepared>& cache = preparedStatements()[db.connectionName()];
    auto it = cache.find(sql);
    if (it == cache.end()) {
        Prepared p;
        const QByteArray utf8 = sql.toUtf8();
        // The flag tells SQLite that the statement will be kept for long. On failure nothing has
        // been put in the cache, so the next call tries again.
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
        // SQLite numbers its parameters from 1, the list from 0. A statement must be reset before
        // values can be bound again, which is why stepRow() and fetchFirst() never leave one
        // halfway.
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
    // The message is read before the reset, which is itself a call on the connection and may
    // replace it. The reset happens at the end of the rows as well as on an error, so both leave
    // the statement ready for its next use.
    const QString text = QString::fromUtf8(sqlite3_errmsg(handle));
    sqlite3_reset(stmt);
    if (rc == SQLITE_DONE)
        return false;
    throw StoreError(text);
}

QVariant columnValue(sqlite3_stmt* stmt, int i)
{
    // The type is that of the stored value, not of the column: SQLite lets them differ, so a
    // column declared BOOLEAN gives its 1 as a whole number.
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER: return qlonglong(sqlite3_column_int64(stmt, i));
    case SQLITE_FLOAT: return sqlite3_column_double(stmt, i);
    case SQLITE_NULL: return {};
    case SQLITE_BLOB:
        // Blob and text are copied out here, because SQLite's pointers end with the next step or
        // reset of the statement.
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, i)), sqlite3_column_bytes(stmt, i));
    default:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)), sqlite3_column_bytes(stmt, i));
    }
}
} // namespace

// Reads one row and leaves the rest. Gives an empty record, without fields, when there is no row.
QSqlRecord fetchFirst(const QSqlDatabase& db, const QString& sql, const QVariantList& binds)
{
    sqlite3* handle = sqliteHandle(db);
    // No SQLite handle means the connection uses another driver, so the statement goes the common
    // way through exec(), which also rewrites it for the server.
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
        // setNull() clears the value but keeps the field's declared type, which the untyped null
        // from columnValue() would lose.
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
    // stepRow() resets the statement itself, both at the last row and before it throws, so no
    // reset is needed after this loop.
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
    // Stepping to the end completes the statement even if it returns rows, as one with RETURNING
    // does; the rows are dropped.
    while (stepRow(handle, p.stmt)) {
    }
    // SQLite counts the rows of the latest INSERT, UPDATE or DELETE completed on the connection.
    // The number belongs to this call only when the statement is one of these.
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

// Releases everything kept for the connection and then removes it. No QSqlDatabase or QSqlQuery of
// this connection should still be in use when it is called.
void close(const QString& connectionName)
{
    // Kept statements go while the connection is still open: they hold on to its driver.
    statementCaches().remove(connectionName);
    forgetBatchStatements(connectionName);
#ifdef KELDA_SQLITE_DIRECT
    // SQLite does not close a connection that still has statements, so they are finalized first.
    // take() removes the entry as well, so that a connection opened later under this name does not
    // find dead pointers.
    for (const Prepared& p : preparedStatements().take(connectionName))
        sqlite3_finalize(p.stmt);
#endif
    {
        // The false keeps Qt from opening a closed connection just to close it again. The block
        // ends the local handle before removeDatabase() runs.
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

void check(const QSqlQuery& query, bool ok)
{
    // The database's own message comes first, and Qt's fuller text only when there is none. The
    // native code travels with the error, as inTransaction() needs to recognise a conflict.
    if (!ok) {
        QString text = query.lastError().databaseText();
        if (text.isEmpty())
            text = query.lastError().text();
        throw StoreError(text, query.lastError().nativeErrorCode());
    }
}

namespace {

// Runs a statement exactly as written, in the engine's own dialect (catalog queries).
QSqlQuery execRaw(const QSqlDatabase& db, const QString& sql, const QVariantList& binds)
{
    // Without values the statement runs directly and is not kept; this covers table changes and
    // session settings. Only this path looks for a change of tables, so CREATE, DROP and ALTER are
    // to be sent without bindings.
    if (binds.isEmpty()) {
        forgetStatementsOnSchemaChange(db, sql);
        QSqlQuery q(db);
        q.setForwardOnly(true);
        check(q, q.exec(sql));
        return q;
    }
    QSqlQuery q = preparedQuery(db, sql);
    for (const QVariant& v : binds)
        q.addBindValue(v);
    execPrepared(db, sql, q);
    return q;
}

QVariant scalarRaw(const QSqlDatabase& db, const QString& sql, const QVariantList& binds)
{
    QSqlQuery q = execRaw(db, sql, binds);
    return firstValue(q);
}

// Reads the query to its end, which also makes a kept statement free again.
QStringList column(QSqlQuery q)
{
    QStringList out;
    while (q.next())
        out.append(q.value(0).toString());
    return out;
}

// Names of the schema as PostgreSQL keeps them: lower case, as an unquoted name would fold.
const QSet<QString>& schemaNames()
{
    // Built on first use and then unchanged, because the tables and fields come from the program's
    // own definitions. The initials columns are added separately, as they are not among a table's
    // fields.
    static const QSet<QString> names = [] {
        QSet<QString> n;
        for (const TableDef& t : schemaTables()) {
            n.insert(t.name.toLower());
            for (const FieldDef& f : t.fields)
                n.insert(f.name.toLower());
        }
        for (const InitialsDef& d : initialsColumns())
            n.insert(d.column.toLower());
        return n;
    }();
    return names;
}

// Words after AS that are types or keywords, not aliases (CAST(x AS INTEGER), AS IDENTITY).
bool isTypeWord(const QString& lower)
{
    static const QSet<QString> words = {
        QStringLiteral("identity"), QStringLiteral("integer"),  QStringLiteral("int"),     QStringLiteral("bigint"),
        QStringLiteral("smallint"), QStringLiteral("real"),     QStringLiteral("double"),  QStringLiteral("float"),
        QStringLiteral("numeric"),  QStringLiteral("decimal"),  QStringLiteral("text"),    QStringLiteral("varchar"),
        QStringLiteral("char"),     QStringLiteral("character"), QStringLiteral("boolean"), QStringLiteral("bytea"),
        QStringLiteral("date"),     QStringLiteral("time"),     QStringLiteral("timestamp"), QStringLiteral("blob"),
        QStringLiteral("select"),   QStringLiteral("values")};
    return words.contains(lower);
}

struct Token {
    // Only Word and Quoted can be names, so rewriteForPostgres() changes nothing but these.
    // Literals, comments, parameters, numbers and punctuation are Verbatim and come out exactly as
    // they went in.
    enum Kind { Word, Quoted, Verbatim } kind;
    QString text; // Word: the word; Quoted: the name inside the quotes; Verbatim: as written
};

bool wordStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool wordChar(QChar c)
{
    // A dollar sign may continue a PostgreSQL name but not begin one, so wordStart() leaves it
    // out. Letters of every script count, Korean ones included.
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

QList<Token> tokenize(const QString& sql)
{
    QList<Token> out;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    // Neighbouring verbatim pieces are joined into one token. A blank token therefore means that
    // nothing but white space stands between two names, which the search for aliases depends on.
    auto verbatim = [&](qsizetype from, qsizetype to) {
        if (!out.isEmpty() && out.last().kind == Token::Verbatim)
            out.last().text += sql.mid(from, to - from);
        else
            out.append({Token::Verbatim, sql.mid(from, to - from)});
    };
    while (i < n) {
        const QChar c = sql[i];
        if (c == u'\'') { // text literal, '' inside
            // In 'it''s' the scan meets two quotes together, jumps over both and stops at the last
            // one, so the literal stays whole. Without a closing quote it runs to the end of the
            // text; min() then keeps the copy within bounds, and i passes n, which ends the loop.
            qsizetype j = i + 1;
            while (j < n) {
                if (sql[j] == u'\'' && j + 1 < n && sql[j + 1] == u'\'')
                    j += 2;
                else if (sql[j] == u'\'')
                    break;
                else
                    ++j;
            }
            verbatim(i, std::min(j + 1, n));
            i = j + 1;
        } else if (c == u'"') {
            const qsizetype j = sql.indexOf(u'"', i + 1);
            if (j < 0) {
                // A double quote without its partner cannot enclose a name, so the rest of the
                // text is passed on untouched.
                verbatim(i, n);
                break;
            }
            out.append({Token::Quoted, sql.mid(i + 1, j - i - 1)});
            i = j + 1;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            qsizetype j = sql.indexOf(u'\n', i);
            j = j < 0 ? n : j;
            verbatim(i, j);
            i = j;
        } else if (c == u':' && i + 1 < n && wordStart(sql[i + 1])) { // a named parameter
            // Kept out of the words so that a parameter named like a column is not quoted. In
            // x::text the first colon is copied alone and ":text" is then taken here, so the type
            // of a cast also stays as written.
            qsizetype j = i + 1;
            while (j < n && wordChar(sql[j]))
                ++j;
            verbatim(i, j);
            i = j;
        } else if (wordStart(c)) {
            qsizetype j = i + 1;
            while (j < n && wordChar(sql[j]))
                ++j;
            out.append({Token::Word, sql.mid(i, j - i)});
            i = j;
        } else if (c.isDigit()) { // numbers, with their exponents
            // Taken as a whole so that the e5 of 1e5 does not become a word of its own and get
            // mistaken for an alias.
            qsizetype j = i + 1;
            while (j < n && (wordChar(sql[j]) || sql[j] == u'.'))
                ++j;
            verbatim(i, j);
            i = j;
        } else {
            verbatim(i, i + 1);
            ++i;
        }
    }
    return out;
}

bool isBlank(const Token& t)
{
    return t.kind == Token::Verbatim && t.text.trimmed().isEmpty();
}

QString quotedName(const QString& name)
{
    // A quote inside the name is doubled, as SQL requires: a"b becomes "a""b".
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

} // namespace

namespace {
QString rewriteForPostgres(const QString& sql)
{
    // Works in two passes, since an alias can be used before its definition. SELECT SUM(x) AS
    // Total FROM t ORDER BY TOTAL first records total as Total; the second pass then writes
    // "Total" in both places, where the server would otherwise fold one and not match the other.
    const QList<Token> tokens = tokenize(sql);
    // Aliases are matched without regard to case, as SQLite does: every use takes the spelling
    // of the alias's definition.
    QHash<QString, QString> aliases;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind != Token::Word || tokens[i].text.compare(QLatin1String("as"), Qt::CaseInsensitive) != 0)
            continue;
        qsizetype j = i + 1;
        while (j < tokens.size() && isBlank(tokens[j]))
            ++j;
        // Something other than a name after AS, such as the bracket in WITH t AS (SELECT ...),
        // defines no alias here.
        if (j >= tokens.size() || tokens[j].kind == Token::Verbatim)
            continue;
        const QString lower = tokens[j].text.toLower();
        // A name of the schema is never recorded as an alias, so it keeps its lower-case form
        // everywhere. In quotes, a type word does count as an alias: AS "Date" is one, CAST(x AS
        // DATE) is not.
        if (!schemaNames().contains(lower) && !(tokens[j].kind == Token::Word && isTypeWord(lower)))
            aliases.insert(lower, tokens[j].text);
    }
    QString out;
    out.reserve(sql.size() + 32);
    for (const Token& t : tokens) {
        if (t.kind == Token::Verbatim) {
            out += t.text;
            continue;
        }
        const QString lower = t.text.toLower();
        // The order of these tests matters: a column or table name wins over an alias, and both
        // win over the keywords below. Schema names are written in lower case whether or not the
        // program quoted them.
        if (schemaNames().contains(lower)) {
            out += quotedName(lower);
        } else if (aliases.contains(lower)) {
            out += quotedName(aliases.value(lower));
        } else if (t.kind == Token::Quoted) {
            out += quotedName(t.text);
        } else if (lower == QLatin1String("like")) {
            out += QStringLiteral("ILIKE"); // SQLite's LIKE ignores case
        } else if (lower == QLatin1String("ifnull")) {
            out += QStringLiteral("COALESCE");
        } else {
            out += t.text;
        }
    }
    return out;
}
} // namespace

QString dialect(Engine engine, const QString& sql)
{
    if (engine == Engine::Sqlite)
        return sql;
    // The program sends the same few hundred statements again and again: each is rewritten
    // once. Per thread, as connections are.
    thread_local QHash<QString, QString> rewritten;
    // The result is copied out, so clearing the hash later does not affect a caller.
    if (const auto it = rewritten.constFind(sql); it != rewritten.constEnd())
        return *it;
    // Bounds the memory when values are written into the SQL itself and each text is new.
    if (rewritten.size() >= kCachedStatements)
        rewritten.clear();
    return *rewritten.insert(sql, rewriteForPostgres(sql));
}

QString dialect(const QSqlDatabase& db, const QString& sql)
{
    return dialect(engineOf(db), sql);
}

QSqlQuery exec(const QSqlDatabase& db, const QString& sql, const QVariantList& binds)
{
    return execRaw(db, dialect(db, sql), binds);
}

QSqlQuery exec(const QSqlDatabase& db, const QString& sql, const QVariantMap& named)
{
    // This rewritten text is both what is prepared and the key of the cache, so execPrepared()
    // gets it rather than the program's SQL.
    const QString text = dialect(db, sql);
    QSqlQuery q = preparedQuery(db, text);
    // Keys may come with or without the colon: "code" and ":code" bind the same parameter.
    for (auto it = named.begin(); it != named.end(); ++it)
        q.bindValue(it.key().startsWith(u':') ? it.key() : u':' + it.key(), it.value());
    execPrepared(db, text, q);
    return q;
}

QVariant scalar(const QSqlDatabase& db, const QString& sql, const QVariantList& binds)
{
    QSqlQuery q = exec(db, sql, binds);
    return firstValue(q);
}

namespace {
// Whether the catalog of the connection's engine lists the name.
bool catalogHas(const QSqlDatabase& db, const char* postgresSql, const char* sqliteSql, const QString& name)
{
    const bool server = engineOf(db) == Engine::Postgres;
    // The query selects the constant 1, so a valid value means that a row was found. A failing
    // query throws rather than counting as absent.
    return scalarRaw(db, QString::fromLatin1(server ? postgresSql : sqliteSql), {name}).isValid();
}
} // namespace

bool tableExists(const QSqlDatabase& db, const QString& tableName)
{
    return catalogHas(db,
                      "SELECT 1 FROM pg_catalog.pg_tables WHERE schemaname = current_schema() AND tablename = lower(?)",
                      "SELECT 1 FROM sqlite_master WHERE type='table' AND lower(name)=lower(?)", tableName);
}

bool indexExists(const QSqlDatabase& db, const QString& indexName)
{
    // Both sides are lowered on the server, because an index name is not in schemaNames() and so
    // keeps the capitals createIndexSql() gave it. Table names, by contrast, are stored in lower
    // case.
    return catalogHas(db,
                      "SELECT 1 FROM pg_catalog.pg_indexes WHERE schemaname = current_schema() "
                      "AND lower(indexname) = lower(?)",
                      "SELECT 1 FROM sqlite_master WHERE type='index' AND lower(name)=lower(?)", indexName);
}

QStringList indexNames(const QSqlDatabase& db, const QString& tableName)
{
    // The server's indexes behind constraints, such as a primary key's, are left out; for SQLite,
    // the test on sql leaves out those it makes by itself. Sorting by the "C" collation gives byte
    // order, as SQLite's default does.
    if (engineOf(db) == Engine::Postgres)
        return column(execRaw(db,
                              QStringLiteral("SELECT i.indexname FROM pg_catalog.pg_indexes i WHERE i.schemaname = "
                                             "current_schema() AND i.tablename = lower(?) AND NOT EXISTS (SELECT 1 FROM "
                                             "pg_catalog.pg_constraint c WHERE c.conname = i.indexname) "
                                             "ORDER BY i.indexname COLLATE \"C\""),
                              {tableName}));
    return column(execRaw(db,
                          QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' AND lower(tbl_name)=lower(?) "
                                         "AND sql IS NOT NULL ORDER BY name"),
                          {tableName}));
}

QStringList columnNames(const QSqlDatabase& db, const QString& tableName)
{
    // The server gives the names in lower case, SQLite as they were declared, so callers should
    // compare without regard to case. A table that does not exist gives an empty list.
    if (engineOf(db) == Engine::Postgres)
        return column(execRaw(db,
                              QStringLiteral("SELECT column_name FROM information_schema.columns WHERE table_schema = "
                                             "current_schema() AND table_name = lower(?) ORDER BY ordinal_position"),
                              {tableName}));
    QStringList out;
    const QSqlRecord rec = db.record(tableName);
    for (int i = 0; i < rec.count(); ++i)
        out.append(rec.fieldName(i));
    return out;
}

namespace {
// The settings table's comment on the server: this text and the version.
const QString kVersionNote = QStringLiteral("Kelda schema ");
} // namespace

int schemaVersion(const QSqlDatabase& db)
{
    // SQLite has a number in the file's header for this purpose. PostgreSQL has none, so the
    // version is kept in the comment of the table setup.
    if (engineOf(db) == Engine::Sqlite)
        return scalarRaw(db, QStringLiteral("PRAGMA user_version"), {}).toInt();
    const QString note = scalarRaw(db,
                                   QStringLiteral("SELECT obj_description(c.oid, 'pg_class') FROM pg_catalog.pg_class c "
                                                  "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                                                  "WHERE n.nspname = current_schema() AND c.relname = 'setup' AND c.relkind = 'r'"),
                                   {})
                             .toString();
    // "Kelda schema 12" gives 12. No table, no comment or another comment gives 0, the same as a
    // new SQLite file.
    return note.startsWith(kVersionNote) ? note.mid(kVersionNote.size()).toInt() : 0;
}

void setSchemaVersion(const QSqlDatabase& db, int version)
{
    if (engineOf(db) == Engine::Sqlite) {
        execRaw(db, QStringLiteral("PRAGMA user_version = %1").arg(version));
        return;
    }
    if (version == 0)
        execRaw(db, QStringLiteral("COMMENT ON TABLE setup IS NULL"));
    else
        execRaw(db, QStringLiteral("COMMENT ON TABLE setup IS '%1%2'").arg(kVersionNote).arg(version));
}

void lockName(const QSqlDatabase& db, const QString& name)
{
    // Waits until no other transaction holds the name, and keeps it until the current transaction
    // ends, so it must be called inside one. Names are reduced to a number; two that share it
    // merely wait for each other. On SQLite nothing is done: a Transaction there already holds the
    // write lock of the whole file.
    if (engineOf(db) == Engine::Postgres)
        scalarRaw(db, QStringLiteral("SELECT pg_advisory_xact_lock(hashtext(?))"), {name});
}

QString sqlType(const FieldDef& f, Engine engine)
{
    if (engine == Engine::Postgres) {
        switch (f.type) {
        case FieldType::AutoInc: return QStringLiteral("INTEGER");
        // Byte order, as SQLite compares: date texts order as the dates do on any server locale.
        case FieldType::Text: return QStringLiteral("VARCHAR(%1) COLLATE \"C\"").arg(f.width);
        case FieldType::Float: return QStringLiteral("DOUBLE PRECISION");
        case FieldType::Integer: return QStringLiteral("INTEGER");
        // 0 and 1, as on SQLite, so that the program's "= 1" tests read the same on both.
        case FieldType::Boolean: return QStringLiteral("SMALLINT");
        case FieldType::Memo: return QStringLiteral("TEXT");
        case FieldType::Blob:
        case FieldType::Graphic: return QStringLiteral("BYTEA");
        }
        return QStringLiteral("TEXT");
    }
    // These type names are read back by columnType() and by the VARCHAR pattern in
    // widenTextFields(), so a change here must be made there too.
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

QString createTableSql(const TableDef& table)
{
    return createTableSql(table, Engine::Sqlite);
}

QString createTableSql(const TableDef& table, Engine engine)
{
    QStringList cols;
    for (const FieldDef& f : table.fields) {
        QString col = QStringLiteral("\"%1\" %2").arg(f.name, sqlType(f, engine));
        // SQLite accepts AUTOINCREMENT only on a column declared exactly INTEGER PRIMARY KEY,
        // which is what sqlType() and the text below make together. On the server, BY DEFAULT lets
        // an insert bring its own number; such an insert does not move the server's counter.
        const bool key = f.name == table.rowKey();
        if (key && f.type == FieldType::AutoInc && engine == Engine::Postgres)
            col += QStringLiteral(" GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
        else if (key && f.type == FieldType::AutoInc)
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
        // The list of directions may be shorter than the list of fields; a field without an entry
        // is ascending.
        if (i < index.descending.size() && index.descending[i])
            c += QStringLiteral(" DESC");
        cols.append(c);
    }
    return QStringLiteral("CREATE INDEX IF NOT EXISTS \"%1\" ON \"%2\" (%3)")
        .arg(sqlIndexName(table, index), table.name, cols.join(QStringLiteral(", ")));
}

// Adds the columns a table lacks and tells whether it changed anything. A table that does not
// exist is left to whoever creates it, and false is returned. Columns the definition does not know
// stay as they are.
bool addMissingFields(const QSqlDatabase& db, const TableDef& table)
{
    const QStringList existing = columnNames(db, table.name);
    if (existing.isEmpty())
        return false;
    QStringList added;
    for (const FieldDef& field : table.fields) {
        if (existing.contains(field.name, Qt::CaseInsensitive))
            continue;
        // The default fills the rows already there with empty text instead of NULL, matching
        // storedValue(), which never writes a null text. It also has to be there for SQLite, which
        // refuses a new NOT NULL column without one.
        QString column = QStringLiteral("\"%1\" %2").arg(field.name, sqlType(field, engineOf(db)));
        if (field.isText())
            column += QStringLiteral(" NOT NULL DEFAULT ''");
        added.append(column);
    }
    if (added.isEmpty())
        return false;
    // Either all the columns are added or none: both engines can roll back ALTER TABLE.
    Transaction transaction(db);
    for (const QString& column : added)
        exec(db, QStringLiteral("ALTER TABLE \"%1\" ADD COLUMN %2").arg(table.name, column));
    transaction.commit();
    return true;
}

// Brings text columns up to the widths of the definition and returns true if it did. Columns are
// only ever widened; one that is already as wide or wider is left alone.
bool widenTextFields(const QSqlDatabase& db, const TableDef& table)
{
    if (engineOf(db) == Engine::Postgres) {
        // The server changes a declared width in place.
        QHash<QString, int> declared;
        QSqlQuery info = execRaw(db,
                                 QStringLiteral("SELECT column_name, character_maximum_length FROM information_schema.columns "
                                                "WHERE table_schema = current_schema() AND table_name = lower(?)"),
                                 {table.name});
        while (info.next())
            if (!info.value(1).isNull())
                declared.insert(info.value(0).toString(), info.value(1).toInt());
        QStringList changes;
        for (const FieldDef& field : table.fields) {
            // With 20 declared and 40 in the definition, the column is changed to VARCHAR(40). A
            // column missing from the table, or one without a declared length, is passed over.
            const auto it = declared.constFind(field.name.toLower());
            if (field.isText() && it != declared.constEnd() && *it < field.width)
                changes.append(QStringLiteral("ALTER COLUMN %1 TYPE VARCHAR(%2)").arg(quotedName(field.name.toLower())).arg(field.width));
        }
        if (changes.isEmpty())
            return false;
        Transaction transaction(db);
        // All the changes go in one ALTER TABLE. It is sent without dialect(), so the table name
        // is folded and quoted here.
        execRaw(db, QStringLiteral("ALTER TABLE %1 %2").arg(quotedName(table.name.toLower()), changes.join(QStringLiteral(", "))));
        transaction.commit();
        return true;
    }
    // Only a table of exactly the schema's fields, as the start-up made it, is rebuilt.
    QStringList names, types;
    {
        QSqlQuery info = exec(db, QStringLiteral("PRAGMA table_info(\"%1\")").arg(table.name));
        while (info.next()) {
            names.append(info.value(1).toString());
            types.append(info.value(2).toString().trimmed());
        }
    }
    // The initials columns the store keeps after the fields are left out of the copy; the
    // start-up computes them again.
    const QList<InitialsDef> initials = initialsColumnsOf(table);
    // Only columns at the end are removed, and only while there are more of them than fields, so a
    // real field is never taken for an initials column.
    while (names.size() > table.fields.size()
           && std::any_of(initials.begin(), initials.end(),
                          [&](const InitialsDef& d) { return d.column.compare(names.last(), Qt::CaseInsensitive) == 0; })) {
        names.removeLast();
        types.removeLast();
    }
    if (names.size() != table.fields.size())
        return false;
    static const QRegularExpression varchar(QStringLiteral("^VARCHAR\\((\\d+)\\)$"), QRegularExpression::CaseInsensitiveOption);
    bool narrower = false;
    QStringList columns;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const FieldDef& field = table.fields[i];
        // Names must also match in order. A table with a foreign or moved column is not rebuilt,
        // since the copy takes only the fields of the definition and would lose the rest.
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
    // One list serves both halves of the INSERT ... SELECT, so each value lands in the column of
    // its own name.
    const QString list = columns.join(QStringLiteral(", "));
    // An autoinc key keeps its count in sqlite_sequence, which exists with such a table.
    const bool counted = table.fields.first().type == FieldType::AutoInc && table.fields.first().name == table.rowKey();
    const QString sequenceOf = QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?");
    Transaction transaction(db);
    // Read before the table is dropped, because SQLite deletes the table's row in sqlite_sequence
    // along with it.
    const qlonglong given = counted ? scalar(db, sequenceOf, {table.name}).toLongLong() : 0;
    exec(db, createTableSql(wide));
    exec(db, QStringLiteral("INSERT INTO \"%1\" (%2) SELECT %2 FROM \"%3\"").arg(wide.name, list, table.name));
    exec(db, QStringLiteral("DROP TABLE \"%1\"").arg(table.name));
    exec(db, QStringLiteral("ALTER TABLE \"%1\" RENAME TO \"%2\"").arg(wide.name, table.name));
    // The old indexes went with the old table, so their names are free again.
    for (const IndexDef& index : table.indexes)
        exec(db, createIndexSql(table, index));
    if (counted) {
        // The copy counts only up to the highest row still there. If number 120 was given out and
        // its row deleted, the copy may say 118; the larger value, 120, is kept and the next row
        // gets 121. With no rows copied there may be no entry at all, hence DELETE and INSERT
        // rather than UPDATE.
        const qlonglong copied = scalar(db, sequenceOf, {table.name}).toLongLong();
        exec(db, QStringLiteral("DELETE FROM sqlite_sequence WHERE name = ?"), {table.name});
        exec(db, QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"),
             {table.name, std::max(given, copied)});
    }
    transaction.commit();
    return true;
}

// Brings a value into the form its column stores, the same on both engines. Nulls keep the type of
// the field, and an empty text given for a number becomes NULL rather than 0.
QVariant storedValue(const FieldDef& field, const QVariant& value)
{
    switch (field.type) {
    case FieldType::Text:
    case FieldType::Memo: {
        const QString s = value.toString();
        // A null text becomes an empty one, so that a text column never holds both NULL and '' for
        // "nothing entered".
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
        // Text given for a binary field is stored as its UTF-8 bytes. This comes before the null
        // test, so a text without content gives empty bytes, not NULL.
        if (value.typeId() == QMetaType::QString)
            return value.toString().toUtf8();
        return value.isNull() ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(value.toByteArray());
    }
    return value;
}

// Throws when a text takes more bytes in CP949 than its field is wide; fields of other types pass.
// A Korean syllable takes two bytes and an ASCII character one, so "가나 12" counts 7. This is
// stricter than the server, whose VARCHAR(n) counts characters.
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
// Set when an inner Transaction ends without commit(). The outermost one then refuses to commit,
// even if the exception was caught in between.
QHash<QString, bool>& failedInner()
{
    static QHash<QString, bool> f;
    return f;
}
} // namespace

// Starts a real transaction only at depth 0; a nested one just joins it, with no savepoint. When
// this constructor throws, the destructor does not run, so each failing path below has to roll
// back by itself.
Transaction::Transaction(const QSqlDatabase& db) : db_(db)
{
    int& depth = depths()[db_.connectionName()];
    if (depth == 0) {
        if (store::engineOf(db_) == store::Engine::Sqlite) {
            // The write lock from the start: a transaction that reads and then writes never
            // finds another process's commit between the two (SQLITE_BUSY_SNAPSHOT).
            QSqlQuery q(db_);
            store::check(q, q.exec(QStringLiteral("BEGIN IMMEDIATE")));
        } else if (!db_.transaction()) {
            throw StoreError(db_.lastError().text(), db_.lastError().nativeErrorCode());
        } else {
            // Nothing is written while another counter restores the store (held until the end of
            // this transaction; the restoring connection itself passes).
            bool free = false;
            // The try form answers at once instead of waiting for the restore to end. The lock is
            // shared, so ordinary transactions of several counters hold it together and only an
            // exclusive holder keeps them out.
            try {
                free = store::scalar(db_, QStringLiteral("SELECT pg_try_advisory_xact_lock_shared(%1)")
                                              .arg(store::kRestoreLock))
                           .toBool();
            } catch (...) {
                db_.rollback();
                throw;
            }
            if (!free) {
                db_.rollback();
                throw StoreError(store::restoreRunningMessage());
            }
        }
        outer_ = true;
        failedInner()[db_.connectionName()] = false;
    }
    // Counted last, after everything that can throw. A failed start therefore leaves the depth at
    // 0, and the next Transaction begins anew.
    ++depth;
}

Transaction::~Transaction()
{
    const QString name = db_.connectionName();
    --depths()[name];
    // Reached without commit(), usually because an exception is passing. An inner transaction
    // cannot undo just its own part, so it marks the whole for rollback.
    if (!done_) {
        if (outer_)
            db_.rollback();
        else
            failedInner()[name] = true;
    }
}

void Transaction::commit()
{
    // A second call does nothing. An inner commit only notes success; its writes become lasting
    // when the outermost transaction commits.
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
            // Copied before the rollback, which may replace the connection's last error.
            const QSqlError error = db_.lastError();
            db_.rollback();
            done_ = true;
            throw StoreError(error.text(), error.nativeErrorCode());
        }
    }
    done_ = true;
}

namespace store {

QString restoreRunningMessage()
{
    return QStringLiteral("다른 계산대에서 자료를 복구하고 있어 지금은 저장할 수 없습니다. 아무것도 저장하지 않았습니다."
                          "\r\r복구가 끝난 뒤에 다시 하십시오.");
}

// Makes the statements of one write a unit on the server, without the retries of inTransaction().
// Inside an open transaction they join it. On SQLite outside one, each statement commits by itself
// unless the callback opens a Transaction.
void asOperation(const QSqlDatabase& db, const std::function<void()>& write)
{
    if (engineOf(db) != Engine::Postgres || depths().value(db.connectionName()) > 0) {
        write();
        return;
    }
    Transaction tx(db);
    write();
    tx.commit();
}

QString counterName()
{
    // libpq takes the name as it stands only in plain ASCII, and at most 63 bytes.
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = qEnvironmentVariable("USERNAME");
    // Made of host, user and process number. Host counter-1, user 판매 and process 4120 give
    // kelda:counter-1:__:4120, each Korean letter becoming one underscore.
    QString name = QStringLiteral("kelda:%1:%2:%3")
                       .arg(QSysInfo::machineHostName(), user)
                       .arg(QCoreApplication::applicationPid());
    for (QChar& c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u':' && c != u'.' && c != u'-' && c != u'_')
            c = u'_';
    return name.left(63);
}

// Runs the operation in a transaction and, after a conflict with another counter, runs it again
// from the start. The operation may thus be called several times, so it must read afresh what it
// depends on and leave nothing behind outside the database that a second run would double.
void inTransaction(const QSqlDatabase& db, const std::function<void()>& operation)
{
    // A nested call does not retry: a conflict has spoiled the whole outer transaction, so the
    // error must travel up to the call that began it.
    if (depths().value(db.connectionName()) > 0) {
        Transaction tx(db);
        operation();
        tx.commit();
        return;
    }
    for (int attempt = 1;; ++attempt) {
        try {
            // The Transaction lives inside the try block, so it has been rolled back before the
            // handler runs, and no locks are held during the pause. That pause grows with each
            // attempt: 10 to 29 ms after the first, 30 to 49 ms after the third.
            Transaction tx(db);
            operation();
            tx.commit();
            return;
        } catch (const StoreError& e) {
            // Only a conflict is worth repeating; any other error would come back the same, so it
            // goes straight to the caller.
            if (!e.isConflict())
                throw;
            if (attempt >= kConflictAttempts)
                throw StoreError(QStringLiteral("다른 계산대의 작업과 겹쳐 %1번 시도했지만 저장하지 못했습니다. "
                                                "잠시 후 다시 해 주십시오.\r%2")
                                     .arg(attempt)
                                     .arg(e.message()),
                                 e.code());
            // The other transaction finishes meanwhile; a random pause keeps two retries apart.
            QThread::msleep(10 * attempt + QRandomGenerator::global()->bounded(20));
        }
    }
}

} // namespace store

} // namespace kelda
