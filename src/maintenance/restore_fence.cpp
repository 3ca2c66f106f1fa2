#include "maintenance/restore_fence.h"

#include "maintenance/backup.h"
#include "maintenance/server_dump.h"
#include "store/transaction.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>

namespace kelda::maintenance {

namespace {

// A connection of its own, closed when it goes.
class OwnConnection {
public:
    OwnConnection(const QString& dataDir, const QString& name, const store::Location& where)
        : name_(uniqueName(name)), db_(store::open(dataDir, name_, where))
    {
    }
    ~OwnConnection()
    {
        db_ = QSqlDatabase();
        store::close(name_);
    }
    OwnConnection(const OwnConnection&) = delete;
    OwnConnection& operator=(const OwnConnection&) = delete;
    const QSqlDatabase& db() const { return db_; }

private:
    static QString uniqueName(const QString& name)
    {
        static std::atomic<int> serial{0};
        return name + QLatin1Char('.') + QString::number(++serial);
    }
    QString name_;
    QSqlDatabase db_;
};

// "kelda:host:user:pid" as the store names a counter's connection.
QString counterLabel(const QString& applicationName, const QString& address)
{
    const QStringList parts = applicationName.split(QLatin1Char(':'));
    QString label;
    if (parts.size() == 4 && parts[0] == QLatin1String("kelda"))
        label = parts[2].isEmpty() ? parts[1] : QStringLiteral("%1 (%2)").arg(parts[1], parts[2]);
    else
        label = applicationName.isEmpty() ? QStringLiteral("이름 없는 연결") : applicationName;
    if (!address.isEmpty())
        label += QStringLiteral(" [%1]").arg(address);
    return label;
}

// The highest transaction number of the archive's store, or -1 when it holds no store of the
// kind given or none that can be read (the restore refuses such an archive with its reasons).
qlonglong archiveNewestTransaction(const QString& archivePath, bool server);

qlonglong readableNewestTransaction(const QString& archivePath, bool server)
{
    try {
        return archiveNewestTransaction(archivePath, server);
    } catch (const ArchiveError&) {
    } catch (const StoreError&) {
    }
    return -1;
}

qlonglong archiveNewestTransaction(const QString& archivePath, bool server)
{
    QTemporaryDir folder;
    if (!folder.isValid())
        throw ArchiveError(folder.errorString());
    const QStringList names = ExtractArchive(archivePath, folder.path());
    const QString database = QFileInfo(store::databasePath(QStringLiteral("."))).fileName();
    if (server) {
        if (!names.contains(serverDumpName()))
            return -1;
        qlonglong newest = 0;
        ReadServerDumpRows(QDir(folder.path()).filePath(serverDumpName()), QStringLiteral("Pay"), {QStringLiteral("Num")},
                           [&](const QStringList& row) { newest = std::max(newest, row.first().toLongLong()); });
        return newest;
    }
    if (!names.contains(database))
        return -1;
    OwnConnection archived(folder.path(), QStringLiteral("kelda-restore-archive"), store::Location{});
    return store::scalar(archived.db(), QStringLiteral("SELECT COALESCE(MAX(Num), 0) FROM Pay")).toLongLong();
}

} // namespace

QStringList OtherCounters(const QSqlDatabase& db)
{
    if (store::engineOf(db) != store::Engine::Postgres)
        return {};
    QSqlQuery q = store::exec(db, QStringLiteral("SELECT application_name, COALESCE(host(client_addr), '') "
                                                 "FROM pg_stat_activity WHERE datname = current_database() "
                                                 "AND pid <> pg_backend_pid() AND backend_type = 'client backend' "
                                                 "ORDER BY backend_start"));
    QStringList counters;
    while (q.next()) {
        // This program's other connections are no other counter.
        if (q.value(0).toString() == store::counterName())
            continue;
        const QString label = counterLabel(q.value(0).toString(), q.value(1).toString());
        if (!counters.contains(label))
            counters.append(label);
    }
    return counters;
}

RestoreOutlook LookAtRestore(const QString& archivePath, const QString& dataDir, const store::Location& where)
{
    RestoreOutlook outlook;
    outlook.server = where.engine == store::Engine::Postgres;
    const qlonglong newest = readableNewestTransaction(archivePath, outlook.server);
    OwnConnection current(dataDir, QStringLiteral("kelda-restore-look"), where);
    outlook.otherCounters = OtherCounters(current.db());
    if (newest < 0)
        return outlook; // an archive of the other kind of store, refused by the restore itself
    QSqlQuery q = store::exec(current.db(), QStringLiteral("SELECT COUNT(*), MIN(GDate), MAX(GDate) FROM Pay WHERE Num > ?"),
                              {newest});
    if (q.next()) {
        outlook.newerTransactions = q.value(0).toLongLong();
        outlook.firstDate = q.value(1).toString();
        outlook.lastDate = q.value(2).toString();
    }
    return outlook;
}

QString RestoreOutlookText(const RestoreOutlook& outlook)
{
    QStringList lines;
    if (outlook.newerTransactions > 0) {
        const QString dates = outlook.firstDate == outlook.lastDate
                                  ? outlook.firstDate
                                  : QStringLiteral("%1 ~ %2").arg(outlook.firstDate, outlook.lastDate);
        lines.append(QStringLiteral("이 압축 파일보다 나중의 거래 %1건(%2)이 복구하면 없어집니다.")
                         .arg(QLocale(QLocale::English).toString(outlook.newerTransactions), dates));
    }
    if (!outlook.otherCounters.isEmpty())
        lines.append(QStringLiteral("지금 연결된 다른 계산대: %1").arg(outlook.otherCounters.join(QStringLiteral(", "))));
    if (outlook.server)
        lines.append(QStringLiteral("복구하는 동안 다른 계산대에서는 판매, 입금 등 아무것도 저장할 수 없습니다."));
    return lines.join(QLatin1Char('\r'));
}

DayCounters ReadDayCounters(const QSqlDatabase& db)
{
    DayCounters counters;
    QSqlQuery q = store::exec(db, QStringLiteral("SELECT GDate, MAX(Cnt) FROM SalesCode GROUP BY GDate"));
    while (q.next())
        counters.insert(q.value(0).toString(), q.value(1).toLongLong());
    return counters;
}

void RaiseDayCounters(const QSqlDatabase& db, const DayCounters& before)
{
    store::inTransaction(db, [&] {
        // Only the days the restored data is behind on (a few recent ones, as a rule).
        const DayCounters now = ReadDayCounters(db);
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            if (now.value(it.key(), -1) >= it.value())
                continue;
            // The same lock on the day as the code counter itself takes.
            store::lockName(db, QStringLiteral("SalesCode ") + it.key());
            const QVariant num = store::scalar(
                db, QStringLiteral("SELECT Num FROM SalesCode WHERE GDate = ? ORDER BY Num LIMIT 1"), {it.key()});
            if (num.isValid())
                store::exec(db, QStringLiteral("UPDATE SalesCode SET Cnt = ? WHERE Num = ? AND COALESCE(Cnt, 0) < ?"),
                            {it.value(), num, it.value()});
            else
                store::exec(db, QStringLiteral("INSERT INTO SalesCode (GDate, Cnt) VALUES (?, ?)"), {it.key(), it.value()});
        }
    });
}

