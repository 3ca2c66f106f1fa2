#pragma once
// SMTP delivery over up to 20 connections at once. Every slot runs one delivery at a time on a
// worker thread of its own; the events reach the owner's thread as queued signals, so the
// owner's handlers run one at a time and need no locks.
#include "messaging/mail_message.h"

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <memory>
#include <vector>

namespace kelda::messaging {

struct SmtpAccount {
    QString server;   // host or host:port; port 465 means TLS from the first byte
    QString userId;
    QString password; // held in memory only, never logged
    // The login goes only over TLS (STARTTLS or port 465) unless this allows a plain one, for a
    // server on the shop's own machine or network ([SMTP] AllowPlainLogin in "Kelda.ini").
    bool allowPlainLogin = false;
};

class TEmailServer : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxConnections = 20;
    // Error numbers above this are network errors (the libcurl code added to it); at or below
    // it they are the server's reply code.
    static constexpr int kNetworkErrorBase = 10000;
    // The server offered no TLS and a plain login is not allowed: nothing was sent to it.
    static const int kNoTlsError;

    explicit TEmailServer(QObject* parent = nullptr);
    ~TEmailServer() override;

    void setAccount(const SmtpAccount& account) { account_ = account; }
    void setContent(const MailContent& content) { content_ = content; }
    void setTimeoutSeconds(int seconds) { timeoutSeconds_ = seconds; }
    // Used by tests that talk to a local server with a certificate of their own.
    void setCaFile(const QString& path) { caFile_ = path; }

    // Makes `count` idle slots (at most kMaxConnections). Fails with a text when the mail
    // cannot be built (an attachment that cannot be read) or a sender address is missing.
    QString start(int count);
    // Delivers the mail to `address` on the slot. A slot sent to the same address again counts
    // one more retry; the counters start from zero after resetSlot.
    void sendOn(int slot, const QString& address);
    // Ends the slot's delivery, if any, and zeroes its retry count and tick counter.
    void resetSlot(int slot);
    // Ends every connection; OnFinished follows when the last one has ended.
    void stop();

    int slotCount() const { return static_cast<int>(slots_.size()); }
    int tick(int slot) const;
    bool busy(int slot) const;
    static QString errorText(int number, const QString& serverText = {});

signals:
    void OnEmailConnected(int slot);
    void OnEmailMailFrom(int slot);
    void OnEMailValid(int slot);
    void OnEmailSent(int slot);
    void OnEmailQuit(int slot);
    // mxIndex is -1: mail goes through the account's server, never straight to an exchanger.
    void OnEMailProcessed(int slot, int retry, int mxIndex, int error, const QString& recipient,
                          const QString& errorText);
    void OnSendRetry(int slot, const QString& kind);
    void OnDisplayMsg(int slot, const QString& message);
    void OnFinished();

private:
    // One libcurl handle per slot keeps its connection open from one address to the next: the
    // greeting, EHLO and AUTH LOGIN are paid once a slot, not once a mail. A task in flight
    // holds its own reference, so a slot that moves on while it runs takes a fresh handle.
    struct Connection;
    struct Slot {
        std::shared_ptr<Connection> connection;
        std::shared_ptr<std::atomic_bool> abort;
        std::shared_ptr<std::atomic_int> tick;
        QString address;
        int retry = 0;
        bool busy = false;
        quint64 generation = 0;
    };
    struct Outcome {
        int error = 0; // 0 delivered
        QString text;
    };
    struct Settings {
        SmtpAccount account;
        QString senderAddress;
        QString caFile;
        int timeoutSeconds = 200;
    };
    Outcome deliver(const Settings& settings, Connection& connection, int slot, quint64 generation,
                    const QString& address, const QByteArray& mail,
                    const std::shared_ptr<std::atomic_bool>& abort,
                    const std::shared_ptr<std::atomic_int>& tick);
    void post(int slot, quint64 generation, std::function<void()> what);
    void finished(int slot, quint64 generation, const QString& address, Outcome outcome);
    void checkFinished();
    void closeConnections();

    SmtpAccount account_;
    MailContent content_;
    QString caFile_;
    int timeoutSeconds_ = 200;
    std::vector<Slot> slots_;
    int running_ = 0;
    bool stopping_ = false;
    bool started_ = false;
    QThreadPool pool_;
};

} // namespace kelda::messaging
