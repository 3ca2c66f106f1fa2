#pragma once
// "고객정보 [등록/수정]": the customer dialog, its postal-code pick list, and the operations
// that run it on the data module's current customer (new by name, new by card number, edit).
// The dialog never saves; the operations save or cancel the row by the button that closed it.
#include "widgets/field_binder.h"

#include <QDialog>

#include <memory>

class QAbstractItemModel;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace kelda {
class CachedLunarConverter;
}

namespace kelda::ui {

class DateEdit;
class DialogKeys;
class MoneyEdit;
class QueryGrid;

// "우편번호 찾기(선택 후 엔터를 누르세요)": picks one row of the postal search's result.
class TFrmPostFind : public QDialog {
    Q_OBJECT
public:
    TFrmPostFind(QAbstractItemModel* rows, QWidget* parent = nullptr);
    // The chosen row, -1 when none.
    int chosenRow() const { return chosen_; }

private:
    void choose();

    QueryGrid* grid_;
    int chosen_ = -1;
};

class TFrmGoInput : public QDialog {
    Q_OBJECT
public:
    // Edits the current row of DbGomast, which the caller has put into insert or edit state.
    explicit TFrmGoInput(QWidget* parent = nullptr);
    ~TFrmGoInput() override;

    // The date boxes as they read ("    -  -  " when empty).
    QString birthDayText() const;
    QString marryDayText() const;

    // Enter in the home (1) or work (2) postal-code box.
    void postalLookup(int address);
    // "변경": saves the row as it stands and opens the number change.
    void changeNumber();

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* lineEdit(const char* name, QWidget* page, const QString& field, bool tabStop = true);
    QComboBox* listBox(const char* name, QWidget* page, const QString& field, const QStringList& items);
    MoneyEdit* moneyEdit(const char* name, QWidget* page, const QString& field);
    void deriveBirthday();
    void deriveAnniversary();
    // A date the row may not be saved with: shows the refusal on its box; true when refused.
    bool refuseDates();
    // Shows the page of a field's box and puts the focus in it.
    void focusField(const QString& field);

    std::unique_ptr<FieldBinder> binder_;
    std::unique_ptr<CachedLunarConverter> converter_;
    DialogKeys* keys_;
    QTabWidget* pages_;
    QLineEdit* edtGono_;
    QLineEdit* edtName_;
    DateEdit* edtBirthDay_;
    DateEdit* edtMarryDay_;
    QComboBox* cbBEm_;
    QComboBox* cbMEm_;
    QLineEdit* edtYbirthDay_;
    QLineEdit* edtYMarryDay_;
    QLineEdit* edtNai_;
    QLineEdit* edtPost_[2];
    QLineEdit* edtJusoFirst_[2];
    QLineEdit* edtJusoSecond_[2];
    bool activated_ = false;
};

// Runs the customer dialog on the current row of DbGomast (in insert or edit state): on OK
// the date boxes go into BirthDay and MarryDay and the row is saved, otherwise it is
// cancelled. True when saved; errors are shown.
bool RunCustomerDialog(QWidget* owner);

// "신규": asks for the name ("신규고객등록"), confirms a name already registered, and runs the
// dialog on a new customer with the next number.
bool RegisterCustomerByName(QWidget* owner);
// A card number not found: runs the dialog on a new customer with that number and no name.
bool RegisterCustomerWithNumber(QWidget* owner, const QString& number);
// "수정": runs the dialog on the current customer.
bool EditCustomer(QWidget* owner);

} // namespace kelda::ui
