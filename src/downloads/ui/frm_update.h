#pragma once
// The program update: the check at start (on a worker thread, so the window never waits on the
// network or a host-name look-up), the question with the upgrade message when the server
// announces a newer version, and the dialog that fetches the signed files, keeps a copy of the
// installed program in "backup/", puts the new program in place and restarts it.
#include "downloads/program_update.h"
#include "downloads/ui/frm_download.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <atomic>
#include <optional>

class QThread;

namespace kelda::ui {

// The update dialog (caption "프로그램 업데이트"): starts the transfer as soon as it shows.
class TFrmUpdate : public TFrmDownloadBase {
    Q_OBJECT
public:
    TFrmUpdate(const QString& programPath, const downloads::UpdateInfo& info, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    downloads::TransferJob::Work transfer() const override;
    bool completed() override;
    QString failureText() const override;

private:
    QString programPath_;
    downloads::UpdateInfo info_;
    bool started_ = false;
};

// The check at start. Lives beside its owner window and removes itself when done.
class UpdateCheck : public QObject {
    Q_OBJECT
public:
    // `programPath`: the installed program; `restart`: start it again and close the owner's
    // window after a successful update.
    // `checkNetwork` false skips the look-up of the machine's own address (a machine whose name
    // resolves to the loopback address only checks nothing otherwise).
    UpdateCheck(QWidget* owner, const QString& programPath, bool restart, bool checkNetwork = true);
    ~UpdateCheck() override;
    void start();

signals:
    // The check has ended: with or without an update, the dialog closed.
    void done();

private:
    void checked(bool network, const std::optional<downloads::UpdateInfo>& info);

    QPointer<QWidget> owner_;
    QString programPath_;
    bool restart_;
    bool checkNetwork_;
    QThread* thread_ = nullptr;
    std::atomic_bool stop_{false};
};

// Opens the check: args "program" (the program file, default this executable), "restart"
// (default true) and "checkNetwork" (default true).
void StartUpdateCheck(QWidget* owner, const QVariantMap& args);

} // namespace kelda::ui
