#pragma once
// "금전출납부": the cash book entries of a period with the period's income, expense and net,
// add/change/delete, "고침" (the running balances rewritten with a progress bar and a way to
// stop), the period deletion, the reports and the export. "출납": the entry dialog, typed with
// Enter from the code box to the amount that suits the account; "계속F8" keeps the dialog open
// for the next entry of the day, "저장F9" rebalances the book and closes it.
#include "cashbook/cash_book.h"

#include <QDialog>

#include <memory>

class QFrame;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace kelda::ui {

class DateEdit;
class DbGrid;
class FieldBinder;
class MoneyEdit;
class QueryGrid;

class TFrmAccount : public QDialog {
    Q_OBJECT
public:
    explicit TFrmAccount(QWidget* parent = nullptr);
    ~TFrmAccount() override;

    void RunPeriodQuery();
    void btnInsertClick();
    void btnEditClick();
    void btnDeleteClick();
    void btnReFreshClick();
    void btnGaejungClick();
    void btnPrintClick();
    void btnAcDeleteClick();
    void btnSaveClick();

    bool busy() const { return busy_; }
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QVariant selectedNum() const;
    // The period query, the list then standing on the entry numbered num when it is listed,
    // else on the given row (the last one when the list got shorter).
    void standOn(const QVariant& num, int row);
    // Runs a rebalancing step with the progress panel shown and the commands locked; false when
    // it was stopped or failed (the failure is shown).
    bool withProgress(const std::function<bool(const cashbook::Progress&)>& step);
    void updateTotals();

    DateEdit* sDate_;
    DateEdit* eDate_;
    QWidget* commands_;
    QueryGrid* grid_;
    QLineEdit* dspInPay_;
    QLineEdit* dspOutPay_;
    QLineEdit* dspJanPay_;
    QFrame* dspProgress_;
    QProgressBar* progressBar_;
    bool shown_ = false;
    bool busy_ = false;
    bool stop_ = false;
};

class TFrmAccountInPut : public QDialog {
    Q_OBJECT
public:
    // Edits the current row of DbAccount, which the caller put in insert or edit state.
    explicit TFrmAccountInPut(QWidget* parent = nullptr);
    ~TFrmAccountInPut() override;

    void setDate(const QString& dateText);
    void setCode(const QString& code);

    void Edit1Change();
    // Copies the account the list stands on into the entry; zeroAmounts also sets both amounts to 0.
    void copyAccount(bool zeroAmounts);
    void btnContinueClick();
    void btnOkClick();
    void btnCancelClick();

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Gdate from the date box and the boxes into the row, then posted; false (shown) on failure.
    bool postEntry();

    DateEdit* dateEdit1_;
    QLineEdit* edit1_;
    QLineEdit* dbEdit2_;
    QLineEdit* dbEdit3_;
    MoneyEdit* dbEdit4_;
    MoneyEdit* dbEdit5_;
    QLineEdit* dbEdit1_;
    QPushButton* btnContinue_;
    QPushButton* btnOk_;
    QPushButton* btnCancel_;
    DbGrid* grid_;
    std::unique_ptr<FieldBinder> binder_;
};

} // namespace kelda::ui
