#include "messaging/email_server.h"

#include <QMetaObject>
#include <QRegularExpression>

#include <curl/curl.h>

#include <mutex>
#include <thread>

namespace kelda::messaging {
namespace {

QByteArray smtpUrl(const QString& server)
{
    QString host = server.trimmed();
    int port = 25;
    const int colon = host.lastIndexOf(':');
    if (colon > 0) {
        bool ok = false;
        const int given = host.mid(colon + 1).toInt(&ok);
        if (ok && given > 0 && given < 65536) {
            port = given;
            host = host.left(colon);
        }
    }
    const char* scheme = port == 465 ? "smtps" : "smtp";
    return QStringLiteral("%1://%2:%3").arg(QLatin1String(scheme), host).arg(port).toUtf8();
}

// What the worker thread's protocol callback needs; lives on the worker's stack.
struct Talk {
    TEmailServer* kit = nullptr;
    std::function<void(std::function<void()>)> post;
    int slot = 0;
    QByteArray secrets[2]; // the password and its base64 form
    QByteArray lastCommand;
    QByteArray errorReply; // the server's last refusal
    bool greeted = false;
    bool inAuth = false;
    std::atomic_int* tick = nullptr;
};

QByteArray redact(QByteArray line, const Talk& talk)
{
    for (const QByteArray& secret : talk.secrets)
        if (!secret.isEmpty()) line.replace(secret, "*****");
    return line;
}

int onProtocol(CURL*, curl_infotype type, char* data, size_t size, void* user)
{
    auto* talk = static_cast<Talk*>(user);
    if (type != CURLINFO_HEADER_IN && type != CURLINFO_HEADER_OUT) return 0;
    QByteArray line = QByteArray(data, static_cast<qsizetype>(size)).trimmed();
    talk->tick->fetch_add(1);
    TEmailServer* kit = talk->kit;
    const int slot = talk->slot;
    if (type == CURLINFO_HEADER_OUT) {
        const QByteArray upper = line.left(9).toUpper();
        if (talk->inAuth) {
            // The answers to the server's AUTH LOGIN prompts are the user ID and the password.
            line = "*****";
        } else if (upper.startsWith("AUTH")) {
            talk->inAuth = true;
            line = line.split(' ').mid(0, 2).join(' ');
        }
        talk->lastCommand = upper.startsWith("MAIL FROM") ? "MAIL"
                          : upper.startsWith("RCPT TO") ? "RCPT" : upper.left(4);
        if (talk->lastCommand == "MAIL" && !talk->greeted) {
            // The slot's connection was open from its last mail: no greeting this time.
            talk->greeted = true;
            talk->post([kit, slot] { emit kit->OnEmailConnected(slot); });
        }
        line = "> " + line;
    } else {
        if (line.startsWith('4') || line.startsWith('5')) talk->errorReply = line;
        if (talk->inAuth && !line.startsWith("334")) talk->inAuth = false;
        if (line.startsWith("220") && !talk->greeted) {
            talk->greeted = true;
            talk->post([kit, slot] { emit kit->OnEmailConnected(slot); });
        } else if (line.startsWith("250") && talk->lastCommand == "MAIL") {
            talk->post([kit, slot] { emit kit->OnEmailMailFrom(slot); });
        } else if (line.startsWith("250") && talk->lastCommand == "RCPT") {
            talk->post([kit, slot] { emit kit->OnEMailValid(slot); });
        }
        line = "< " + line;
    }
    const QString shown = QString::fromUtf8(redact(line, *talk));
    talk->post([kit, slot, shown] { emit kit->OnDisplayMsg(slot, shown); });
    return 0;
}

struct Reader {
    const QByteArray* data;
    qsizetype at = 0;
};

size_t readMail(char* buffer, size_t size, size_t count, void* user)
{
    auto* reader = static_cast<Reader*>(user);
    const qsizetype n = std::min<qsizetype>(static_cast<qsizetype>(size * count),
                                            reader->data->size() - reader->at);
    memcpy(buffer, reader->data->constData() + reader->at, static_cast<size_t>(n));
    reader->at += n;
    return static_cast<size_t>(n);
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<std::atomic_bool*>(user)->load() ? 1 : 0;
}

} // namespace

const int TEmailServer::kNoTlsError = TEmailServer::kNetworkErrorBase + CURLE_USE_SSL_FAILED;

struct TEmailServer::Connection {
    CURL* curl = curl_easy_init();
    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection()
    {
        // Closing says QUIT on an open connection and waits for the answer, up to minutes with
        // a server that never gives one: that wait belongs to a thread nobody waits for.
        if (curl) std::thread([handle = curl] { curl_easy_cleanup(handle); }).detach();
    }
};

TEmailServer::TEmailServer(QObject* parent) : QObject(parent)
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    pool_.setMaxThreadCount(kMaxConnections);
}

