#include "calendar/ui/frm_memo.h"

#include "calendar/ui/calendar_settings.h"
#include "widgets/field_binder.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelda::ui {

TFrmMemo::TFrmMemo(const QStringList& lines, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrmMemo"));
    setWindowTitle(QStringLiteral("메모"));
    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName(QStringLiteral("Memo"));
    memo_->setFont(QFont(QStringLiteral("굴림"), 10));
    memo_->setPlainText(lines.join(u'\n'));
    memo_->installEventFilter(this);
    const OkCancelRow buttons = makeOkCancelRow(this, QStringLiteral("확인"));
    connect(buttons.ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(memo_);
    layout->addLayout(buttons.layout);
    resize(360, 280);
    restoreBounds(this, QStringLiteral("Memo"), QRect());
    memo_->setFocus();
    memo_->moveCursor(QTextCursor::End);
}

TFrmMemo::~TFrmMemo()
{
    saveBounds(this, QStringLiteral("Memo"));
}

QStringList TFrmMemo::lines() const
{
    const QString text = memo_->toPlainText();
    return text.isEmpty() ? QStringList{} : text.split(u'\n');
}

bool TFrmMemo::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == memo_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (key->modifiers() & Qt::AltModifier)) {
            reject();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace kelda::ui
