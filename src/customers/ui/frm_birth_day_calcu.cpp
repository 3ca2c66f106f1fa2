/*
 * Runs the yearly recomputation of customer dates from a small dialog and shows its progress. The
 * run happens in the window's own thread and lets events through between batches, so a running
 * flag keeps a second start, Escape and the window's close button from interfering. When it ends,
 * with or without an error, the customer cursor is refreshed and the buttons come back.
 */
#include "customers/ui/frm_birth_day_calcu.h"

#include "customers/yearly_dates.h"
#include "store/connection.h"
#include "store/dm.h"
#include "text/clock.h"
#include "widgets/messages.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelda::ui {

TFrmBirthDayCalcu::TFrmBirthDayCalcu(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmBirthDayCalcu"));
    setWindowTitle(QStringLiteral("금년 생일 정리"));

    auto* text = new QLabel(QStringLiteral("생일과 기념일을 양력으로 정리합니다."), this);
    text->setObjectName(QStringLiteral("Label1"));
    gauge_ = new QProgressBar(this);
    gauge_->setObjectName(QStringLiteral("Gauge1"));
    gauge_->setVisible(false);
    btnRun_ = new QPushButton(QStringLiteral("정리"), this);
    btnRun_->setObjectName(QStringLiteral("btnRun"));
    btnClose_ = new QPushButton(QStringLiteral("닫기"), this);
    btnClose_->setObjectName(QStringLiteral("btnClose"));
    // Leaves the run button as the one that Enter presses by default.
    btnClose_->setAutoDefault(false);
    connect(btnRun_, &QPushButton::clicked, this, [this] { run(); });
    connect(btnClose_, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnRun_);
    buttons->addWidget(btnClose_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(gauge_);
    layout->addLayout(buttons);
    setMinimumWidth(380);
}

void TFrmBirthDayCalcu::run(int batchSize)
{
    // processEvents below can deliver another call while a run is under way; that call ends here.
    if (running_)
        return;
    running_ = true;
    btnRun_->setEnabled(false);
    btnClose_->setEnabled(false);
    bool completed = false;
    try {
        YearlyRunOptions options;
        options.year = Today().year();
        options.batchSize = batchSize;
        options.progress = [this](int done, int total) {
            // The total was counted before the run; should done pass it, the maximum grows along
            // and the bar still accepts the value.
            gauge_->setMaximum(qMax(total, done));
            gauge_->setValue(done);
            // The window repaints and moves between batches; the buttons stay disabled.
            QCoreApplication::processEvents();
        };
        // An empty table skips the recomputation but still counts as completed, so the closing
        // message appears.
        const int total = int(store::scalar(Dm->database, QStringLiteral("SELECT COUNT(*) FROM \"Gomast\"")).toLongLong());
        if (total > 0) {
            gauge_->setRange(0, total);
            gauge_->setValue(0);
            gauge_->setVisible(true);
            // Lets the gauge appear before the first batch starts.
            QCoreApplication::processEvents();
            RecomputeYearlyDates(Dm->database, options);
        }
        completed = true;
    } catch (const StoreError& e) {
        ShowError(this, e.message());
    }
    // The rows changed underneath the customer table.
    try {
        Dm->DbGomast->refresh();
    } catch (const StoreError& e) {
        ShowError(this, e.message());
    }
    // Reached after a StoreError too, since both blocks above catch it; otherwise the dialog could
    // no longer be closed.
    running_ = false;
    btnRun_->setEnabled(true);
    btnClose_->setEnabled(true);
    if (completed)
        ShowMessage(this, QStringLiteral("완료 되었습니다."));
}

void TFrmBirthDayCalcu::reject()
{
    // Escape and the close button both arrive here.
    if (running_)
        return; // the run finishes first
    QDialog::reject();
}

void TFrmBirthDayCalcu::closeEvent(QCloseEvent* event)
{
    if (running_) {
        // An ignored close event keeps the window open.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace kelda::ui
