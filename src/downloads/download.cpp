#include "downloads/download.h"

#include "store/settings.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QThread>

#include <curl/curl.h>

#include <filesystem>
#include <mutex>

namespace kelda::downloads {
namespace {

void initCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The state one transfer's callbacks share.
struct Transfer {
    const TransferEvents* events = nullptr;
    const std::atomic_bool* stop = nullptr;
    QFile* file = nullptr;     // the body goes here, or
    QByteArray* body = nullptr; // here
    QByteArray statusLine;     // of the last answer
    int status = 0;
    bool headersDone = false;
    bool writeFailed = false;
    qint64 limit = -1;        // most bytes the body may have; negative: no limit
    qint64 received = 0;
    bool tooLarge = false;
    curl_off_t lastReported = -1;
    CURL* curl = nullptr;
};

size_t onHeader(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const QByteArray line(data, static_cast<qsizetype>(size * count));
    if (line.startsWith("HTTP/")) {
        t->statusLine = line.trimmed();
        const QList<QByteArray> parts = t->statusLine.split(' ');
        t->status = parts.size() > 1 ? parts[1].toInt() : 0;
        t->headersDone = false;
    } else if (line.trimmed().isEmpty() && t->status >= 200 && !t->headersDone) {
        // The answer's headers are complete: its length is known now, if it has one.
        t->headersDone = true;
        curl_off_t length = -1;
        curl_easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (t->status < 300 && t->limit >= 0 && length > t->limit) {
            t->tooLarge = true; // announced too large: not one byte of it is taken
            return 0;
        }
        if (t->status < 300 && t->events->begun)
            t->events->begun(length > 0 ? static_cast<qint64>(length) : 0);
    }
    return size * count;
}

size_t onBody(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (t->status < 200 || t->status >= 300)
        return 0; // a redirect or an error page is not the file: end here
    if (t->limit >= 0 && t->received + static_cast<qint64>(n) > t->limit) {
        t->tooLarge = true;
        return 0;
    }
    t->received += static_cast<qint64>(n);
    if (t->file) {
        if (t->file->write(data, static_cast<qint64>(n)) != static_cast<qint64>(n)) {
            t->writeFailed = true;
            return 0;
        }
    } else if (t->body) {
        t->body->append(data, static_cast<qsizetype>(n));
    }
    return n;
}

int onDebug(CURL*, curl_infotype type, char* data, size_t size, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const QByteArray bytes(data, static_cast<qsizetype>(size));
    switch (type) {
    case CURLINFO_TEXT:
        if (t->events->status)
            t->events->status(QString::fromLocal8Bit(bytes).trimmed());
        break;
    case CURLINFO_HEADER_OUT:
    case CURLINFO_DATA_OUT:
        if (t->events->sent)
            t->events->sent(bytes);
        break;
    case CURLINFO_HEADER_IN:
    case CURLINFO_DATA_IN:
        if (t->events->received)
            t->events->received(bytes);
        break;
    default:
        break;
    }
    return 0;
}

int onProgress(void* user, curl_off_t, curl_off_t now, curl_off_t, curl_off_t)
{
    auto* t = static_cast<Transfer*>(user);
    if (t->stop && t->stop->load())
        return 1;
    if (now != t->lastReported && t->headersDone && t->status >= 200 && t->status < 300) {
        t->lastReported = now;
        if (t->events->progress)
            t->events->progress(static_cast<qint64>(now));
    }
    return 0;
}

// One request on a new handle: GET when form is null, else POST of the form.
DownloadResult perform(const QString& url, const QByteArray* form, const QString& headerLines, Transfer& t)
{
    initCurl();
    DownloadResult result;
    CURL* curl = curl_easy_init();
    if (!curl) {
        result.error = QStringLiteral("libcurl을 시작할 수 없습니다.");
        return result;
    }
    t.curl = curl;
    char errorText[CURL_ERROR_SIZE] = {};
    const QByteArray address = url.toUtf8();
    curl_slist* headers = nullptr;
    const QStringList extra = headerLines.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
    if (form) {
        for (const QString& h : extra)
            headers = curl_slist_append(headers, h.toUtf8().constData());
    } else {
        headers = curl_slist_append(headers, "Accept: text/html, */*");
        headers = curl_slist_append(headers, "Content-Type: text/html");
    }
    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Mozilla/3.0 (compatible; Indy Library)");
    curl_easy_setopt(curl, CURLOPT_COOKIEFILE, ""); // cookies accepted for the transfer
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    // A server that stops sending ends the transfer instead of holding the dialog forever.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, onDebug);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &t);
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    if (form) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, form->constData());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(form->size()));
    }

    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    result.httpStatus = static_cast<int>(status);
    if (t.status >= 300 || (t.status != 0 && t.status < 200)) {
        result.error = QString::fromLatin1(t.statusLine);
    } else if (t.tooLarge) {
        result.tooLarge = true;
        result.error = QStringLiteral("받는 자료가 허용된 크기(%1 바이트)를 넘어 받기를 멈췄습니다.").arg(t.limit);
    } else if (code != CURLE_OK) {
        if (t.stop && t.stop->load())
            result.error = QStringLiteral("전송을 중지했습니다.");
        else if (t.writeFailed)
            result.error = QStringLiteral("받은 자료를 저장할 수 없습니다.");
        else
            result.error = QString::fromLocal8Bit(errorText[0] ? errorText : curl_easy_strerror(code));
    } else {
        result.ok = true;
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    if (t.events->ended)
        t.events->ended();
    return result;
}

} // namespace

