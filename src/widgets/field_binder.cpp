#include "widgets/field_binder.h"

#include "store/schema.h"
#include "store/table_cursor.h"
#include "text/cp949.h"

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

void FieldBinder::bind(QLineEdit* edit, const QString& field)
{
    if (const FieldDef* f = cursor_.table().field(field); f && f->isText())
        edit->setValidator(new Cp949LengthValidator(f->width, edit));
    bindings_.append({edit, field});
}

void FieldBinder::bind(QComboBox* box, const QString& field)
{
    if (box->isEditable())
        if (const FieldDef* f = cursor_.table().field(field); f && f->isText())
            box->setValidator(new Cp949LengthValidator(f->width, box));
    bindings_.append({box, field});
}

void FieldBinder::bind(QPlainTextEdit* edit, const QString& field)
{
    bindings_.append({edit, field});
}

void FieldBinder::load()
{
    for (const Binding& b : bindings_) {
        const QString text = cursor_.text(b.field);
        if (auto* e = qobject_cast<QLineEdit*>(b.widget)) {
            e->setText(text);
        } else if (auto* c = qobject_cast<QComboBox*>(b.widget)) {
            const int i = c->findText(text);
            if (c->isEditable())
                c->setCurrentText(text);
            else
                c->setCurrentIndex(i);
        } else if (auto* p = qobject_cast<QPlainTextEdit*>(b.widget)) {
            p->setPlainText(text);
        }
    }
}

void FieldBinder::store()
{
    for (const Binding& b : bindings_) {
        QString text;
        if (auto* e = qobject_cast<QLineEdit*>(b.widget))
            text = e->text();
        else if (auto* c = qobject_cast<QComboBox*>(b.widget))
            text = c->currentText();
        else if (auto* p = qobject_cast<QPlainTextEdit*>(b.widget))
            text = p->toPlainText();
        if (cursor_.text(b.field) != text)
            cursor_.setValue(b.field, text);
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
