#pragma once
// A shop's worth of years for the benchmarks: a data directory whose store holds many
// customers, transactions and sale lines of plausible Korean shop data, written straight
// through SQLite so that millions of rows take seconds. The same sizes always give the same
// rows.
#include "sales/transactions.h"

#include <QString>
#include <QtGlobal>

namespace kelda::bench {

struct ShopDataSize {
    qint64 customers = 100'000;
    qint64 pays = 1'000'000;   // "Pay.DB" rows
    qint64 lines = 5'000'000;  // "Sales.DB" lines
    int products = 5'000;
    int suppliers = 50;
};

// Where the benchmarks keep what they generate, reused from run to run: the folder named by
// KELDA_BENCH_DATA, else "bench-data" beside the folder of the benchmark programs.
QString benchDataHome();

// Customer numbers are zero-padded to five digits, as a new store's number width (ReadEnd)
// says, or wider when the count needs more digits (100,000 customers: "000001".."100000"),
// so that every number is unique and text order is number order.
int gonoWidth(qint64 customers);
QString gonoText(qint64 number, qint64 customers);

// Replaces the store of the data directory (created when missing) with generated data:
// every table and index a new store has, its settings row, and the rows of the given size.
// The settings row is a new store's, except that its number width follows gonoWidth().
// Throws std::runtime_error on failure.
void generateShopData(const QString& dataDir, const ShopDataSize& size);

// True when the data directory holds a complete store generated with this size.
bool hasShopData(const QString& dataDir, const ShopDataSize& size);

// The figures of the benchmarks' sale of a three-line cart: 30,000 won, 20,000 of it in cash
// and 10,000 by card, at a cost of 18,000.
inline SaleFigures threeLineSale()
{
    SaleFigures f;
    f.total = 30000;
    f.cost = 18000;
    f.cash = 20000;
    f.card = 10000;
    return f;
}

} // namespace kelda::bench
