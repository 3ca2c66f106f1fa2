#include "widgets/check_mark.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

namespace kelda::ui {

void CheckMarkDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QVariant state = index.data(Qt::CheckStateRole);
    if (!state.isValid()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // The cell's background and selection without the style's own box at the left.
    cell.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    cell.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);

    QStyleOptionViewItem mark = cell;
    const QSize box(style->pixelMetric(QStyle::PM_IndicatorWidth, &option, widget),
                    style->pixelMetric(QStyle::PM_IndicatorHeight, &option, widget));
    mark.rect = QStyle::alignedRect(option.direction, Qt::AlignCenter, box, option.rect);
    mark.state = option.state & ~QStyle::State_HasFocus;
    mark.state |= state.toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &mark, painter, widget);
}

} // namespace kelda::ui
