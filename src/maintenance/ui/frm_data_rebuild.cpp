#include "maintenance/ui/frm_data_rebuild.h"

#include "maintenance/table_repair.h"
#include "maintenance/ui/archive_dialog.h"
#include "store/dm.h"
#include "store/store_error.h"
#include "widgets/messages.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace kelda::ui {

TFrmDataRebuild::TFrmDataRebuild(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmDataRebuild"));
    setWindowTitle(QStringLiteral("데이터 정리"));
    setModal(true);
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(maintenancePicture(style()->standardIcon(QStyle::SP_BrowserReload)));
    auto* text = new QLabel(QStringLiteral("데이터를 검사하여 최적화 합니다"), this);
    text->setObjectName(QStringLiteral("Label1"));
    gauge_ = new QProgressBar(this);
    gauge_->setObjectName(QStringLiteral("Gauge1"));
    gauge_->setRange(0, int(maintenance::RepairedTables().size()));
    gauge_->setValue(0);
    btnRebuild_ = new QPushButton(QStringLiteral("정리"), this);
    btnRebuild_->setObjectName(QStringLiteral("btnRebuild"));
    btnClose_ = new QPushButton(QStringLiteral("닫기"), this);
    btnClose_->setObjectName(QStringLiteral("btnClose"));
    btnClose_->setAutoDefault(false);
    connect(btnRebuild_, &QPushButton::clicked, this, &TFrmDataRebuild::rebuild);
    connect(btnClose_, &QPushButton::clicked, this, &QDialog::reject);

    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    auto* right = new QVBoxLayout;
    right->addWidget(text);
    right->addWidget(gauge_);
    top->addLayout(right, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnRebuild_);
    buttons->addWidget(btnClose_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    setMinimumWidth(400);
    btnRebuild_->setDefault(true);
    btnRebuild_->setFocus();
}

void TFrmDataRebuild::rebuild()
{
    if (working_)
        return;
    working_ = true;
    btnRebuild_->setEnabled(false);
    btnClose_->setEnabled(false);
    gauge_->setValue(0);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool done = false;
    try {
        maintenance::RepairTables(*Dm, [this](int n) {
            gauge_->setValue(n);
            QApplication::processEvents();
        });
        done = true;
    } catch (const StoreError& e) {
        QApplication::restoreOverrideCursor();
        ShowStoreError(this, e);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    QApplication::restoreOverrideCursor();
    working_ = false;
    btnRebuild_->setEnabled(true);
    btnClose_->setEnabled(true);
    if (done)
        ShowMessage(this, QStringLiteral("완료되었습니다."));
}

void TFrmDataRebuild::reject()
{
    if (!working_)
        QDialog::reject();
}

} // namespace kelda::ui
