#pragma once
// Edits bound to the fields of a cursor's row: the binder fills them from the row, limits text
// edits to the field's width in CP949 bytes (an edit box cannot take more), and writes them
// back into the row being added or edited. Entry dialogs also move with Enter and the arrows.
#include <QList>
#include <QString>
#include <QValidator>

class QComboBox;
class QHBoxLayout;
class QPushButton;
class QDialog;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace kelda {
class TableCursor;
}

namespace kelda::ui {

// Refuses input whose CP949 form would be longer than the limit.
class Cp949LengthValidator : public QValidator {
    Q_OBJECT
public:
    Cp949LengthValidator(int maxBytes, QObject* parent = nullptr) : QValidator(parent), maxBytes_(maxBytes) {}
    State validate(QString& input, int& pos) const override;

private:
    int maxBytes_;
};

class FieldBinder {
public:
    explicit FieldBinder(TableCursor& cursor) : cursor_(cursor) {}

    void bind(QLineEdit* edit, const QString& field);
    void bind(QComboBox* box, const QString& field);
    void bind(QPlainTextEdit* edit, const QString& field);

    // Fills every bound edit from the cursor's current values.
    void load();
    // Writes every bound edit into the row being edited; throws StoreError.
    void store();

private:
    struct Binding {
        QWidget* widget;
        QString field;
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
