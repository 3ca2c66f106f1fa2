#include "dialog_driver.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

namespace kelda::test {

// ---- keys --------------------------------------------------------------------------------

QWidget* focused(QWidget* window)
{
    QWidget* w = window->window()->focusWidget();
    return w ? w : window;
}

QString focusName(QWidget* window)
{
    const QWidget* w = window->window()->focusWidget();
    return w ? w->objectName() : QString();
}

void press(QWidget* window, int key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(focused(window), Qt::Key(key), modifiers);
}

void typeText(QWidget* window, const QString& text)
{
    for (const QChar c : text) {
        QWidget* target = focused(window);
        if (c.unicode() >= 0x20 && c.unicode() < 0x7f) {
            QTest::keyClick(target, char(c.unicode()));
            continue;
        }
        // What a keyboard with an input method delivers for a composed syllable: a key event
        // with no key code of its own that carries the text.
        QKeyEvent down(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &down);
        QKeyEvent up(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &up);
    }
}

void clickInto(QWidget* window, const char* name)
{
    auto* box = child<QWidget>(window, name);
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(4, box->height() / 2));
    if (auto* list = qobject_cast<QComboBox*>(box))
        list->hidePopup(); // a click opens the list; the second one closes it on the same item
    if (window->window()->focusWidget() != box)
        box->setFocus(Qt::MouseFocusReason); // a window the platform has not activated yet
}

void retype(QWidget* window, const char* name, const QString& text)
{
    clickInto(window, name);
    press(window, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        press(window, Qt::Key_Delete);
    else
        typeText(window, text);
}

bool hidesPassword(QWidget* window, const char* name, const QString& typed)
{
    const auto* box = child<QLineEdit>(window, name);
    if (typed.isEmpty() || box->echoMode() != QLineEdit::Password || box->text() != typed)
        return false;
    const QString shown = box->displayText();
    for (const QChar c : typed)
        if (shown.contains(c))
            return false;
    return shown.size() == typed.size();
}

QStringList enterWalk(QWidget* window, const QString& stopAt, int limit)
{
    QStringList names;
    for (int i = 0; i < limit; ++i) {
        const QWidget* before = focused(window);
        // An Enter that opens a dialog ends the walk, shown as "!" and the dialog's name.
        const QStringList opened = modalsOpenedBy([window] { enter(window); });
        if (!opened.isEmpty()) {
            names.append(QLatin1Char('!') + opened.first());
            break;
        }
        const QWidget* after = focused(window);
        if (after == before)
            break;
        names.append(after->objectName());
        if (qobject_cast<const QPushButton*>(after) || (!stopAt.isEmpty() && after->objectName() == stopAt))
            break;
    }
    return names;
}

// ---- modal dialogs -------------------------------------------------------------------------

namespace {

struct Waiting {
    QString name;
    QPointer<QTimer> timer;
};

QList<std::shared_ptr<Waiting>>& waiting()
{
    static QList<std::shared_ptr<Waiting>> list;
    return list;
}

void stopWaiting(const std::shared_ptr<Waiting>& w)
{
    waiting().removeAll(w);
    if (w->timer) {
        w->timer->stop();
        w->timer->deleteLater();
    }
}

QString shownName(const QString& objectName)
{
    return objectName.isEmpty() ? QStringLiteral("(any)") : objectName;
}

void fail(const QString& message)
{
    // Counted once: a test that already failed says why where it failed first.
    if (!QTest::currentTestFailed())
        QTest::qFail(qPrintable(message), __FILE__, __LINE__);
}

void makeActive(QWidget* w)
{
    // The offscreen platform does not always hand activation to a dialog opened from another.
    QApplication::setActiveWindow(w);
    QTest::qWaitForWindowActive(w, 500);
}

} // namespace

void closeModals()
{
    for (int i = 0; i < 10 && QApplication::activeModalWidget(); ++i) {
        QWidget* w = QApplication::activeModalWidget();
        if (auto* d = qobject_cast<QDialog*>(w))
            d->reject();
        else
            w->close();
    }
}

void whenModal(const QString& objectName, std::function<void(QWidget*)> action)
{
    auto entry = std::make_shared<Waiting>();
    entry->name = objectName;
    entry->timer = new QTimer;
    waiting().append(entry);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    entry->timer->setInterval(10);
    QObject::connect(entry->timer, &QTimer::timeout, [entry, clock, action] {
        QWidget* w = QApplication::activeModalWidget();
        if (w && w->isVisible() && (entry->name.isEmpty() || w->objectName() == entry->name)) {
            stopWaiting(entry);
            QPointer<QWidget> dialog(w);
            makeActive(w);
            action(w);
            if (QTest::currentTestFailed()) {
                closeModals();
                return;
            }
            if (dialog && !QTest::qWaitFor([&] { return !dialog || !dialog->isVisible(); }, kCloseTimeoutMs)) {
                fail(QStringLiteral("dialog %1 stayed open").arg(dialog->objectName()));
                closeModals();
            }
            return;
        }
        if (clock->elapsed() > kShowTimeoutMs) {
            stopWaiting(entry);
            fail(QStringLiteral("no dialog %1 showed").arg(shownName(entry->name)));
            closeModals();
        }
    });
    entry->timer->start();
}

QStringList modalsOpenedBy(const std::function<void()>& trigger)
{
    QStringList opened;
    const QPointer<QWidget> before = QApplication::activeModalWidget();
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (w && w != before && w->isVisible()) {
            opened.append(w->objectName());
            if (auto* d = qobject_cast<QDialog*>(w))
                d->reject();
            else
                w->close();
        }
    });
    poll.start();
    trigger();
    poll.stop();
    return opened;
}

void switchAwayAndBack(QWidget& screen)
{
    QWidget other;
    other.setWindowTitle(QStringLiteral("다른 창"));
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QVERIFY(!screen.isActiveWindow());
    screen.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&screen));
}

void endDialogs()
{
    const auto left = waiting();
    for (const auto& entry : left) {
        stopWaiting(entry);
        fail(QStringLiteral("no dialog %1 showed").arg(shownName(entry->name)));
    }
    if (QWidget* w = QApplication::activeModalWidget()) {
        fail(QStringLiteral("dialog %1 left open").arg(w->objectName()));
        closeModals();
    }
}

Messages::Messages()
{
    ui::setMessageHandler([this](ui::MessageKind kind, const QString& text) {
        texts.append(text);
        kinds.append(kind);
        titles.append(ui::shownMessageTitle());
        for (const auto& [start, yes] : answers)
            if (text.startsWith(start))
                return yes;
        return answer;
    });
}

Messages::~Messages()
{
    ui::setMessageHandler({});
}

} // namespace kelda::test
