#pragma once
// "담당자 관리": the staff list, and the dialog that adds or edits one member.
#include "widgets/field_binder.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace kelda::ui {

class DateEdit;
class DbGrid;

class TFrmDamdangInput : public QDialog {
    Q_OBJECT
public:
    // Edits the current row of DbDamdang, which the caller has put into insert or edit state.
    TFrmDamdangInput(bool levelEditable, QWidget* parent = nullptr);

protected:
    void reject() override;

private:
    void fillThisYearBirthday();
    void confirm();

    std::unique_ptr<FieldBinder> binder_;
    QLineEdit* edtName_;
    DateEdit* edtBirthDay_;
    QComboBox* cbEm_;
    QLineEdit* edtYBirthDay_;
    QComboBox* cbLevel_;
    QLineEdit* edtPasswd_;
    QLineEdit* edtPasswd2_;
};

class TFrmDamdang : public QDialog {
    Q_OBJECT
public:
    explicit TFrmDamdang(QWidget* parent = nullptr);

    void addStaff();
    void editStaff();
    void deleteStaff();

private:
    DbGrid* grid_;
};

} // namespace kelda::ui
