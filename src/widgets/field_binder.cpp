#include "widgets/field_binder.h"

#include "store/schema.h"
#include "store/table_cursor.h"
#include "text/cp949.h"
#include "widgets/messages.h"
#include "widgets/money_edit.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace kelda::ui {

QValidator::State Cp949LengthValidator::validate(QString& input, int& pos) const
{
    Q_UNUSED(pos);
    return cp949::byteLength(input) <= maxBytes_ ? Acceptable : Invalid;
}

namespace {

// Beside refusing, it cuts an over-long text to fit where Qt asks for a fix-up (Enter, leaving
// the box).
class Cp949Validator : public QValidator {
public:
    Cp949Validator(int maxBytes, QObject* parent) : QValidator(parent), maxBytes_(maxBytes) {}
    State validate(QString& input, int&) const override
    {
        return cp949::fits(input, maxBytes_) ? Acceptable : Invalid;
    }
    void fixup(QString& input) const override { input = cp949::cut(input, maxBytes_); }

private:
    int maxBytes_;
};

} // namespace

void limitBytes(QLineEdit* edit, int maxBytes)
{
    edit->setValidator(new Cp949Validator(maxBytes, edit));
}

void writeIfChanged(TableCursor& cursor, const QString& field, const QVariant& value)
{
    const FieldDef* f = cursor.table().field(field);
    bool same = false;
    switch (f ? f->type : FieldType::Text) {
    case FieldType::Float:
        same = cursor.number(field) == value.toDouble();
        break;
    case FieldType::Integer:
    case FieldType::AutoInc:
        same = cursor.value(field).toLongLong() == value.toLongLong();
        break;
    case FieldType::Boolean:
        same = cursor.boolean(field) == value.toBool();
        break;
    default:
        same = cursor.text(field) == value.toString();
        break;
    }
    if (!same)
        cursor.setValue(field, value);
}

void FieldBinder::bind(QLineEdit* edit, const QString& field)
{
    if (const FieldDef* f = cursor_.table().field(field); f && f->isText())
        edit->setValidator(new Cp949LengthValidator(f->width, edit));
    setFieldBox(edit, field);
    bindings_.append({edit, field});
}

void FieldBinder::bind(MoneyEdit* edit, const QString& field)
{
    setFieldBox(edit, field);
    bindings_.append({edit, field});
}

void FieldBinder::bind(QComboBox* box, const QString& field)
{
    if (box->isEditable())
        if (const FieldDef* f = cursor_.table().field(field); f && f->isText())
            box->setValidator(new Cp949LengthValidator(f->width, box));
    setFieldBox(box, field);
    bindings_.append({box, field});
}

void FieldBinder::bind(QPlainTextEdit* edit, const QString& field)
{
    setFieldBox(edit, field);
    bindings_.append({edit, field});
}

void FieldBinder::load()
{
    for (Binding& b : bindings_) {
        const QString text = cursor_.text(b.field);
        if (auto* m = qobject_cast<MoneyEdit*>(b.widget)) {
            m->setValue(cursor_.number(b.field));
        } else if (auto* e = qobject_cast<QLineEdit*>(b.widget)) {
            e->setText(text);
        } else if (auto* c = qobject_cast<QComboBox*>(b.widget)) {
            if (c->isEditable()) {
                c->setCurrentText(text);
            } else {
                c->setCurrentIndex(c->findText(text));
                c->setPlaceholderText(c->currentIndex() < 0 ? text : QString());
            }
            b.loadedIndex = c->currentIndex();
        } else if (auto* p = qobject_cast<QPlainTextEdit*>(b.widget)) {
            p->setPlainText(text);
        }
    }
}

void FieldBinder::store()
{
    for (const Binding& b : bindings_) {
        if (auto* m = qobject_cast<MoneyEdit*>(b.widget)) {
            writeIfChanged(cursor_, b.field, m->number());
        } else if (auto* e = qobject_cast<QLineEdit*>(b.widget)) {
            writeIfChanged(cursor_, b.field, e->text());
        } else if (auto* c = qobject_cast<QComboBox*>(b.widget)) {
            // Nothing chosen since the box was filled: the stored value stays, listed or not.
            if (c->isEditable() || c->currentIndex() != b.loadedIndex)
                writeIfChanged(cursor_, b.field, c->currentText());
        } else if (auto* p = qobject_cast<QPlainTextEdit*>(b.widget)) {
            writeIfChanged(cursor_, b.field, p->toPlainText());
        }
    }
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& text)
{
    auto* b = named(new QPushButton(text, parent), name);
    b->setAutoDefault(false);
    return b;
}

OkCancelRow makeOkCancelRow(QDialog* dialog, const QString& okText)
{
    auto* ok = makeButton(dialog, "btnOk", okText);
    auto* cancel = makeButton(dialog, "btnCancel", QStringLiteral("취소"));
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return {row, ok, cancel};
}

} // namespace kelda::ui
