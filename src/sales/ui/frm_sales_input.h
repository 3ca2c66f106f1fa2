#pragma once
// "상품 판매/반품": the current customer's sale or return. Lines come in by barcode, product code
// or product name into the cart (SalesTmp); the payment is split between cash, card, points
// and an open receivable; confirming writes the transaction and prints the receipt when asked.
// The cart is emptied whenever the dialog closes.
#include <QDialog>
#include <QVariant>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

#include "sales/transactions.h"

#include <optional>

namespace kelda::ui {

class DateEdit;
class DbGrid;
class MoneyEdit;

class TFrmSalesInPut : public QDialog {
    Q_OBJECT
public:
    enum Kind { Sale = 0, Return = 1 };
    enum Mode { AddMode = 0, ModifyMode = 1 };

    // Works on the current customer of DbGomast.
    explicit TFrmSalesInPut(QWidget* parent = nullptr);
    ~TFrmSalesInPut() override;

    Kind kind() const;
    Mode mode() const { return mode_; }
    // The cost total of the cart as of the last totals run.
    double costTotal() const { return costTotal_; }
    // The card company as stored: the chosen item, empty while none is chosen.
    QString cardCompany() const;
    // The customer the dialog was opened for.
    const QString& gono() const { return gono_; }
    // What "확인(F9)" wrote; nothing before, or when the dialog was cancelled.
    const std::optional<CommittedTransaction>& committed() const { return committed_; }

    // Closing by any path writes the remembered choices and empties the cart.
    void done(int result) override;
    // Esc, "취소(ESC)" and the close box: asks first when the cart holds lines.
    void reject() override;

public slots:
    // Enter in the barcode box: a known product becomes a cart line at once; an unknown one may
    // be registered (it is not put in the cart).
    void barcodeEntered();
    // Enter or double-click in the code or name box: the product picker fills the line fields.
    void pickByCode();
    void pickByName();
    // "추가" / "수정": appends the line fields to the cart, or overwrites the loaded line.
    void addLine();
    // "초기화": empties the line fields.
    void clearLine();
    // Enter on a cart line: loads it into the line fields for "수정".
    void loadLine();
    // Delete on a cart line: removes it at once.
    void deleteLine();
    // Sums the cart and splits the payment again.
    void recomputeTotals();
    // "확인(F9)": writes the sale or return and closes; nothing happens on an empty cart. Points
    // above the balance (a sale), and cash or a receivable below zero are asked about first.
    void confirm();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    void pick(bool byCode);
    void lineInputEdited();
    void lineDiscountEdited();
    void splitPayment();
    void receivableFromCash();
    void discountTotalEntered();
    void updateCardCompany();
    void focusEntryBox();
    void setMode(Mode mode);
    void writeSettings();
    void emptyCart();
    qlonglong cartLines();
    // Asks about what is allowed but likely a slip; false when the user says No.
    bool slipsConfirmed(const SaleFigures& figures);

    QButtonGroup* rdGubun_;
    DateEdit* edtGdate_;
    QLineEdit* dbName_;
    QLineEdit* dbBonus_;

    QLineEdit* edtSangCode_;
    QLineEdit* edtSangName_;
    QLineEdit* edtbarcode_;
    MoneyEdit* edtDanga_;
    MoneyEdit* edtSu_;
    MoneyEdit* edtDcRate_;
    MoneyEdit* edtDcPay_;
    MoneyEdit* edtOutPay_;
    MoneyEdit* edtInpay_;
    QPushButton* btnAdd_;
    QPushButton* btnClear_;
    QButtonGroup* initSelect_;

    DbGrid* grid_;

    MoneyEdit* edtSumPay_;
    MoneyEdit* edtSumDcPay_;
    MoneyEdit* edtCardPay_;
    QComboBox* edtCardSa_;
    MoneyEdit* edtUsePay_;
    MoneyEdit* edtCashPay_;
    MoneyEdit* edtMiPay_;
    QCheckBox* ChkPrn_;
    QPushButton* btnOk_;
    QPushButton* btnCancel_;

    Mode mode_ = AddMode;
    QVariant loadedLine_; // the cart row "수정" overwrites
    double costTotal_ = 0;
    bool closed_ = false;
    QString gono_;
    std::optional<CommittedTransaction> committed_;
};

} // namespace kelda::ui
