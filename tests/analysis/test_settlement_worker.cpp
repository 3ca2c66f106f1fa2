// The settlement worker on both stores: reports run on its own connection one after another, a
// stopped report stops on the engine itself (the server runs no statement for it afterwards),
// and the worker goes on with the next report on the same connection.
#include "analysis/settlement_worker.h"
#include "endless_stock.h"
#include "store/connection.h"
#include "store/create_db.h"
#include "store_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <deque>
#include <optional>

using namespace kelda;
using namespace kelda::analysis;
using kelda::test::Backend;
using kelda::test::StoreFixture;
using kelda::test::makeStockEndless;
using kelda::test::rawSql;
using kelda::test::runningOnServer;

namespace {

struct Finished {
    quint64 run = 0;
    SettlementReport report;
    QString error;
    bool cancelled = false;
};

// What the worker says, in order, as it arrives.
class Finishes {
public:
    explicit Finishes(SettlementWorker& worker)
    {
        QObject::connect(&worker, &SettlementWorker::finished, &receiver_,
                         [this](quint64 run, const SettlementReport& report, const QString& error, bool cancelled) {
                             got_.push_back(Finished{run, report, error, cancelled});
                         });
    }
    // The next end, or nothing when none comes within ten seconds.
    std::optional<Finished> next()
    {
        QElapsedTimer waited;
        waited.start();
        while (got_.empty() && waited.elapsed() < 10000) {
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
        if (got_.empty())
            return std::nullopt;
        Finished f = std::move(got_.front());
        got_.pop_front();
        return f;
    }

private:
    QObject receiver_;
    std::deque<Finished> got_;
};

void addPay(StoreFixture& f, const QString& day, double sumPay)
{
    f.sql("INSERT INTO Pay (Gjong, Gono, GDate, GMonth, GWeek, GTime, SalesCode, InSumPay, SumPay, DcPay, CashPay, "
          "CreditPay, MiPay, UsePoint, BonusPoint, NetPay, Bigo, CardSa) "
          "VALUES ('판매', '0001', ?, ?, '월', '10:00', '', 0, ?, 0, ?, 0, 0, 0, 0, ?, '', '')",
          {day, day.left(7), sumPay, sumPay, sumPay});
}

// SQLite tells no other connection what a connection runs: while one of these lives, every
// connection opened in the process reports the stock statements it starts.
class StockStatementsSeen {
public:
    StockStatementsSeen()
    {
        seen_ = 0;
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&StockStatementsSeen::watch));
    }
    ~StockStatementsSeen() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&StockStatementsSeen::watch)); }
    StockStatementsSeen(const StockStatementsSeen&) = delete;
    StockStatementsSeen& operator=(const StockStatementsSeen&) = delete;
    static int count() { return seen_; }

private:
    static int watch(sqlite3* db, char**, const sqlite3_api_routines*)
    {
        // Called as the statement begins to run, after the engine has cleared any earlier
        // interrupt: a stop from here on reaches it.
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, [](unsigned, void*, void*, void* sql) {
            if (QByteArray(static_cast<const char*>(sql)).contains("Sangpum"))
                ++seen_;
            return 0;
        }, nullptr);
        return SQLITE_OK;
    }
    static inline std::atomic_int seen_ = 0;
};

// Returns once the worker's statement runs on the engine.
void waitUntilRunning(StoreFixture& f)
{
    QElapsedTimer waited;
    waited.start();
    while (f.backend() == Backend::Postgres ? runningOnServer(f) == 0 : StockStatementsSeen::count() == 0) {
        ASSERT_LT(waited.elapsed(), 10000) << "the report never reached the engine";
        QThread::msleep(20);
    }
}

class SettlementWorkerTest : public test::BackendTest {};

} // namespace

