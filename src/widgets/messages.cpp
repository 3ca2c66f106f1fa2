#include "widgets/messages.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace kelda::ui {
namespace {
MessageHandler& handler()
{
    static MessageHandler h;
    return h;
}

QString title()
{
    return QApplication::applicationDisplayName().isEmpty() ? QStringLiteral("Kelda")
                                                            : QApplication::applicationDisplayName();
}
} // namespace

QString normaliseBreaks(const QString& text)
{
    QString s = text;
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(u'\r', u'\n');
    return s;
}

void setMessageHandler(MessageHandler h)
{
    handler() = std::move(h);
}

void ShowMessage(QWidget* parent, const QString& text)
{
    if (handler()) {
        handler()(MessageKind::Information, text);
        return;
    }
    QMessageBox::information(parent, title(), normaliseBreaks(text));
}

void ShowError(QWidget* parent, const QString& text)
{
    if (handler()) {
        handler()(MessageKind::Error, text);
        return;
    }
    QMessageBox::warning(parent, title(), normaliseBreaks(text));
}

bool AskYesNo(QWidget* parent, const QString& text)
{
    if (handler())
        return handler()(MessageKind::Confirmation, text);
    QMessageBox box(QMessageBox::Question, title(), normaliseBreaks(text), QMessageBox::Yes | QMessageBox::No, parent);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("예"));
    box.button(QMessageBox::No)->setText(QStringLiteral("아니오"));
    return box.exec() == QMessageBox::Yes;
}

} // namespace kelda::ui
