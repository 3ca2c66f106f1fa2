#include "downloads/program_update.h"

#include "downloads/signature.h"
#include "platform/program_home.h"
#include "store/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>

namespace kelda::downloads {
namespace {

// The text between '=' and the end of the line, with C escapes for line breaks.
QString unescape(const QString& value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\' && i + 1 < value.size()) {
            const QChar n = value[++i];
            out.append(n == u'r' ? QChar(u'\r') : n == u'n' ? QChar(u'\n') : n);
        } else {
            out.append(value[i]);
        }
    }
    return out;
}

bool renameOver(const QString& from, const QString& to, QString* error)
{
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(from).toStdString()),
                            std::filesystem::path(QFile::encodeName(to).toStdString()), ec);
    if (ec && error)
        *error = QString::fromLocal8Bit(ec.message().c_str());
    return !ec;
}

} // namespace

QString UpgradeMessage()
{
    return QStringLiteral("\r\n[업데이트 내용] [버전 1.3.15.0]\r\n\r\n+ 자동 업데이트 기능 추가\r\n\r\n");
}

QString InfoFileName(const QString& programFileName)
{
    QString name = programFileName;
    if (name.endsWith(QLatin1String("exe")))
        name.chop(3);
    name = name.toLower();
    if (!name.endsWith(u'.'))
        name += u'.';
    return name + QStringLiteral("inf");
}

std::optional<UpdateInfo> ParseUpdateInfo(const QByteArray& text)
{
    // A small INI reader of our own: QSettings would need a file, and the values keep their
    // blanks and escapes as written.
    UpdateInfo info;
    bool haveVersion = false;
    QString section;
    for (QString line : QString::fromUtf8(text).split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        if (section.compare(QLatin1String("Update"), Qt::CaseInsensitive) != 0)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (key.compare(QLatin1String("Version"), Qt::CaseInsensitive) == 0) {
            info.version = value.toInt(&haveVersion);
        } else if (key.compare(QLatin1String("Message"), Qt::CaseInsensitive) == 0) {
            info.message = unescape(value);
        } else if (key.compare(QLatin1String("Files"), Qt::CaseInsensitive) == 0) {
            for (const QString& f : value.split(u',', Qt::SkipEmptyParts)) {
                const QString name = f.trimmed();
                // A listed file lands beside the program: a name only, never a path.
                if (!name.isEmpty() && !name.contains(u'/') && !name.contains(u'\\') && name != QLatin1String("..")
                    && name != QLatin1String("."))
                    info.files.append(name);
            }
        }
    }
    if (!haveVersion)
        return std::nullopt;
    return info;
}

DownloadResult DownloadSignedFile(const QString& url, const QString& target, const TransferEvents& events,
                                  const std::atomic_bool* stop, const QByteArray& publicKey)
{
    QByteArray signature;
    DownloadResult fetched = FetchBytes(url + QStringLiteral(".sig"), signature, events, stop);
    if (!fetched.ok) {
        fetched.error = QStringLiteral("서명 파일을 받을 수 없습니다: ") + fetched.error;
        return fetched;
    }
    const QByteArray key = publicKey.isEmpty() ? settings::UpdatePublicKey().toLatin1() : publicKey;
    return DownloadToFile(url, target, events,
                          [&](const QString& file) { return VerifyFileSignature(file, signature, key); }, stop);
}

std::optional<UpdateInfo> FetchUpdateInfo(const QString& programFileName, QString* error, const std::atomic_bool* stop)
{
    QByteArray text;
    const DownloadResult r = FetchBytes(ServerUrl(QStringLiteral("/update/") + InfoFileName(programFileName)), text, {}, stop);
    if (!r.ok) {
        if (error)
            *error = r.error;
        return std::nullopt;
    }
    auto info = ParseUpdateInfo(text);
    if (!info && error)
        *error = QStringLiteral("업데이트 정보 파일을 읽을 수 없습니다.");
    return info;
}

DownloadResult InstallProgramFile(const QString& programPath, const QString& fileName, const TransferEvents& events,
                                  const std::atomic_bool* stop)
{
    const QFileInfo program(programPath);
    const QString staged = program.absoluteDir().filePath(program.fileName() + QStringLiteral(".new"));
    DownloadResult r = DownloadSignedFile(ServerUrl(QStringLiteral("/upfile/") + fileName), staged, events, stop);
    if (!r.ok)
        return r;
    const auto fail = [&](const QString& why) {
        QFile::remove(staged);
        r.ok = false;
        r.error = why;
        return r;
    };
    if (!SaveProgramCopy(program.absolutePath(), program.fileName()))
        return fail(QStringLiteral("설치된 프로그램을 backup 폴더에 복사할 수 없습니다."));
    QFile::setPermissions(staged, QFile::permissions(programPath));
    QString why;
    if (!renameOver(staged, program.absoluteFilePath(), &why))
        return fail(QStringLiteral("새 프로그램을 설치할 수 없습니다: ") + why);
    return r;
}

} // namespace kelda::downloads
