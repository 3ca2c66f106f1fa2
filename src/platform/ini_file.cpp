#include "platform/ini_file.h"

#include "text/cp949.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace kelda {

IniFile::IniFile(QString path) : path_(std::move(path)) {}

bool IniFile::exists() const
{
    return QFileInfo(path_).isFile();
}

QList<IniFile::Line> IniFile::load() const
{
    QList<Line> lines;
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    const QByteArray raw = file.read(4 * 1024 * 1024); // an INI file is small; never read a runaway file whole
    // Files written by hand on a Korean Windows are CP949; ours are UTF-8.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(raw);
    if (utf8.hasError())
        text = cp949::decode(raw);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    QString section;
    const QStringList rows = text.split(u'\n');
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QString row = rows[i];
        if (row.endsWith(u'\r'))
            row.chop(1);
        if (i == rows.size() - 1 && row.isEmpty())
            break;
        Line line;
        line.text = row;
        const QString trimmed = row.trimmed();
        if (trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
            section = trimmed.mid(1, trimmed.size() - 2).trimmed();
            line.header = true;
        } else if (!trimmed.startsWith(u';') && trimmed.contains(u'=')) {
            const qsizetype eq = trimmed.indexOf(u'=');
            line.key = trimmed.left(eq).trimmed();
            line.value = trimmed.mid(eq + 1).trimmed();
        }
        line.section = section;
        lines.append(line);
    }
    return lines;
}

const IniFile::Line* IniFile::find(const QList<Line>& lines, const QString& section, const QString& key)
{
    for (const Line& l : lines)
        if (!l.header && !l.key.isEmpty() && l.section.compare(section, Qt::CaseInsensitive) == 0
            && l.key.compare(key, Qt::CaseInsensitive) == 0)
            return &l;
    return nullptr;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const
{
    const QList<Line> lines = load();
    const Line* l = find(lines, section, key);
    return l ? l->value : def;
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const
{
    const QString s = readString(section, key);
    bool ok = false;
    const int v = s.toInt(&ok);
    return ok ? v : def;
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const
{
    const QString s = readString(section, key);
    bool ok = false;
    const int v = s.toInt(&ok);
    return ok ? v != 0 : def;
}

bool IniFile::hasKey(const QString& section, const QString& key) const
{
    const QList<Line> lines = load();
    return find(lines, section, key) != nullptr;
}

QStringList IniFile::keys(const QString& section) const
{
    QStringList out;
    for (const Line& l : load())
        if (!l.header && !l.key.isEmpty() && l.section.compare(section, Qt::CaseInsensitive) == 0)
            out.append(l.key);
    return out;
}

bool IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    QList<Line> lines = load();
    for (Line& l : lines) {
        if (!l.header && !l.key.isEmpty() && l.section.compare(section, Qt::CaseInsensitive) == 0
            && l.key.compare(key, Qt::CaseInsensitive) == 0) {
            l.value = value;
            l.text = l.key + u'=' + value;
            return save(lines);
        }
    }
    // Append to the section, or start the section at the end of the file.
    qsizetype insertAt = -1;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].section.compare(section, Qt::CaseInsensitive) == 0)
            insertAt = i + 1;
    Line line;
    line.section = section;
    line.key = key;
    line.value = value;
    line.text = key + u'=' + value;
    if (insertAt < 0) {
        Line header;
        header.header = true;
        header.section = section;
        header.text = u'[' + section + u']';
        lines.append(header);
        lines.append(line);
    } else {
        // Keep blank lines that close the section after the new key.
        while (insertAt > 0 && lines[insertAt - 1].text.trimmed().isEmpty() && !lines[insertAt - 1].header)
            --insertAt;
        lines.insert(insertAt, line);
    }
    return save(lines);
}

bool IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::save(const QList<Line>& lines) const
{
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QString text;
    for (const Line& l : lines) {
        text += l.text;
        text += QStringLiteral("\r\n");
    }
    file.write(text.toUtf8());
    return file.commit();
}

} // namespace kelda
