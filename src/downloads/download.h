#pragma once
// Fetching one file from the maker's download server over HTTP(S) with libcurl. The body goes
// into a temporary file beside the target and replaces the target only when it is complete
// (and, where asked, verified), so a failed transfer never touches the target. A transfer
// reports what a transfer display shows: connection status lines, the data sent and received,
// the expected size and the bytes so far.
#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

namespace kelda::downloads {

// What a transfer reports while it runs, called on the thread that runs it.
struct TransferEvents {
    std::function<void(const QString&)> status;          // resolving, connecting, connected, ...
    std::function<void(const QByteArray&)> sent;         // headers and data as they go out
    std::function<void(const QByteArray&)> received;     // headers and data as they come in
    std::function<void(qint64 expected)> begun;          // Content-Length, 0 when none was sent
    std::function<void(qint64 bytesSoFar)> progress;
    std::function<void()> ended;
};

// Checks a complete download before it replaces the target: an empty text passes, any other
// text is the reason it fails (the file is then discarded).
using FileCheck = std::function<QString(const QString& downloadedFile)>;

// Upper bounds of what a transfer may bring: whatever a server sends beyond them ends the
// transfer as failed, so a hostile or broken server cannot fill the memory or the disk.
constexpr qint64 kInfoLimit = 64 * 1024;             // the update information and file list
constexpr qint64 kSignatureLimit = 4 * 1024;         // a signature (64 bytes, as hex or base64)
constexpr qint64 kPageLimit = 4 * 1024 * 1024;       // a web page of the services

struct DownloadResult {
    bool ok = false;
    QString error; // the status line of an HTTP answer that is not 200 ("HTTP/1.0 302 Found"),
                   // libcurl's text, or the check's reason
    int httpStatus = 0;
    bool refused = false; // complete, but the check refused it (and it was discarded)
    bool tooLarge = false; // the server sent, or announced, more than the limit allowed
};

// The request the maker's server expects: GET, Accept "text/html, */*", Content-Type
// "text/html", the old client's user agent, cookies accepted, redirects not followed (a
// redirect ends the transfer with its status line as the error), certificates verified.
// `stop` set from another thread ends the transfer as failed. `limit` (when not negative) is the
// most bytes the file may have: a larger announced length or body ends the transfer as failed.
// Blocks the calling thread.
DownloadResult DownloadToFile(const QString& url, const QString& target, const TransferEvents& events = {},
                              const FileCheck& check = {}, const std::atomic_bool* stop = nullptr,
                              qint64 limit = -1);

// A form posted with the given header lines ("Content-Type: ...\r\n" and so on); the answer's
// body in `body`, at most `limit` bytes. Redirects are not followed here either.
DownloadResult PostForm(const QString& url, const QByteArray& formData, const QString& headerLines, qint64 limit,
                        QByteArray& body, const TransferEvents& events = {}, const std::atomic_bool* stop = nullptr);

// A GET whose answer stays in memory (a page, a signature), at most `limit` bytes: each caller
// says how much its kind of answer may hold.
DownloadResult FetchBytes(const QString& url, qint64 limit, QByteArray& body, const TransferEvents& events = {},
                          const std::atomic_bool* stop = nullptr);

// The address of a path on the maker's server ("/help/kelda.chm").
QString ServerUrl(const QString& path);

// One transfer on a worker thread of its own, so that the window keeps painting and answering
// while it waits on the network. Signals arrive on the thread that made the job.
class TransferJob : public QObject {
    Q_OBJECT
public:
    using Work = std::function<DownloadResult(const TransferEvents&, const std::atomic_bool* stop)>;
    explicit TransferJob(Work work, QObject* parent = nullptr);
    ~TransferJob() override; // stops the transfer and waits for its thread

    void start();
    void stop();
    bool isRunning() const;
    // Starts the job and waits in a local event loop until it is done; gives its result.
    DownloadResult run();

signals:
    void status(const QString& text);
    void sent(const QByteArray& data);
    void received(const QByteArray& data);
    void begun(qint64 expected);
    void progress(qint64 bytesSoFar);
    void ended();
    void finished(const kelda::downloads::DownloadResult& result);

private:
    Work work_;
    std::atomic_bool stop_{false};
    QThread* thread_ = nullptr;
    DownloadResult result_;
    bool done_ = false;
};

} // namespace kelda::downloads

Q_DECLARE_METATYPE(kelda::downloads::DownloadResult)
