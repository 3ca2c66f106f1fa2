#include "downloads/ui/frm_update.h"

#include "platform/network.h"
#include "platform/single_instance.h"
#include "staff/session.h"
#include "widgets/messages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QTimer>

namespace kelda::ui {

TFrmUpdate::TFrmUpdate(const QString& programPath, const downloads::UpdateInfo& info, QWidget* parent)
    : TFrmDownloadBase(QStringLiteral("프로그램 업데이트"), "FrmUpdate", parent), programPath_(programPath), info_(info)
{
}

void TFrmUpdate::showEvent(QShowEvent* event)
{
    TFrmDownloadBase::showEvent(event);
    if (!started_) {
        started_ = true;
        QTimer::singleShot(0, this, &TFrmUpdate::download);
    }
}

downloads::TransferJob::Work TFrmUpdate::transfer() const
{
    return [programPath = programPath_, info = info_](const downloads::TransferEvents& events,
                                                      const std::atomic_bool* stop) {
        return downloads::InstallUpdate(programPath, info, events, stop);
    };
}

bool TFrmUpdate::completed()
{
    ShowTitledMessage(this, QStringLiteral("Status Message"), QStringLiteral("업데이트가 끝났습니다.\r프로그램을 다시 시작합니다."));
    return true;
}

QString TFrmUpdate::failureText() const
{
    return QStringLiteral("서버에 파일이 없거나, 서버에 연결할 수 없습니다.\r\r설치된 프로그램은 그대로 있습니다.");
}

// ---- the check at start -----------------------------------------------------------------

UpdateCheck::UpdateCheck(QWidget* owner, const QString& programPath, bool restart, bool checkNetwork)
    : QObject(owner), owner_(owner), programPath_(programPath), restart_(restart), checkNetwork_(checkNetwork)
{
}

UpdateCheck::~UpdateCheck()
{
    if (thread_) {
        stop_ = true;
        thread_->wait();
        delete thread_;
    }
}

void UpdateCheck::start()
{
    auto network = std::make_shared<bool>(false);
    auto info = std::make_shared<std::optional<downloads::UpdateInfo>>();
    const QString name = QFileInfo(programPath_).fileName();
    const bool checkNetwork = checkNetwork_;
    thread_ = QThread::create([this, network, info, name, checkNetwork] {
        *network = !checkNetwork || HasNetworkAddress();
        if (*network && !stop_)
            *info = downloads::FetchUpdateInfo(name, nullptr, &stop_);
    });
    connect(thread_, &QThread::finished, this, [this, network, info] { checked(*network, *info); });
    thread_->start();
}

void UpdateCheck::checked(bool network, const std::optional<downloads::UpdateInfo>& info)
{
    // No network, no information file or nothing newer: the shop works on, unasked.
    if (!network || !info || !downloads::IsNewer(*info) || !owner_) {
        emit done();
        deleteLater();
        return;
    }
    const QString message = info->message.isEmpty() ? downloads::UpgradeMessage() : info->message;
    const bool yes = AskYesNo(owner_, QStringLiteral("새 버전(%1)이 있습니다.\r").arg(info->version) + message
                                          + QStringLiteral("\r지금 업데이트 할까요?"));
    bool updated = false;
    if (yes && owner_) {
        TFrmUpdate dialog(programPath_, *info, owner_);
        updated = dialog.exec() == QDialog::Accepted;
    }
    if (updated && restart_ && owner_) {
        // The new program must find the single-instance lock free, or it ends at once.
        SingleInstance::releaseHeld();
        if (!QProcess::startDetached(programPath_, {}, QFileInfo(programPath_).absolutePath()))
            ShowError(owner_, QStringLiteral("새 프로그램을 시작할 수 없습니다. 프로그램을 다시 실행하세요."));
        LoggedIn = false; // the new program starts on its own; no backup reminder now
        owner_->window()->close();
    }
    emit done();
    deleteLater();
}

void StartUpdateCheck(QWidget* owner, const QVariantMap& args)
{
    const QString program = args.value(QStringLiteral("program"), QCoreApplication::applicationFilePath()).toString();
    const bool restart = args.value(QStringLiteral("restart"), true).toBool();
    const bool checkNetwork = args.value(QStringLiteral("checkNetwork"), true).toBool();
    (new UpdateCheck(owner, program, restart, checkNetwork))->start();
}

} // namespace kelda::ui
