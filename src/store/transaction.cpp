#include "store/transaction.h"

#include "store/raw_sql.h"

#include <QHash>
#include <QRandomGenerator>
#include <QSqlError>
#include <QThread>

namespace kelda {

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
            const QSqlError error = db_.lastError();
            db_.rollback();
            done_ = true;
            throw StoreError(error.text(), error.nativeErrorCode());
        }
    }
    done_ = true;
}

namespace store {

void lockName(const QSqlDatabase& db, const QString& name)
{
    if (engineOf(db) == Engine::Postgres)
        scalarRaw(db, QStringLiteral("SELECT pg_advisory_xact_lock(hashtext(?))"), {name});
}

QString restoreRunningMessage()
{
    return QStringLiteral("다른 계산대에서 자료를 복구하고 있어 지금은 저장할 수 없습니다. 아무것도 저장하지 않았습니다."
                          "\r\r복구가 끝난 뒤에 다시 하십시오.");
}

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


void inTransaction(const QSqlDatabase& db, const std::function<void()>& operation)
{
    if (depths().value(db.connectionName()) > 0) {
        Transaction tx(db);
        operation();
        tx.commit();
        return;
    }
    for (int attempt = 1;; ++attempt) {
        try {
            Transaction tx(db);
            operation();
            tx.commit();
            return;
        } catch (const StoreError& e) {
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
