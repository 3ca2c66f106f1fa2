#include "messaging/ui/frm_dll_download.h"

#include "downloads/program_update.h"
#include "messaging/surem.h"
#include "messaging/xroshot_gateway.h"
#include "platform/program_home.h"
#include "widgets/field_binder.h"
#include "widgets/messages.h"

#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelda::ui {

TFrmDllDownLoad::TFrmDllDownLoad(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmDllDownLoad"));
    setWindowTitle(QStringLiteral("DLL 다운받기"));
    auto* label = named(new QLabel(QStringLiteral("필요한 DLL 파일이 없습니다."), this), "Label1");
    bar_ = named(new QProgressBar(this), "ProgressBar1");
    bar_->setValue(0);
    button_ = named(new QPushButton(QStringLiteral("DLL 전송받기"), this), "btnOk");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(bar_);
    layout->addWidget(button_);
    FitCaption(this);
    connect(button_, &QPushButton::clicked, this, [this] {
        btnOkClick();
        if (isVisible()) // not closed meanwhile
            accept();
    });
}

void TFrmDllDownLoad::setSource(const QString& serverPath, const QString& localFile)
{
    files_.clear();
    files_ << qMakePair(serverPath, localFile);
}

void TFrmDllDownLoad::addCompanion(const QString& serverPath, const QString& localFile)
{
    files_ << qMakePair(serverPath, localFile);
}

QString TFrmDllDownLoad::fetch(const QString& serverPath, const QString& localFile)
{
    // The maker's list names the file as the server does; only a plain file name: the file
    // lands in the program home and nowhere else.
    const QString name = QFileInfo(serverPath).fileName();
    const QString target = homeFile(QFileInfo(localFile).fileName());
    downloads::TransferJob job([name, target](const downloads::TransferEvents& events, const std::atomic_bool* stop) {
        return downloads::DownloadMakersFile(name, target, events, stop);
    });
    job_ = &job;
    connect(&job, &downloads::TransferJob::begun, this, [this](qint64 expected) {
        bar_->setRange(0, int(qMin<qint64>(expected, INT_MAX)));
        bar_->setValue(0);
    });
    connect(&job, &downloads::TransferJob::progress, this,
            [this](qint64 bytes) { bar_->setValue(int(qMin<qint64>(bytes, bar_->maximum()))); });
    const downloads::DownloadResult result = job.run();
    job_ = nullptr;
    if (result.ok)
        return {};
    if (result.refused)
        return QStringLiteral("파일 [%1]을(를) 저장하지 않았습니다.\r%2")
            .arg(QFileInfo(localFile).fileName(), result.error);
    return QStringLiteral("파일 [%1]을 받을 수 없습니다.\r%2").arg(QFileInfo(localFile).fileName(), result.error);
}

void TFrmDllDownLoad::btnOkClick()
{
    button_->setEnabled(false);
    for (const auto& [serverPath, localFile] : files_) {
        const QString failure = fetch(serverPath, localFile);
        if (!failure.isEmpty()) {
            ShowError(this, failure);
            // A library without its verified companions is not worth keeping either way: stop.
            break;
        }
    }
    button_->setEnabled(true);
}

void TFrmDllDownLoad::reject()
{
    // Closing while a file comes in stops it; the file is then not saved.
    if (job_)
        job_->stop();
    QDialog::reject();
}

bool LoadGateway(QWidget* owner, messaging::XroshotGateway& gateway)
{
    if (gateway.load())
        return true;
    if (QFileInfo::exists(homeFile(messaging::GatewayFileName())))
        ShowError(owner, gateway.error());
    TFrmDllDownLoad dialog(owner);
    dialog.setSource(messaging::GatewayServerPath(), messaging::GatewayFileName());
    dialog.addCompanion(messaging::GatewayConfServerPath(), QString::fromLatin1(messaging::kGatewayConfFile));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    if (gateway.load())
        return true;
    if (QFileInfo::exists(homeFile(messaging::GatewayFileName())))
        ShowError(owner, gateway.error());
    return false;
}

bool LoadSuremLibrary(QWidget* owner, messaging::SuremLibrary& library, QString* why)
{
    if (messaging::LoadSuremLibrary(library, why))
        return true;
    TFrmDllDownLoad dialog(owner);
    dialog.setSource(QStringLiteral("/upfile/") + messaging::SuremLibraryFileName(), messaging::SuremLibraryFileName());
    return dialog.exec() == QDialog::Accepted && messaging::LoadSuremLibrary(library, why);
}

} // namespace kelda::ui
