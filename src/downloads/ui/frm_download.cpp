#include "downloads/ui/frm_download.h"

#include "downloads/postal_table.h"
#include "downloads/program_update.h"
#include "downloads/ui/transfer_view.h"
#include "platform/program_home.h"
#include "store/create_db.h"
#include "store/dm.h"
#include "store/store_error.h"
#include "widgets/field_binder.h"
#include "widgets/messages.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace kelda::ui {
namespace {

const QString kStatusTitle = QStringLiteral("Status Message");

downloads::TransferJob::Work fileTransfer(const QString& url, const QString& target)
{
    return [url, target](const downloads::TransferEvents& events, const std::atomic_bool* stop) {
        return downloads::DownloadToFile(url, target, events, {}, stop);
    };
}

} // namespace

TFrmDownloadBase::TFrmDownloadBase(const QString& caption, const char* objectName, QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::fromLatin1(objectName));
    setWindowTitle(caption);
    setModal(true);
    resize(520, 420);

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(QPixmap(QStringLiteral(":/images/splash.jpg")));
    picture->setScaledContents(true);
    picture->setFixedHeight(110);
    view_ = new TransferView(this);
    button_ = makeButton(this, "btnDownload", QStringLiteral("다운로드"));
    connect(button_, &QPushButton::clicked, this, &TFrmDownloadBase::download);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(button_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(picture);
    layout->addWidget(view_, 1);
    layout->addLayout(buttons);

    // Centred on the screen, as the other download dialogs.
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TFrmDownloadBase::~TFrmDownloadBase()
{
    delete job_;
}

void TFrmDownloadBase::download()
{
    if (job_)
        return; // one transfer at a time
    button_->setEnabled(false);
    job_ = new downloads::TransferJob(transfer());
    view_->attach(job_);
    connect(job_, &downloads::TransferJob::finished, this, &TFrmDownloadBase::finish);
    job_->start();
}

void TFrmDownloadBase::finish(const downloads::DownloadResult& result)
{
    job_->deleteLater();
    job_ = nullptr;
    if (closeAfterTransfer_) {
        QDialog::reject();
        return;
    }
    bool close = false;
    if (result.ok) {
        close = completed();
    } else if (result.error.contains(QLatin1String("302 Found"))) {
        ShowTitledMessage(this, QStringLiteral("Exception!"), result.error);
    } else if (result.refused) {
        ShowTitledMessage(this, kStatusTitle, result.error);
    } else {
        ShowTitledMessage(this, kStatusTitle, failureText());
    }
    button_->setEnabled(true);
    if (close)
        accept();
}

void TFrmDownloadBase::reject()
{
    if (job_) {
        // Closing stops the transfer; the dialog goes once its thread has ended.
        closeAfterTransfer_ = true;
        job_->stop();
        return;
    }
    if (!button_->isEnabled())
        return; // the downloaded file is being put in place
    QDialog::reject();
}

void TFrmDownloadBase::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        view_->bar()->repaint();
    QDialog::changeEvent(event);
}

// ---- the utility ----------------------------------------------------------------------------

TFrmDownload::TFrmDownload(QWidget* parent)
    : TFrmDownloadBase(QStringLiteral("유틸리티 다운로드"), "FrmDownload", parent)
{
}

QString TFrmDownload::utilityFileName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("keldutil.exe");
#else
    return QStringLiteral("keldutil");
#endif
}

downloads::TransferJob::Work TFrmDownload::transfer() const
{
    // The utility is a program: only the file of the maker's signed list is saved.
    const QString name = utilityFileName();
    const QString target = homeFile(name);
    return [name, target](const downloads::TransferEvents& events, const std::atomic_bool* stop) {
        return downloads::DownloadMakersFile(name, target, events, stop);
    };
}

bool TFrmDownload::completed()
{
    QFile::setPermissions(homeFile(utilityFileName()),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                              | QFile::ReadOther | QFile::ExeOther);
    ShowTitledMessage(this, QStringLiteral("Status Message"), QStringLiteral("받기가  완료 되었습니다."));
    return true;
}

QString TFrmDownload::failureText() const
{
    return QStringLiteral("서버에 파일이 없거나, 서버에 연결할 수 없습니다.");
}

// ---- the help file --------------------------------------------------------------------------

TFrmHelpDown::TFrmHelpDown(QWidget* parent) : TFrmDownloadBase(QStringLiteral("도움말 다운로드"), "FrmHelpDown", parent)
{
}

downloads::TransferJob::Work TFrmHelpDown::transfer() const
{
    return fileTransfer(downloads::ServerUrl(QStringLiteral("/help/kelda.chm")), homeFile(QStringLiteral("kelda.chm")));
}

bool TFrmHelpDown::completed()
{
    ShowTitledMessage(this, QStringLiteral("Status Message"), QStringLiteral("받기가  완료 되었습니다."));
    return true;
}

QString TFrmHelpDown::failureText() const
{
    return QStringLiteral("서버에 파일이 없거나, 서버에 연결할 수 없습니다.");
}

// ---- the postal-code table ------------------------------------------------------------------

TFrmZipcodeDownload::TFrmZipcodeDownload(QWidget* parent)
    : TFrmDownloadBase(QStringLiteral("우편번호 다운로드"), "FrmZipcodeDownload", parent)
{
}

QString TFrmZipcodeDownload::downloadedFile()
{
    return QDir(DataDir.isEmpty() ? AliasDataPath(QStringLiteral("Kelda")) : DataDir).filePath(QStringLiteral("Zipcode.csv"));
}

downloads::TransferJob::Work TFrmZipcodeDownload::transfer() const
{
    return fileTransfer(downloads::ServerUrl(QStringLiteral("/zipcode/Zipcode.csv")), downloadedFile());
}

bool TFrmZipcodeDownload::completed()
{
    // The rows go in while the window keeps painting; the transaction keeps the old rows until
    // every new one is in.
    const QString file = downloadedFile();
    try {
        const qlonglong rows = downloads::ReplacePostalTableFromFile(Dm->database, file, [this](qlonglong written) {
            view()->note(QStringLiteral("우편번호 %1건 저장").arg(written));
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
        view()->note(QStringLiteral("우편번호 %1건 저장").arg(rows));
    } catch (const StoreError& e) {
        QFile::remove(file);
        ShowTitledMessage(this, QStringLiteral("Status Message"),
                          QStringLiteral("받은 파일을 우편번호로 쓸 수 없습니다.\r") + e.message()
                              + QStringLiteral("\r\r기존 우편번호 자료는 그대로 있습니다."));
        return false;
    }
    QFile::remove(file);
    ShowTitledMessage(this, QStringLiteral("Status Message"), QStringLiteral("받기가 완료 되었습니다.프로그램을 다시 실행하세요"));
    return true;
}

QString TFrmZipcodeDownload::failureText() const
{
    return QStringLiteral("서버에 파일[Zipcode.DB]이 없거나, 서버에 연결할 수 없습니다.");
}

} // namespace kelda::ui
