#include "widgets/db_grid.h"

#include "store/schema.h"
#include "store/store_error.h"
#include "store/table_cursor.h"
#include "store/table_model.h"
#include "widgets/check_mark.h"
#include "widgets/messages.h"

#include <QHeaderView>
#include <QKeyEvent>

#include <algorithm>

namespace kelda::ui {

DbGrid::DbGrid(QWidget* parent) : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed); // no per-row measuring of 100,000 rows
    verticalHeader()->setVisible(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(true);
    setItemDelegate(new CheckMarkDelegate(this));
}

TableCursor* DbGrid::cursor() const
{
    return source_ ? source_->cursor() : nullptr;
}

void DbGrid::setSource(TableModel* source, const QStringList& fields)
{
    if (source_)
        disconnect(source_->cursor(), nullptr, this, nullptr);
    source_ = source;
    fields_ = fields;
    setModel(source);
    if (!source)
        return;
    applyColumns();
    connect(source->cursor(), &TableCursor::currentChanged, this, &DbGrid::followCursor);
    connect(source, &QAbstractItemModel::modelReset, this, &DbGrid::followCursor);
    followCursor();
}

void DbGrid::applyColumns()
{
    const TableDef& table = source_->cursor()->table();
    QHeaderView* header = horizontalHeader();
    for (int c = 0; c < source_->columnCount(); ++c) {
        const FieldDef& f = table.fields[c];
        const bool shown = fields_.isEmpty() ? !source_->isHiddenColumn(c) : fields_.contains(f.name, Qt::CaseInsensitive);
        const int chars = f.isText() ? qBound(4, f.width, 30) : 10;
        // Never narrower than the title: a short code under "계정코드" would cut the title.
        setColumnWidth(c, std::max(fontMetrics().horizontalAdvance(QLatin1Char('0')) * chars + 12, header->sectionSizeHint(c)));
        setColumnHidden(c, !shown);
    }
    // Chosen columns in the chosen order.
    for (int i = 0; i < fields_.size(); ++i) {
        const int logical = source_->columnOf(fields_[i]);
        if (logical >= 0)
            header->moveSection(header->visualIndex(logical), i);
    }
}

void DbGrid::setColumn(const QString& field, const QString& title, int widthInChars)
{
    const int c = source_ ? source_->columnOf(field) : -1;
    if (c < 0)
        return;
    if (!title.isEmpty())
        source_->setHeaderData(c, Qt::Horizontal, title);
    const bool hidden = isColumnHidden(c);
    setColumnHidden(c, false); // a hidden section has no size hint
    const int titleWidth = horizontalHeader()->sectionSizeHint(c);
    if (widthInChars > 0)
        setColumnWidth(c, std::max(fontMetrics().horizontalAdvance(QStringLiteral("가")) * widthInChars / 2 + 12, titleWidth));
    else if (columnWidth(c) < titleWidth)
        setColumnWidth(c, titleWidth);
    setColumnHidden(c, hidden);
}

void DbGrid::followCursor()
{
    TableCursor* c = cursor();
    if (!c || syncing_ || c->state() != TableCursor::State::Browse)
        return;
    const int row = c->recNo();
    if (row < 0)
        return;
    syncing_ = true;
    const int column = currentIndex().isValid() && !isColumnHidden(currentIndex().column())
        ? currentIndex().column()
        : horizontalHeader()->logicalIndexAt(0);
    setCurrentIndex(model()->index(row, qMax(0, column)));
    scrollTo(currentIndex());
    syncing_ = false;
}

void DbGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    TableCursor* c = cursor();
    if (syncing_ || !c || !current.isValid() || current.row() == previous.row())
        return;
    syncing_ = true;
    try {
        c->moveTo(current.row());
    } catch (const StoreError& e) {
        ShowError(this, e.message());
    }
    syncing_ = false;
}

void DbGrid::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Insert:
        emit insertPressed();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit enterPressed();
        return;
    case Qt::Key_Delete:
        emit deletePressed();
        return;
    case Qt::Key_Escape:
        emit escapePressed();
        return;
    case Qt::Key_Space:
        emit spacePressed();
        return;
    default:
        break;
    }
    if (!event->text().isEmpty() && event->text().at(0).isPrint() && !(event->modifiers() & Qt::ControlModifier)) {
        emit textTyped(event->text());
        return;
    }
    QTableView::keyPressEvent(event);
}

} // namespace kelda::ui
