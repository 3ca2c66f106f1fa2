#pragma once
// "크로샷 메세지  전송 프로그램": a text or voice message to the customers the analysis screen
// handed on, through the Xroshot gateway. Recipients are checked or unchecked in the grid, split
// into batches of at most 100 and submitted one after another; the results the service reports
// per batch fill the counters, the log and the failed list. The phrase library, the emoticon
// palette and three of the service's account pages are at hand.
//
// A run never blocks the window: the batches go out from the event loop, the bar moves and
// "중지" ends the run before its next batch. One SMS run and one voice run per opening.
#include "messaging/xroshot_batches.h"
#include "messaging/xroshot_gateway.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLayout;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableView;
class QTableWidget;

namespace kelda::ui {

class DateEdit;
class EmoticonPalette;

class TFrmXroshot : public QDialog {
    Q_OBJECT
public:
    explicit TFrmXroshot(QWidget* parent = nullptr);
    ~TFrmXroshot() override;

    messaging::XroshotGateway& gateway() { return gateway_; }
    messaging::XroshotRun& run() { return run_; }
    bool bound() const { return gateway_.isBound(); }

    // The palette's rows.
    static const QList<QStringList>& PaletteRows();

    void BindBtnClick();
    void BitBtn2Click();
    void btnAllSelectClick() { checkAll(true); }
    void btnSelectCancelClick() { checkAll(false); }
    void btnSendSmsClick();
    void btnSendTTSClick();
    void btnStopClick();
    void chkSmsClick();
    void chkTTSClick();
    void AdvGrid1ClickCell(const QString& text);
    void comEmoticonChange();
    void DBGridEh1DblClick();
    void BitBtn3Click();
    void BitBtn4Click();
    void openAccountPage(const QString& path);

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    // What differs between the SMS and the voice run.
    struct Mode {
        messaging::XroshotGateway::Kind kind;
        QLineEdit* subject;
        QLineEdit* callback;
        QPlainTextEdit* text;
        QCheckBox* reserve;
        DateEdit* date;
        QComboBox* hour;
        QComboBox* minute;
        QPushButton* send;
        QProgressBar* bar;
        int maxBytes;
        const char* pastMessage;
        const char* noSubject;
        const char* noCallback;
        const char* noText;
        const char* tooLong;
        bool used = false; // one run of each kind per opening
    };
    void makeModeControls(Mode& mode, const std::array<const char*, 9>& names, const QString& sendCaption);
    static QLayout* whenRow(const Mode& mode);
    void sendRun(Mode& mode);
    void reserveClick(Mode& mode);
    void checkAll(bool checked);
    QList<messaging::XroshotRow> gridRows() const;
    void showCounts();
    void log(const QString& line);
    void runFinished();
    void RunPhraseQuery();

    messaging::XroshotGateway gateway_;
    messaging::XroshotRun run_;
    bool loaded_ = false;
    bool activated_ = false;
    bool canSend_ = false;
    Mode sms_{};
    Mode tts_{};
    Mode* running_ = nullptr;

    QLineEdit* userId_;
    QLineEdit* password_;
    QPushButton* bind_;
    QTabWidget* tabs_;
    QTableWidget* grid_;
    QProgressBar* listBar_;
    QLabel* total_;
    QLabel* success_;
    QLabel* failed_;
    QLabel* sent_;
    QLabel* smsLength_;
    QLabel* ttsLength_;
    EmoticonPalette* palette_;
    QComboBox* theme_;
    QTableView* phrases_;
    QCheckBox* answer_;
    QComboBox* answerCount_;
    QComboBox* selectTel_;
    QPushButton* stop_;
    QPlainTextEdit* output_;
    QPlainTextEdit* userList_;
    QWidget* logPage_;
};

} // namespace kelda::ui
