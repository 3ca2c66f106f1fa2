#include "maintenance/ui/archive_dialog.h"

#include "store/connection.h"
#include "store/create_db.h"
#include "store/dm.h"
#include "text/clock.h"
#include "widgets/messages.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace kelda::ui {

QPixmap maintenancePicture(const QIcon& icon)
{
    QPixmap picture(96, 200);
    QPainter painter(&picture);
    QLinearGradient colours(0, 0, 0, picture.height());
    colours.setColorAt(0, QColor(0x2b, 0x4f, 0x5c));
    colours.setColorAt(1, QColor(0x36, 0xa3, 0x8f));
    painter.fillRect(picture.rect(), colours);
    const QRect place((picture.width() - 64) / 2, 40, 64, 64);
    painter.drawPixmap(place, icon.pixmap(64, 64));
    return picture;
}

ArchiveDialog::ArchiveDialog(QWidget* parent, const QString& objectName, const QString& caption,
                             const QString& pathCaption, const QString& archiveCaption)
    : QDialog(parent)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    setModal(true);

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(maintenancePicture(style()->standardIcon(QStyle::SP_DriveHDIcon)));
    picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    auto* grid = new QGridLayout;
    int row = 0;
    lblPath_ = new QLabel(this);
    lblPath_->setObjectName(QStringLiteral("lblPath"));
    lblPath_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (!pathCaption.isEmpty()) {
        grid->addWidget(new QLabel(pathCaption, this), row, 0);
        grid->addWidget(lblPath_, row++, 1);
    } else {
        lblPath_->hide();
    }
    gaugeTotal_ = new QProgressBar(this);
    gaugeTotal_->setObjectName(QStringLiteral("Gauge1"));
    gaugeFile_ = new QProgressBar(this);
    gaugeFile_->setObjectName(QStringLiteral("Gauge2"));
    for (QProgressBar* bar : {gaugeTotal_, gaugeFile_})
        bar->setRange(0, 100), bar->setValue(0);
    grid->addWidget(new QLabel(QStringLiteral("전체"), this), row, 0);
    grid->addWidget(gaugeTotal_, row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("파일"), this), row, 0);
    grid->addWidget(gaugeFile_, row++, 1);
    lblArchive_ = new QLabel(this);
    lblArchive_->setObjectName(QStringLiteral("lblArchive"));
    grid->addWidget(new QLabel(archiveCaption, this), row, 0);
    grid->addWidget(lblArchive_, row++, 1);
    lstFiles_ = new QListWidget(this);
    lstFiles_->setObjectName(QStringLiteral("lstFiles"));
    lstFiles_->setFocusPolicy(Qt::NoFocus);
    grid->addWidget(lstFiles_, row++, 0, 1, 2);

    buttons_ = new QHBoxLayout;
    buttons_->addStretch();
    grid->addLayout(buttons_, row++, 0, 1, 2);

    statusBar_ = new QLabel(this);
    statusBar_->setObjectName(QStringLiteral("StatusBar1"));
    statusBar_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    statusBar_->setMinimumHeight(statusBar_->fontMetrics().height() + 6);

    auto* body = new QHBoxLayout;
    body->addWidget(picture);
    body->addLayout(grid, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addWidget(statusBar_);
    resize(520, 380);
}

QPushButton* ArchiveDialog::addButton(const QString& caption, const char* objectName)
{
    auto* button = new QPushButton(caption, this);
    button->setObjectName(QString::fromLatin1(objectName));
    const bool first = buttons_->count() == 1; // after the stretch
    button->setAutoDefault(first);
    button->setDefault(first);
    buttons_->addWidget(button);
    return button;
}

maintenance::ArchiveProgress ArchiveDialog::progress()
{
    maintenance::ArchiveProgress p;
    p.status = [this](const QString& text) {
        statusBar_->setText(text);
        QApplication::processEvents();
    };
    p.fileDone = [this](const QString& name) {
        lstFiles_->addItem(name);
        lstFiles_->scrollToBottom();
    };
    p.bars = [this](int whole, int file) {
        gaugeTotal_->setValue(whole);
        gaugeFile_->setValue(file);
        QApplication::processEvents();
    };
    p.stop = [this] { return stopAsked_; };
    return p;
}

void ArchiveDialog::beginWork()
{
    working_ = true;
    stopAsked_ = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    lstFiles_->clear();
    gaugeTotal_->setValue(0);
    gaugeFile_->setValue(0);
}

void ArchiveDialog::endWork()
{
    QApplication::restoreOverrideCursor();
    working_ = false;
}

namespace {
maintenance::BackupPlace backupPlace()
{
    QString path;
    if (Dm && Dm->DbSetUp->isOpen())
        path = Dm->DbSetUp->text(QStringLiteral("BackupPath"));
    return maintenance::UsableBackupFolder(path);
}
} // namespace

QString ArchiveDialog::backupFolder()
{
    return backupPlace().folder;
}

maintenance::BackupRequest ArchiveDialog::archiveRequest(const QString& prefix, bool showPath)
{
    const maintenance::BackupPlace place = backupPlace();
    if (!place.notice.isEmpty())
        ShowMessage(this, place.notice);
    const QString folder = place.folder;
    const QDateTime when = Now();
    const QString name = QDir(folder).filePath(maintenance::ArchiveFileName(prefix, when));
    if (showPath)
        lblPath_->setText(QDir::toNativeSeparators(name));
    lblArchive_->setText(QDir::toNativeSeparators(name));
    return {DataDir, folder, prefix, when, {}};
}

maintenance::BackupResult ArchiveDialog::makeArchive(const QString& prefix, bool showPath)
{
    return maintenance::MakeBackupArchive(archiveRequest(prefix, showPath), progress());
}

void ArchiveDialog::reject()
{
    if (working_) {
        // The work ends first (the files are half written otherwise); the work on a server
        // store stops at the next report.
        stopAsked_ = true;
        return;
    }
    QDialog::reject();
}

void ArchiveDialog::closeEvent(QCloseEvent* event)
{
    if (working_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace kelda::ui
