#pragma once
// Shared by the calendar tests: readable QString output, and data/kasi-lunar-months.txt read
// by the test itself, so that tests compare the program with the file rather than with what
// the build generated from it.
#include <QDate>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <ostream>
#include <stdexcept>
#include <vector>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace kelda::test {

struct KasiMonth {
    int year;
    int month;
    bool leap;
    QDate first;
    int length;
};

inline std::vector<KasiMonth> readKasiTableFile()
{
    QFile file(QStringLiteral(KELDA_SOURCE_DIR "/data/kasi-lunar-months.txt"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error("cannot open data/kasi-lunar-months.txt");
    std::vector<KasiMonth> months;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList f = line.split(u' ', Qt::SkipEmptyParts);
        if (f.size() != 5)
            throw std::runtime_error("malformed line: " + line.toStdString());
        months.push_back({f[0].toInt(), f[1].toInt(), f[2] == u"1", QDate::fromString(f[3], Qt::ISODate), f[4].toInt()});
    }
    return months;
}

} // namespace kelda::test
