#include "customers/ui/customer_widgets.h"

#include "store/dm.h"
#include "store/store.h"
#include "text/format_float.h"
#include "widgets/field_binder.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>

namespace kelda::ui {

MoneyEdit::MoneyEdit(QWidget* parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    static const QRegularExpression number(QStringLiteral("-?[0-9,]*(\\.[0-9]*)?"));
    setValidator(new QRegularExpressionValidator(number, this));
}

void MoneyEdit::setValue(double value)
{
    setText(hasFocus() ? QString::number(value, 'f', value == std::floor(value) ? 0 : 2) : FormatFloat(format_, value));
}

std::optional<double> MoneyEdit::value() const
{
    QString s = text();
    s.remove(u',');
    s = s.trimmed();
    if (s.isEmpty())
        return 0.0;
    bool ok = false;
    const double v = s.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

void MoneyEdit::focusInEvent(QFocusEvent* event)
{
    QString s = text();
    s.remove(u',');
    setText(s);
    QLineEdit::focusInEvent(event);
}

void MoneyEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (const std::optional<double> v = value())
        setText(FormatFloat(format_, *v));
}

QStringList StaffNames(const QString& current)
{
    QStringList names;
    if (Dm) {
        QSqlQuery q = store::exec(Dm->database, QStringLiteral("SELECT \"dName\" FROM \"Damdang\" ORDER BY \"Num\""));
        while (q.next())
            names.append(q.value(0).toString());
    }
    if (!current.isEmpty() && !names.contains(current))
        names.append(current);
    return names;
}

void FillStaffList(QComboBox* box, const QString& current)
{
    box->clear();
    box->addItems(StaffNames(current));
    box->setCurrentIndex(box->findText(current));
}

} // namespace kelda::ui
