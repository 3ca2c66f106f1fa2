#pragma once
// One user operation as one database transaction: nesting, running again after a conflict with
// another counter, names locked for a transaction, and the fence that a restore on the server
// holds against the counters' writes.
#include "store/connection.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>

namespace kelda {
namespace store {

// Inside a transaction: waits until no other connection's transaction holds the same name,
// and keeps it until this transaction ends. Serialises read-then-write steps such as the
// first counter row of a day. SQLite has one writer at a time and needs nothing.
void lockName(const QSqlDatabase& db, const QString& name);

// A restore of a server store holds this advisory lock exclusively, on a connection of its own,
// from before its safety archive until the restored data is in place. Every transaction of a
// counter takes it shared and is refused while a restore holds it, so no counter writes into
// data that the restore is about to replace (its sale would be in neither the safety archive
// nor the restored data). Beyond the int4 range of lockName's keys.
constexpr qint64 kRestoreLock = 0x4B454C4441LL;
// The refusal a counter's operation gets meanwhile.
QString restoreRunningMessage();
// Runs a write that is no part of an operation's transaction (a cursor's post or delete) as an
// operation of its own on the server, so that a restore holds it off as well; inside a
// transaction, and on the file store, it simply runs.
void asOperation(const QSqlDatabase& db, const std::function<void()>& write);

// Runs one user operation as one transaction. On a conflict with another counter's
// transaction (serialization failure, deadlock) the whole operation runs again, at most
// kConflictAttempts times; then the error is reported. Inside an outer transaction the
// operation simply joins it (the outer one decides about running again).
constexpr int kConflictAttempts = 5;
void inTransaction(const QSqlDatabase& db, const std::function<void()>& operation);

} // namespace store

// One user operation: everything written between construction and commit() lands on disk
// together, or, when commit() is not reached (an error, an exception), not at all.
// Transactions nest: an inner one joins the outer, and an inner failure fails the whole.
class Transaction {
public:
    explicit Transaction(const QSqlDatabase& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();

private:
    QSqlDatabase db_;
    bool outer_ = false;
    bool done_ = false;
};

} // namespace kelda
