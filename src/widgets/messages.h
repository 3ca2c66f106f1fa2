#pragma once
// Message boxes with the program's Korean texts. A "\r" in a text is a line break. Tests answer
// the boxes through setMessageHandler instead of clicking them.
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace kelda {
class StoreError;
}

namespace kelda::ui {

enum class MessageKind { Information, Confirmation, Error };

void ShowMessage(QWidget* parent, const QString& text);
void ShowError(QWidget* parent, const QString& text);
// An information box under a title of its own ("Status Message", "Exception!").
void ShowTitledMessage(QWidget* parent, const QString& title, const QString& text);
// The title of the box being shown, for a message handler: the program's title but for
// ShowTitledMessage.
QString shownMessageTitle();
// A confirmation with Yes and No; true for Yes. The caption is the program's unless given.
bool AskYesNo(QWidget* parent, const QString& text, const QString& caption = {});

// A failure of the store: a value refused for a field (FieldError) is shown as a message and
// the box marked for that field in the dialog gets the focus back, on its page; any other
// failure is shown as an error.
void ShowStoreError(QWidget* dialog, const StoreError& error);
// Marks the box into which the field of the row is typed (FieldBinder marks its boxes).
void setFieldBox(QWidget* box, const QString& field);
// The field a box is marked for; empty when it is marked for none.
QString fieldOfBox(const QWidget* box);

// Makes a small dialog wide enough that the window manager shows its whole caption: the
// caption in a bold face, beside the title bar's buttons and margins (about 160 pixels). Works
// also on a dialog whose layout sets its size (an input box).
constexpr int kCaptionButtonsWidth = 160;
void FitCaption(QWidget* dialog);
// The input box: a title, a prompt, one line of text at most maxBytes CP949 bytes long (no limit
// when 0), "확인" and "취소". Nothing when cancelled.
std::optional<QString> AskText(QWidget* parent, const QString& title, const QString& prompt, int maxBytes = 0);

// Replaces every box until reset with an empty function; the handler gives true for Yes.
using MessageHandler = std::function<bool(MessageKind, const QString&)>;
void setMessageHandler(MessageHandler handler);

// "\r\n" and "\r" become "\n".
QString normaliseBreaks(const QString& text);

} // namespace kelda::ui
