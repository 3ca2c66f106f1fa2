#include "customers/ui/customer_widgets.h"

#include "app/dm.h"
#include "app/format_float.h"
#include "app/store.h"
#include "app/ui/field_binder.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>

namespace kelda::ui {

DialogKeys::DialogKeys(QDialog* dialog) : QObject(dialog), dialog_(dialog) {}

void DialogKeys::install(bool listArrowsMove)
{
    listArrowsMove_ = listArrowsMove;
    for (QWidget* w : dialog_->findChildren<QWidget*>()) {
        if (qobject_cast<QLineEdit*>(w) && qobject_cast<QComboBox*>(w->parentWidget()))
            continue; // the combo box itself is watched
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w))
            w->installEventFilter(this);
    }
}

void DialogKeys::onEnter(QWidget* widget, std::function<void()> action)
{
    enter_.insert(widget, std::move(action));
}

void DialogKeys::focusNext(QWidget* from)
{
    // What Tab does: the next control of the window's focus chain that takes the keyboard.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(from, &tab);
}

void DialogKeys::focusPrevious(QWidget* from)
{
    QKeyEvent backtab(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier);
    QCoreApplication::sendEvent(from, &backtab);
}

bool DialogKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w)
        return false;
    auto* combo = qobject_cast<QComboBox*>(w);
    if (combo && combo->view()->isVisible())
        return false; // the open list takes its own keys
    const auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_F9:
        if (f9_) {
            f9_();
            return true;
        }
        return false;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (const auto it = enter_.find(w); it != enter_.end()) {
            it.value()();
            return true;
        }
        focusNext(w);
        return true;
    case Qt::Key_Down:
        if (combo && !listArrowsMove_)
            return false;
        focusNext(w);
        return true;
    case Qt::Key_Up:
        if (combo && !listArrowsMove_)
            return false;
        focusPrevious(w);
        return true;
    default:
        return false;
    }
}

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

ResultGrid::ResultGrid(QWidget* parent) : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    verticalHeader()->setVisible(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(true);
}

void ResultGrid::setColumnWidthChars(int column, int chars)
{
    // A character is a digit's width or half a syllable's, whichever is wider.
    const int perChar = std::max(fontMetrics().horizontalAdvance(QLatin1Char('0')) * 2,
                                 fontMetrics().horizontalAdvance(QStringLiteral("가")));
    setColumnWidth(column, perChar * chars / 2 + 12);
}

void ResultGrid::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit enterPressed();
        return;
    case Qt::Key_Escape:
        emit escapePressed();
        return;
    default:
        QTableView::keyPressEvent(event);
    }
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
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    return box.textValue();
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