TEST_P(SettlementWorkerTest, ReportsRunInTurnAndANewerOneReplacesTheRunningOne)
{
    StoreFixture f(GetParam());
    addPay(f, "2024-03-04", 1000);
    addPay(f, "2024-04-02", 2000);
    SettlementWorker worker(DataDir);
    Finishes finishes(worker);
    worker.open();
    const quint64 first = worker.start(kMonthly, "2024-03-01", "2024-04-30");
    std::optional<Finished> done = finishes.next();
    ASSERT_TRUE(done);
    EXPECT_EQ(done->run, first);
    EXPECT_TRUE(done->error.isEmpty()) << done->error.toStdString();
    ASSERT_EQ(done->report.rows.size(), 2);
    EXPECT_EQ(done->report.rows[1].keys, QStringList{"2024-04"});

    // Rows added since are seen by the next report on the same connection.
    addPay(f, "2024-04-05", 4000);
    makeStockEndless(f);
    const quint64 endless = worker.start(kStockValue, {}, {});
    const quint64 daily = worker.start(kDaily, "2024-04-01", "2024-04-30");
    done = finishes.next();
    ASSERT_TRUE(done);
    EXPECT_EQ(done->run, endless);
    EXPECT_TRUE(done->cancelled);
    done = finishes.next();
    ASSERT_TRUE(done);
    EXPECT_EQ(done->run, daily);
    EXPECT_FALSE(done->cancelled);
    EXPECT_EQ(done->report.rows.size(), 2);
}

TEST_P(SettlementWorkerTest, AStoppedReportStopsOnTheEngineAndTheNextOneRuns)
{
    StoreFixture f(GetParam());
    addPay(f, "2024-03-04", 1000);
    makeStockEndless(f);
    StockStatementsSeen seen;
    SettlementWorker worker(DataDir);
    Finishes finishes(worker);
    const quint64 run = worker.start(kStockValue, {}, {});
    waitUntilRunning(f);
    worker.cancel();
    std::optional<Finished> done = finishes.next();
    ASSERT_TRUE(done) << "the stopped report did not end";
    EXPECT_EQ(done->run, run);
    EXPECT_TRUE(done->cancelled);
    EXPECT_TRUE(done->error.isEmpty()) << done->error.toStdString();
    EXPECT_TRUE(done->report.rows.isEmpty());
    if (GetParam() == Backend::Postgres) {
        EXPECT_EQ(runningOnServer(f), 0);
    }

    const quint64 next = worker.start(kDaily, "2024-03-01", "2024-03-31");
    done = finishes.next();
    ASSERT_TRUE(done);
    EXPECT_EQ(done->run, next);
    EXPECT_TRUE(done->error.isEmpty()) << done->error.toStdString();
    ASSERT_EQ(done->report.rows.size(), 1);
    EXPECT_EQ(done->report.rows[0].keys, QStringList{"2024-03-04"});
}

TEST_P(SettlementWorkerTest, AWorkerThatGoesStopsItsReport)
{
    StoreFixture f(GetParam());
    makeStockEndless(f);
    StockStatementsSeen seen;
    {
        SettlementWorker worker(DataDir);
        worker.start(kStockValue, {}, {});
        waitUntilRunning(f);
    }
    if (GetParam() == Backend::Postgres) {
        EXPECT_EQ(runningOnServer(f), 0);
    }
    // Its connection is gone with it.
    EXPECT_TRUE(QSqlDatabase::connectionNames().filter("SettlementWorker").isEmpty());
}

TEST_P(SettlementWorkerTest, AnEngineErrorIsSaidAndTheWorkerGoesOn)
{
    StoreFixture f(GetParam());
    addPay(f, "2024-03-04", 1000);
    rawSql(f, "DROP TABLE Sales");
    SettlementWorker worker(DataDir);
    Finishes finishes(worker);
    worker.start(kPerProduct, "2024-01-01", "2024-12-31");
    std::optional<Finished> done = finishes.next();
    ASSERT_TRUE(done);
    EXPECT_TRUE(done->error.contains("sales", Qt::CaseInsensitive)) << done->error.toStdString();
    EXPECT_FALSE(done->cancelled);
    worker.start(kDaily, "2024-01-01", "2024-12-31");
    done = finishes.next();
    ASSERT_TRUE(done);
    EXPECT_TRUE(done->error.isEmpty()) << done->error.toStdString();
    EXPECT_EQ(done->report.rows.size(), 1);
}

KELDA_ON_BOTH_STORES(SettlementWorkerTest);
