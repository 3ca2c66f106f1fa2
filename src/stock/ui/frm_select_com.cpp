#include "stock/ui/frm_select_com.h"

#include "stock/ui/stock_widgets.h"
#include "store/dm.h"
#include "store/store_error.h"
#include "widgets/messages.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace kelda::ui {

TFrmSelectCom::TFrmSelectCom(QWidget* parent, int target, QLineEdit* code, QLineEdit* name)
    : QDialog(parent), target_(target), codeEdit_(code), nameEdit_(name)
{
    setObjectName(QStringLiteral("FrmSelectCom"));
    setWindowTitle(QStringLiteral("입고처 선택"));
    grid_ = new QueryGrid(this);
    grid_->setObjectName(QStringLiteral("DBGrid1"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(grid_);
    connect(grid_, &QueryGrid::enterPressed, this, &TFrmSelectCom::choose);
    connect(grid_, &QueryGrid::doubleClicked, this, &TFrmSelectCom::choose);
    connect(grid_, &QueryGrid::escapePressed, this, &QDialog::reject);
    setFixedSize(420, 460);
}

void TFrmSelectCom::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (grid_->model())
        return;
    try {
        Dm->QrTotal->setSql(QStringLiteral("Select Code as 코드, Sangho as 상호 from Company order by 상호"));
        Dm->QrTotal->open();
    } catch (const StoreError& e) {
        ShowError(this, e.message());
        return;
    }
    grid_->setModel(Dm->DsTotal);
    grid_->setColumnWidthsChars({8, 40});
    if (Dm->DsTotal->rowCount() > 0)
        grid_->setCurrentIndex(Dm->DsTotal->index(0, 0));
    grid_->setFocus();
}

void TFrmSelectCom::choose()
{
    const QModelIndex current = grid_->currentIndex();
    if (grid_->model() && grid_->model()->rowCount() > 0 && current.isValid()) {
        code_ = grid_->model()->index(current.row(), 0).data(Qt::EditRole).toString();
        name_ = grid_->model()->index(current.row(), 1).data(Qt::EditRole).toString();
        chosen_ = true;
        if (codeEdit_)
            codeEdit_->setText(code_);
        if (nameEdit_ && (target_ == StockList || target_ == StockEntry))
            nameEdit_->setText(name_);
    }
    accept();
}

void TFrmSelectCom::done(int result)
{
    grid_->setModel(nullptr);
    Dm->QrTotal->close();
    QDialog::done(result);
}

} // namespace kelda::ui
