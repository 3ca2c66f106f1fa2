#pragma once
// The data source of a cursor: a table model that grids bind to. Columns are the table's
// fields, titled with their labels; numbers show in their display format, yes/no fields as a
// check state (no text). Rows are read from the cursor page by page as the grid asks for them.
#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>

namespace kelda {

class TableCursor;
struct FieldDef;

class TableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    TableModel(const QString& objectName, TableCursor* cursor, QObject* parent = nullptr);

    TableCursor* cursor() const { return cursor_; }
    // The column of a field, -1 when absent.
    int columnOf(const QString& field) const;
    // The row-number field and fields without a label are hidden in grids.
    bool isHiddenColumn(int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // A screen may retitle a column for its own grid.
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role = Qt::EditRole) override;

    // The text a field's value shows with the field's display format.
    static QString displayText(const FieldDef& field, const QVariant& value);

private:
    QPointer<TableCursor> cursor_;
    QHash<int, QString> titles_;
};

} // namespace kelda
