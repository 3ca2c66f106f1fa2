#pragma once
// "문자 전송": one text, personalised per customer, to the customers the analysis screen handed
// on, through the Surem service. Log in, check the balance, send; each row shows its result.
// The password lives in its box for this opening only.
#include "messaging/surem.h"
#include "messaging/surem_messages.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTabWidget;

namespace kelda::ui {

class EmoticonPalette;

class TFrmSurem : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSurem(QWidget* parent = nullptr);
    ~TFrmSurem() override;

    // Fills the grid from the handed customers (analysis/recipients.h).
    void readRecipients();

    void btnJanpayClick();
    void btnLogInClick();
    void btnSendClick();
    void btnStopClick();
    void checkAll(bool checked);
    void invertChecks();
    // "명단 저장": asks for a file name, then saveList.
    void saveListAs();
    // Writes the grid, one line per row with its cells; false when the file cannot be written.
    bool saveList(const QString& path);
    bool running() const { return running_; }

protected:
    void done(int result) override;

private:
    QList<messaging::SuremRow> gridRows() const;
    void setRowResult(int row, const QString& result);
    bool queryBalance();
    void showBalance(int balance);
    void paletteChosen(const QString& text);
    void runPhraseQuery();
    void saveMessage();
    void deleteMessage();
    void phraseChosen();
    void toggleDynPanel();

    messaging::SuremLibrary library_;
    QLineEdit* userId_;
    QLineEdit* password_;
    QPushButton* login_;
    QPushButton* janpay_;
    QLabel* totalPrice_;
    QLabel* callPrice_;
    QLineEdit* userName_;
    QLineEdit* phone_[3];
    QTableWidget* grid_;
    QPlainTextEdit* message_;
    QLabel* length_;
    QLineEdit* date_;
    QLineEdit* time_;
    QPushButton* send_;
    QPushButton* stop_;
    QLabel* total_;
    QLabel* current_;
    QProgressBar* progress_;
    QLabel* libraryState_;
    QPushButton* dynToggle_;
    QTabWidget* dynPanel_;
    EmoticonPalette* palette_;
    QComboBox* themes_;
    QTableWidget* phrases_;
    int unitPrice_ = 0;
    int affordable_ = 0;
    bool running_ = false;
    bool stopAsked_ = false;
    bool closeAsked_ = false;
    int closeResult_ = 0;
};

} // namespace kelda::ui
