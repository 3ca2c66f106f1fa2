#pragma once
// "슈어엠 SMS": one text message to one customer, opened from the customer sales screen with the
// customer's name and mobile number filled in. No login: the balance is checked before sending.
#include "messaging/surem.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace kelda::ui {

class TFrmSuremOnece : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSuremOnece(QWidget* parent = nullptr);

    // The customer: "name" and "phone" (the three parts, or none).
    void setRecipient(const QVariantMap& recipient);

    void btnQueryPayClick();
    void btnSendClick();

protected:
    void done(int result) override;

private:
    bool queryBalance();
    void showBalance();

    messaging::SuremLibrary library_;
    QLineEdit* userId_;
    QLineEdit* userName_;
    QLineEdit* phone_[3];
    QLineEdit* custName_;
    QLineEdit* tel_[3];
    QPlainTextEdit* message_;
    QLabel* length_;
    QLabel* balanceShown_;
    QLabel* libraryState_;
    QLabel* result_;
    int balance_ = 0;
    int unitPrice_ = 0;
};

} // namespace kelda::ui
