#pragma once
// Driving the program's dialogs in tests as a user does. Keys go to the control that has the
// window's focus: text typed key by key (Hangul as key events carrying the text, which
// QTest::keyClicks cannot send), Enter to the end, F2, F9, Esc. A modal dialog is acted on once
// it shows; one that does not show, or stays open after its action, fails the test. Message
// boxes are answered with a chosen answer and collected.
#include "widgets/messages.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace kelda::test {

// How long a dialog may take to show once its helper is set, and to close after its action.
constexpr int kShowTimeoutMs = 5000;
constexpr int kCloseTimeoutMs = 2000;

template <typename T> T* child(QWidget* parent, const char* name)
{
    T* w = parent->findChild<T*>(QString::fromLatin1(name));
    if (!w)
        qFatal("no %s", name);
    return w;
}

// ---- keys --------------------------------------------------------------------------------

// The control that takes the window's keys: its focus widget, else the window itself.
QWidget* focused(QWidget* window);
// The object name of the focus widget ("" when none).
QString focusName(QWidget* window);
// One key pressed and released on the focused control.
void press(QWidget* window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
inline void enter(QWidget* window) { press(window, Qt::Key_Return); }
inline void f2(QWidget* window) { press(window, Qt::Key_F2); }
inline void f9(QWidget* window) { press(window, Qt::Key_F9); }
inline void esc(QWidget* window) { press(window, Qt::Key_Escape); }
// Text typed key by key into the focused control.
void typeText(QWidget* window, const QString& text);
// A click into the named box of the window, which gives it the focus (a list box is clicked
// open and closed again).
void clickInto(QWidget* window, const char* name);
// Clicks into the named box, selects what it holds (Ctrl+A) and types the text over it; an
// empty text erases it.
void retype(QWidget* window, const char* name, const QString& text);
// True when the named box is a password box holding what was typed: it shows none of it, only
// mask characters, and not even while it is being edited.
bool hidesPassword(QWidget* window, const char* name, const QString& typed);
// Presses Enter until the focus lands on a push button (where the next Enter presses it) or on
// the control named `stopAt` (one whose Enter has an action of its own), stops moving, or after
// `limit` keys; gives the object names the focus went through, one per Enter (the control it
// started on not included). An Enter that opens a dialog closes it and ends the walk with "!"
// and the dialog's object name.
QStringList enterWalk(QWidget* window, const QString& stopAt = {}, int limit = 40);

// ---- modal dialogs -------------------------------------------------------------------------

// Runs the action on the modal dialog with this object name (any modal dialog when empty) as
// soon as it shows and is made the active window. The test fails when it does not show within
// kShowTimeoutMs, or when it is still open kCloseTimeoutMs after the action; either way what is
// left open is closed so that the test ends.
void whenModal(const QString& objectName, std::function<void(QWidget*)> action);
// The object names of the modal dialogs the trigger opened (each closed at once); empty when
// it opened none.
QStringList modalsOpenedBy(const std::function<void()>& trigger);
// Rejects every modal dialog that is open.
void closeModals();
// Brings another window to the front and then the screen back, as a user switching between
// windows does.
void switchAwayAndBack(QWidget& screen);
// For a test's cleanup: fails the test for every dialog that was waited for and never showed
// and for a modal dialog left open, closes it, and ends every waiting helper so that none
// outlives its test.
void endDialogs();

// Answers every message box until destroyed; collects their texts and kinds.
class Messages {
public:
    Messages();
    ~Messages();
    Messages(const Messages&) = delete;
    Messages& operator=(const Messages&) = delete;
    QStringList texts;
    QList<ui::MessageKind> kinds;
    QStringList titles;
    bool answer = true;
    // Answers by text: a confirmation whose text starts with the key gets its answer; others get
    // `answer`.
    QList<QPair<QString, bool>> answers;
};

} // namespace kelda::test
