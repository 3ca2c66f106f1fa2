#pragma once
// Yes/no columns of the read-only grids: a check mark in the middle of the cell where the model
// gives a check state, instead of the words "True" and "False". The mark cannot be clicked.
#include <QStyledItemDelegate>

namespace kelda::ui {

class CheckMarkDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace kelda::ui
