/*
 * Maintains the suppliers through one shared cursor, DbCompany. The list dialog puts the cursor
 * into insert or edit state, and the input dialog then copies the current row into its boxes and
 * writes changed values back on confirm. Posting is left to runDialog in the list dialog, which
 * also cancels the row when the input is abandoned or the post fails. The state must therefore be
 * set before the input dialog is constructed.
 */
#include "stock/ui/frm_company.h"

#include "stock/stock_codes.h"
#include "stock/ui/stock_widgets.h"
#include "store/dm.h"
#include "store/store_error.h"
#include "widgets/db_grid.h"
#include "widgets/field_binder.h"
#include "widgets/messages.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kelda::ui {
namespace {

// One input row of the form. The field name is plain Latin-1 and serves as column name, key in
// edits_ and part of the object name; the label is UTF-8 and may be empty, as for the second
// address line.
struct FieldItem {
    const char* field;
    const char* label;
};

// The two pages of the dialog, in the order of their edits.
const QList<FieldItem> kBasic = {{"Sangho", "상호"},      {"SaNo", "사업자등록번호"}, {"CeoName", "대표자"},
                                 {"Uptae", "업태"},       {"Jongmok", "종목"},        {"Tel", "전화번호"},
                                 {"Fax", "팩스번호"},     {"Post", "우편번호"},       {"Juso1", "주  소"},
                                 {"Juso2", ""},           {"Bank", "거래은행"},       {"OnlineNo", "계좌번호"},
                                 {"OnlineName", "예금주"}};
const QList<FieldItem> kContact = {{"Damdang", "담당자"}, {"Hp", "이동전화"}};

} // namespace

TFrmCompanyInput::TFrmCompanyInput(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmCompanyInput"));
    setWindowTitle(QStringLiteral("거래처 [등록/수정]"));
    TableCursor* c = Dm->DbCompany;
    auto* keys = new DialogKeys(this);
    QList<QWidget*> order;

    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl1"));
    auto makePage = [&](const QList<FieldItem>& items, const QString& title) {
        auto* page = new QWidget(pages_);
        auto* form = new QFormLayout(page);
        for (const FieldItem& item : items) {
            const QString field = QString::fromLatin1(item.field);
            auto* edit = new QLineEdit(page);
            edit->setObjectName(QStringLiteral("edt") + field);
            // The column's own width sets the byte limit, so a box cannot take more than its field
            // holds.
            limitBytes(edit, c->table().field(field)->width);
            edit->setText(c->text(field));
            setFieldBox(edit, field);
            edits_.insert(field, edit);
            form->addRow(QString::fromUtf8(item.label), edit);
            order.append(edit);
        }
        pages_->addTab(page, title);
        return form;
    };
    makePage(kBasic, QStringLiteral("기본정보"));
    QFormLayout* contact = makePage(kContact, QStringLiteral("담당 정보"));
    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName(QStringLiteral("edtMemo"));
    memo_->setPlainText(c->text(QStringLiteral("Memo")));
    contact->addRow(QStringLiteral("메모"), memo_);

    auto* ok = makeButton(this, "btnOk", "확인");
    auto* cancel = makeButton(this, "btnCancel", "취소");
    connect(ok, &QPushButton::clicked, this, &TFrmCompanyInput::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // makePage collected 15 edits from both pages. Taking these two out leaves the 13 of the first
    // page, so key movement there does not run into boxes on the hidden page; the two get a
    // DialogKeys of their own below.
    order.removeAll(edits_.value(QStringLiteral("Damdang")));
    order.removeAll(edits_.value(QStringLiteral("Hp")));
    keys->setOrder(order);
    auto* contactKeys = new DialogKeys(this);
    contactKeys->setOrder({edits_.value(QStringLiteral("Damdang")), edits_.value(QStringLiteral("Hp"))});

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_);
    layout->addLayout(buttons);
    resize(460, 520);
}

// The page is switched before the focus is set, since a box on a hidden page cannot take the
// focus.
void TFrmCompanyInput::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    pages_->setCurrentIndex(0);
    edits_.value(QStringLiteral("Sangho"))->setFocus();
}

// Copies the boxes into the row under edit without posting it. The hash gives no fixed order, so
// no write may depend on another. After a refusal, values already written stay in the row; a
// second confirm compares all boxes again, and leaving the dialog makes runDialog cancel them.
void TFrmCompanyInput::confirm()
{
    TableCursor* c = Dm->DbCompany;
    try {
        for (auto it = edits_.begin(); it != edits_.end(); ++it)
            writeIfChanged(*c, it.key(), it.value()->text());
        writeIfChanged(*c, QStringLiteral("Memo"), memo_->toPlainText());
        c->checkRow(); // the screen posts after the dialog: a refused value keeps it open
    } catch (const StoreError& e) {
        ShowStoreError(this, e);
        return;
    }
    accept();
}

TFrmCompany::TFrmCompany(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmCompany"));
    setWindowTitle(QStringLiteral("입고처 등록"));
    // The callbacks go in the order add, edit, delete; the fourth is left empty.
    grid_ = BuildRegisterScreen(this, Dm->DsCompany, {},
                                {[this] { addCompany(); }, [this] { editCompany(); }, [this] { deleteCompany(); }, {}});
    resize(980, 560);
}

// Needs DbCompany in insert or edit state. The input dialog is closed by the time the row is
// posted, so a failed post shows its message and drops the input.
void TFrmCompany::runDialog()
{
    TableCursor* c = Dm->DbCompany;
    TFrmCompanyInput dialog(this);
    if (dialog.exec() == QDialog::Accepted) {
        try {
            c->post();
        } catch (const StoreError& e) {
            ShowError(this, e.message());
            c->cancel();
        }
    } else {
        c->cancel();
    }
}

void TFrmCompany::addCompany()
{
    TableCursor* c = Dm->DbCompany;
    try {
        c->setIndexName(QStringLiteral("ICode"));
        // The code is worked out before the append, so the new row does not exist yet while the
        // next code is sought.
        const QString code = stock::NextSupplierCode(c->database());
        c->append();
        c->setValue(QStringLiteral("Code"), code);
    } catch (const StoreError& e) {
        // Drops the appended row if setting its code failed.
        c->cancel();
        ShowError(this, e.message());
        return;
    }
    runDialog();
}

void TFrmCompany::editCompany()
{
    TableCursor* c = Dm->DbCompany;
    if (c->isEmpty())
        return;
    c->edit();
    runDialog();
}

void TFrmCompany::deleteCompany()
{
    TableCursor* c = Dm->DbCompany;
    if (c->isEmpty())
        return;
    if (!AskYesNo(this, QStringLiteral("선택된 거래처의 모든 정보가 삭제됩니다.\r\r거래처를 삭제할까요?")))
        return;
    try {
        c->remove();
    } catch (const StoreError& e) {
        ShowError(this, e.message());
    }
}

} // namespace kelda::ui
