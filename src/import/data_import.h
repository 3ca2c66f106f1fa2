#pragma once
// Bringing a shop's older data over: the Paradox tables of its data directory (or a zip backup
// of it) read, checked and written into the store in one transaction.
//
// 1. planImport finds the tables (file names in any case), maps their fields by name and counts
//    their rows: the preview.
// 2. importInto reads every record, converts every field (CP949 text, dates, times, numbers,
//    money, logical and autoinc fields) and writes it all in one transaction: all or nothing.
//    The same pass looks at the data as a whole: customer totals against their transactions,
//    sale lines without their transaction, duplicate codes, day counters behind their day's
//    codes. The findings go to the caller before the commit, who decides: nothing is in the
//    store until then, and a "no" undoes it all. A record that cannot be read or converted
//    throws ImportError naming table and record. Totals are written as the source holds them,
//    never recomputed.
// checkSource runs the checks alone, reading and writing nothing else.
#include "import/paradox_table.h"
#include "store/schema.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QTemporaryDir;

namespace kelda::import {

// The user stopped the work; nothing was written.
class ImportStopped : public ImportError {
public:
    ImportStopped();
};

struct TableMapping {
    const TableDef* def = nullptr;
    QString path;                // the source file
    int records = 0;
    QList<int> sourceIndex;      // per field of the store's table: the source field, or -1
    QList<SourceField> sourceFields;
    QStringList unknownFields;   // source fields the store has not: skipped
    QStringList missingFields;   // store fields the source has not: left empty
};

struct ImportPlan {
    QString source;              // the folder or zip as given
    QString folder;              // where the tables are read (a zip's are unpacked first)
    QList<TableMapping> tables;  // in the store's table order
    std::shared_ptr<QTemporaryDir> unpacked;

    qint64 totalRecords() const;
    // Lines for the user: unknown and missing fields per table.
    QStringList fieldNotes() const;
};

// Finds the tables of a data folder or a zip backup. Throws ImportError: no such folder, a zip
// entry that is not a bare file name, a source without any table of the store.
ImportPlan planImport(const QString& folderOrZip);

struct Finding {
    QString title;         // "고객 누계가 거래 내역과 다릅니다"
    int count = 0;
    QStringList examples;  // the first few
};

struct CheckReport {
    QList<Finding> findings;
    bool clean() const { return findings.isEmpty(); }
    QString text() const;
};

// What a screen or the command line sees while the work goes on. Every member may be empty.
struct ImportProgress {
    // A table's rows: table index in the plan, rows done, rows of the table.
    std::function<void(int table, int done, int total)> rows;
    // True when the user asked to stop; checked between rows.
    std::function<bool()> stop;
    // Told the checks' report once every record is read, before the commit: false undoes the
    // import (ImportStopped). Unset, the import goes on whatever the checks found.
    std::function<bool(const CheckReport&)> checked;
};

CheckReport checkSource(const ImportPlan& plan, const ImportProgress& progress = {});

struct TableCount {
    QString table; // the table's file name ("Gomast.DB")
    int rows = 0;
};

// What an import replaces: the tables the source brings (every other table of the store stays
// as it is), or the whole store (the tables the source lacks are emptied too, except the
// settings row, the staff, the shop identity and the postal codes).
enum class ImportScope { BroughtTables, WholeStore };

// The tables of the store that hold rows and that the import would empty or overwrite, with
// their row counts, in the store's table order. Empty: nothing of the store is lost.
QList<TableCount> tablesToReplace(const QSqlDatabase& db, const ImportPlan& plan, ImportScope scope);
// "Gomast.DB 3행, Sangpum.DB 12행"
QString tableCountsText(const QList<TableCount>& tables);

// Writes the source into the store in one transaction: every table the source has is replaced
// by its rows (their numbers kept, the store's counters continuing after the highest); with
// WholeStore the other tables are emptied as said above. When any table it would empty or
// overwrite holds rows, it is refused unless replace is set (the caller asks, and backs the
// store up first). The checks run over the same records; progress.checked decides on their
// report before the commit. Throws ImportError or StoreError with the store unchanged;
// ImportStopped when stopped.
QList<TableCount> importInto(const QSqlDatabase& db, const ImportPlan& plan, bool replace,
                             const ImportProgress& progress = {}, ImportScope scope = ImportScope::BroughtTables);

// The message refusing to replace those tables when replace was not confirmed.
QString storeHasDataMessage(const QList<TableCount>& tables);

} // namespace kelda::import
