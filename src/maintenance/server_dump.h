#pragma once
// Backup and restore of a store on a PostgreSQL server through the server's own tools. pg_dump
// writes the database in its custom format: one snapshot of the whole database however long
// the dump runs while counters keep selling, compressed already, readable by pg_restore's list
// without a server (the archive's check), and loadable with --clean in one transaction, so that
// a load that fails leaves the database as it was.
//
// The tools reach the server through their environment (PGHOST, PGPORT, PGUSER, PGDATABASE);
// the password stays where libpq finds it (PGPASSWORD or the pgpass file of this process) and
// is never put on a command line.
#include "maintenance/backup.h"
#include "store/connection.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

namespace kelda::maintenance {

// The archive entry that holds a server store's dump.
QString serverDumpName();

// pg_dump and pg_restore: from the folder "Tools" of [Store] in "Kelda.ini" when set (the
// tools must be of the server's version), else from PATH, else PostgreSQL 15's folder.
struct ServerTools {
    QString dump;
    QString restore;
};
ServerTools serverTools();

// A tool run as it starts: the program, its arguments and its environment.
struct ServerCommand {
    QString program;
    QStringList arguments;
    QProcessEnvironment environment;
};

ServerCommand dumpCommand(const store::Location& where, const QString& target, const ServerTools& tools);
ServerCommand restoreCommand(const store::Location& where, const QString& dumpFile, const ServerTools& tools);

// Writes the dump of the configured server database into target. Throws ArchiveError with a
// Korean text and the tool's own error (no server, wrong password, missing tool) or when
// progress.stop asks to stop; target is then removed.
void DumpServerStore(const store::Location& where, const QString& target, const ArchiveProgress& progress = {},
                     const ServerTools& tools = serverTools());

// Reads the dump's table of contents without a server. Throws RestoredDataError when the file
// is no dump or lacks one of the twenty tables; gives the number of tables with data.
int CheckServerDump(const QString& dumpFile, const ServerTools& tools = serverTools());

// Reads one table's rows from the dump without a server (pg_restore --data-only), giving the
// named columns of each row as text (NULL as an empty text). Throws RestoredDataError when the
// dump cannot be read or lacks a column.
void ReadServerDumpRows(const QString& dumpFile, const QString& table, const QStringList& columns,
                        const std::function<void(const QStringList&)>& row, const ServerTools& tools = serverTools());

// Loads the dump into the configured database in one transaction, replacing the tables it
// holds. Throws ArchiveError when the load fails or is stopped: the database is then as it was.
void LoadServerDump(const store::Location& where, const QString& dumpFile, int tables,
                    const ArchiveProgress& progress = {}, const ServerTools& tools = serverTools());

} // namespace kelda::maintenance