QString ServerUrl(const QString& path)
{
    return settings::UpdateServerAddress() + (path.startsWith(u'/') ? path : u'/' + path);
}

DownloadResult DownloadToFile(const QString& url, const QString& target, const TransferEvents& events,
                              const FileCheck& check, const std::atomic_bool* stop, qint64 limit)
{
    const QFileInfo info(target);
    QTemporaryFile part(info.absoluteDir().filePath(info.fileName() + QStringLiteral(".XXXXXX.part")));
    if (!part.open()) {
        DownloadResult r;
        r.error = QStringLiteral("임시 파일을 만들 수 없습니다: ") + part.errorString();
        return r;
    }
    Transfer t;
    t.events = &events;
    t.stop = stop;
    t.file = &part;
    t.limit = limit;
    DownloadResult r = perform(url, nullptr, {}, t);
    if (!r.ok)
        return r; // the part file goes with its object; the target is untouched
    if (!part.flush()) {
        r.ok = false;
        r.error = QStringLiteral("받은 자료를 저장할 수 없습니다.");
        return r;
    }
    part.close();
    if (check) {
        const QString reason = check(part.fileName());
        if (!reason.isEmpty()) {
            r.ok = false;
            r.refused = true;
            r.error = reason;
            return r;
        }
    }
    // The complete file takes the target's place in one step.
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(part.fileName()).toStdString()),
                            std::filesystem::path(QFile::encodeName(info.absoluteFilePath()).toStdString()), ec);
    if (ec) {
        r.ok = false;
        r.error = QString::fromLocal8Bit(ec.message().c_str());
        return r;
    }
    part.setAutoRemove(false);
    return r;
}

DownloadResult PostForm(const QString& url, const QByteArray& formData, const QString& headerLines, qint64 limit,
                        QByteArray& body, const TransferEvents& events, const std::atomic_bool* stop)
{
    Transfer t;
    t.limit = limit;
    t.events = &events;
    t.stop = stop;
    t.body = &body;
    body.clear();
    return perform(url, &formData, headerLines, t);
}

DownloadResult FetchBytes(const QString& url, qint64 limit, QByteArray& body, const TransferEvents& events,
                          const std::atomic_bool* stop)
{
    Transfer t;
    t.limit = limit;
    t.events = &events;
    t.stop = stop;
    t.body = &body;
    body.clear();
    return perform(url, nullptr, {}, t);
}

// ---- TransferJob ------------------------------------------------------------------------------

TransferJob::TransferJob(Work work, QObject* parent) : QObject(parent), work_(std::move(work))
{
    qRegisterMetaType<kelda::downloads::DownloadResult>();
}

TransferJob::~TransferJob()
{
    if (thread_) {
        stop_ = true;
        thread_->wait();
        delete thread_;
    }
}

void TransferJob::start()
{
    if (isRunning())
        return;
    if (thread_) {
        thread_->wait();
        delete thread_;
    }
    stop_ = false;
    done_ = false;
    thread_ = QThread::create([this] {
        TransferEvents e;
        e.status = [this](const QString& s) { emit status(s); };
        e.sent = [this](const QByteArray& d) { emit sent(d); };
        e.received = [this](const QByteArray& d) { emit received(d); };
        e.begun = [this](qint64 n) { emit begun(n); };
        e.progress = [this](qint64 n) { emit progress(n); };
        e.ended = [this] { emit ended(); };
        result_ = work_(e, &stop_);
    });
    connect(thread_, &QThread::finished, this, [this] {
        done_ = true;
        emit finished(result_);
    });
    thread_->start();
}

void TransferJob::stop()
{
    stop_ = true;
}

bool TransferJob::isRunning() const
{
    return thread_ && !done_;
}

DownloadResult TransferJob::run()
{
    QEventLoop loop;
    connect(this, &TransferJob::finished, &loop, &QEventLoop::quit);
    start();
    if (!done_)
        loop.exec();
    return result_;
}

} // namespace kelda::downloads
