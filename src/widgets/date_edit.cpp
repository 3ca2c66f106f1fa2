#include "widgets/date_edit.h"

namespace kelda::ui {

DateEdit::DateEdit(QWidget* parent) : QLineEdit(parent)
{
    setInputMask(QStringLiteral("9999-99-99; "));
    setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00")) + 24);
}

QString DateEdit::dateText() const
{
    QString t = displayText();
    return t.size() == 10 ? t : t.leftJustified(10, u' ');
}

void DateEdit::setDateText(const QString& text)
{
    setText(text.trimmed().isEmpty() || text == kBlank ? QString() : text);
}

} // namespace kelda::ui
