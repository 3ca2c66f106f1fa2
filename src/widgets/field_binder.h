#pragma once
// Edits bound to the fields of a cursor's row: the binder fills them from the row, limits text
// edits to the field's width in CP949 bytes (an edit box cannot take more), and writes them
// back into the row being added or edited. A box writes its field only when it gives back
// something else than the row holds, so a field the user left alone keeps its stored value to
// the byte: a money box its exact number, a list box a value it does not list, an empty
// field its NULL. Entry dialogs also move with Enter and the arrows.
#include <QList>
#include <QString>
#include <QValidator>

class QComboBox;
class QHBoxLayout;
class QPushButton;
class QDialog;
class QLineEdit;
class QPlainTextEdit;
class QVariant;
class QWidget;

namespace kelda {
class TableCursor;
}

namespace kelda::ui {

class MoneyEdit;

// Writes the value into the row being added or edited unless the row holds it already (a
// number compared as a number, a flag as a flag, anything else as text); throws StoreError.
void writeIfChanged(TableCursor& cursor, const QString& field, const QVariant& value);

// Refuses input whose CP949 form would be longer than the limit.
class Cp949LengthValidator : public QValidator {
    Q_OBJECT
public:
    Cp949LengthValidator(int maxBytes, QObject* parent = nullptr) : QValidator(parent), maxBytes_(maxBytes) {}
    State validate(QString& input, int& pos) const override;

private:
    int maxBytes_;
};

// An edit that takes no more than maxBytes bytes of CP949, as the field it feeds holds.
void limitBytes(QLineEdit* edit, int maxBytes);

class FieldBinder {
public:
    explicit FieldBinder(TableCursor& cursor) : cursor_(cursor) {}

    void bind(QLineEdit* edit, const QString& field);
    void bind(MoneyEdit* edit, const QString& field);
    // A list box that is not editable shows a stored value it does not list (as its
    // placeholder, with no item chosen) and writes its field only once an item was chosen.
    void bind(QComboBox* box, const QString& field);
    void bind(QPlainTextEdit* edit, const QString& field);

    // Fills every bound edit from the cursor's current values.
    void load();
    // Writes every bound edit that differs from the row into the row being edited; throws
    // StoreError (a money box that holds no number).
    void store();

private:
    struct Binding {
        QWidget* widget;
        QString field;
        int loadedIndex = -1; // a list box's item when it was filled
    };
    TableCursor& cursor_;
    QList<Binding> bindings_;
};

// A control with its object name, by which tests and the program find it.
template <typename W> W* named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A push button with its object name that is never the dialog's default: Enter presses it only
// when it has the focus, and elsewhere in an entry dialog moves between the inputs.
QPushButton* makeButton(QWidget* parent, const char* name, const QString& text);

// The right-aligned confirm and cancel buttons of an entry dialog ("btnOk", "btnCancel").
// Enter never presses them: it moves between the inputs.
struct OkCancelRow {
    QHBoxLayout* layout;
    QPushButton* ok;
    QPushButton* cancel;
};
OkCancelRow makeOkCancelRow(QDialog* dialog, const QString& okText);

} // namespace kelda::ui
