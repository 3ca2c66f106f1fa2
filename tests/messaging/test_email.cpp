// Customer mail against a real SMTP server on 127.0.0.1 (aiosmtpd, tests/fixtures/smtp_server.py)
// that requires AUTH LOGIN, refuses chosen recipients, counts its open sessions and saves what
// it accepts; saved mails are read back by Python's own e-mail parser.
#include "messaging/email_run.h"
#include "messaging/mail_message.h"
#include "smtp_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <memory>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kelda::messaging;
using kelda::test::kPassword;
using kelda::test::kUser;
using kelda::test::SmtpServer;

namespace {

QJsonObject readMail(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(KELDA_FIXTURES_DIR "/read_mail.py"), path});
    p.waitForFinished();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

MailContent content()
{
    MailContent c;
    c.senderName = QStringLiteral("켈다 상점");
    c.senderAddress = QStringLiteral("shop@example.com");
    c.subject = QStringLiteral("가을 할인 안내");
    c.body = QStringLiteral("<p>고객님 안녕하세요</p>");
    return c;
}

// The test server offers no TLS: the runs that are about delivery allow the plain login.
SmtpAccount account(const SmtpServer& server)
{
    return {server.server(), kUser, kPassword, true};
}

QStringList addresses(int count, const QString& stem = QStringLiteral("customer"))
{
    QStringList list;
    for (int i = 1; i <= count; ++i) list << QStringLiteral("%1%2@example.com").arg(stem).arg(i);
    return list;
}

// Runs until the run reports its end; a run that never ends fails here.
void runToEnd(EmailRun& run)
{
    QSignalSpy done(&run, &EmailRun::finished);
    ASSERT_TRUE(done.wait(120000)) << "the run did not end";
    EXPECT_FALSE(run.running());
}

} // namespace

TEST(MailMessage, HeadersBodyAndAttachmentsReadBack)
{
    QTemporaryDir dir;
    QByteArray bytes;
    for (int i = 0; i < 256; ++i) bytes.append(char(i));
    bytes = bytes.repeated(7); // several base64 lines
    const QString attachment = dir.filePath(QStringLiteral("견적서.bin"));
    QFile f(attachment);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();

    struct Case {
        QString subject;
        bool html;
        const char* charset;
    };
    const Case cases[] = {
        {QStringLiteral("가을 할인 안내"), true, "euc-kr"},
        {QStringLiteral("가을 할인 안내 😀"), false, "utf-8"}, // an emoji CP949 cannot hold
    };
    for (const Case& c : cases) {
        MailContent mail = content();
        mail.subject = c.subject;
        mail.html = c.html;
        mail.attachments = {attachment};
        QString error;
        const QByteArray raw = BuildMail(mail, QStringLiteral("kim@example.com"), &error);
        ASSERT_FALSE(raw.isEmpty()) << error.toStdString();
        const QString path = dir.filePath(QStringLiteral("mail.eml"));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(raw);
        out.close();

        const QJsonObject parsed = readMail(path);
        EXPECT_EQ(parsed["subject"].toString(), c.subject);
        EXPECT_EQ(parsed["from"].toString(), QStringLiteral("켈다 상점 <shop@example.com>"));
        EXPECT_EQ(parsed["to"].toString(), QStringLiteral("kim@example.com"));
        EXPECT_EQ(parsed["mailer"].toString(), QString::fromLatin1(kMailer));
        EXPECT_EQ(parsed["charset"].toString(), QString::fromLatin1(c.charset));
        EXPECT_EQ(parsed["type"].toString(), c.html ? QStringLiteral("text/html") : QStringLiteral("text/plain"));
        EXPECT_EQ(parsed["body"].toString().trimmed(), mail.body);
        const QJsonArray files = parsed["attachments"].toArray();
        ASSERT_EQ(files.size(), 1);
        EXPECT_EQ(files[0].toObject()["name"].toString(), QStringLiteral("견적서.bin"));
        EXPECT_EQ(files[0].toObject()["hex"].toString().toLatin1(), bytes.toHex());
    }
}

TEST(MailMessage, UnreadableAttachmentIsAnError)
{
    MailContent mail = content();
    mail.attachments = {QStringLiteral("/nonexistent/file.pdf")};
    QString error;
    EXPECT_TRUE(BuildMail(mail, QStringLiteral("kim@example.com"), &error).isEmpty());
    EXPECT_TRUE(error.contains(QStringLiteral("file.pdf")));
}

