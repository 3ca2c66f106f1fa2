#pragma once
// Driving the stock screens in tests: act on a modal dialog once it is up (found by object
// name), and collect the message boxes with a chosen answer.
#include "widgets/messages.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace kelda::test {

inline void closeModals()
{
    for (int i = 0; i < 10 && QApplication::activeModalWidget(); ++i) {
        QWidget* w = QApplication::activeModalWidget();
        if (auto* d = qobject_cast<QDialog*>(w))
            d->reject();
        else
            w->close();
    }
}

// Runs the action on the modal dialog with this object name as soon as it shows. When none
// shows within the time, whatever modal dialog is up is closed so that the test goes on (and
// fails on what it checks next) instead of hanging.
inline void whenModal(const QString& objectName, std::function<void(QWidget*)> action, int timeoutMs = 15000)
{
    auto* timer = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [=] {
        QWidget* w = QApplication::activeModalWidget();
        if (w && w->objectName() == objectName && w->isVisible()) {
            timer->stop();
            timer->deleteLater();
            QPointer<QWidget> dialog(w);
            action(w);
            // A failed check returns from the action early: close what is left so that the
            // test ends instead of waiting on the dialog. A dialog the action meant to close
            // but did not is closed (and reported) a while later.
            if (QTest::currentTestFailed()) {
                closeModals();
            } else {
                QTimer::singleShot(timeoutMs, [dialog, objectName] {
                    if (dialog && dialog->isVisible()) {
                        qWarning("modal dialog %s stayed open", qPrintable(objectName));
                        if (auto* d = qobject_cast<QDialog*>(dialog.data()))
                            d->reject();
                    }
                });
            }
            return;
        }
        if (clock->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
            qWarning("no modal dialog %s appeared", qPrintable(objectName));
            closeModals();
        }
    });
    timer->start();
}

template <typename T> T* child(QWidget* parent, const char* name)
{
    T* w = parent->findChild<T*>(QString::fromLatin1(name));
    if (!w)
        qFatal("no %s", name);
    return w;
}

class Messages {
public:
    Messages()
    {
        ui::setMessageHandler([this](ui::MessageKind kind, const QString& text) {
            texts.append(text);
            kinds.append(kind);
            return answer;
        });
    }
    ~Messages() { ui::setMessageHandler({}); }
    QStringList texts;
    QList<ui::MessageKind> kinds;
    bool answer = true;
};

} // namespace kelda::test
