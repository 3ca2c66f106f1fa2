/*
 * Shows a table cursor to Qt's item views, with one column per table field and one row per cursor
 * row. No row data is kept here: data() fetches the record from the cursor on each call, and the
 * cursor's signals are passed on as model resets and row changes. Only the header titles set
 * through setHeaderData() are stored in the model.
 */
#include "store/table_model.h"

#include "store/table_cursor.h"
#include "text/format_float.h"

#include <QSqlRecord>

namespace kelda {

TableModel::TableModel(const QString& objectName, TableCursor* cursor, QObject* parent)
    : QAbstractTableModel(parent), cursor_(cursor)
{
    setObjectName(objectName);
    // The rows have already changed when the signal arrives, so nothing stands between begin and
    // end; the pair makes views drop their indexes and read again.
    connect(cursor, &TableCursor::rowsReset, this, [this] {
        beginResetModel();
        endResetModel();
    });
    connect(cursor, &TableCursor::rowChanged, this, [this](int row) {
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
}

// Field positions and model columns are the same numbers, so the field index needs no mapping.
int TableModel::columnOf(const QString& field) const
{
    return cursor_ ? cursor_->table().fieldIndex(field) : -1;
}

bool TableModel::isHiddenColumn(int column) const
{
    // A column out of range counts as hidden, which also keeps the index into fields below within
    // bounds.
    if (!cursor_ || column < 0 || column >= columnCount())
        return true;
    const FieldDef& f = cursor_->table().fields[column];
    return f.type == FieldType::AutoInc || f.label.isEmpty();
}

int TableModel::rowCount(const QModelIndex& parent) const
{
    // A closed cursor gives no rows, yet columnCount() still counts its fields, so the headers
    // remain.
    if (parent.isValid() || !cursor_ || !cursor_->isOpen())
        return 0;
    return cursor_->rowCount();
}

int TableModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !cursor_)
        return 0;
    return int(cursor_->table().fields.size());
}

QString TableModel::displayText(const FieldDef& field, const QVariant& value)
{
    // Tested before the types, so a null Boolean gives empty text and not "False".
    if (value.isNull())
        return QString();
    if (field.type == FieldType::Blob || field.type == FieldType::Graphic)
        return field.type == FieldType::Blob ? QString::fromUtf8(value.toByteArray()) : QString();
    if (field.type == FieldType::Boolean)
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (field.isNumeric() && !field.displayFormat.isEmpty())
        return FormatFloat(field.displayFormat, value.toDouble());
    return value.toString();
}

QVariant TableModel::data(const QModelIndex& index, int role) const
{
    if (!cursor_ || !index.isValid())
        return {};
    const FieldDef& f = cursor_->table().fields[index.column()];
    switch (role) {
    case Qt::DisplayRole: {
        if (f.type == FieldType::Boolean)
            return {}; // a check mark, not a word
        const QSqlRecord rec = cursor_->recordAt(index.row());
        return rec.isEmpty() ? QVariant() : QVariant(displayText(f, rec.value(index.column())));
    }
    // The raw value, without the displayFormat that DisplayRole applies to numbers.
    case Qt::EditRole: {
        const QSqlRecord rec = cursor_->recordAt(index.row());
        return rec.isEmpty() ? QVariant() : rec.value(index.column());
    }
    case Qt::CheckStateRole: {
        if (f.type != FieldType::Boolean)
            return {};
        const QSqlRecord rec = cursor_->recordAt(index.row());
        if (rec.isEmpty())
            return {};
        // A null converts to false and so shows as unchecked.
        return int(rec.value(index.column()).toBool() ? Qt::Checked : Qt::Unchecked);
    }
    case Qt::TextAlignmentRole:
        if (f.type == FieldType::Boolean)
            return QVariant(Qt::AlignCenter);
        if (f.isNumeric())
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || !cursor_)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Vertical)
        return section + 1;
    if (section < 0 || section >= columnCount())
        return {};
    // Tests for presence, not for text, so a title set to an empty string still hides the label.
    if (titles_.contains(section))
        return titles_.value(section);
    const FieldDef& f = cursor_->table().fields[section];
    return f.label.isEmpty() ? f.name : f.label;
}

bool TableModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role)
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()
        || (role != Qt::EditRole && role != Qt::DisplayRole))
        return false;
    // Kept by column number in this model alone; the table's own labels stay unchanged.
    titles_.insert(section, value.toString());
    emit headerDataChanged(orientation, section, section);
    return true;
}

} // namespace kelda