TEST(EmailRun, MissingDataStopsBeforeAnythingIsSent)
{
    SmtpServer server;
    ASSERT_GT(server.port(), 0);
    struct Case {
        QStringList recipients;
        SmtpAccount account;
        MailContent content;
        QString message;
    };
    MailContent noSender = content();
    noSender.senderAddress.clear();
    const Case cases[] = {
        {{}, account(server), content(), QStringLiteral("발송할 인원이 없습니다.")},
        {addresses(2), {server.server(), kUser, QString()}, content(), QStringLiteral("SMTP 계정을 입력하세요.")},
        {addresses(2), {QStringLiteral("  "), kUser, kPassword}, content(), QStringLiteral("SMTP 계정을 입력하세요.")},
        {addresses(2), account(server), noSender, QStringLiteral("보내는 사람 메일 정보를 입력하세요.")},
    };
    for (const Case& c : cases) {
        EmailRun run;
        EXPECT_EQ(run.start(c.recipients, c.account, c.content), c.message);
        EXPECT_FALSE(run.running());
        EXPECT_TRUE(run.connections().isEmpty());
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(server.stats()["sessions"].toInt(), 0);
}

TEST(EmailRun, ThreeRecipientsThreeSlotsAndNoPasswordInTheLog)
{
    SmtpServer server;
    ASSERT_GT(server.port(), 0);
    EmailRun run;
    ASSERT_EQ(run.start(addresses(3), account(server), content()), QString());
    ASSERT_EQ(run.connections().size(), 3);
    EXPECT_EQ(run.connections()[0].state, QStringLiteral("Connecting..."));
    EXPECT_EQ(run.connections()[0].no, QStringLiteral("nil"));
    runToEnd(run);

    EXPECT_EQ(run.delivered().size(), 3);
    EXPECT_TRUE(run.failed().isEmpty());
    EXPECT_EQ(server.saved(), QStringList({QStringLiteral("customer1@example.com.eml"),
                                           QStringLiteral("customer2@example.com.eml"),
                                           QStringLiteral("customer3@example.com.eml")}));
    EXPECT_EQ(server.stats()["auth_failures"].toInt(), 0);
    const QJsonObject mail = readMail(server.savedPath(QStringLiteral("customer2@example.com")));
    EXPECT_EQ(mail["to"].toString(), QStringLiteral("customer2@example.com"));
    EXPECT_EQ(mail["subject"].toString(), content().subject);

    const QString log = run.log().join('\n');
    EXPECT_TRUE(log.contains(QStringLiteral("AUTH LOGIN")));
    EXPECT_FALSE(log.contains(kPassword));
    EXPECT_FALSE(log.contains(QString::fromLatin1(kPassword.toUtf8().toBase64())));
    EXPECT_LE(run.log().size(), EmailRun::kLogLines);
    // Only the two answers to the server's AUTH LOGIN prompts (user ID and password) are masked,
    // in each of the three sessions; the conversation after the login is shown as it went.
    const QStringList lines = run.log();
    EXPECT_EQ(lines.count(QStringLiteral("> *****")), 6) << log.toStdString();
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^< 235 "))).size(), 3) << log.toStdString();
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^> MAIL FROM:<shop@example\\.com>"))).size(), 3)
        << log.toStdString();
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(lines.contains(QStringLiteral("> RCPT TO:<customer%1@example.com>").arg(i))) << log.toStdString();
    EXPECT_EQ(lines.count(QStringLiteral("> DATA")), 3) << log.toStdString();
    for (const EmailSlot& slot : run.connections()) EXPECT_TRUE(slot.address.isEmpty());
}

TEST(EmailRun, FiftyRecipientsOverTwentyConnectionsWithRefusalsRetriesAndADrop)
{
    SmtpServer server;
    ASSERT_GT(server.port(), 0);
    QStringList recipients = addresses(47);
    recipients.insert(5, QStringLiteral("reject1@example.com"));
    recipients.insert(25, QStringLiteral("busy1@example.com"));
    recipients.insert(30, QStringLiteral("drop1@example.com"));
    EmailRun run;
    ASSERT_EQ(run.start(recipients, account(server), content()), QString());
    EXPECT_EQ(run.connections().size(), 20);
    EXPECT_EQ(run.waiting().size(), 30);
    runToEnd(run);

    const QJsonObject stats = server.stats();
    EXPECT_LE(stats["max_open"].toInt(), 20);
    EXPECT_GT(stats["max_open"].toInt(), 1);
    // A slot's connection carries its next addresses: a session a slot, plus one after each
    // refusal, deferral or drop (a failed mail closes its connection), never one a mail.
    EXPECT_LE(stats["sessions"].toInt(), 20 + 3);
    EXPECT_EQ(run.failed(), QStringList({QStringLiteral("reject1@example.com[550-No such user here]")}));
    EXPECT_EQ(run.delivered().size(), 49);
    EXPECT_EQ(server.saved().size(), 49);
    EXPECT_TRUE(QFile::exists(server.savedPath(QStringLiteral("busy1@example.com"))));
    EXPECT_TRUE(QFile::exists(server.savedPath(QStringLiteral("drop1@example.com"))));
    EXPECT_TRUE(run.waiting().isEmpty());
}

TEST(EmailRun, WrongPasswordFailsEveryRecipientWithTheServerReply)
{
    SmtpServer server;
    ASSERT_GT(server.port(), 0);
    EmailRun run;
    ASSERT_EQ(run.start(addresses(2), {server.server(), kUser, QStringLiteral("wrong"), true}, content()), QString());
    runToEnd(run);
    ASSERT_EQ(run.failed().size(), 2);
    for (const QString& line : run.failed()) EXPECT_TRUE(line.contains(QStringLiteral("[535-"))) << line.toStdString();
    EXPECT_TRUE(server.saved().isEmpty());
}

TEST(EmailRun, StopEndsTheRunAndLeavesTheRestUnsent)
{
    SmtpServer server;
    ASSERT_GT(server.port(), 0);
    EmailRun run;
    ASSERT_EQ(run.start(addresses(30), account(server), content()), QString());
    run.abort();
    runToEnd(run);
    EXPECT_EQ(run.waiting().size(), 10);
    EXPECT_LE(server.saved().size(), 20);
    for (const EmailSlot& slot : run.connections()) EXPECT_TRUE(slot.state.isEmpty());
}

// Without TLS the login is not given to the server at all unless the setting allows it; the run
// ends at the first refusal with the reason, which names the setting.
TEST(EmailRun, NoLoginToAServerWithoutTls)
{
    SmtpServer server;
    ASSERT_GT(server.port(), 0);
    EmailRun run;
    SmtpAccount plain = account(server);
    plain.allowPlainLogin = false;
    ASSERT_EQ(run.start(addresses(3), plain, content()), QString());
    runToEnd(run);
    EXPECT_TRUE(run.delivered().isEmpty());
    EXPECT_TRUE(server.saved().isEmpty());
    EXPECT_EQ(server.stats()["auth_attempts"].toInt(), 0) << "the server never saw the login";
    EXPECT_TRUE(run.notice().contains(QStringLiteral("[SMTP] AllowPlainLogin=1"))) << run.notice().toStdString();
    ASSERT_EQ(run.failed().size(), 1);
    EXPECT_TRUE(run.failed()[0].contains(QStringLiteral("AllowPlainLogin"))) << run.failed()[0].toStdString();
    const QString log = run.log().join('\n');
    EXPECT_FALSE(log.contains(QStringLiteral("> AUTH"))) << log.toStdString();
}

// A server that never answers QUIT holds nobody: the kit goes within a second once the run is
// over, and the goodbye is left to a thread nobody waits for.
TEST(EmailRun, GoingDoesNotWaitForAServerThatNeverAnswersQuit)
{
    SmtpServer server({QStringLiteral("--hang-quit")});
    ASSERT_GT(server.port(), 0);
    auto run = std::make_unique<EmailRun>();
    ASSERT_EQ(run->start(addresses(2), account(server), content()), QString());
    runToEnd(*run);
    EXPECT_EQ(run->delivered().size(), 2);
    QElapsedTimer clock;
    clock.start();
    run.reset();
    EXPECT_LT(clock.elapsed(), 1000);
}
