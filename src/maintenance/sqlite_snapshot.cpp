#include "maintenance/sqlite_snapshot.h"

#include "maintenance/backup.h"
#include "store/schema.h"

#include <QFileInfo>

#include <sqlite3.h>

namespace kelda::maintenance {

namespace {

// One connection of our own, closed however the work ends.
class Connection {
public:
    Connection(const QString& path, int flags)
    {
        const QByteArray name = path.toUtf8();
        if (sqlite3_open_v2(name.constData(), &db_, flags, nullptr) != SQLITE_OK) {
            const QString text = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("out of memory");
            sqlite3_close(db_);
            db_ = nullptr;
            throw ArchiveError(QStringLiteral("%1: %2").arg(path, text));
        }
        sqlite3_busy_timeout(db_, 5000);
    }
    ~Connection() { sqlite3_close(db_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    sqlite3* get() const { return db_; }
    QString error() const { return QString::fromUtf8(sqlite3_errmsg(db_)); }
    void exec(const char* sql)
    {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw ArchiveError(error());
    }

private:
    sqlite3* db_ = nullptr;
};

// Rows of a one-column statement as text.
QStringList column(sqlite3* db, const char* sql, int* rc)
{
    QStringList out;
    sqlite3_stmt* stmt = nullptr;
    *rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (*rc != SQLITE_OK)
        return out;
    while ((*rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        out.append(QString::fromUtf8(text ? text : ""));
    }
    sqlite3_finalize(stmt);
    if (*rc == SQLITE_DONE)
        *rc = SQLITE_OK;
    return out;
}

int callKeepAlive(void* state)
{
    (*static_cast<const std::function<void()>*>(state))();
    return 0;
}

} // namespace

void SnapshotDatabase(const QString& livePath, const QString& target, const std::function<void(double)>& progress)
{
    Connection source(livePath, SQLITE_OPEN_READWRITE);
    Connection copy(target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    // A read transaction held through every step: the backup copies one snapshot, and writers
    // of other connections (WAL) go on meanwhile without restarting it.
    source.exec("BEGIN");
    int rc = SQLITE_OK;
    column(source.get(), "SELECT count(*) FROM sqlite_schema", &rc);
    if (rc != SQLITE_OK)
        throw ArchiveError(source.error());
    sqlite3_backup* backup = sqlite3_backup_init(copy.get(), "main", source.get(), "main");
    if (!backup)
        throw ArchiveError(copy.error());
    constexpr int kPagesPerStep = 2048;
    do {
        rc = sqlite3_backup_step(backup, kPagesPerStep);
        if (progress && (rc == SQLITE_OK || rc == SQLITE_DONE)) {
            const int total = sqlite3_backup_pagecount(backup);
            progress(total > 0 ? double(total - sqlite3_backup_remaining(backup)) / total : 1.0);
        }
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        throw ArchiveError(QStringLiteral("%1: %2").arg(livePath, QString::fromUtf8(sqlite3_errstr(rc))));
    source.exec("COMMIT");
    // The copy stands alone: no journal beside it.
    copy.exec("PRAGMA wal_checkpoint(TRUNCATE)");
}

QString CheckDatabaseFile(const QString& path, const std::function<void()>& keepAlive)
{
    if (!QFileInfo(path).isFile())
        return QStringLiteral("%1: 파일이 없습니다.").arg(QFileInfo(path).fileName());
    try {
        Connection db(path, SQLITE_OPEN_READWRITE);
        if (keepAlive)
            sqlite3_progress_handler(db.get(), 100000, callKeepAlive, const_cast<std::function<void()>*>(&keepAlive));
        int rc = SQLITE_OK;
        const QStringList problems = column(db.get(), "PRAGMA integrity_check", &rc);
        if (rc != SQLITE_OK)
            return db.error();
        if (problems != QStringList{QStringLiteral("ok")})
            return problems.join(QLatin1Char('\n'));
        QStringList tables = column(db.get(), "SELECT name FROM sqlite_schema WHERE type = 'table'", &rc);
        if (rc != SQLITE_OK)
            return db.error();
        for (QString& t : tables)
            t = t.toLower();
        for (const TableDef& t : schemaTables())
            if (!tables.contains(t.name.toLower()))
                return QStringLiteral("%1 테이블이 없습니다.").arg(t.fileName);
        sqlite3_progress_handler(db.get(), 0, nullptr, nullptr);
        // Whatever a journal beside the file held is now in the file itself.
        column(db.get(), "PRAGMA wal_checkpoint(TRUNCATE)", &rc);
        if (rc != SQLITE_OK)
            return db.error();
    } catch (const ArchiveError& e) {
        return e.message();
    }
    return {};
}

} // namespace kelda::maintenance
