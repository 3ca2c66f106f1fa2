#pragma once
// Shared by the maintenance tests: the whole content of a store as text, the data module's
// part in a restore, and archives written entry by entry.
#include "maintenance/backup.h"
#include "store/connection.h"
#include "store/dm.h"
#include "store/schema.h"
#include "zip_entry.h"

#include <QByteArray>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>

#include <sqlite3.h>
#include <zip.h>

namespace kelda::test {

// Every row of every table, in key order.
inline QString dumpStore(const QSqlDatabase& db)
{
    QString out;
    for (const TableDef& t : schemaTables()) {
        out += QStringLiteral("[%1]\n").arg(t.name);
        QSqlQuery q = store::exec(db, QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(t.name));
        while (q.next()) {
            for (int i = 0; i < q.record().count(); ++i)
                out += q.value(i).toString() + QLatin1Char('|');
            out += QLatin1Char('\n');
        }
    }
    return out;
}

inline maintenance::StoreHooks dmHooks(TDm& dm)
{
    return {[&dm] { dm.Disconnect(); }, [&dm] { dm.Reconnect(); }, {}};
}

// Statements run on a store file over a connection of their own, for damaging a store on
// purpose; false when SQLite refuses them.
inline bool tamperWithStore(const QString& path, const char* statements)
{
    sqlite3* db = nullptr;
    const bool done = sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK
                   && sqlite3_exec(db, statements, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return done;
}

// The index on customer numbers made to claim it indexes names: the store opens and reads as
// before, but the index's entries no longer match its table.
constexpr char kMisindexCustomerNumbers[] =
    "PRAGMA writable_schema=ON;"
    "UPDATE sqlite_schema SET sql = replace(sql, '(\"Gono\"', '(\"gName\"') WHERE name = 'Gomast_iGono';"
    "UPDATE sqlite_schema SET sql = replace(sql, '(Gono', '(gName') WHERE name = 'Gomast_iGono';"
    "PRAGMA writable_schema=OFF;";

struct ZipMember {
    QByteArray name;
    QByteArray data;
    bool link = false; // a symbolic link pointing at data
};

// Writes an archive with exactly these entries, names as given (unsafe ones included).
inline bool writeZip(const QString& path, const QList<ZipMember>& members)
{
    int code = 0;
    zip_t* za = zip_open(zipPath(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!za)
        return false;
    for (const ZipMember& m : members) {
        zip_source_t* src = zip_source_buffer(za, m.data.constData(), zip_uint64_t(m.data.size()), 0);
        const zip_int64_t i = zip_file_add(za, m.name.constData(), src, ZIP_FL_ENC_RAW);
        if (i < 0) {
            zip_source_free(src);
            zip_discard(za);
            return false;
        }
        if (m.link)
            zip_file_set_external_attributes(za, zip_uint64_t(i), 0, ZIP_OPSYS_UNIX, zip_uint32_t(0120000 | 0777) << 16); // a Unix symbolic link
    }
    return zip_close(za) == 0;
}

} // namespace kelda::test
