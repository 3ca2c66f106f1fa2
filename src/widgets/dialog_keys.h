#pragma once
// The keys of an entry dialog, typed as a shop types them: Enter and Down move to the next
// input and Up to the previous one; an input with an Enter action (a look-up, a picker) runs it
// instead of moving; a double click may run an action too; F9 runs the dialog's OK when one is
// set; Esc stays the dialog's own cancel.
//
// The inputs are either every text box, list box, spin box, check box and radio button of the
// window, moving along its Tab order (install), or a given list, moving along that list and
// skipping what is disabled or hidden (setOrder); past the last one of a list Enter goes on to
// the next control of the Tab order, usually the confirming button. A window may have several
// lists, each with its own DialogKeys.
//
// Enter presses a push button only when the button itself has the focus: no button is pressed
// by Enter anywhere else in the window, whatever its default. Enter on any other control that
// does not take it (a check box, a radio button, a list) moves on like Tab.
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>

#include <functional>

class QKeyEvent;
class QWidget;

namespace kelda::ui {

class DialogKeys : public QObject {
    Q_OBJECT
public:
    explicit DialogKeys(QWidget* window);

    // Watches every input of the window; call after the controls exist. In list boxes and
    // radio buttons the arrows keep their meaning (choosing) unless listArrowsMove.
    void install(bool listArrowsMove = false);
    // Watches these inputs only, moving along the list. The arrows move in every input of it,
    // unless listArrowsMove is false: then they choose in its list boxes and radio buttons.
    void setOrder(const QList<QWidget*>& widgets, bool listArrowsMove = true);

    void onEnter(QWidget* widget, std::function<void()> action);
    void onDoubleClick(QWidget* widget, std::function<void()> action);
    void onF9(std::function<void()> action) { f9_ = std::move(action); }

    // The next or previous input of this dialog's keys.
    void moveNext(QWidget* from);
    void movePrevious(QWidget* from);

    // The next or previous control of the window's Tab order, as Tab and Shift+Tab move.
    static void focusNext(QWidget* from);
    static void focusPrevious(QWidget* from);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QWidget* widget);
    bool moves(QWidget* widget) const;
    bool windowKey(QKeyEvent* key);

    QWidget* window_;
    bool listArrowsMove_ = false;
    QList<QWidget*> order_; // empty: the window's Tab order
    QSet<QWidget*> inputs_;
    QHash<QWidget*, std::function<void()>> enter_;
    QHash<QWidget*, std::function<void()>> doubleClick_;
    std::function<void()> f9_;
};

} // namespace kelda::ui
