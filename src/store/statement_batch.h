#pragma once
// Writes of one operation whose results nobody reads before the next write (the rows of a
// sale, the totals it moves): gathered and sent together. On a PostgreSQL server they go to
// the server in one round trip (libpq's pipeline, on the connection of Qt's driver), each
// prepared once per connection; on the SQLite file they run one after the other, exactly as
// exec() runs them.
#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <utility>

namespace kelda::store {

class StatementBatch {
public:
    explicit StatementBatch(const QSqlDatabase& db);

    // The statement in the program's SQL, with positional bindings, as for exec().
    void add(const QString& sql, const QVariantList& binds = {});
    int size() const { return int(statements_.size()); }

    // Runs the statements in the order they were added and empties the batch; gives the
    // number of rows each one changed. Call inside the operation's transaction: the first
    // statement that fails throws StoreError with the engine's text and code (a conflict
    // with another counter runs the operation again), and the statements after it do not run.
    QList<int> run();

private:
    QSqlDatabase db_;
    QList<std::pair<QString, QVariantList>> statements_;
};

// The first row of each statement, as fetchFirst() gives it (an empty record where there is
// none), read together: on a server in one round trip, on the SQLite file one by one.
QList<QSqlRecord> fetchFirstOfEach(const QSqlDatabase& db, const QList<std::pair<QString, QVariantList>>& statements);

// Drops what the batches prepared on a connection that closes.
void forgetBatchStatements(const QString& connectionName);

} // namespace kelda::store
