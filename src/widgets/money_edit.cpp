#include "widgets/money_edit.h"

#include "store/row_rules.h"
#include "store/store_error.h"
#include "text/format_float.h"
#include "widgets/messages.h"

#include <QLocale>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include <cmath>
#include <limits>

namespace kelda::ui {
namespace {

// The number as it is edited: no separators, every digit it has and none it has not.
QString plainText(double value)
{
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

} // namespace

MoneyEdit::MoneyEdit(QWidget* parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    static const QRegularExpression number(QStringLiteral("-?[0-9,]*(\\.[0-9]*)?"));
    setValidator(new QRegularExpressionValidator(number, this));
    // Whatever changes the text other than the box itself is an edit: typing, setText, clear.
    // Typing is marked on textEdited as well, which comes before textChanged, so that a
    // dialog's own reaction to textEdited already reads the number typed.
    const auto edited = [this] {
        if (!displaying_)
            edited_ = typed_ = true;
    };
    connect(this, &QLineEdit::textEdited, this, edited);
    connect(this, &QLineEdit::textChanged, this, edited);
    display(formatted());
}

void MoneyEdit::setDisplayFormat(const QString& format)
{
    format_ = format;
    if (!edited_ && !hasFocus())
        display(formatted());
}

void MoneyEdit::setValue(double value)
{
    value_ = value;
    edited_ = typed_ = false;
    display(hasFocus() ? plainText(value_) : formatted());
}

std::optional<double> MoneyEdit::value() const
{
    return edited_ ? ParseNumberText(text()) : std::optional<double>(value_);
}

double MoneyEdit::number() const
{
    const std::optional<double> v = value();
    if (!v)
        throw StoreError(NotNumberMessage(text()));
    if (const QString refusal = wholeWonRefusal(); !refusal.isEmpty()) {
        const QString field = fieldOfBox(this);
        if (field.isEmpty())
            throw StoreError(refusal);
        throw FieldError(QString(), field, refusal);
    }
    return *v;
}

void MoneyEdit::setWholeWon(const QString& label)
{
    wholeWonLabel_ = label;
}

QString MoneyEdit::wholeWonRefusal() const
{
    if (wholeWonLabel_.isEmpty() || !typed_)
        return {};
    const std::optional<double> v = value();
    return v && *v != std::trunc(*v) ? WholeWonMessage(wholeWonLabel_) : QString();
}

int MoneyEdit::wholeNumber() const
{
    const double v = number();
    if (v != std::trunc(v) || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        throw StoreError(NotIntegerMessage(text()));
    return int(v);
}

QString MoneyEdit::formatted() const
{
    return format_.isEmpty() ? plainText(value_) : FormatFloat(format_, value_);
}

void MoneyEdit::display(const QString& text)
{
    displaying_ = true;
    setText(text);
    displaying_ = false;
}

void MoneyEdit::focusInEvent(QFocusEvent* event)
{
    if (!edited_) {
        display(plainText(value_));
    } else if (text().contains(u',')) {
        // Still the user's own text, only without its separators.
        QString s = text();
        s.remove(u',');
        display(s);
    }
    QLineEdit::focusInEvent(event);
}

void MoneyEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (edited_) {
        const std::optional<double> v = ParseNumberText(text());
        if (!v)
            return; // left as typed: whoever reads the box refuses it
        value_ = *v;
        edited_ = false;
    }
    display(formatted());
}

} // namespace kelda::ui