TEmailServer::~TEmailServer()
{
    for (Slot& s : slots_)
        if (s.abort) s.abort->store(true);
    closeConnections();
    pool_.waitForDone();
}

QString TEmailServer::start(int count)
{
    if (content_.senderAddress.trimmed().isEmpty()) return QStringLiteral("보내는 사람 주소가 없습니다.");
    QString error;
    if (BuildMail(content_, QStringLiteral("check@localhost"), &error).isEmpty()) return error;
    for (Slot& s : slots_)
        if (s.abort) s.abort->store(true);
    closeConnections();
    slots_.assign(static_cast<size_t>(std::clamp(count, 0, kMaxConnections)), Slot{});
    for (Slot& s : slots_) s.tick = std::make_shared<std::atomic_int>(0);
    stopping_ = false;
    started_ = true;
    return {};
}

int TEmailServer::tick(int slot) const
{
    return slots_.at(static_cast<size_t>(slot)).tick->load();
}

bool TEmailServer::busy(int slot) const
{
    return slots_.at(static_cast<size_t>(slot)).busy;
}

void TEmailServer::post(int slot, quint64 generation, std::function<void()> what)
{
    QMetaObject::invokeMethod(this, [this, slot, generation, what = std::move(what)] {
        if (static_cast<size_t>(slot) < slots_.size() &&
            slots_[static_cast<size_t>(slot)].generation == generation && !stopping_)
            what();
    }, Qt::QueuedConnection);
}

void TEmailServer::sendOn(int slot, const QString& address)
{
    if (!started_ || stopping_ || slot < 0 || static_cast<size_t>(slot) >= slots_.size()) return;
    Slot& s = slots_[static_cast<size_t>(slot)];
    if (s.abort) s.abort->store(true);
    if (s.busy || !s.connection) s.connection = std::make_shared<Connection>(); // never two tasks on one
    if (s.address == address && s.generation > 0) ++s.retry;
    s.address = address;
    s.busy = true;
    s.abort = std::make_shared<std::atomic_bool>(false);
    const quint64 generation = ++s.generation;
    const auto abort = s.abort;
    const auto tick = s.tick;
    const auto connection = s.connection;
    ++running_;
    const Settings settings{account_, content_.senderAddress, caFile_, timeoutSeconds_};
    pool_.start([this, slot, generation, address, abort, tick, connection, content = content_, settings] {
        QString error;
        const QByteArray mail = BuildMail(content, address, &error);
        Outcome outcome = mail.isEmpty() ? Outcome{kNetworkErrorBase, error}
                                         : deliver(settings, *connection, slot, generation, address, mail, abort, tick);
        QMetaObject::invokeMethod(this, [this, slot, generation, address, outcome] {
            finished(slot, generation, address, outcome);
        }, Qt::QueuedConnection);
    });
}

TEmailServer::Outcome TEmailServer::deliver(const Settings& settings, Connection& connection, int slot,
                                            quint64 generation, const QString& address, const QByteArray& mail,
                                            const std::shared_ptr<std::atomic_bool>& abort,
                                            const std::shared_ptr<std::atomic_int>& tick)
{
    if (abort->load()) return {kNetworkErrorBase + CURLE_ABORTED_BY_CALLBACK, {}};
    CURL* curl = connection.curl;
    if (!curl) return {kNetworkErrorBase + CURLE_FAILED_INIT, {}};
    curl_easy_reset(curl); // the options of the last mail go; its open connection stays
    Talk talk;
    talk.kit = this;
    talk.slot = slot;
    talk.post = [this, slot, generation](std::function<void()> what) {
        post(slot, generation, std::move(what));
    };
    const SmtpAccount& account = settings.account;
    talk.secrets[0] = account.password.toUtf8();
    talk.secrets[1] = account.password.toUtf8().toBase64();
    talk.tick = tick.get();
    const QByteArray url = smtpUrl(account.server);
    const QByteArray user = account.userId.toUtf8();
    const QByteArray password = account.password.toUtf8();
    const QByteArray from = "<" + settings.senderAddress.trimmed().toUtf8() + ">";
    const QByteArray to = "<" + address.trimmed().toUtf8() + ">";
    const QByteArray ca = settings.caFile.toUtf8();
    curl_slist* rcpt = curl_slist_append(nullptr, to.constData());
    Reader reader{&mail};
    char errorBuffer[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    curl_easy_setopt(curl, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
    // The login and the mail go over TLS (STARTTLS, certificate checked); a server without it
    // gets nothing, not even the user ID, unless a plain login is allowed for it.
    curl_easy_setopt(curl, CURLOPT_USE_SSL,
                     static_cast<long>(account.allowPlainLogin ? CURLUSESSL_TRY : CURLUSESSL_ALL));
    if (!ca.isEmpty()) curl_easy_setopt(curl, CURLOPT_CAINFO, ca.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readMail);
    curl_easy_setopt(curl, CURLOPT_READDATA, &reader);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(mail.size()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(settings.timeoutSeconds));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, abort.get());
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, onProtocol);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &talk);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);

    const CURLcode rc = curl_easy_perform(curl);
    long reply = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply);
    // The options point into this frame (log, error buffer, recipients, mail): none may outlive
    // it, also not for the QUIT said when the connection closes later.
    curl_easy_reset(curl);
    curl_slist_free_all(rcpt);

    if (rc == CURLE_OK) return {};
    if (reply >= 400 && rc != CURLE_ABORTED_BY_CALLBACK) {
        // The server said no: its reply code and text, without the code in front.
        QByteArray text = talk.errorReply;
        text = text.mid(3).trimmed();
        if (text.size() > 4 && text[1] == '.' && text[3] == '.') text = text.mid(text.indexOf(' ') + 1);
        return {static_cast<int>(reply), QString::fromUtf8(text)};
    }
    if (rc == CURLE_USE_SSL_FAILED) return {kNoTlsError, {}};
    const QString detail = errorBuffer[0] ? QString::fromUtf8(errorBuffer) : QString();
    return {kNetworkErrorBase + static_cast<int>(rc), detail};
}

