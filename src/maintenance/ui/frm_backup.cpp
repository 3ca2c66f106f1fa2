#include "maintenance/ui/frm_backup.h"

#include "store/dm.h"
#include "store/store_error.h"
#include "text/clock.h"
#include "text/text_utils.h"
#include "widgets/messages.h"

#include <QDir>
#include <QShowEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <functional>

namespace kelda::ui {

namespace {
QString filesStored(int count) { return QString::number(count) + QStringLiteral(" 개의 파일을 압축하였습니다."); }
} // namespace

TFrmBackup::TFrmBackup(QWidget* parent)
    : ArchiveDialog(parent, QStringLiteral("FrmBackup"), QStringLiteral("자료저장"), QStringLiteral("저장경로"),
                    QStringLiteral("압축파일"))
{
    lblPath_->setText(QDir::toNativeSeparators(backupFolder()));
    btnBackup_ = addButton(QStringLiteral("백업"), "btnBackup");
    btnClose_ = addButton(QStringLiteral("닫기"), "btnClose");
    connect(btnBackup_, &QPushButton::clicked, this, &TFrmBackup::backup);
    connect(btnClose_, &QPushButton::clicked, this, &QDialog::reject);
    btnBackup_->setFocus();
}

void TFrmBackup::backup()
{
    if (working())
        return;
    btnBackup_->setEnabled(false);
    btnClose_->setEnabled(false);
    beginWork();
    try {
        const maintenance::BackupResult r = makeArchive({}, true);
        endWork();
        ShowMessage(this, filesStored(r.files));
    } catch (const maintenance::ArchiveError& e) {
        endWork();
        ShowError(this, e.message());
    }
    btnBackup_->setEnabled(true);
    btnClose_->setEnabled(true);
    btnBackup_->setFocus();
}

TFrmAutoBackup::TFrmAutoBackup(QWidget* parent)
    : ArchiveDialog(parent, QStringLiteral("FrmAutoBackup"), QStringLiteral("자료저장"), QStringLiteral("저장경로"),
                    QStringLiteral("압축파일"))
{
    lblPath_->setText(QDir::toNativeSeparators(backupFolder()));
    btnEnd_ = addButton(QStringLiteral("종료"), "btnEnd");
    btnEnd_->setVisible(false);
    connect(btnEnd_, &QPushButton::clicked, this, &QDialog::accept);
}

TFrmAutoBackup::~TFrmAutoBackup()
{
    if (worker_)
        worker_->wait();
}

void TFrmAutoBackup::showEvent(QShowEvent* event)
{
    ArchiveDialog::showEvent(event);
    // Starts by itself once the dialog has painted; one archive per showing, not one more each
    // time the user comes back to the window.
    if (!started_)
        QTimer::singleShot(0, this, &TFrmAutoBackup::backup);
}

void TFrmAutoBackup::backup()
{
    if (working() || started_)
        return;
    started_ = true;
    beginWork();
    const maintenance::BackupRequest request = archiveRequest({}, true);
    // Reports of the worker are shown by this window's thread.
    QPointer<TFrmAutoBackup> self(this);
    const auto onWindow = [self](std::function<void(TFrmAutoBackup*)> show) {
        QMetaObject::invokeMethod(qApp, [self, show] {
            if (self)
                show(self);
        }, Qt::QueuedConnection);
    };
    maintenance::ArchiveProgress p;
    p.status = [onWindow](const QString& text) { onWindow([text](TFrmAutoBackup* w) { w->statusBar_->setText(text); }); };
    p.fileDone = [onWindow](const QString& name) { onWindow([name](TFrmAutoBackup* w) { w->lstFiles_->addItem(name); }); };
    p.bars = [onWindow](int whole, int file) {
        onWindow([whole, file](TFrmAutoBackup* w) {
            w->gaugeTotal_->setValue(whole);
            w->gaugeFile_->setValue(file);
        });
    };
    worker_ = QThread::create([request, p, onWindow] {
        int files = 0;
        QString error;
        try {
            files = maintenance::MakeBackupArchive(request, p).files;
        } catch (const maintenance::ArchiveError& e) {
            error = e.message();
        } catch (const std::exception& e) {
            error = QString::fromLocal8Bit(e.what());
        }
        onWindow([files, error](TFrmAutoBackup* w) { w->finish(files, error); });
    });
    worker_->start();
}

void TFrmAutoBackup::finish(int files, const QString& error)
{
    worker_->wait();
    delete worker_;
    worker_ = nullptr;
    endWork();
    if (error.isEmpty()) {
        statusBar_->setText(QStringLiteral(" ") + filesStored(files));
        // Only an archive complete and in place counts as the backup the reminder waits for.
        if (Dm && Dm->isConnected()) {
            try {
                Dm->DbSetUp->edit();
                Dm->DbSetUp->setValue(QStringLiteral("BackupDate"), DateText(Today()));
                Dm->DbSetUp->post();
            } catch (const StoreError& e) {
                Dm->DbSetUp->cancel();
                ShowError(this, e.message());
            }
        }
    } else {
        statusBar_->clear();
        ShowError(this, error);
    }
    btnEnd_->setVisible(true);
    btnEnd_->setFocus();
}

} // namespace kelda::ui
