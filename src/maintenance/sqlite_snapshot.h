#pragma once
// What backup, restore and table repair need of SQLite beyond Qt's driver: a consistent copy of
// a live database file and a check of a database file, both with progress.
#include <QString>

#include <functional>

namespace kelda::maintenance {

// Copies the database at livePath, as it stands at one moment, into the new file target with
// SQLite's online backup. Other connections may write meanwhile: the copy reads one snapshot
// from start to end. progress gets the share done (0..1) between steps. Throws ArchiveError.
void SnapshotDatabase(const QString& livePath, const QString& target, const std::function<void(double)>& progress = {});

// Opens the database file (applying a journal that lies beside it), runs the integrity check
// and looks for the twenty tables. Gives an empty text when all is well, else what is wrong.
// keepAlive is called now and then during the check.
QString CheckDatabaseFile(const QString& path, const std::function<void()>& keepAlive = {});

} // namespace kelda::maintenance
