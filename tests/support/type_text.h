#pragma once
// Typing into a box as the user does, Hangul included: one key event per character, carrying
// the character as its text (QTest::keyClicks goes through Latin-1 and aborts on Hangul).
#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

namespace kelda::test {

inline void typeText(QWidget* box, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &release);
    }
}

} // namespace kelda::test
