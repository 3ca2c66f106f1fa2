#include "widgets/dialog_keys.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

namespace kelda::ui {

DialogKeys::DialogKeys(QWidget* window) : QObject(window), window_(window)
{
    // Enter that no control took reaches the window: here it presses the focused button or
    // moves on, instead of pressing the dialog's default button from wherever it was typed.
    window_->installEventFilter(this);
}

void DialogKeys::watch(QWidget* widget)
{
    widget->removeEventFilter(this); // never twice
    widget->installEventFilter(this);
}

void DialogKeys::install(bool listArrowsMove)
{
    listArrowsMove_ = listArrowsMove;
    for (QWidget* w : window_->findChildren<QWidget*>()) {
        if (qobject_cast<QLineEdit*>(w) && qobject_cast<QComboBox*>(w->parentWidget()))
            continue; // the combo box itself is watched
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w)
            || qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
            inputs_.insert(w);
            watch(w);
        }
    }
}

void DialogKeys::setOrder(const QList<QWidget*>& widgets, bool listArrowsMove)
{
    listArrowsMove_ = listArrowsMove;
    for (QWidget* w : std::as_const(order_))
        if (!enter_.contains(w) && !doubleClick_.contains(w))
            w->removeEventFilter(this);
    order_ = widgets;
    inputs_ = QSet<QWidget*>(widgets.begin(), widgets.end());
    for (QWidget* w : widgets)
        watch(w);
}

void DialogKeys::onEnter(QWidget* widget, std::function<void()> action)
{
    enter_.insert(widget, std::move(action));
    watch(widget);
}

void DialogKeys::onDoubleClick(QWidget* widget, std::function<void()> action)
{
    doubleClick_.insert(widget, std::move(action));
    watch(widget);
}

void DialogKeys::focusNext(QWidget* from)
{
    // What Tab does: the next control of the window's focus chain that takes the keyboard.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(from, &tab);
}

void DialogKeys::focusPrevious(QWidget* from)
{
    QKeyEvent backtab(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier);
    QCoreApplication::sendEvent(from, &backtab);
}

void DialogKeys::moveNext(QWidget* from)
{
    if (order_.isEmpty()) {
        focusNext(from);
        return;
    }
    const qsizetype i = order_.indexOf(from);
    for (qsizetype k = i + 1; i >= 0 && k < order_.size(); ++k) {
        if (order_[k]->isEnabled() && order_[k]->isVisible()) {
            order_[k]->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    // Past the last input of the list (or from a control not on it): on along the Tab order.
    focusNext(from);
}

void DialogKeys::movePrevious(QWidget* from)
{
    if (order_.isEmpty()) {
        focusPrevious(from);
        return;
    }
    for (qsizetype k = order_.indexOf(from) - 1; k >= 0; --k) {
        if (order_[k]->isEnabled() && order_[k]->isVisible()) {
            order_[k]->setFocus(Qt::BacktabFocusReason);
            return;
        }
    }
}

bool DialogKeys::moves(QWidget* widget) const
{
    return inputs_.contains(widget);
}

bool DialogKeys::windowKey(QKeyEvent* key)
{
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    if (key->key() == Qt::Key_F9 && f9_) {
        const auto action = f9_;
        action();
        return true;
    }
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    QWidget* focus = window_->focusWidget();
    if (!focus || focus == window_)
        return true; // nothing to press or to leave
    if (auto* button = qobject_cast<QPushButton*>(focus)) {
        if (button->isEnabled())
            button->click();
        return true;
    }
    moveNext(focus);
    return true;
}

bool DialogKeys::eventFilter(QObject* watched, QEvent* event)
{
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w)
        return false;
    if (w == window_)
        return event->type() == QEvent::KeyPress && windowKey(static_cast<QKeyEvent*>(event));
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (const auto it = doubleClick_.constFind(w); it != doubleClick_.cend()) {
            const auto action = it.value(); // the action may replace the table
            action();
            return true;
        }
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* combo = qobject_cast<QComboBox*>(w);
    if (combo && combo->view()->isVisible())
        return false; // the open list takes its own keys
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    // In a list box or a radio button the arrows choose, unless told otherwise.
    const bool chooses = combo || qobject_cast<QRadioButton*>(w);
    const bool arrowsMove = !chooses || listArrowsMove_;
    switch (key->key()) {
    case Qt::Key_F9:
        if (f9_) {
            const auto action = f9_;
            action();
            return true;
        }
        return false;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (const auto it = enter_.constFind(w); it != enter_.cend()) {
            const auto action = it.value();
            action();
            return true;
        }
        if (!moves(w))
            return false;
        moveNext(w);
        return true;
    case Qt::Key_Down:
        if (!moves(w) || !arrowsMove)
            return false;
        moveNext(w);
        return true;
    case Qt::Key_Up:
        if (!moves(w) || !arrowsMove)
            return false;
        movePrevious(w);
        return true;
    default:
        return false;
    }
}

} // namespace kelda::ui
