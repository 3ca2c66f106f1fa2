#include "analysis/ui/frm_fillter.h"

#include "widgets/dialog_keys.h"
#include "widgets/field_binder.h"
#include "widgets/messages.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelda::ui {

TFrmFillter::TFrmFillter(QWidget* parent, const QString& columnTitle, const QString& startValue) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmFillter"));
    setWindowTitle(QStringLiteral("조건지정 [ ") + columnTitle + QStringLiteral(" ]"));
    start_ = named(new QLineEdit(startValue, this), "edtStart");
    end_ = named(new QLineEdit(this), "edtEnd");
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("시작 조건"), start_);
    form->addRow(QStringLiteral("종료 조건"), end_);
    const OkCancelRow buttons = makeOkCancelRow(this, QStringLiteral("적용"));
    connect(buttons.ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons.layout);
    auto* keys = new DialogKeys(this);
    keys->setOrder({start_, end_});
    start_->setFocus();
    start_->selectAll();
    FitCaption(this);
}

QString TFrmFillter::low() const
{
    return start_->text();
}

QString TFrmFillter::high() const
{
    return end_->text();
}

} // namespace kelda::ui
