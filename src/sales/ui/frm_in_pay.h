#pragma once
// "입금": the current customer pays against the open receivable in cash, by card and with
// bonus points; confirming writes one receivable payment.
#include <QDialog>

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
};

} // namespace kelda::ui
