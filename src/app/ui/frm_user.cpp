/*
 * Edits the shop's row in Dm->DbUser through a form whose fields a FieldBinder ties to the
 * columns. beginEdit opens the existing row or a new one and loads the widgets; apply carries
 * their text back, posts the row and closes. The cursor belongs to the data module, so beginEdit
 * looks at its state before changing it.
 */
#include "app/ui/frm_user.h"

#include "store/dm.h"
#include "store/store_error.h"
#include "widgets/dialog_keys.h"
#include "widgets/messages.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelda::ui {

TFrmUser::TFrmUser(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmUser"));
    setWindowTitle(QStringLiteral("사용자 정보"));
    binder_ = std::make_unique<FieldBinder>(*Dm->DbUser);

    // chars sets the minimum width, measured in digit widths, and not a length limit: 14 makes
    // room for about fourteen digits, and longer text can still be typed.
    auto edit = [&](const char* name, const char* field, int chars) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('0')) * chars);
        binder_->bind(e, QString::fromLatin1(field));
        return e;
    };
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("상  호"), edit("edtSangho", "Sangho", 30));
    form->addRow(QStringLiteral("등록번호"), edit("edtSaNo", "SaNo", 14));
    form->addRow(QStringLiteral("업  태"), edit("edtUptae", "Uptae", 24));
    form->addRow(QStringLiteral("종  목"), edit("edtJongmok", "Jongmok", 24));
    form->addRow(QStringLiteral("대  표"), edit("edtName", "Name", 12));
    form->addRow(QStringLiteral("전  화"), edit("edtTel", "Tel", 14));
    form->addRow(QStringLiteral("팩  스"), edit("edtFax", "Fax", 14));
    auto* address = new QHBoxLayout;
    address->addWidget(edit("edtPost", "Post", 8));
    address->addWidget(edit("edtJuso1", "Juso1", 30), 1);
    form->addRow(QStringLiteral("주  소"), address);
    form->addRow(QString(), edit("edtJuso2", "Juso2", 40));

    auto* apply = new QPushButton(QStringLiteral("적용"), this);
    apply->setObjectName(QStringLiteral("btnApply"));
    // Keeps Enter in a field from pressing the button, as auto-default buttons in a QDialog
    // otherwise do.
    apply->setAutoDefault(false);
    connect(apply, &QPushButton::clicked, this, &TFrmUser::apply);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(apply, 0, Qt::AlignRight);
    (new DialogKeys(this))->install(true);
    beginEdit();
}

void TFrmUser::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Repeats the constructor's call so that a dialog shown again after a post gets its row
    // reopened. If the row is still open, this just reloads the widgets.
    beginEdit();
}

void TFrmUser::beginEdit()
{
    TableCursor& user = *Dm->DbUser;
    if (user.state() == TableCursor::State::Browse) {
        // At most one row is ever made: edit it when there is one.
        if (user.isEmpty())
            user.append();
        else
            user.edit();
    }
    // Runs after the row is opened, so the widgets show the row that apply will post.
    binder_->load();
}

// The order matters: store fills the open row from the widgets, post writes it, and the dialog
// closes after that. A StoreError from either step is shown and the dialog stays open.
void TFrmUser::apply()
{
    try {
        binder_->store();
        Dm->DbUser->post();
        accept();
    } catch (const StoreError& e) {
        ShowError(this, e.message());
    }
}

} // namespace kelda::ui
