#pragma once
// "입금": the current customer pays against the open receivable in cash, by card and with
// bonus points; confirming writes one receivable payment.
#include "sales/transactions.h"

#include <QDialog>

#include <optional>

class QComboBox;
class QLineEdit;

namespace kelda::ui {

class DateEdit;
class MoneyEdit;

class TFrmInPay : public QDialog {
    Q_OBJECT
public:
    // Shows the current customer of DbGomast.
    explicit TFrmInPay(QWidget* parent = nullptr);

    // "확인": asks when the points exceed the balance (No closes without writing) and when more
    // is paid than is owed (No goes back to the dialog), writes the payment and closes. Refused
    // amounts and store errors are shown and leave the dialog open.
    void confirm();

    // The card company as stored: the chosen item, empty while none is chosen.
    QString cardCompany() const;
    // The customer the dialog was opened for.
    const QString& gono() const { return gono_; }
    // What "확인" wrote; nothing before, or when the dialog was cancelled.
    const std::optional<CommittedTransaction>& committed() const { return committed_; }

private:
    void loadCustomer();

    DateEdit* edtGdate_;
    QLineEdit* dbName_;
    QLineEdit* dbMiPay_;
    QLineEdit* dbBonus_;
    MoneyEdit* edtCardPay_;
    QComboBox* edtCardSa_;
    MoneyEdit* edtCashPay_;
    MoneyEdit* edtBpoint_;
    QLineEdit* edtBigo_;
    QString gono_;
    std::optional<CommittedTransaction> committed_;
};

} // namespace kelda::ui
