#pragma once
// The settlement reports: takings per day, month, weekday, customer and product over a period,
// and the value of the current stock. A report runs as one aggregate statement with the two
// dates bound; its rows are kept as plain values (the key texts and the amounts) from which
// the grid, the saves, the printout and any chart are all made, so they always agree.
#include "output/print_layout.h"

#include <QAbstractTableModel>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>
#include <optional>
#include <stdexcept>

struct sqlite3;
struct pg_cancel;

namespace kelda::analysis {

enum SettlementKind {
    kDaily = 0,
    kMonthly = 1,
    kWeekday = 2,
    kPerCustomer = 3,
    kPerProduct = 4,
    kStockValue = 5,
};
constexpr int kSettlementKinds = 6;

// The report list's texts, by kind.
const QStringList& settlementReportNames();
// The statement of a kind with the bound dates ":sDate" and ":eDate" (kind 5 has none).
QString settlementSql(int kind);

struct SettlementRow {
    QStringList keys;     // the leading text columns (date, month, weekday, customer, product)
    QList<double> values; // the amount and count columns that follow, as the grid shows them
    QString supplier;     // stock: the product's own supplier (`ComCode`), which the grid does not show
};

struct SettlementReport {
    int kind = kDaily;
    QString title;        // the list text
    QStringList columns;  // every column title of the grid, keys first
    int keyColumns = 1;
    QList<SettlementRow> rows;
    // Per value column: the sum of the rows' cells as they are shown (whole won), or nothing
    // when the column is not totalled.
    QList<std::optional<double>> totals;
    // The cells merged at the start of the totals row (1: none).
    int totalsSpan = 1;
    // "총계" in the first cell of the totals row.
    bool totalsLabel = true;

    int columnCount() const { return int(columns.size()); }
    // Grid rows: the title row, the result rows and the totals row.
    int gridRowCount() const { return int(rows.size()) + 2; }
    bool isTotalsRow(int gridRow) const { return gridRow == gridRowCount() - 1; }
    // The text of a grid cell as the grid shows it: amounts ",0".
    QString cellText(int gridRow, int column) const;
    // Title and totals rows centred; the key columns left, the amounts right.
    int cellAlignment(int gridRow, int column) const;
};

// The grid of a report: row 0 the titles, then the rows, then the totals; each cell as the
// grid shows it, aligned, the title row bold, the totals row red on yellow. Setting a report
// takes no time for any number of rows: cells are made as the view asks for them.
class SettlementModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    void setReport(SettlementReport report);
    void clear();
    const SettlementReport& report() const { return report_; }
    bool hasReport() const { return has_; }
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    SettlementReport report_;
    bool has_ = false;
};

// An empty report of the kind: titles, no rows, totals of zero.
SettlementReport emptySettlementReport(int kind);
// Adds a row read from the statement's result: key texts, then the numbers in select order
// (kind 4's profit is worked out here); for the stock, the product's supplier code.
void addSettlementRow(SettlementReport& report, QStringList keys, QList<double> selected, QString supplier = {});

class SettlementCancelled : public std::runtime_error {
public:
    SettlementCancelled() : std::runtime_error("cancelled") {}
};

// Stops a running report from another thread: the engine stops the statement (SQLite is
// interrupted, the server gets a cancel request) and the reading of rows stops.
class SettlementCancel {
public:
    SettlementCancel() = default;
    ~SettlementCancel();
    SettlementCancel(const SettlementCancel&) = delete;
    SettlementCancel& operator=(const SettlementCancel&) = delete;
    // May be called again: a request that reached the engine between two statements, or just
    // before the statement started, is lost, and the statement runs on until asked again.
    void cancel();
    bool isCancelled() const { return cancelled_; }
    // True while the report is on its connection (between attach and detach).
    bool isAttached();
    // The connection the report runs on, for interrupting it; null when done.
    void attach(const QSqlDatabase& db);
    void detach();

private:
    std::atomic<bool> cancelled_{false};
    std::mutex mutex_;
    bool attached_ = false;
    sqlite3* handle_ = nullptr;
    pg_cancel* server_ = nullptr; // libpq's PGcancel
};

// Runs the report on the connection (the caller's thread must own it). Throws StoreError with
// the engine's text, or SettlementCancelled.
SettlementReport RunSettlementReport(const QSqlDatabase& db, int kind, const QString& sDate, const QString& eDate,
                                     SettlementCancel* cancel = nullptr);

// ---- files ---------------------------------------------------------------------------------

// The grid as text: one line per grid row, the cells as shown separated by tabs, UTF-8 with a
// byte-order mark and CRLF line ends, like the program's other text files. Throws ExportError.
void saveSettlementText(const SettlementReport& report, const QString& path);
// The name the text save writes: ".TXT" is always appended.
QString settlementTextFileName(const QString& chosen);
// The grid as an Excel workbook: amounts as numbers with separators, the totals row merged and
// red on yellow as on screen. Written under the name as given. Throws ExportError.
void saveSettlementSpreadsheet(const SettlementReport& report, const QString& path);

// ---- printout ------------------------------------------------------------------------------

// The print settings of the preview's "설정", kept in "Kelda.ini" [PayAnalyzePrint].
struct SettlementPrintSettings {
    bool landscape = false;
    double marginLeftMm = 15, marginTopMm = 15, marginRightMm = 15, marginBottomMm = 15;
    double titleSpacingMm = 3; // under the title
    double headerMm = 10;      // the header area the title stands in
    double fontPointSize = 9;
    bool borders = true;
    bool dateTime = false;     // the print date and time at the bottom left
    bool title = true;
    QString dateTimeText;      // what dateTime prints, given by the caller
};
SettlementPrintSettings loadSettlementPrintSettings();
void saveSettlementPrintSettings(const SettlementPrintSettings& settings);

// The printout: the title centred at the top, the column titles on every page, the rows with
// the grid's alignment, the totals row red on yellow, the page number centred at the bottom.
print::Document layoutSettlementReport(const SettlementReport& report, const SettlementPrintSettings& settings,
                                       QSizeF paperMm = QSizeF(210, 297));

} // namespace kelda::analysis
