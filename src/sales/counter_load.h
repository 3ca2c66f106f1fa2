#pragma once
// Load as several counters of one shop make it, and the rules the books keep under any load:
// for the stress tool and the tests that run many counters on one store.
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace kelda {

class TDm;

namespace load {

// The customers and products the load works on: few, so that counters keep meeting on the
// same rows. The products get their stock by a stock receipt, so that each one's stock is
// its receipts minus its sales.
inline constexpr int kCustomers = 12;
inline constexpr int kProducts = 6;
inline constexpr int kReceived = 100000;
QStringList loadCustomers(); // "99001" ...
QStringList loadProducts();  // "LOAD01" ...
// Makes the customers and receives the products when the store has none of them yet.
void PrepareLoadSet(const QSqlDatabase& db, const QString& date);

// One counter: sales, returns, receivable payments, gifts and reversals at random on the
// customers and products of the store, each through the sales logic.
class Counter {
public:
    Counter(TDm& dm, quint32 seed);
    // One operation, one transaction. The lines go to the commit as values: no work table that
    // other processes share is touched.
    void runOne(const QString& date);
    long operations() const { return operations_; }

private:
    TDm& dm_;
    QRandomGenerator rng_;
    QStringList products_;
    long operations_ = 0;
};

// What no load may break: every customer's totals equal their ledger, every listed product's
// stock its receipts minus its returns to suppliers minus its sales, no line without its
// transaction and no sale without its lines, every code used once, one counter row a day and
// each ahead of the codes it gave. Gives the breaks found, none when the books hold.
QStringList CheckInvariants(const QSqlDatabase& db, const QStringList& products);

} // namespace load
} // namespace kelda
