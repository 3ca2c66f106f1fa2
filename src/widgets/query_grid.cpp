#include "widgets/query_grid.h"

#include "widgets/check_mark.h"

#include <QHeaderView>
#include <QKeyEvent>

#include <algorithm>

namespace kelda::ui {

QueryGrid::QueryGrid(QWidget* parent) : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    verticalHeader()->setVisible(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(true);
    setItemDelegate(new CheckMarkDelegate(this));
}

void QueryGrid::setColumnWidthChars(int column, int chars)
{
    // A character is a digit's width or half a syllable's, whichever is wider.
    const int perTwo = std::max(fontMetrics().horizontalAdvance(QLatin1Char('0')) * 2,
                                fontMetrics().horizontalAdvance(QStringLiteral("가")));
    setColumnWidth(column, perTwo * chars / 2 + 12);
}

void QueryGrid::setColumnWidthsChars(const QList<int>& chars)
{
    for (int i = 0; i < chars.size(); ++i)
        setColumnWidthChars(i, chars[i]);
}

void QueryGrid::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit enterPressed();
        return;
    case Qt::Key_Escape:
        emit escapePressed();
        return;
    case Qt::Key_Delete:
        emit deletePressed();
        return;
    default:
        QTableView::keyPressEvent(event);
    }
}

} // namespace kelda::ui
