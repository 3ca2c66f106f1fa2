#include "stock/ui/stock_widgets.h"

#include "store/table_cursor.h"
#include "store/table_model.h"
#include "text/format_float.h"
#include "widgets/db_grid.h"
#include "widgets/field_binder.h"
#include "widgets/messages.h"

#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelda::ui {

namespace {

// Another counter may have changed these rows meanwhile (stock sold, a product added): coming
// back to the list shows them as they are stored now. A row being entered or edited is left
// alone.
class RefreshOnActivation : public QObject {
public:
    RefreshOnActivation(QDialog* dialog, TableCursor* cursor) : QObject(dialog), dialog_(dialog), cursor_(cursor)
    {
        dialog->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == dialog_ && event->type() == QEvent::ActivationChange && dialog_->isActiveWindow()
            && cursor_->state() == TableCursor::State::Browse)
            cursor_->refresh();
        return false;
    }

private:
    QDialog* dialog_;
    TableCursor* cursor_;
};

} // namespace

DbGrid* BuildRegisterScreen(QDialog* dialog, TableModel* source, const QStringList& fields,
                            const RegisterActions& actions, const QList<QPushButton*>& moreButtons)
{
    auto* add = makeButton(dialog, "btnAdd", QStringLiteral("추가"));
    auto* edit = makeButton(dialog, "btnEdit", QStringLiteral("수정"));
    auto* del = makeButton(dialog, "btnDelete", QStringLiteral("삭제"));
    auto* close = makeButton(dialog, "btnClose", QStringLiteral("닫기"));
    QObject::connect(add, &QPushButton::clicked, dialog, actions.add);
    QObject::connect(edit, &QPushButton::clicked, dialog, actions.edit);
    QObject::connect(del, &QPushButton::clicked, dialog, actions.remove);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);

    auto* grid = named(new DbGrid(dialog), "DBGrid1");
    grid->setSource(source, fields);
    new RefreshOnActivation(dialog, source->cursor());
    QObject::connect(grid, &DbGrid::insertPressed, dialog, actions.add);
    QObject::connect(grid, &DbGrid::enterPressed, dialog, actions.enter ? actions.enter : actions.edit);
    QObject::connect(grid, &DbGrid::deletePressed, dialog, actions.remove);
    QObject::connect(grid, &DbGrid::escapePressed, dialog, &QDialog::reject);
    QObject::connect(grid, &DbGrid::doubleClicked, dialog, actions.edit);

    auto* bar = new QHBoxLayout;
    for (QPushButton* b : QList<QPushButton*>{add, edit, del} + moreButtons + QList<QPushButton*>{close})
        bar->addWidget(b);
    bar->addStretch();
    auto* layout = new QVBoxLayout(dialog);
    layout->addLayout(bar);
    layout->addWidget(grid);
    return grid;
}

QVariant ColumnFormatProxy::data(const QModelIndex& index, int role) const
{
    if (index.isValid() && booleans_.contains(index.column())) {
        // A check mark in the middle of the cell, as the grids show yes/no fields.
        if (role == Qt::TextAlignmentRole)
            return QVariant(Qt::AlignCenter);
        if (role == Qt::DisplayRole)
            return {};
        if (role == Qt::CheckStateRole) {
            const QVariant v = QIdentityProxyModel::data(index, Qt::EditRole);
            return v.isNull() ? QVariant() : QVariant(int(v.toBool() ? Qt::Checked : Qt::Unchecked));
        }
    }
    if (index.isValid() && role == Qt::DisplayRole) {
        const auto it = formats_.find(index.column());
        if (it != formats_.end()) {
            const QVariant v = QIdentityProxyModel::data(index, Qt::EditRole);
            return v.isNull() ? QString() : FormatFloat(it.value(), v.toDouble());
        }
    }
    return QIdentityProxyModel::data(index, role);
}

} // namespace kelda::ui
