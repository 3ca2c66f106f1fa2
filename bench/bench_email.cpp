// A customer mailing of 1,000 recipients to a local SMTP server (aiosmtpd on 127.0.0.1, AUTH
// LOGIN, every recipient accepted, nothing written to disk) as the e-mail screen sends it: the
// mailing run over up to 20 connections, each kept for its slot's next mails. The baseline, in the same run,
// is the plain way: one libcurl handle reused for all 1,000 mails over one connection, the
// same AUTH and the same message bytes from the same builder. Run twice: against the local
// server as it is, and with its replies held back 5 ms, as a server across a network answers.
#include "ratio_reporter.h"

#include "messaging/email_run.h"
#include "messaging/mail_message.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include <sys/resource.h>
#include <unistd.h>

using namespace kelda;
using namespace kelda::messaging;

namespace {

constexpr int kRecipients = 1000;
const QString kUser = QStringLiteral("shop");
const QString kPassword = QStringLiteral("bench-Pass!9");

double ms(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// The benchmark's own server process; its counters are read from the stats file it keeps.
class Sink {
public:
    explicit Sink(int delayMs)
    {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral("/usr/bin/python3"),
                       {QStringLiteral(KELDA_SOURCE_DIR "/tests/fixtures/smtp_server.py"), dir_.path(), kUser, kPassword,
                        QStringLiteral("--count-only"), QStringLiteral("--delay-ms"), QString::number(delayMs)});
        while (process_.state() != QProcess::NotRunning && !process_.canReadLine())
            process_.waitForReadyRead(1000);
        const QByteArray line = process_.readLine().trimmed();
        if (line.startsWith("PORT ")) port_ = line.mid(5).toInt();
    }
    ~Sink()
    {
        process_.kill();
        process_.waitForFinished();
    }
    int port() const { return port_; }
    // The CPU time the server has used so far, in seconds (Linux).
    double cpuSeconds() const
    {
        QFile f(QStringLiteral("/proc/%1/stat").arg(process_.processId()));
        if (!f.open(QIODevice::ReadOnly)) return 0;
        const QByteArray text = f.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 13) return 0;
        return (fields[11].toDouble() + fields[12].toDouble()) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    QString server() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }
    QJsonObject stats() const
    {
        QFile f(statsPath());
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }
    // The counters once every session has closed (the server writes them as sessions end).
    QJsonObject settledStats() const
    {
        for (int i = 0; i < 500; ++i) {
            const QJsonObject s = stats();
            if (!s.isEmpty() && s["open"].toInt() == 0) return s;
            QThread::msleep(10);
        }
        return stats();
    }

private:
    QString statsPath() const { return dir_.filePath(QStringLiteral("stats.json")); }
    QTemporaryDir dir_;
    QProcess process_;
    int port_ = 0;
};

struct Mailing {
    QTemporaryDir dir;
    MailContent content;
    QStringList recipients;
};

// A shop's usual mailing: a Korean HTML notice and a small coupon image.
Mailing& mailing()
{
    static Mailing m = [] {
        Mailing made;
        made.content.senderName = QStringLiteral("켈다 상점");
        made.content.senderAddress = QStringLiteral("shop@example.com");
        made.content.subject = QStringLiteral("12월 고객 감사 할인 안내");
        QString body = QStringLiteral("<html><body><h2>고객님 안녕하세요</h2>");
        for (int i = 0; i < 20; ++i)
            body += QStringLiteral("<p>한 해 동안 저희 가게를 찾아 주셔서 감사합니다. 12월 한 달 동안 전 품목 10% 할인을 "
                                   "드립니다. (%1)</p>").arg(i + 1);
        made.content.body = body + QStringLiteral("</body></html>");
        made.content.html = true;
        QByteArray image;
        for (int i = 0; i < 24 * 1024; ++i) image.append(char((i * 131 + 7) % 256));
        const QString coupon = made.dir.filePath(QStringLiteral("할인쿠폰.png"));
        QFile f(coupon);
        if (f.open(QIODevice::WriteOnly)) f.write(image);
        made.content.attachments = {coupon};
        for (int i = 1; i <= kRecipients; ++i)
            made.recipients << QStringLiteral("customer%1@example.com").arg(i);
        return made;
    }();
    return m;
}

// The mailing run as the screen drives it; timed until the last recipient is handled (the
// screen's once-a-second check that ends the run is waited for, untimed).
struct ProgramResult {
    double ms = -1;
    qsizetype delivered = 0;
    qsizetype failed = 0;
};
ProgramResult programRun(const QString& server)
{
    EmailRun run;
    ProgramResult result;
    QEventLoop loop;
    std::chrono::steady_clock::time_point start;
    QObject::connect(&run, &EmailRun::listsChanged, &loop, [&] {
        if (result.ms < 0 && run.delivered().size() + run.failed().size() >= kRecipients)
            result.ms = ms(start);
    });
    QObject::connect(&run, &EmailRun::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    start = std::chrono::steady_clock::now();
    const QString error = run.start(mailing().recipients, {server, kUser, kPassword, true}, mailing().content);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "bench_email: %s\n", qPrintable(error));
        return result;
    }
    loop.exec();
    result.delivered = run.delivered().size();
    result.failed = run.failed().size();
    return result;
}

