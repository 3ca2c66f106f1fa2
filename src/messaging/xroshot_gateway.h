#pragma once
// The Xroshot client library: loaded at run time from the program home, its six entry points
// looked up by name, every text handed over as zero-terminated CP949 bytes and every integer as
// 32 bits. The library reports each submitted batch through a callback, possibly from a thread
// of its own; the result reaches the gateway's owner as the signal submitResult on the thread
// that made the gateway.
//
// The account password is kept in memory only, for the closing call, and wiped after it.
#include <QByteArray>
#include <QLibrary>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace kelda::messaging {

// The texts of the library's call codes (1 is success) and of the service's codes (0 is
// success), as the message log shows them.
QString CallCodeText(int code);
QString ServiceCodeText(int code);

// The library's file name on this platform ("x_msggate_r.dll" on Windows) and its companion
// configuration file, both in the program home.
QString GatewayFileName();
inline const char* const kGatewayConfFile = "x_msggate.conf";
// Where the maker's server keeps them.
QString GatewayServerPath();
QString GatewayConfServerPath();

// [Xroshot] in "Kelda.ini": Domain (the service domain), Web (the address of the service's web
// pages, without a trailing "/"), FixedNumber (twelve digits), PartnerCode (eight digits).
QString XroshotDomain();
QString XroshotWebAddress();
QString XroshotFixedNumber();
QString XroshotPartnerCode();
inline const char* const kClientAddress = "127.0.0.1";

// The form posted to the service's account pages: partner code, user ID and service domain,
// followed by one zero byte.
QByteArray XroshotPageForm(const QString& userId);
inline const char* const kXroshotPageHeader = "Content-Type: application/x-www-form-urlencoded\r\n";

class XroshotGateway : public QObject {
    Q_OBJECT
public:
    enum class Kind : int32_t { Sms = 1, Voice = 2 };

    explicit XroshotGateway(QObject* parent = nullptr);
    ~XroshotGateway() override; // unbinds when bound and frees the library

    // Loads the library from the program home and looks up the entry points. False with the
    // reason in error() when the file is missing, is no library for this platform, or lacks an
    // entry point (the library is then unloaded again).
    bool load();
    bool isLoaded() const { return loaded_; }
    QString error() const { return error_; }
    void unload();

    // ---- connecting ------------------------------------------------------------------------
    struct Account {
        QString xroshotNumber, senderName, mobile;
        int32_t status = 0, paymentMethod = 0, balance = 0;
    };
    enum class Outcome {
        BindFailed,     // the call failed: log and message box
        Refused,        // the service refused the login: log only
        Bound,          // bound, but the account details could not be read: cannot send
        NotPayable,     // bound, but the account may not send: message box
        Ready,          // bound and may send
    };
    struct ConnectResult {
        Outcome outcome = Outcome::BindFailed;
        QStringList log;
        QString message; // for a message box; empty when none is shown
        Account account;
        bool bound() const { return outcome != Outcome::BindFailed && outcome != Outcome::Refused; }
        bool canSend() const { return outcome == Outcome::Ready; }
    };
    // Binds the account, reads its details and its money status.
    ConnectResult connectAccount(const QString& userId, const QString& password);
    bool isBound() const { return bound_; }
    // Unbinds when bound (the result is ignored) and wipes the password.
    void disconnect();

    // ---- sending ---------------------------------------------------------------------------
    struct Batch {
        Kind kind = Kind::Sms;
        int32_t number = 1;
        QString subject;
        QString sendTime; // "YYYYMMDDhhmmss"
        QString callback;
        int32_t answerCount = 0;
        int32_t count = 0;
        QString recipients; // "name:number;" entries
        QString text;       // the SMS or the voice text, as the kind says
    };
    // Submits one batch; gives the call code.
    int submit(const Batch& batch);

signals:
    // A batch's result from the service: its service code, batch number and charge in won.
    void submitResult(int serviceCode, int batchNumber, int charge);

public:
    // Called by the library's callback on any thread: queues submitResult for this gateway's
    // thread.
    void deliver(int serviceCode, int batchNumber, int charge);

private:
    bool fail(const QString& reason);

    QLibrary library_;
    bool loaded_ = false;
    bool bound_ = false;
    QString error_;
    QByteArray userId_;
    QByteArray password_;
    void* entries_[6] = {};
};

} // namespace kelda::messaging
