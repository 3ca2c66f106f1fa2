#pragma once
// Small pieces the stock screens share: entry-dialog keys, a read-only grid on a query with
// Enter and Esc, the register screen of a table and columns formatted per screen.
#include "widgets/dialog_keys.h"
#include "widgets/query_grid.h"

#include <QHash>
#include <QIdentityProxyModel>
#include <QList>
#include <QStringList>

#include <functional>

class QDialog;
class QPushButton;

namespace kelda {
class TableModel;
}

namespace kelda::ui {

class DbGrid;

// A register screen (products, suppliers, gifts): the buttons "추가", "수정", "삭제", any
// further ones and "닫기" above a grid ("DBGrid1") of the table. On the grid Insert adds, Enter
// edits (or runs the given Enter action), Delete deletes, Esc closes and a double click edits.
struct RegisterActions {
    std::function<void()> add, edit, remove;
    std::function<void()> enter; // Enter on the grid when it is not "수정"
};
DbGrid* BuildRegisterScreen(QDialog* dialog, TableModel* source, const QStringList& fields,
                            const RegisterActions& actions, const QList<QPushButton*>& moreButtons = {});

// Per-column display of a query model: a number format, or a check mark for flags.
class ColumnFormatProxy : public QIdentityProxyModel {
    Q_OBJECT
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    void setNumberFormat(int column, const QString& format) { formats_.insert(column, format); }
    void setBoolean(int column) { booleans_.insert(column, true); }
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QHash<int, QString> formats_;
    QHash<int, bool> booleans_;
};

} // namespace kelda::ui
