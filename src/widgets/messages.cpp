#include "widgets/messages.h"

#include "store/row_rules.h"
#include "widgets/field_binder.h"

#include <QApplication>
#include <QInputDialog>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>

#include <algorithm>

namespace kelda::ui {
namespace {
MessageHandler& handler()
{
    static MessageHandler h;
    return h;
}

const char* const kFieldProperty = "keldaField";

QString title()
{
    return QApplication::applicationDisplayName().isEmpty() ? QStringLiteral("Kelda")
                                                            : QApplication::applicationDisplayName();
}

QString& titleOverride()
{
    static QString t;
    return t;
}
} // namespace

QString shownMessageTitle()
{
    return titleOverride().isEmpty() ? title() : titleOverride();
}

void ShowTitledMessage(QWidget* parent, const QString& boxTitle, const QString& text)
{
    if (handler()) {
        titleOverride() = boxTitle;
        handler()(MessageKind::Information, text);
        titleOverride().clear();
        return;
    }
    QMessageBox::information(parent, boxTitle, normaliseBreaks(text));
}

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

bool AskYesNo(QWidget* parent, const QString& text, const QString& caption)
{
    if (handler())
        return handler()(MessageKind::Confirmation, text);
    QMessageBox box(QMessageBox::Question, caption.isEmpty() ? title() : caption, normaliseBreaks(text), QMessageBox::Yes | QMessageBox::No, parent);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("예"));
    box.button(QMessageBox::No)->setText(QStringLiteral("아니오"));
    return box.exec() == QMessageBox::Yes;
}

void setFieldBox(QWidget* box, const QString& field)
{
    box->setProperty(kFieldProperty, field);
}

QString fieldOfBox(const QWidget* box)
{
    return box->property(kFieldProperty).toString();
}

void ShowStoreError(QWidget* dialog, const StoreError& error)
{
    const auto* refused = dynamic_cast<const FieldError*>(&error);
    if (!refused) {
        ShowError(dialog, error.message());
        return;
    }
    ShowMessage(dialog, error.message());
    if (!dialog)
        return;
    QWidget* box = nullptr;
    for (QWidget* w : dialog->findChildren<QWidget*>())
        if (w->property(kFieldProperty).toString().compare(refused->field(), Qt::CaseInsensitive) == 0) {
            box = w;
            break;
        }
    if (!box)
        return;
    // A box on a page that is not shown: show its page first.
    for (QTabWidget* tabs : dialog->findChildren<QTabWidget*>())
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->widget(i)->isAncestorOf(box))
                tabs->setCurrentIndex(i);
    box->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(box))
        edit->selectAll();
}

void FitCaption(QWidget* dialog)
{
    // Title bars draw the caption bold, wider than the dialog's own text.
    QFont bold = dialog->font();
    bold.setBold(true);
    const int caption = QFontMetrics(bold).horizontalAdvance(dialog->windowTitle()) + kCaptionButtonsWidth;
    dialog->setMinimumWidth(std::max(dialog->minimumWidth(), caption));
    // A layout that sets the window's size itself (the input box's) would drop that minimum
    // as soon as it is shown; the default one keeps a minimum width given to the window.
    if (QLayout* layout = dialog->layout();
        layout && (layout->sizeConstraint() == QLayout::SetFixedSize || layout->sizeConstraint() == QLayout::SetMinAndMaxSize))
        layout->setSizeConstraint(QLayout::SetDefaultConstraint);
}

std::optional<QString> AskText(QWidget* parent, const QString& title, const QString& prompt, int maxBytes)
{
    QInputDialog box(parent);
    box.setObjectName(QStringLiteral("InputBox"));
    box.setWindowTitle(title);
    box.setLabelText(prompt);
    box.setInputMode(QInputDialog::TextInput);
    box.setOkButtonText(QStringLiteral("확인"));
    box.setCancelButtonText(QStringLiteral("취소"));
    if (maxBytes > 0)
        if (auto* edit = box.findChild<QLineEdit*>())
            edit->setValidator(new Cp949LengthValidator(maxBytes, edit));
    FitCaption(&box);
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    return box.textValue();
}

} // namespace kelda::ui
