#pragma once
// The Surem text-message service, reached only through its client library ("surem" with the
// platform's library suffix, beside the program). Every text crosses the boundary as
// zero-terminated CP949 bytes; integers are 32-bit; the C calling convention.
#include <QByteArray>
#include <QLibrary>
#include <QString>

namespace kelda::messaging {

// The text shown for a result code of the service.
QString SuremErrorText(int code);
// 1 and 79 are the service's "done" for the login, balance and send calls.
inline bool SuremAccepted(int code) { return code == 1 || code == 79; }

// The library's file name and where the program looks for it.
QString SuremLibraryFileName();
QString SuremLibraryPath();

// The installation's values for the service ([Surem] in Kelda.ini): the partner code handed
// with every call, the service's web site (no trailing "/") and its telephone number.
QString SuremPartnerCode();
QString SuremSite();
QString SuremTelephone();
// The company text handed with every message.
QString SuremCompany();

// Messages the balance pays for: balance / unit price, rounded; 0 without a price.
int SuremAffordable(int balance, int unitPrice);

struct SuremBalance {
    int code = -1;
    int balance = 0;
    int unitPrice = 0;
};

struct SuremLogin {
    int code = -1;
    QString senderName, phone1, phone2, phone3;
    int balance = 0;
    int unitPrice = 0;
};

// Sender of a message: who pays (user ID) and who is shown (name and number).
struct SuremSender {
    QString userId;
    QString name;
    QString phone1, phone2, phone3;
};

// Counters a message carries within its request.
struct SuremCounters {
    int countForConnection = 0;
    int numberInConnection = 0;
    int numberInRequest = 0;
};

struct SuremRecipient {
    QString name;
    QString phone1, phone2, phone3;
};

class SuremLibrary {
public:
    SuremLibrary() = default;
    ~SuremLibrary();
    SuremLibrary(const SuremLibrary&) = delete;
    SuremLibrary& operator=(const SuremLibrary&) = delete;

    // Loads the library file and looks up every entry point; on failure nothing stays loaded and
    // the message says what went wrong.
    bool load(const QString& path, QString* message);
    void unload();
    bool loaded() const { return sendFn_ != nullptr; }

    SuremBalance cashCheck(const QString& userId);
    SuremLogin login(const QString& userId, const QString& password);
    int connect(int* handle);
    int close(int handle);
    // One message on an open connection; the balance after it comes back in *balance.
    int send(int handle, const SuremCounters& counters, const SuremSender& sender, const SuremRecipient& recipient,
             const QString& message, const QString& sendDate, const QString& sendTime, int* balance);
    // One message on its own, sent at once.
    int unitSend(const SuremSender& sender, const SuremRecipient& recipient, const QString& message);

private:
    using CashCheckFn = int (*)(const char*, const char*, int, int*, int*);
    using LoginFn = int (*)(const char*, const char*, char*, char*, char*, char*, int*, int*);
    using ConnectFn = int (*)(int*);
    using CloseFn = int (*)(int);
    using SendFn = int (*)(int, int, int, int, const char*, const char*, const char*, const char*, const char*,
                           const char*, const char*, const char*, const char*, const char*, const char*,
                           const char*, const char*, const char*, int*, int*);
    using UnitSendFn = int (*)(const char*, const char*, const char*, const char*, const char*, const char*,
                               const char*, const char*, const char*, const char*, const char*, const char*,
                               const char*, const char*, int);

    QLibrary library_;
    CashCheckFn cashCheckFn_ = nullptr;
    LoginFn loginFn_ = nullptr;
    ConnectFn connectFn_ = nullptr;
    CloseFn closeFn_ = nullptr;
    SendFn sendFn_ = nullptr;
    UnitSendFn unitSendFn_ = nullptr;
};

// Loads the library from the program home (SuremLibraryPath()).
bool LoadSuremLibrary(SuremLibrary& library, QString* message);

} // namespace kelda::messaging
