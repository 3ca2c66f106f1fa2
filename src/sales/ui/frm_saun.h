#pragma once
// "사은품 지급": the current customer takes gifts for bonus points. The gifts the balance covers
// are listed; the chosen ones collect in the work table SalesTmp.DB, which is emptied whenever
// the dialog closes; confirming writes one gift transaction.
#include "sales/transactions.h"

#include <QDialog>

#include <optional>

class QLineEdit;

namespace kelda {
class SqlQuery;
}

namespace kelda::ui {

class DateEdit;
class DbGrid;
class QueryGrid;

class TFrmSaun : public QDialog {
    Q_OBJECT
public:
    // Shows the current customer of DbGomast.
    explicit TFrmSaun(QWidget* parent = nullptr);

    // Adds the current gift of the list to the chosen gifts (double-click or Enter).
    void chooseGift();
    // Removes the current chosen gift (Delete in the chosen list).
    void removeGift();
    // "확인": asks when the gifts come to more points than the balance (No goes back to the
    // dialog), writes the gift transaction and closes; a store error leaves the dialog and the
    // chosen gifts as they are.
    void confirm();
    // Total points of the chosen gifts.
    double total() const { return total_; }
    // The customer the dialog was opened for.
    const QString& gono() const { return gono_; }
    // What "확인" wrote; nothing before, or when the dialog was cancelled.
    const std::optional<CommittedTransaction>& committed() const { return committed_; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void openGiftList();
    void updateTotal();

    SqlQuery* qrSaunpum_;
    DateEdit* edtGdate_;
    QLineEdit* dbName_;
    QLineEdit* dbBonus_;
    QueryGrid* giftList_;
    DbGrid* chosenList_;
    QLineEdit* edtSumPay_;
    double total_ = 0;
    QString gono_;
    std::optional<CommittedTransaction> committed_;
};

} // namespace kelda::ui
