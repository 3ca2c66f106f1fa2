#pragma once
// One mailing run as the e-mail screen drives it: the waiting queue, the connection slots, the
// delivered and failed lists and the protocol log. The screen shows this state; keeping it
// apart from the widgets lets the whole run be exercised against a real server.
#include "messaging/email_server.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVector>

namespace kelda::messaging {

struct EmailSlot {
    QString address; // empty when idle
    QString state;   // "Error Notes"
    QString no;      // retry count, ">" after a move, "nil" at first
    QString tick;
};

class EmailRun : public QObject {
    Q_OBJECT
public:
    static constexpr int kLogLines = 202;

    explicit EmailRun(QObject* parent = nullptr);

    TEmailServer& kit() { return kit_; }
    // Starts a run to the recipients (blank entries end the list). Gives the message to show
    // when the run cannot start; an empty text means it is running. When the kit itself
    // refused to start, startFailed() is true: the caller shows the message and then ends the
    // run as at its end (finished is not emitted for it, so that the message comes first).
    QString start(const QStringList& recipients, const SmtpAccount& account,
                  const MailContent& content);
    bool startFailed() const { return startFailed_; }
    void abort();
    bool running() const { return running_; }
    // Why the run was broken off by the program itself (the server offers no TLS for the
    // login), to be shown at its end; empty otherwise.
    const QString& notice() const { return notice_; }

    const QVector<EmailSlot>& connections() const { return slots_; }
    const QStringList& waiting() const { return queue_; }
    const QStringList& delivered() const { return delivered_; }
    const QStringList& failed() const { return failed_; }
    const QStringList& log() const { return log_; }

signals:
    void slotChanged(int slot);
    void listsChanged();
    void finished();

private:
    void nextAddress(int slot);
    void onProcessed(int slot, int retry, int mxIndex, int error, const QString& recipient,
                     const QString& text);
    void onTimer();
    void setState(int slot, const QString& state);

    TEmailServer kit_;
    QTimer timer_;
    QStringList queue_;
    QVector<EmailSlot> slots_;
    QStringList delivered_;
    QStringList failed_;
    QStringList log_;
    bool running_ = false;
    bool startFailed_ = false;
    QString notice_;
};

} // namespace kelda::messaging