QString TEmailServer::errorText(int number, const QString& serverText)
{
    if (!serverText.isEmpty()) return serverText;
    if (number == kNoTlsError)
        return QStringLiteral("SMTP 서버가 암호화 연결(STARTTLS)을 지원하지 않아 아이디와 비밀번호를 보내지 않았습니다. "
                              "가게 안의 서버라면 Kelda.ini의 [SMTP] AllowPlainLogin=1 설정으로 "
                              "암호화 없는 로그인을 허용할 수 있습니다.");
    if (number > kNetworkErrorBase)
        return QString::fromUtf8(curl_easy_strerror(static_cast<CURLcode>(number - kNetworkErrorBase)));
    return QStringLiteral("SMTP 오류");
}

void TEmailServer::finished(int slot, quint64 generation, const QString& address, Outcome outcome)
{
    --running_;
    if (stopping_) {
        checkFinished();
        return;
    }
    if (static_cast<size_t>(slot) >= slots_.size()) return;
    Slot& s = slots_[static_cast<size_t>(slot)];
    if (s.generation != generation) return; // the slot has moved on
    s.busy = false;
    if (outcome.error == 0) {
        emit OnEmailSent(slot);
        emit OnEmailQuit(slot);
        return;
    }
    const QString text = errorText(outcome.error, outcome.text);
    emit OnDisplayMsg(slot, QStringLiteral("%1 [%2-%3]").arg(address).arg(outcome.error).arg(text));
    // A temporary refusal by the server is tried again here, twice at most.
    if (outcome.error >= 400 && outcome.error < 500 && s.retry < 2) {
        emit OnSendRetry(slot, QStringLiteral("Normal"));
        sendOn(slot, address);
        return;
    }
    emit OnEMailProcessed(slot, s.retry, -1, outcome.error, address, text);
}

void TEmailServer::resetSlot(int slot)
{
    if (slot < 0 || static_cast<size_t>(slot) >= slots_.size()) return;
    Slot& s = slots_[static_cast<size_t>(slot)];
    if (s.abort) s.abort->store(true);
    ++s.generation;
    if (s.busy) s.connection.reset(); // a task may still use it; an idle one serves the next address
    s.busy = false;
    s.retry = 0;
    s.address.clear();
    s.tick = std::make_shared<std::atomic_int>(0);
}

void TEmailServer::stop()
{
    if (!started_) return;
    stopping_ = true;
    for (Slot& s : slots_) {
        if (s.abort) s.abort->store(true);
        s.busy = false;
        s.address.clear();
    }
    closeConnections();
    checkFinished();
}

void TEmailServer::closeConnections()
{
    // Saying QUIT waits for the server: on a worker, never on the window's thread.
    for (Slot& s : slots_)
        if (s.connection) pool_.start([connection = std::move(s.connection)] {});
}

void TEmailServer::checkFinished()
{
    if (!stopping_ || running_ > 0) return;
    stopping_ = false;
    started_ = false;
    QMetaObject::invokeMethod(this, [this] { emit OnFinished(); }, Qt::QueuedConnection);
}

} // namespace kelda::messaging
