#pragma once
// "이메일 발송": one mail, with attached files, to the customers the analysis screen handed on,
// over up to 20 SMTP connections at once.
#include "messaging/email_run.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTreeWidget;

namespace kelda::ui {

class TFrmEmail : public QDialog {
    Q_OBJECT
public:
    explicit TFrmEmail(QWidget* parent = nullptr);

    messaging::EmailRun& run() { return run_; }

    void btnReadClick();
    void btnSendClick();
    void btnAbortClick();
    void btnAllSelectClick() { checkAll(true); }
    void btnSelectCancelClick() { checkAll(false); }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void checkAll(bool checked);
    void addFile();
    void showSlot(int slot);
    void showLists();
    void runFinished();

    messaging::EmailRun run_;
    QTableWidget* grid_ = nullptr;
    QTreeWidget* slots_ = nullptr;
    QPlainTextEdit* delivered_ = nullptr;
    QPlainTextEdit* failed_ = nullptr;
    QPlainTextEdit* waiting_ = nullptr;
    QPlainTextEdit* log_ = nullptr;
    QPlainTextEdit* files_ = nullptr;
    QPlainTextEdit* body_ = nullptr;
    QLineEdit* subject_ = nullptr;
    QComboBox* contentType_ = nullptr;
    QLineEdit* header_ = nullptr;
    QLineEdit* from_ = nullptr;
    QLineEdit* smtp_ = nullptr;
    QLineEdit* userId_ = nullptr;
    QLineEdit* password_ = nullptr;
    QPushButton* send_ = nullptr;
    QLabel* count_ = nullptr;
    QProgressBar* progress_ = nullptr;
    bool activated_ = false;
};

} // namespace kelda::ui
