#pragma once
// Zip files read with libzip, as the tests look into the archives and spreadsheets the program
// writes.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <zip.h>

namespace kelda::test {

// libzip takes file names in UTF-8 on Windows, in the system's encoding elsewhere.
inline QByteArray zipPath(const QString& path)
{
#ifdef Q_OS_WIN
    return path.toUtf8();
#else
    return QFile::encodeName(path);
#endif
}

// One member (an .xlsx sheet, say): empty when the file or the member is not there.
inline QByteArray zipEntry(const QString& path, const char* entry)
{
    int code = 0;
    zip_t* za = zip_open(zipPath(path).constData(), ZIP_RDONLY, &code);
    if (!za)
        return {};
    QByteArray data;
    zip_stat_t st;
    if (zip_stat(za, entry, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) {
        if (zip_file_t* f = zip_fopen(za, entry, 0)) {
            data.resize(qsizetype(st.size));
            if (zip_fread(f, data.data(), st.size) != zip_int64_t(st.size))
                data.clear();
            zip_fclose(f);
        }
    }
    zip_discard(za);
    return data;
}

// The names of the members, in the archive's order.
inline QStringList zipNames(const QString& path)
{
    int code = 0;
    zip_t* za = zip_open(zipPath(path).constData(), ZIP_RDONLY, &code);
    if (!za)
        return {};
    QStringList names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i)
        names.append(QString::fromUtf8(zip_get_name(za, zip_uint64_t(i), 0)));
    zip_discard(za);
    return names;
}

// Every member that is a plain file name written into the folder; false when one fails.
inline bool unzipTo(const QString& path, const QString& folder)
{
    const QStringList names = zipNames(path);
    if (names.isEmpty())
        return false;
    for (const QString& name : names) {
        if (name.contains(u'/') || name.contains(u'\\'))
            return false;
        QFile out(QDir(folder).filePath(name));
        if (!out.open(QIODevice::WriteOnly) || out.write(zipEntry(path, name.toUtf8().constData())) < 0)
            return false;
    }
    return true;
}

} // namespace kelda::test
