#pragma once
// The real HTTP server the download tests talk to (tests/fixtures/download_server.py on
// 127.0.0.1), the files it serves, the maker's signing key made for the test and the
// installation settings that point the program at both.
#include "downloads/transfer_meter.h"
#include "platform/ini_file.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QMap>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <sodium.h>

#include <stdexcept>

namespace kelda::test {

class DownloadServer {
public:
    // tls: HTTPS with a certificate made for the run, which no authority has signed.
    explicit DownloadServer(bool tls = false) : tls_(tls)
    {
        if (!root_.isValid())
            throw std::runtime_error("no temporary folder");
        QStringList args{QStringLiteral(KELDA_FIXTURES_DIR "/download_server.py"), root_.path()};
        if (tls) {
            const QString cert = keys_.filePath(QStringLiteral("cert.pem"));
            const QString key = keys_.filePath(QStringLiteral("key.pem"));
            QProcess openssl;
            openssl.setStandardOutputFile(QProcess::nullDevice());
            openssl.setStandardErrorFile(QProcess::nullDevice());
            openssl.start(QStringLiteral("openssl"), {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                                      "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1", "-keyout", key, "-out", cert});
            if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
                throw std::runtime_error("openssl makes no certificate");
            args << cert << key;
        }
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral("/usr/bin/python3"), args);
        if (!process_.waitForStarted(10000))
            throw std::runtime_error("the download server does not start");
        while (!process_.canReadLine())
            if (!process_.waitForReadyRead(10000))
                throw std::runtime_error("the download server tells no port");
        port_ = process_.readLine().trimmed().toInt();
        if (port_ <= 0)
            throw std::runtime_error("the download server tells no port");
    }
    ~DownloadServer()
    {
        process_.kill();
        process_.waitForFinished(5000);
    }
    DownloadServer(const DownloadServer&) = delete;
    DownloadServer& operator=(const DownloadServer&) = delete;

    QString base() const { return QStringLiteral("%1://127.0.0.1:%2").arg(tls_ ? "https" : "http").arg(port_); }
    QString url(const QString& path) const { return base() + path; }
    QString root() const { return root_.path(); }

    // A file the server serves at `path` ("/help/kelda.chm"); `how` adds the control file
    // ("302", "nolength", "slow", "cut") with its text.
    void serve(const QString& path, const QByteArray& content) const { write(path, content); }
    void behave(const QString& path, const QString& how, const QByteArray& text = {}) const
    {
        write(path + u'.' + how, text);
    }
    void remove(const QString& path) const { QFile::remove(root_.filePath(path.mid(1))); }

private:
    void write(const QString& path, const QByteArray& content) const
    {
        const QString file = root_.filePath(path.mid(1));
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
            throw std::runtime_error("cannot write a served file");
    }

    bool tls_;
    QTemporaryDir root_;
    QTemporaryDir keys_;
    QProcess process_;
    int port_ = 0;
};

// The maker's key pair, made for one test, and the list of files it signs: the update
// information at "/update/kelda.inf" with "[Files]" entries of name, version, size and SHA-256,
// and its signature beside it.
struct SigningKey {
    QByteArray publicKey = QByteArray(crypto_sign_PUBLICKEYBYTES, 0);
    QByteArray secretKey = QByteArray(crypto_sign_SECRETKEYBYTES, 0);
    mutable QByteArray update = "[Update]\nVersion=4\n";
    mutable QMap<QString, QByteArray> entries;

    SigningKey()
    {
        if (sodium_init() < 0)
            throw std::runtime_error("libsodium");
        crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey.data()), reinterpret_cast<unsigned char*>(secretKey.data()));
    }
    QByteArray sign(const QByteArray& content) const
    {
        QByteArray sig(crypto_sign_BYTES, 0);
        crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(content.constData()), static_cast<unsigned long long>(content.size()),
                             reinterpret_cast<const unsigned char*>(secretKey.constData()));
        return sig;
    }
    // Puts a file into the list (the file itself is not served).
    void list(const QString& name, const QByteArray& content, int version = 1) const
    {
        entries[name] = QByteArray::number(version) + ',' + QByteArray::number(content.size()) + ','
                        + QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex();
    }
    QByteArray listText() const
    {
        QByteArray text = update + "[Files]\n";
        for (auto it = entries.cbegin(); it != entries.cend(); ++it)
            text += it.key().toUtf8() + '=' + it.value() + '\n';
        return text;
    }
    // Serves the list and its signature (base64 text, as the maker publishes it).
    void publish(const DownloadServer& server, const QString& path = QStringLiteral("/update/kelda.inf")) const
    {
        const QByteArray text = listText();
        server.serve(path, text);
        server.serve(path + QStringLiteral(".sig"), sign(text).toBase64());
    }
    // The "[Update]" part of the list, published at once.
    void setUpdate(const DownloadServer& server, const QByteArray& text) const
    {
        update = text;
        publish(server);
    }
    // Serves the file at `path` ("/upfile/keldutil"), lists it under its file name and
    // publishes the list.
    void serveSigned(const DownloadServer& server, const QString& path, const QByteArray& content, int version = 1) const
    {
        server.serve(path, content);
        list(QFileInfo(path).fileName(), content, version);
        publish(server);
    }
};

// Points the installation at the server and, when given, the maker's public key.
inline void pointAt(const QString& homePath, const DownloadServer& server, const QByteArray& publicKey = {})
{
    IniFile ini(QDir(homePath).filePath(QStringLiteral("Kelda.ini")));
    ini.writeString(QStringLiteral("Maker"), QStringLiteral("UpdateServer"), server.base());
    if (!publicKey.isEmpty())
        ini.writeString(QStringLiteral("Maker"), QStringLiteral("UpdateKey"), QString::fromLatin1(publicKey.toHex()));
}

inline QByteArray readAll(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An installed program in "bin/" of the folder, with the content "installed version"; gives its
// path.
inline QString installProgram(const QString& folder)
{
    const QString dir = QDir(folder).filePath(QStringLiteral("bin"));
    QDir().mkpath(dir);
    const QString program = dir + QStringLiteral("/kelda");
    QFile installed(program);
    if (!installed.open(QIODevice::WriteOnly) || installed.write("installed version") != 17)
        throw std::runtime_error("cannot write the installed program");
    installed.close();
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return program;
}

// A small real set of postal rows with five-digit codes and road-name addresses, as the
// maker's server provides it.
inline QByteArray samplePostalCsv()
{
    return readAll(QStringLiteral(KELDA_FIXTURES_DIR "/zipcode_sample.csv"));
}

} // namespace kelda::test
