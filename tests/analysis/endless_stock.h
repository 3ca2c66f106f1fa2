#pragma once
// A stock value report that runs until it is stopped, on either store, and a look at what the
// server is running: for the tests of stopping a report.
#include "store_fixture.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QString>

#include <gtest/gtest.h>

namespace kelda::test {

// A statement as the engine takes it (these are not the program's own statements). A failure
// is recorded and the test goes on to fail on what follows.
inline QSqlQuery rawSql(StoreFixture& f, const QString& sql)
{
    QSqlQuery q(f.db());
    if (!q.exec(sql))
        ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
    return q;
}

// The stock table replaced by a view whose one row takes longer than any test to work out,
// without growing: the stock value report over it runs until it is stopped.
inline void makeStockEndless(StoreFixture& f)
{
    rawSql(f, "DROP TABLE Sangpum");
    rawSql(f, "CREATE VIEW Sangpum AS SELECT 'A' AS SangCode, 'B' AS Barcode, 'C' AS SangName, "
              "1 AS InPay, 1 AS Jaego, '0001' AS ComCode, m.n AS Num FROM (WITH RECURSIVE c(i) AS (SELECT CAST(1 AS BIGINT) "
              "UNION ALL SELECT i + 1 FROM c WHERE i < 100000000000000) SELECT MAX(i) AS n FROM c) AS m");
}

// Statements the server is running on the test's database for other connections than the
// test's own (the worker's; its statements show as executions of prepared ones), for longer
// than any of its quick ones takes. -1 when the server cannot say.
inline int runningOnServer(StoreFixture& f)
{
    QSqlQuery q = rawSql(f, "SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                            "AND pid <> pg_backend_pid() AND state = 'active' "
                            "AND now() - query_start > interval '200 milliseconds'");
    return q.next() ? q.value(0).toInt() : -1;
}

} // namespace kelda::test
