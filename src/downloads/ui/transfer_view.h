#pragma once
// The live transfer display every download dialog shows: the log of status lines and of the
// data sent ("->> ") and received ("<<- "), the progress bar, and the status bar with the
// panels "상태" and the current status (speed and remaining time while data arrives).
#include "downloads/transfer_meter.h"

#include <QElapsedTimer>
#include <QWidget>

class QLabel;
class QListWidget;
class QProgressBar;
class QStatusBar;

namespace kelda::downloads {
class TransferJob;
}

namespace kelda::ui {

class TransferView : public QWidget {
    Q_OBJECT
public:
    explicit TransferView(QWidget* parent = nullptr);

    // Shows what the job reports until it ends.
    void attach(downloads::TransferJob* job);

    // The parts of the display, as a transfer drives them.
    void begin(qint64 expected);
    void progress(qint64 bytesSoFar);
    void progressAt(qint64 bytesSoFar, qint64 elapsedMs); // with the time since the start given
    void end();
    void statusLine(const QString& text);
    void data(const QByteArray& bytes, bool sent);
    // A line of the program's own in the log and the status panel (e.g. the rows written).
    void note(const QString& text);

    QListWidget* log() const { return log_; }
    QProgressBar* bar() const { return bar_; }
    QString status() const;

private:
    void append(const QString& line);

    QListWidget* log_;
    QProgressBar* bar_;
    QStatusBar* statusBar_;
    QLabel* status_;
    downloads::TransferMeter meter_;
    QElapsedTimer clock_;
};

} // namespace kelda::ui
