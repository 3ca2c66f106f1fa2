// kelda-migrate: copies a whole store between the SQLite file and a PostgreSQL server.
//   kelda-migrate [--replace] SOURCE TARGET
// SOURCE and TARGET are a data directory (or its Kelda.db) or postgres://USER@HOST:PORT/DATABASE;
// the server password comes from PGPASSWORD or a pgpass file. The copy is one transaction on
// the target; a target that already holds data is refused unless --replace is given. Prints
// each table's rows and ends with 0, or with 1 and the reason (the target is unchanged then).
#include "platform/file_system.h"
#include "store/create_db.h"
#include "store/migrate.h"
#include "store/store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>

using namespace kelda;

namespace {

int usage()
{
    std::fputs("usage: kelda-migrate [--replace] SOURCE TARGET\n"
               "  SOURCE, TARGET: a data directory (the SQLite store Kelda.db in it)\n"
               "                  or postgres://USER@HOST:PORT/DATABASE (password from PGPASSWORD or pgpass)\n"
               "  --replace       replace what the target holds (else a target with data is refused)\n",
               stderr);
    return 2;
}

void print(const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QSqlDatabase openEnd(const store::StoreAddress& a, const QString& connection, bool create)
{
    if (a.where.engine == store::Engine::Sqlite) {
        if (!create && !QFileInfo::exists(store::databasePath(a.dataDir)))
            throw StoreError(QStringLiteral("there is no store at %1").arg(a.text()));
        if (create && !QFileInfo(a.dataDir).isDir() && !QDir().mkpath(a.dataDir))
            throw StoreError(QStringLiteral("cannot create the folder %1").arg(a.dataDir));
        // The same refusal as the program's: SQLite's locks do not hold on a network share.
        const QString share = networkFileSystemOf(a.dataDir);
        if (!share.isEmpty())
            throw StoreError(NetworkShareRefusal(a.dataDir, share));
    }
    return store::open(a.dataDir, connection, a.where);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool replace = args.removeAll(QStringLiteral("--replace")) > 0;
    if (args.size() != 2 || args[0].startsWith(u'-') || args[1].startsWith(u'-'))
        return usage();

    const QString kSource = QStringLiteral("kelda-migrate.source");
    const QString kTarget = QStringLiteral("kelda-migrate.target");
    int rc = 0;
    try {
        const store::StoreAddress from = store::parseStoreAddress(args[0]);
        const store::StoreAddress to = store::parseStoreAddress(args[1]);
        if (from.text() == to.text())
            throw StoreError(QStringLiteral("the source and the target are the same store"));
        print(QStringLiteral("copying %1 to %2").arg(from.text(), to.text()));
        const QSqlDatabase source = openEnd(from, kSource, false);
        const QSqlDatabase target = openEnd(to, kTarget, true);
        qlonglong rows = 0;
        const QList<store::TableCopy> copied = store::copyStore(source, target, replace, [&](const store::TableCopy& c) {
            print(QStringLiteral("  %1: %2 rows").arg(c.table, -10).arg(c.targetRows));
            rows += c.targetRows;
        });
        print(QStringLiteral("copied %1 rows in %2 tables; the row counts of source and target agree")
                  .arg(rows)
                  .arg(copied.size()));
    } catch (const StoreError& e) {
        std::fprintf(stderr, "kelda-migrate: %s\n", e.message().toLocal8Bit().constData());
        rc = 1;
    }
    store::close(kSource);
    store::close(kTarget);
    return rc;
}
