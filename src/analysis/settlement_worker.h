#pragma once
// The settlement reports off the interface thread: one thread and one connection of its own for
// as long as the worker lives (the screen's life), opened once and reused by every report, so
// that a report costs its statement and not a connection. Reports run one after another; a new
// one stops the one still running.
#include "analysis/settlement.h"

#include <QObject>
#include <QString>

#include <memory>

namespace kelda::analysis {

class SettlementWorker : public QObject {
    Q_OBJECT
public:
    // The store of the data directory, as the program home's settings place it.
    explicit SettlementWorker(const QString& dataDir, QObject* parent = nullptr);
    // Stops a running report and closes the connection on its thread.
    ~SettlementWorker() override;

    // Opens the connection now rather than at the first report.
    void open();
    // Starts a report; finished() with the returned number tells its end.
    quint64 start(int kind, const QString& sDate, const QString& eDate);
    // Stops the running report: the engine stops its statement, and it finishes as cancelled.
    void cancel();

signals:
    // In the thread the worker belongs to. An error is the engine's text; a cancelled report
    // has neither rows nor error.
    void finished(quint64 run, const kelda::analysis::SettlementReport& report, const QString& error, bool cancelled);

private:
    struct Private;
    std::unique_ptr<Private> d_;
};

} // namespace kelda::analysis
