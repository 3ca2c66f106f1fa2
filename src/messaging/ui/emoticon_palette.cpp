#include "messaging/ui/emoticon_palette.h"

#include "text/cp949.h"
#include "widgets/messages.h"

#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>

namespace kelda::ui {

EmoticonPalette::EmoticonPalette(const QList<QStringList>& rows, QWidget* parent) : QTableWidget(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    fill(rows);
    connect(this, &QTableWidget::cellClicked, this, [this](int row, int column) {
        const QString text = cellText(row, column);
        if (!text.isEmpty())
            emit cellChosen(text, row, column);
    });
}

int EmoticonPalette::columnsOf(const QList<QStringList>& rows) const
{
    int columns = 0;
    for (const QStringList& row : rows) columns = std::max(columns, int(row.size()));
    return columns;
}

void EmoticonPalette::fill(const QList<QStringList>& rows)
{
    clearContents();
    setRowCount(int(rows.size()));
    setColumnCount(columnsOf(rows));
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c) {
            auto* item = new QTableWidgetItem(rows[r][c]);
            item->setTextAlignment(Qt::AlignCenter);
            setItem(r, c, item);
        }
    }
}

QString EmoticonPalette::cellText(int row, int column) const
{
    const QTableWidgetItem* cell = item(row, column);
    return cell ? cell->text() : QString();
}

QString AppendIfFits(const QString& text, const QString& piece, int maxBytes)
{
    const QString joined = text + piece;
    return cp949::fits(joined, maxBytes) && IsCp949Text(piece) ? joined : text;
}

bool IsCp949Text(const QString& text)
{
    return cp949::decode(cp949::encode(text)) == text;
}

QString Cp949Only(const QString& text)
{
    QString kept;
    kept.reserve(text.size());
    for (int i = 0; i < text.size();) {
        // One character may be a surrogate pair: test it whole.
        const int len = (text[i].isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QString ch = text.mid(i, len);
        if (IsCp949Text(ch))
            kept += ch;
        i += len;
    }
    return kept;
}

void bindByteCounter(QPlainTextEdit* edit, QLabel* counter, int maxBytes, const QString& suffix)
{
    auto update = [edit, counter, maxBytes, suffix] {
        const QString text = edit->toPlainText();
        QString kept = text;
        QString message;
        if (!IsCp949Text(kept)) {
            kept = Cp949Only(kept);
            message = QString::fromUtf8(kNotSendableMessage);
        }
        if (!cp949::fits(kept, maxBytes)) {
            kept = cp949::cut(kept, maxBytes);
            message = QString::fromUtf8(kTooLongMessage);
        }
        if (kept != text) {
            // Setting the text changes it again; the second round finds nothing to cut.
            edit->setPlainText(kept);
            QTextCursor cursor = edit->textCursor();
            cursor.movePosition(QTextCursor::End);
            edit->setTextCursor(cursor);
        }
        counter->setText(QString::number(cp949::byteLength(kept)) + suffix);
        if (!message.isEmpty())
            ShowMessage(edit->window(), message);
    };
    QObject::connect(edit, &QPlainTextEdit::textChanged, counter, update);
    update();
}

} // namespace kelda::ui
