#include "downloads/program_update.h"

#include "downloads/signature.h"
#include "platform/program_home.h"
#include "store/settings.h"

#include <QCryptographicHash>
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

std::filesystem::path fsPath(const QString& path) { return std::filesystem::path(path.toStdU16String()); }

bool moveFile(const QString& from, const QString& to, QString* error)
{
    std::error_code ec;
    std::filesystem::rename(fsPath(from), fsPath(to), ec);
    if (ec && error)
        *error = QString::fromLocal8Bit(ec.message().c_str());
    return !ec;
}

// Puts `from` in the place of `to` in one step. Windows refuses to replace a program file
// that is running (the program replacing itself, a DLL it has loaded) but lets it be renamed:
// there the installed file first moves aside to "<name>.replaced", removed at the next start.
bool renameOver(const QString& from, const QString& to, QString* error)
{
#ifdef Q_OS_WIN
    if (QFileInfo::exists(to)) {
        const QString aside = to + QLatin1String(ReplacedSuffix);
        QFile::remove(aside); // left by an earlier update whose program has ended
        if (!moveFile(to, aside, error))
            return false;
        if (!moveFile(from, to, error)) {
            moveFile(aside, to, nullptr);
            return false;
        }
        QFile::remove(aside); // succeeds unless the file is in use
        return true;
    }
#endif
    return moveFile(from, to, error);
}

// A name the list may give a file: it lands beside the program, so a name only, never a path.
bool plainFileName(const QString& name)
{
    return !name.isEmpty() && !name.contains(u'/') && !name.contains(u'\\') && name != QLatin1String("..")
           && name != QLatin1String(".");
}

// "version,size,sha256"
std::optional<FileEntry> parseEntry(const QString& value)
{
    const QStringList parts = value.split(u',');
    if (parts.size() != 3)
        return std::nullopt;
    FileEntry e;
    bool versionOk = false, sizeOk = false;
    e.version = parts[0].trimmed().toInt(&versionOk);
    e.size = parts[1].trimmed().toLongLong(&sizeOk);
    const QByteArray hex = parts[2].trimmed().toLatin1().toLower();
    e.sha256 = QByteArray::fromHex(hex);
    if (!versionOk || !sizeOk || e.size < 0 || e.sha256.size() != 32 || e.sha256.toHex() != hex)
        return std::nullopt;
    return e;
}

DownloadResult refusal(const QString& why)
{
    DownloadResult r;
    r.refused = true;
    r.error = why;
    return r;
}

QString versionRefusal(const QString& name, int offered, int installed)
{
    return QStringLiteral("서버의 [%1] 버전 %2은(는) 설치된 버전 %3보다 새 버전이 아닙니다. 받지 않았습니다.")
        .arg(name)
        .arg(offered)
        .arg(installed);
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
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (section.compare(QLatin1String("Files"), Qt::CaseInsensitive) == 0) {
            if (!plainFileName(key))
                continue;
            if (const auto entry = parseEntry(value))
                info.entries.insert(key, *entry);
            continue;
        }
        if (section.compare(QLatin1String("Update"), Qt::CaseInsensitive) != 0)
            continue;
        if (key.compare(QLatin1String("Version"), Qt::CaseInsensitive) == 0) {
            info.version = value.toInt(&haveVersion);
        } else if (key.compare(QLatin1String("Message"), Qt::CaseInsensitive) == 0) {
            info.message = unescape(value);
        } else if (key.compare(QLatin1String("Files"), Qt::CaseInsensitive) == 0) {
            for (const QString& f : value.split(u',', Qt::SkipEmptyParts)) {
                const QString name = f.trimmed();
                if (plainFileName(name))
                    info.files.append(name);
            }
        }
    }
    if (!haveVersion)
        return std::nullopt;
    return info;
}

std::optional<UpdateInfo> FetchSignedList(const QString& path, QString* error, const std::atomic_bool* stop,
                                          const QByteArray& publicKey, bool* refused)
{
    if (refused)
        *refused = false;
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QByteArray text;
    const DownloadResult r = FetchBytes(ServerUrl(path), kInfoLimit, text, {}, stop);
    if (!r.ok)
        return fail(r.error);
    QByteArray signature;
    const DownloadResult s = FetchBytes(ServerUrl(path + QStringLiteral(".sig")), kSignatureLimit, signature, {}, stop);
    if (!s.ok)
        return fail(QStringLiteral("서명 파일을 받을 수 없습니다: ") + s.error);
    const QByteArray key = publicKey.isEmpty() ? settings::UpdatePublicKey().toLatin1() : publicKey;
    const QString why = VerifySignature(text, signature, key);
    if (refused)
        *refused = true; // from here on the server answered, but not as the maker would
    if (!why.isEmpty())
        return fail(why);
    auto info = ParseUpdateInfo(text);
    if (!info)
        return fail(QStringLiteral("업데이트 정보 파일을 읽을 수 없습니다."));
    if (refused)
        *refused = false;
    return info;
}