RestoreFence::RestoreFence(const QString& dataDir, const store::Location& where, int waitSeconds)
    : dataDir_(dataDir), where_(where)
{
    if (where.engine != store::Engine::Postgres) {
        OwnConnection file(dataDir, QStringLiteral("kelda-restore-fence"), where);
        before_ = ReadDayCounters(file.db());
        return;
    }
    static std::atomic<int> serial{0};
    connection_ = QStringLiteral("kelda-restore-fence.%1").arg(++serial);
    const QSqlDatabase db = store::open(dataDir, connection_, where);
    try {
        // The operations already running end first; new ones are refused from the moment this
        // waits (PostgreSQL queues a shared request behind a waiting exclusive one).
        store::exec(db, QStringLiteral("SET lock_timeout = '%1s'").arg(waitSeconds));
        store::exec(db, QStringLiteral("SELECT pg_advisory_lock(%1)").arg(store::kRestoreLock));
        store::exec(db, QStringLiteral("SET lock_timeout = 0"));
        before_ = ReadDayCounters(db);
    } catch (const StoreError& e) {
        release();
        if (e.code() == QLatin1String("55P03"))
            throw ArchiveError(QStringLiteral("다른 계산대의 작업이 %1초 안에 끝나지 않아 복구를 시작하지 못했습니다. "
                                              "자료는 그대로입니다.\r\r잠시 후 다시 하십시오.")
                                   .arg(waitSeconds));
        throw ArchiveError(e.message());
    }
}

RestoreFence::~RestoreFence()
{
    release();
}

void RestoreFence::restored()
{
    if (where_.engine != store::Engine::Postgres) {
        OwnConnection file(dataDir_, QStringLiteral("kelda-restore-fence"), where_);
        RaiseDayCounters(file.db(), before_);
        return;
    }
    if (connection_.isEmpty())
        return;
    try {
        // Before the others may write: their next code must come after every code given out.
        RaiseDayCounters(QSqlDatabase::database(connection_, false), before_);
    } catch (...) {
        release();
        throw;
    }
    release();
}

void RestoreFence::release()
{
    if (connection_.isEmpty())
        return;
    // Given back before the connection closes: the server drops a closed connection's locks
    // only when its backend has ended, a moment after the close returns, and a counter writing
    // in that moment would be refused as if the restore still ran. (Closing still gives the
    // lock back should this fail.)
    {
        const QSqlDatabase db = QSqlDatabase::database(connection_, false);
        if (db.isOpen()) {
            try {
                store::exec(db, QStringLiteral("SELECT pg_advisory_unlock_all()"));
            } catch (const StoreError&) {
            }
        }
    }
    store::close(connection_);
    connection_.clear();
}

} // namespace kelda::maintenance
