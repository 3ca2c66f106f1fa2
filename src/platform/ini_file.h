#pragma once
// Windows-style INI files ("Kelda.ini", "SaleInfo.ini"): [Section] lines followed by
// key=value lines. Section and key names match without regard to case, as on Windows.
// A missing, unreadable or malformed file reads as empty, so every caller gets its
// defaults; writing goes through QSaveFile so a crash never leaves half a file.
#include <QList>
#include <QString>
#include <QStringList>

namespace kelda {

class IniFile {
public:
    explicit IniFile(QString path);

    const QString& path() const { return path_; }
    bool exists() const;

    QString readString(const QString& section, const QString& key, const QString& def = {}) const;
    int readInteger(const QString& section, const QString& key, int def) const;
    bool readBool(const QString& section, const QString& key, bool def) const;
    bool hasKey(const QString& section, const QString& key) const;
    QStringList keys(const QString& section) const;

    // Each write re-reads the file, changes one value and saves it whole, so that two
    // screens writing different keys never undo each other.
    bool writeString(const QString& section, const QString& key, const QString& value);
    bool writeInteger(const QString& section, const QString& key, int value);
    bool writeBool(const QString& section, const QString& key, bool value);

private:
    struct Line {
        QString text;    // the line as read, for comments and blank lines
        QString section; // the section the line belongs to
        QString key;     // empty for a section header, comment or blank line
        QString value;
        bool header = false;
    };
    QList<Line> load() const;
    bool save(const QList<Line>& lines) const;
    static const Line* find(const QList<Line>& lines, const QString& section, const QString& key);

    QString path_;
};

} // namespace kelda
