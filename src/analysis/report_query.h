#pragma once
// The reports of the analysis screen and the customer lists it hands on: a fixed statement per
// report, the range conditions and the sort appended to it, the period bound, the column titles
// set on the result. Column names in conditions and sorts must be columns of the report itself;
// every bound is a bound parameter, so what the user types never changes a statement.
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace kelda {
class SqlQuery;
}

namespace kelda::analysis {

constexpr int kReportKinds = 8;

enum class ValueKind { Numeric, Boolean, Text };

struct ReportColumn {
    QString name;       // as the result names it, unqualified ("gName")
    QString table;      // the table it comes from, for its type
    QString expression; // as the select list writes it ("G.gName"): what a sort orders by
};

struct ReportKind {
    QString listText;
    QString statement;
    bool period = false;    // binds :sDate and :eDate
    bool ownWhere = false;  // has a WHERE of its own: conditions follow " AND "
    QList<ReportColumn> columns;
};

// Kinds 0 to 7 in the order of the report list.
const ReportKind& reportKind(int kind);
QStringList reportListTexts();
// The column of the report with this name (letter case ignored); nullptr when it has none.
const ReportColumn* reportColumn(int kind, const QString& name);
// Numeric for integer and floating-point fields, Boolean for flags, Text for everything else.
ValueKind valueKindOf(int kind, const QString& column);
// The title shown over a result column of the report; empty when the kind gives none.
QString columnTitle(int kind, const QString& column);

// One range condition: column between low and high, both inclusive.
struct RangeFilter {
    QString column;
    ValueKind kind = ValueKind::Text;
    QString low;
    QString high;
};

// One line of the condition list: the column title (the key), the range, the text shown.
struct TMyCollectionItem {
    QString Name;
    RangeFilter Filter;
    QString FilterLabel;
};

class TMyCollection {
public:
    // Appends an item at the end.
    void Add(const QString& name, const RangeFilter& filter, const QString& filterLabel);
    // The position of the item with exactly this name; -1 when there is none.
    int IndexOf(const QString& name) const;
    void Delete(const QString& name);
    void Clear() { items_.clear(); }
    int Count() const { return int(items_.size()); }
    const TMyCollectionItem& Item(int index) const { return items_.at(index); }
    // The line the screen shows for each item: the title, "  :  " and the label.
    QStringList Lines() const;

private:
    QList<TMyCollectionItem> items_;
};

// The item for a range typed into the range dialog: numeric bounds keep only their digits,
// others are trimmed. A new range on a column replaces an old one and moves to the end.
TMyCollectionItem MakeRangeItem(const QString& title, const QString& column, ValueKind kind,
                                const QString& lowText, const QString& highText);
void PutRange(TMyCollection& list, const TMyCollectionItem& item);

struct ReportSort {
    QString column;    // empty: no sort
    QString direction; // "ASC" or "DESC"
    bool isSet() const { return !column.isEmpty(); }
};

// The statement of a report with its conditions and sort (parameters named, not filled).
// Throws StoreError for a column the report does not have, a direction other than ASC/DESC and
// a numeric bound without a digit.
QString reportStatement(int kind, const TMyCollection& conditions, const ReportSort& sort);
// Runs the report into the query and sets its column titles. Throws StoreError.
void RunReportQuery(SqlQuery& query, int kind, const TMyCollection& conditions, const ReportSort& sort,
                    const QString& sDate, const QString& eDate);

// The number of rows of the report, counted by the engine: the grid reads its rows lazily.
int CountReportRows(const QSqlDatabase& db, int kind, const TMyCollection& conditions, const QString& sDate,
                    const QString& eDate);

// The customers who accept mail for reports 0, 1 and 2 (one row each), with the report's
// conditions, ordered by the given column. Gives false and leaves the query as it was for the
// other kinds. Throws StoreError.
QString recipientStatement(int kind, const TMyCollection& conditions, const QString& orderColumn);
bool BuildRecipientList(SqlQuery& query, int kind, const TMyCollection& conditions, const QString& orderColumn,
                        const QString& sDate, const QString& eDate);

} // namespace kelda::analysis
