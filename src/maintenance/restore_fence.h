#pragma once
// A restore while other counters work on the same store. Before the question the restore
// tells what it would take away: the other counters connected to a server store, and the
// transactions the archive does not reach. During the restore of a server store the other
// counters write nothing (store::kRestoreLock), so that no sale falls between the safety
// archive and the restored data. Afterwards the day counters of the transaction codes stand
// past every code handed out before, so that no receipt number is ever given twice.
#include "store/connection.h"

#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace kelda::maintenance {

// What restoring an archive over the current store would take away.
struct RestoreOutlook {
    bool server = false;
    QStringList otherCounters;       // the other connections to the server database
    qlonglong newerTransactions = 0; // transactions of the current store newer than the archive's newest
    QString firstDate, lastDate;     // their dates
};

// Reads the archive's newest transaction and the current store. An archive that cannot be read
// tells nothing here (the restore refuses it with its reasons); throws StoreError when the
// current store cannot be read.
RestoreOutlook LookAtRestore(const QString& archivePath, const QString& dataDir, const store::Location& where);
// The lines the restore question says it with; empty when there is nothing to say.
QString RestoreOutlookText(const RestoreOutlook& outlook);
// The connections to the server database other than this program's own, by machine and user.
QStringList OtherCounters(const QSqlDatabase& db);

// The days' counters of the transaction codes: date, the highest number given out.
using DayCounters = QMap<QString, qlonglong>;
DayCounters ReadDayCounters(const QSqlDatabase& db);
// Raises each day's counter to at least the one remembered, in one transaction.
void RaiseDayCounters(const QSqlDatabase& db, const DayCounters& before);

// Holds a restore's place from before its safety archive until restored() (or destruction):
// on a server store a connection of its own with the restore lock taken exclusively, after the
// operations that run already have ended (they are given waitSeconds); on the file store
// nothing is held. Both remember the day counters. Throws ArchiveError when the lock cannot be
// had; nothing has changed then.
class RestoreFence {
public:
    RestoreFence(const QString& dataDir, const store::Location& where, int waitSeconds = 15);
    ~RestoreFence();
    RestoreFence(const RestoreFence&) = delete;
    RestoreFence& operator=(const RestoreFence&) = delete;

    // The restored data is in place, or the restore failed: the day counters are raised past
    // the remembered ones and the other counters may write again.
    void restored();

private:
    void release();

    QString dataDir_;
    store::Location where_;
    QString connection_;
    DayCounters before_;
};

} // namespace kelda::maintenance
