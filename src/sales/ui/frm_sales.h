#pragma once
// "상품 판매": the shop's working screen. The customer list with the current customer's totals
// and notes, their transactions and consultations, and the toolbar from which every action on
// a customer starts: register, edit, delete, find, sell or take back goods, gifts for points,
// receivable payments, consultations and the customer sheet.
#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QToolButton;

namespace kelda {
class RowsModel;
class SqlQuery;
struct CommittedTransaction;
}

namespace kelda::ui {

class CardController;
class DbGrid;

// "판매 원장": the lines of one transaction, read-only; a double click closes it.
class TFrmDetailSales : public QDialog {
    Q_OBJECT
public:
    TFrmDetailSales(RowsModel* lines, QWidget* parent = nullptr);
};

class TFrmSales : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSales(QWidget* parent = nullptr);
    ~TFrmSales() override;

    // The toolbar's actions.
    void registerCustomer();  // "신규"
    void editByFocus();       // "수정"
    void deleteByFocus();     // "삭제"
    void findCustomer();      // "찾기"
    void sell();              // "판매"
    void giveGifts();         // "사은"
    void takePayment();       // "입금"
    void newConsultation();   // "상담"
    void printSheet();        // "출력"
    // Enter or a double click on a transaction: its lines in "판매 원장" (none for a payment).
    void showTransactionLines();
    // "문자 보내기" on the customer list: the one-customer text message screen ("oneCustomerSms"
    // in the screen registry) with messageRecipient().
    void sendMessage();
    // The current customer as that screen takes it: "name", the trimmed name, and "phone", the
    // three parts of the mobile number (empty when it does not split); empty without customers.
    QVariantMap messageRecipient() const;

    // The device log beside the transactions, shown by a click on "매출금액".
    void appendDeviceLog(const QString& line);
    bool deviceLogVisible() const;
    // The membership-card handling: the reader of the settings, its port and its dialogue.
    CardController* cardController() const { return cards_; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void activated();
    // After a transaction dialog: the new row current, then the card devices.
    void afterTransaction(const std::optional<CommittedTransaction>& committed);
    // The list the user works in: the one with the keyboard focus (the toolbar's buttons never
    // take it), else the one that had it last.
    DbGrid* gridInFocus() const;
    void editIn(DbGrid* grid);
    void deleteIn(DbGrid* grid);
    void updateCount();
    void updateSummary();
    // The current customer's row as it is stored now (another counter may have sold to them),
    // read when another customer becomes current and before a transaction dialog opens; false
    // when the customer is gone (deleted at another counter, which is said) or there is none.
    bool rereadCustomer();
    void customerMoved();
    void applyAccessLevel();
    bool hasCustomers() const;

    DbGrid* customers_;
    DbGrid* transactions_;
    DbGrid* consultations_;
    QPointer<DbGrid> focusedGrid_;
    QVariant shownCustomer_; // the row key of the customer whose row was read last
    QLabel* lbSu_;
    QToolButton* btnDelete_;
    QToolButton* btnRead_;
    QToolButton* btnInit_;
    QList<QPair<QString, QLineEdit*>> summary_;
    QPlainTextEdit* memo_;
    QPlainTextEdit* deviceLog_;
    QLabel* lbOutpay_;
    QLabel* lbBonus_;
    QWidget* bottom_;
    QTabWidget* pages_;
    RowsModel* lines_; // the lines of the transaction shown, read anew for each
    CardController* cards_;
};

} // namespace kelda::ui
