#include "maintenance/ui/frm_restore.h"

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
    beginWork();
    try {
        makeArchive(QStringLiteral("Auto_"), false);
    } catch (const maintenance::ArchiveError& e) {
        endWork();
        ShowError(this, e.message());
        return;
    }
    lblArchive_->setText(QDir::toNativeSeparators(archive));
    btnRestore_->setEnabled(false);
    btnClose_->setEnabled(false);
    lstFiles_->clear();
    try {
        const maintenance::RestoreResult r = maintenance::RestoreArchive(
            archive, DataDir, {[] { Dm->Disconnect(); }, [] { Dm->Reconnect(); }, {}}, progress());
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
