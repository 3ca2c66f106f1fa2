#pragma once
// The local SMTP server of the mail tests (tests/fixtures/smtp_server.py): AUTH LOGIN with
// kUser/kPassword, refusals chosen by the recipient's name, open sessions counted, accepted
// mails saved one file per recipient.
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace kelda::test {

inline const QString kUser = QStringLiteral("shop");
inline const QString kPassword = QStringLiteral("s3cr3t-Pass!");

class SmtpServer {
public:
    // options: further arguments of the server ("--hang-quit").
    explicit SmtpServer(const QStringList& options = {})
    {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral("/usr/bin/python3"),
                       QStringList{QStringLiteral(KELDA_FIXTURES_DIR "/smtp_server.py"), dir_.path(), kUser, kPassword}
                           + options);
        while (process_.state() != QProcess::NotRunning && !process_.canReadLine())
            process_.waitForReadyRead(1000);
        const QByteArray line = process_.readLine().trimmed();
        if (line.startsWith("PORT ")) port_ = line.mid(5).toInt();
    }
    ~SmtpServer()
    {
        process_.kill();
        process_.waitForFinished();
    }
    int port() const { return port_; }
    QString server() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }
    QJsonObject stats() const
    {
        QFile f(dir_.filePath(QStringLiteral("stats.json")));
        f.open(QIODevice::ReadOnly);
        return QJsonDocument::fromJson(f.readAll()).object();
    }
    QStringList saved() const
    {
        return QDir(dir_.path()).entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name);
    }
    QString savedPath(const QString& recipient) const { return dir_.filePath(recipient + ".eml"); }

private:
    QTemporaryDir dir_;
    QProcess process_;
    int port_ = 0;
};

} // namespace kelda::test
