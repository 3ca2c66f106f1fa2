#pragma once
// Table repair: the tables of the data module, one after another, checked and given their
// indexes built anew, and the store compacted once at the end (the space of deleted rows goes
// back to the disk). Rows and layout stay as they are.
#include <QStringList>

#include <functional>

namespace kelda {
class TDm;
}

namespace kelda::maintenance {

// The seventeen tables repaired, in order ("Yeyak.DB", "Emoticon.DB" and "Zipcode.db" are not).
const QStringList& RepairedTables();

// Repairs every table of RepairedTables() on the data module's store. Each table's cursor is
// closed while its table is rebuilt and opened again on its first row. stepDone(n) follows the
// n-th table. An integrity problem or an engine error throws StoreError with its text and ends
// the run at that table.
void RepairTables(TDm& dm, const std::function<void(int)>& stepDone = {});

} // namespace kelda::maintenance
