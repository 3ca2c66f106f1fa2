#include "analysis/settlement_worker.h"

#include "store/connection.h"

#include <QAtomicInteger>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <mutex>
#include <utility>

namespace kelda::analysis {

namespace {

// Each worker has a connection of its own name: two screens may be open at once.
QString workerConnectionName()
{
    static QAtomicInteger<quint64> next = 0;
    return QStringLiteral("SettlementWorker-%1").arg(next.fetchAndAddRelaxed(1));
}

} // namespace

struct SettlementWorker::Private {
    QString dataDir;
    QString connection = workerConnectionName();
    QThread thread;
    QObject* context = nullptr; // lives in the thread: what is posted to it runs there
    bool opened = false;        // touched on the thread only
    quint64 lastRun = 0;
    std::mutex mutex;
    std::shared_ptr<SettlementCancel> running; // of the newest report
    // Stopped reports still on the connection: asked again until they are off it, as a
    // request that came just before the statement started is lost.
    QList<std::shared_ptr<SettlementCancel>> stopping;
    QTimer* repeat = nullptr;

    // Asks the stopped reports again; true while any is still on the connection.
    bool askAgain()
    {
        std::lock_guard lock(mutex);
        stopping.removeIf([](const std::shared_ptr<SettlementCancel>& c) { return !c->isAttached(); });
        for (const auto& c : stopping)
            c->cancel();
        return !stopping.isEmpty();
    }
    void stopRunning()
    {
        std::lock_guard lock(mutex);
        if (!running)
            return;
        running->cancel();
        stopping.append(std::exchange(running, nullptr));
    }

    // On the thread.
    QSqlDatabase database()
    {
        if (!opened) {
            QSqlDatabase db = store::open(dataDir, connection);
            opened = true;
            return db;
        }
        return QSqlDatabase::database(connection, false);
    }
    void closeDatabase()
    {
        if (opened)
            store::close(connection);
        opened = false;
    }
};

SettlementWorker::SettlementWorker(const QString& dataDir, QObject* parent) : QObject(parent), d_(new Private)
{
    d_->dataDir = dataDir;
    d_->thread.setObjectName(QStringLiteral("SettlementWorker"));
    d_->context = new QObject;
    d_->context->moveToThread(&d_->thread);
    // The connection belongs to the thread and is closed there, as its last act.
    Private* d = d_.get();
    connect(&d_->thread, &QThread::finished, d_->context, [d] { d->closeDatabase(); }, Qt::DirectConnection);
    d_->repeat = new QTimer(this);
    d_->repeat->setInterval(200);
    connect(d_->repeat, &QTimer::timeout, this, [d] {
        if (!d->askAgain())
            d->repeat->stop();
    });
    d_->thread.start();
}

SettlementWorker::~SettlementWorker()
{
    d_->stopRunning();
    d_->thread.quit();
    while (!d_->thread.wait(200))
        d_->askAgain();
    delete d_->context;
}

void SettlementWorker::open()
{
    Private* d = d_.get();
    QMetaObject::invokeMethod(d_->context, [d] {
        try {
            d->database();
        } catch (const StoreError&) {
            // Said by the first report, which tries again.
        }
    });
}

quint64 SettlementWorker::start(int kind, const QString& sDate, const QString& eDate)
{
    cancel();
    auto stop = std::make_shared<SettlementCancel>();
    {
        std::lock_guard lock(d_->mutex);
        d_->running = stop;
    }
    const quint64 run = ++d_->lastRun;
    Private* d = d_.get();
    QMetaObject::invokeMethod(d_->context, [this, d, run, kind, sDate, eDate, stop] {
        SettlementReport report;
        QString error;
        bool cancelled = false;
        try {
            if (stop->isCancelled())
                throw SettlementCancelled();
            report = RunSettlementReport(d->database(), kind, sDate, eDate, stop.get());
        } catch (const SettlementCancelled&) {
            cancelled = true;
        } catch (const StoreError& e) {
            error = e.message();
            // A connection the server dropped would fail every report after: the next one
            // opens it anew.
            d->closeDatabase();
        }
        // Posted to the worker, so that it never arrives after the worker has gone.
        QMetaObject::invokeMethod(
            this, [this, run, report = std::move(report), error, cancelled] { emit finished(run, report, error, cancelled); },
            Qt::QueuedConnection);
    });
    return run;
}

void SettlementWorker::cancel()
{
    d_->stopRunning();
    d_->repeat->start();
}

} // namespace kelda::analysis
