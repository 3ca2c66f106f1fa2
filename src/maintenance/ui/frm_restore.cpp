#include "maintenance/ui/frm_restore.h"

#include "maintenance/restore_fence.h"
#include "staff/session.h"
#include "store/create_db.h"
#include "store/dm.h"
#include "widgets/messages.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QListWidget>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

namespace kelda::ui {

TFrmRestore::TFrmRestore(QWidget* parent)
    : ArchiveDialog(parent, QStringLiteral("FrmRestore"), QStringLiteral("자료 복구"), QString(),
                    QStringLiteral("복구파일"))
{
    btnRestore_ = addButton(QStringLiteral("복구"), "btnRestore");
    btnClose_ = addButton(QStringLiteral("닫기"), "btnClose");
    connect(btnRestore_, &QPushButton::clicked, this, &TFrmRestore::restore);
    connect(btnClose_, &QPushButton::clicked, this, &QDialog::reject);
    btnRestore_->setFocus();
    // Several counters on one server: say before the work what the restore does to them.
    bool server = false;
    try {
        server = maintenance::configuredStore().engine == store::Engine::Postgres;
    } catch (const maintenance::ArchiveError&) {
    }
    if (server) {
        auto* note = new QLabel(QStringLiteral("서버 자료를 복구하는 동안 다른 계산대에서는 판매, 입금 등 아무것도 "
                                               "저장할 수 없습니다.\n복구가 끝나면 다시 저장할 수 있습니다."),
                                this);
        note->setObjectName(QStringLiteral("lblOtherCounters"));
        note->setWordWrap(true);
        if (auto* box = qobject_cast<QVBoxLayout*>(layout()))
            box->insertWidget(box->count() - 1, note);
    }
}

QString TFrmRestore::chooseArchive()
{
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("OpenDialog1"));
    dialog.setOption(QFileDialog::DontUseNativeDialog); // the same dialog everywhere, keys included
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilter(QStringLiteral("*.ZIP *.zip"));
    dialog.setDirectory(backupFolder());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

void TFrmRestore::restore()
{
    if (working())
        return;
    if (!AskYesNo(this, QStringLiteral("기존의 사용중인 모든 자료가 삭제됩니다.\r\r복구 하시겠습니까?.")))
        return;
    const QString archive = chooseArchive();
    if (archive.isEmpty())
        return;
    lblArchive_->setText(QDir::toNativeSeparators(archive));
    // What the restore takes away, and from whom, before it is too late to say No.
    store::Location where;
    QString failure;
    try {
        where = maintenance::configuredStore();
        const QString outlook = maintenance::RestoreOutlookText(maintenance::LookAtRestore(archive, DataDir, where));
        if (!outlook.isEmpty() && !AskYesNo(this, outlook + QStringLiteral("\r\r복구 하시겠습니까?")))
            return;
    } catch (const maintenance::ArchiveError& e) {
        failure = e.message();
    } catch (const StoreError& e) {
        failure = e.message();
    }
    std::optional<maintenance::RestoreFence> fence;
    if (failure.isEmpty()) {
        beginWork();
        try {
            // Held from before the safety archive, so that no other counter's sale falls
            // between it and the restored data.
            fence.emplace(DataDir, where);
            makeArchive(QStringLiteral("Auto_"), false);
        } catch (const maintenance::ArchiveError& e) {
            failure = e.message();
        } catch (const StoreError& e) {
            failure = e.message();
        }
        if (!failure.isEmpty()) {
            fence.reset();
            endWork();
        }
    }
    if (!failure.isEmpty()) {
        ShowError(this, failure);
        return;
    }
    lblArchive_->setText(QDir::toNativeSeparators(archive));
    btnRestore_->setEnabled(false);
    btnClose_->setEnabled(false);
    lstFiles_->clear();
    try {
        const maintenance::RestoreResult r = maintenance::RestoreArchive(
            archive, DataDir,
            {[] { Dm->Disconnect(); },
             [&fence] {
                 try {
                     fence->restored();
                 } catch (...) {
                     Dm->Reconnect();
                     throw;
                 }
                 Dm->Reconnect();
             },
             where},
            progress());
        statusBar_->clear();
        endWork();
        ShowMessage(this, QStringLiteral("압축 풀기 완료 : ") + QString::number(r.files));
    } catch (const maintenance::RestoredDataError&) {
        statusBar_->clear();
        endWork();
        // No automatic backup of data that does not open is offered at close.
        LoggedIn = false;
        ShowMessage(this, maintenance::restoredDataMessage());
    } catch (const maintenance::ArchiveError& e) {
        statusBar_->clear();
        endWork();
        ShowError(this, e.message());
    }
    btnRestore_->setEnabled(true);
    btnClose_->setEnabled(true);
}

} // namespace kelda::ui