struct Reader {
    const QByteArray* data;
    qsizetype at = 0;
};
size_t readMail(char* buffer, size_t size, size_t count, void* user)
{
    auto* reader = static_cast<Reader*>(user);
    const qsizetype n = std::min<qsizetype>(static_cast<qsizetype>(size * count), reader->data->size() - reader->at);
    std::memcpy(buffer, reader->data->constData() + reader->at, static_cast<size_t>(n));
    reader->at += n;
    return static_cast<size_t>(n);
}

// The plain loop: one easy handle, so libcurl keeps its one connection (and its login) for
// every mail; each mail built by the same builder. Gives the mails sent.
int curlLoop(const QString& server, double* elapsed)
{
    const auto start = std::chrono::steady_clock::now();
    CURL* curl = curl_easy_init();
    const QByteArray url = "smtp://" + server.toUtf8();
    const QByteArray user = kUser.toUtf8(), password = kPassword.toUtf8();
    const QByteArray from = "<" + mailing().content.senderAddress.toUtf8() + ">";
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    curl_easy_setopt(curl, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
    curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readMail);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 200L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    int sent = 0;
    for (const QString& address : mailing().recipients) {
        QString error;
        const QByteArray mail = BuildMail(mailing().content, address, &error);
        const QByteArray to = "<" + address.toUtf8() + ">";
        curl_slist* rcpt = curl_slist_append(nullptr, to.constData());
        Reader reader{&mail};
        curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
        curl_easy_setopt(curl, CURLOPT_READDATA, &reader);
        curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(mail.size()));
        if (curl_easy_perform(curl) == CURLE_OK) ++sent;
        curl_slist_free_all(rcpt);
    }
    *elapsed = ms(start);
    curl_easy_cleanup(curl); // QUIT: after the last mail has been accepted
    return sent;
}

// The CPU time of this whole process (every thread) so far, in seconds.
double processCpuSeconds()
{
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(use.ru_utime) + seconds(use.ru_stime);
}

struct Figures {
    QJsonObject program, baseline;
    double programMs = 0, baselineMs = 0;
};
std::map<int, Figures> figures; // by the server's reply delay

// Alternates the two, each against a fresh server, so that both meet the same machine state.
// The argument holds back every server reply by that many milliseconds.
void BM_Mail1000Recipients(benchmark::State& state)
{
    const int delayMs = static_cast<int>(state.range(0));
    Figures& fig = figures[delayMs];
    std::vector<double> a, b, serverA, serverB, clientA, clientB;
    for (auto _ : state) {
        {
            Sink sink(delayMs);
            if (sink.port() == 0) {
                state.SkipWithError("the SMTP server did not start");
                return;
            }
            const double cpu = processCpuSeconds();
            const ProgramResult r = programRun(sink.server());
            clientA.push_back(processCpuSeconds() - cpu);
            fig.program = sink.settledStats();
            serverA.push_back(sink.cpuSeconds());
            if (r.ms < 0 || r.delivered != kRecipients || fig.program["messages"].toInt() != kRecipients) {
                state.SkipWithError("the mailing run did not deliver every mail");
                return;
            }
            a.push_back(r.ms);
        }
        {
            Sink sink(delayMs);
            double elapsed = 0;
            const double cpu = processCpuSeconds();
            const int sent = curlLoop(sink.server(), &elapsed);
            clientB.push_back(processCpuSeconds() - cpu);
            fig.baseline = sink.settledStats();
            serverB.push_back(sink.cpuSeconds());
            if (sent != kRecipients || fig.baseline["messages"].toInt() != kRecipients) {
                state.SkipWithError("the libcurl loop did not deliver every mail");
                return;
            }
            b.push_back(elapsed);
        }
    }
    const bench::Medians m = bench::reportMedians(state, a, b);
    fig.programMs = m.program;
    fig.baselineMs = m.baseline;
    state.counters["mails_per_s"] = kRecipients / (m.program / 1000);
    state.counters["curl_mails_per_s"] = kRecipients / (m.baseline / 1000);
    // What the one-threaded server spent, to tell a busy server from a slow client.
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    state.counters["server_cpu_s"] = median(serverA);
    state.counters["curl_server_cpu_s"] = median(serverB);
    // And what the sender spent (the program's run includes its untimed last second of waiting).
    state.counters["client_cpu_s"] = median(clientA);
    state.counters["curl_client_cpu_s"] = median(clientB);
}
// 0: the local server as it is; 5: as if it answered over a 5 ms link.
BENCHMARK(BM_Mail1000Recipients)->Arg(0)->Arg(5)->Iterations(3)->Unit(benchmark::kSecond);

void printStats(const char* label, const QJsonObject& s)
{
    std::printf("%-28s sessions %d, at most %d open, %d mails, %lld bytes, %d failed logins\n", label,
                s["sessions"].toInt(), s["max_open"].toInt(), s["messages"].toInt(),
                static_cast<long long>(s["bytes"].toDouble()), s["auth_failures"].toInt());
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QCoreApplication app(argc, argv);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const auto& [delayMs, fig] : figures) {
        std::printf("\nServer replies held back %d ms; last run, as the server counted it:\n", delayMs);
        printStats("mailing run (20 sessions)", fig.program);
        printStats("libcurl loop (1 connection)", fig.baseline);
        if (fig.programMs > 0 && fig.baselineMs > 0)
            std::printf("%-44s %6.2fx  (%.0f ms against %.0f ms; goal below 1x: %s)\n",
                        "1,000 mails, 20 connections vs libcurl loop", fig.programMs / fig.baselineMs,
                        fig.programMs, fig.baselineMs, fig.programMs < fig.baselineMs ? "met" : "missed");
    }
    curl_global_cleanup();
    return 0;
}