QString CheckFileAgainstEntry(const QString& file, const QString& name, const FileEntry& entry)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("받은 파일을 읽을 수 없습니다.");
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (f.size() != entry.size || !hash.addData(&f) || hash.result() != entry.sha256)
        return QStringLiteral("받은 파일 [%1]이(가) 서명된 목록의 파일과 다릅니다. 파일을 버렸습니다.").arg(name);
    return {};
}

DownloadResult DownloadListedFile(const UpdateInfo& list, const QString& name, int installedVersion,
                                  const QString& target, const TransferEvents& events, const std::atomic_bool* stop)
{
    const auto it = list.entries.constFind(name);
    if (it == list.entries.cend())
        return refusal(QStringLiteral("서명된 목록에 [%1]이(가) 없습니다. 받지 않았습니다.").arg(name));
    const FileEntry entry = *it;
    if (entry.version < installedVersion)
        return refusal(versionRefusal(name, entry.version, installedVersion));
    return DownloadToFile(
        ServerUrl(QStringLiteral("/upfile/") + name), target, events,
        [name, entry](const QString& file) { return CheckFileAgainstEntry(file, name, entry); }, stop, entry.size);
}

DownloadResult DownloadMakersFile(const QString& name, const QString& target, const TransferEvents& events,
                                  const std::atomic_bool* stop)
{
    QString why;
    bool refused = false;
    const auto list = FetchSignedList(QString::fromLatin1(kFileListPath), &why, stop, {}, &refused);
    if (!list) {
        DownloadResult r = refusal(why);
        r.refused = refused;
        return r;
    }
    DownloadResult r = DownloadListedFile(*list, name, settings::installedVersion(name), target, events, stop);
    if (r.ok)
        settings::setInstalledVersion(name, list->entries.value(name).version);
    return r;
}

std::optional<UpdateInfo> FetchUpdateInfo(const QString& programFileName, QString* error, const std::atomic_bool* stop)
{
    return FetchSignedList(QStringLiteral("/update/") + InfoFileName(programFileName), error, stop);
}

void RemoveReplacedFiles(const QString& programDir)
{
    const QDir dir(programDir);
    const QString pattern = QLatin1Char('*') + QLatin1String(ReplacedSuffix);
    for (const QString& name : dir.entryList({pattern}, QDir::Files | QDir::Hidden))
        QFile::remove(dir.filePath(name));
}

DownloadResult InstallUpdate(const QString& programPath, const UpdateInfo& info, const TransferEvents& events,
                             const std::atomic_bool* stop)
{
    const QFileInfo program(programPath);
    const QDir dir = program.absoluteDir();
    const QString programName = program.fileName();
    const QStringList names = info.files.isEmpty() ? QStringList{programName} : info.files;

    struct Staged {
        QString name, part, target;
        int version = 0;
        bool hadOld = false;
    };
    QList<Staged> staged;
    const auto dropStaged = [&staged] {
        for (const Staged& s : staged)
            QFile::remove(s.part);
    };

    // Every file comes in and is checked before anything installed is touched.
    for (const QString& name : names) {
        const bool isProgram = name == programName;
        const int installed = isProgram ? UpdateVersion + 1 : settings::installedVersion(name);
        Staged s{name, dir.filePath(name + QStringLiteral(".new")), dir.filePath(name)};
        s.version = info.entries.value(name).version;
        DownloadResult r = DownloadListedFile(info, name, installed, s.part, events, stop);
        if (!r.ok) {
            if (isProgram && r.refused && info.entries.contains(name) && s.version <= UpdateVersion)
                r.error = versionRefusal(name, s.version, UpdateVersion);
            dropStaged();
            return r;
        }
        staged.append(s);
    }

    // Then each installed file goes to "backup/" and the new one takes its place; a failure
    // puts back every file replaced so far.
    QList<Staged> replaced;
    const auto rollBack = [&](const QString& why) {
        for (auto it = replaced.crbegin(); it != replaced.crend(); ++it) {
            if (it->hadOld) {
                const QString back = it->target + QStringLiteral(".old");
                QFile::remove(back);
                if (QFile::copy(dir.filePath(QStringLiteral("backup/") + it->name), back))
                    renameOver(back, it->target, nullptr);
            } else {
                QFile::remove(it->target);
            }
        }
        dropStaged();
        DownloadResult r;
        r.error = why + QStringLiteral("\r설치된 파일은 모두 그대로 되돌렸습니다.");
        return r;
    };
    for (Staged& s : staged) {
        s.hadOld = QFile::exists(s.target);
        if (s.hadOld) {
            if (!SaveProgramCopy(dir.absolutePath(), s.name))
                return rollBack(QStringLiteral("설치된 [%1]을(를) backup 폴더에 복사할 수 없습니다.").arg(s.name));
            QFile::setPermissions(s.part, QFile::permissions(s.target));
        }
        QString why;
        if (!renameOver(s.part, s.target, &why))
            return rollBack(QStringLiteral("새 [%1]을(를) 설치할 수 없습니다: %2").arg(s.name, why));
        replaced.append(s);
    }
    for (const Staged& s : staged)
        if (s.name != programName)
            settings::setInstalledVersion(s.name, s.version);
    DownloadResult done;
    done.ok = true;
    return done;
}

} // namespace kelda::downloads
