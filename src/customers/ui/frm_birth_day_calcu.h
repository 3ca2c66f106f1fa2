#pragma once
// "금년 생일 정리": recomputes this year's birthday, anniversary and age of every customer.
#include <QDialog>

class QProgressBar;
class QPushButton;

namespace kelda::ui {

class TFrmBirthDayCalcu : public QDialog {
    Q_OBJECT
public:
    explicit TFrmBirthDayCalcu(QWidget* parent = nullptr);

    // "정리"; the batch size is for tests.
    void run(int batchSize = 10000);
    bool isRunning() const { return running_; }

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QProgressBar* gauge_;
    QPushButton* btnRun_;
    QPushButton* btnClose_;
    bool running_ = false;
};

} // namespace kelda::ui
