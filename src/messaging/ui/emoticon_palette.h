#pragma once
// The emoticon palette of the message screens: a grid of short texts, one per cell, that a
// click offers to the message. The screen decides what a cell adds (a placeholder, nothing, the
// cell's own text) and whether the message can take it.
//
// bindByteCounter gives a message box its byte counter: the CP949 length shown after each
// change, a text longer than the limit cut back with "더 이상 입력 할 수 없습니다.", and
// characters that CP949 cannot carry (emoji and the like) taken out with a message of their own.
#include <QList>
#include <QStringList>
#include <QTableWidget>

class QLabel;
class QPlainTextEdit;

namespace kelda::ui {

class EmoticonPalette : public QTableWidget {
    Q_OBJECT
public:
    // rows: the cells row by row; an empty text leaves its cell empty. Read-only, one click
    // chooses.
    explicit EmoticonPalette(const QList<QStringList>& rows, QWidget* parent = nullptr);

    // Fills the grid again (the screens fill it when they are shown).
    void fill(const QList<QStringList>& rows);
    QString cellText(int row, int column) const;

signals:
    // A filled cell was clicked.
    void cellChosen(const QString& text, int row, int column);

private:
    int columnsOf(const QList<QStringList>& rows) const;
};

// text + piece when the result takes at most maxBytes CP949 bytes, else text unchanged.
QString AppendIfFits(const QString& text, const QString& piece, int maxBytes);
// True when every character of the text has a CP949 form.
bool IsCp949Text(const QString& text);
// The text without the characters CP949 cannot carry.
QString Cp949Only(const QString& text);

// The message shown when typing goes past the limit.
inline const char* const kTooLongMessage = "더 이상 입력 할 수 없습니다.";
// The message shown when a character cannot be sent as a text message.
inline const char* const kNotSendableMessage = "문자 메세지로 보낼 수 없는 글자(이모지 등)는 입력할 수 없습니다.";

// Keeps the box at most maxBytes CP949 bytes of sendable characters and shows
// "<bytes><suffix>" in the counter after each change ("/80 Byte", "/1,000 Byte", "/80").
void bindByteCounter(QPlainTextEdit* edit, QLabel* counter, int maxBytes, const QString& suffix);

} // namespace kelda::ui
