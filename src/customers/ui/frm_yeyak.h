#pragma once
// "상담": the dialog of one consultation of the current customer, the operations of the
// customer sales screen that open it or delete a consultation, and the birthday greeting.
#include "customers/consultations.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace kelda::ui {

class DateEdit;

class TFrmYeyak : public QDialog {
    Q_OBJECT
public:
    // Edits the current row of DbYeyak, which the caller has put into insert or edit state;
    // "확인" saves it, "취소" cancels it.
    explicit TFrmYeyak(QWidget* parent = nullptr);
    void accept() override;
    void reject() override;

private:
    DateEdit* edtGDate_;
    DateEdit* edtYDate_;
    QComboBox* cbDamdang_;
    QPlainTextEdit* memBigo_;
};

// "상담": a new consultation of the current customer; false when there is none.
bool NewConsultation(QWidget* owner);
// "수정" on the consultation list.
bool EditConsultation(QWidget* owner);
// "삭제" on the consultation list, after the question.
bool DeleteConsultation(QWidget* owner);

// The borderless greeting window: a picture, the customer's name and the greeting, "닫기".
class TFrmMessage : public QDialog {
    Q_OBJECT
public:
    TFrmMessage(const Greeting& greeting, QWidget* parent = nullptr);
};

// Shows the greeting when the current customer's birthday or anniversary of this year is
// within EventChk days; true when shown.
bool BirthdayReminder(QWidget* owner);

} // namespace kelda::ui
