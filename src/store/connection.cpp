#include "store/connection.h"

#include "platform/ini_file.h"
#include "platform/program_home.h"
#include "store/catalog.h"
#include "store/raw_sql.h"
#include "store/sql_dialect.h"
#include "store/sqlite_direct.h"
#include "store/statement_batch.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <QSysInfo>

namespace kelda {
namespace store {

QString databasePath(const QString& dataDir)
{
    return QDir(dataDir).filePath(QStringLiteral("Kelda.db"));
}

namespace {

// Statements prepared on a PostgreSQL server, kept per connection and keyed by their text.
// Qt's driver prepares on the server for every new QSqlQuery (PREPARE, then EXECUTE, then
// DEALLOCATE when the query goes): three round trips where a kept statement needs one. SQLite
// prepares in the process and keeps no cache here.
struct StatementCache {
    const QSqlDriver* driver = nullptr; // the connection the statements were prepared on
    QHash<QString, QSqlQuery> queries;
};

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
        if (cache.driver != db.driver()) { // a connection of the same name opened anew
            cache.queries.clear();
            cache.driver = db.driver();
        }
        auto it = cache.queries.find(sql);
        if (it != cache.queries.end() && isFree(*it)) {
            it->finish();
            return sharedHandle(*it);
        }
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    check(q, q.prepare(sql));
    if (keepsStatements(db)) {
        StatementCache& cache = statementCaches()[db.connectionName()];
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
    const QVariant v = q.next() ? q.value(0) : QVariant();
    q.finish();
    return v;
}
} // namespace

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

Engine engineOf(const QSqlDatabase& db)
{
    return db.driverName() == QLatin1String("QPSQL") ? Engine::Postgres : Engine::Sqlite;
}

QSqlDatabase open(const QString& dataDir, const QString& connectionName)
{
    return open(dataDir, connectionName, configuredLocation());
}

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
        db.setConnectOptions(QStringLiteral("connect_timeout=10;application_name=") + counterName());
    } else {
        db.setDatabaseName(databasePath(dataDir));
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    }
    if (!db.open()) {
        const QString text = db.lastError().text();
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
        for (const char* work : {"SalesTmp", "Barcode", "DmList"}) {
            const QString name = QString::fromLatin1(work);
            if (tableExists(db, name))
                execRaw(db, QStringLiteral("CREATE TEMPORARY TABLE %1 (LIKE %2.%1 INCLUDING ALL)")
                                .arg(quotedName(name.toLower()), quotedName(schema)));
        }
        return db;
    }
    exec(db, QStringLiteral("PRAGMA journal_mode=WAL"));
    exec(db, QStringLiteral("PRAGMA synchronous=FULL"));
    exec(db, QStringLiteral("PRAGMA foreign_keys=OFF"));
    return db;
}

QString counterName()
{
    // libpq takes the name as it stands only in plain ASCII, and at most 63 bytes.
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = qEnvironmentVariable("USERNAME");
    QString name = QStringLiteral("kelda:%1:%2:%3")
                       .arg(QSysInfo::machineHostName(), user)
                       .arg(QCoreApplication::applicationPid());
    for (QChar& c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u':' && c != u'.' && c != u'-' && c != u'_')
            c = u'_';
    return name.left(63);
}

void close(const QString& connectionName)
{
    // Kept statements go while the connection is still open: they hold on to its driver.
    statementCaches().remove(connectionName);
    forgetBatchStatements(connectionName);
    forgetSqliteStatements(connectionName);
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
        throw StoreError(text, query.lastError().nativeErrorCode());
    }
}

// Runs a statement exactly as written, in the engine's own dialect (catalog queries).
QSqlQuery execRaw(const QSqlDatabase& db, const QString& sql, const QVariantList& binds)
{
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

QSqlQuery exec(const QSqlDatabase& db, const QString& sql, const QVariantList& binds)
{
    return execRaw(db, dialect(db, sql), binds);
}

QSqlQuery exec(const QSqlDatabase& db, const QString& sql, const QVariantMap& named)
{
    const QString text = dialect(db, sql);
    QSqlQuery q = preparedQuery(db, text);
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

} // namespace store
} // namespace kelda
