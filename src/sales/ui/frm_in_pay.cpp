#include "sales/ui/frm_in_pay.h"

#include "customers/ui/customer_widgets.h"
#include "sales/slips.h"
#include "sales/transactions.h"
#include "store/dm.h"
#include "store/schema.h"
#include "store/store_error.h"
#include "text/clock.h"
#include "text/format_float.h"
#include "text/text_utils.h"
#include "widgets/date_edit.h"
#include "widgets/field_binder.h"
#include "widgets/messages.h"
#include "widgets/money_edit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <optional>

namespace kelda::ui {
namespace {

const QString kMoneyFormat = QStringLiteral(",0.;-,0.");

QLineEdit* readOnlyEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus); // Enter and the arrows pass over what cannot be typed into
    return e;
}

MoneyEdit* moneyEdit(QWidget* parent, const char* name)
{
    auto* e = new MoneyEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setDisplayFormat(kMoneyFormat);
    e->setValue(0);
    return e;
}

} // namespace

TFrmInPay::TFrmInPay(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmInPay"));
    setWindowTitle(QStringLiteral("입금"));

    edtGdate_ = new DateEdit(this);
    edtGdate_->setObjectName(QStringLiteral("edtGdate"));
    edtGdate_->setFocusPolicy(Qt::ClickFocus); // not on the Tab round
    edtGdate_->setDateText(DateText(Today()));

    dbName_ = readOnlyEdit(this, "DBEdit1");
    dbMiPay_ = readOnlyEdit(this, "DBEdit2");
    dbBonus_ = readOnlyEdit(this, "DBEdit3");
    for (QLineEdit* e : {dbMiPay_, dbBonus_})
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    edtCardPay_ = moneyEdit(this, "edtCardPay");
    edtCardSa_ = new QComboBox(this);
    edtCardSa_->setObjectName(QStringLiteral("edtCardSa"));
    edtCardSa_->addItems(CardCompanies());
    edtCardSa_->setPlaceholderText(QStringLiteral("카드사 선택"));
    edtCardSa_->setCurrentIndex(-1);
    edtCashPay_ = moneyEdit(this, "edtCashPay");
    edtBpoint_ = moneyEdit(this, "edtBpoint");
    edtCardPay_->setWholeWon(QStringLiteral("카드입금"));
    edtCashPay_->setWholeWon(QStringLiteral("현금입금"));
    edtBigo_ = new QLineEdit(this);
    edtBigo_->setObjectName(QStringLiteral("edtBigo"));
    const TableDef* pay = findTable(QStringLiteral("Pay"));
    const FieldDef* bigo = pay ? pay->field(QStringLiteral("Bigo")) : nullptr;
    edtBigo_->setValidator(new Cp949LengthValidator(bigo ? bigo->width : 50, edtBigo_));

    auto* form = new QGridLayout;
    int row = 0;
    auto addRow = [&](const QString& label, QWidget* w, QWidget* beside = nullptr) {
        auto* l = new QLabel(label, this);
        l->setBuddy(w);
        form->addWidget(l, row, 0);
        if (beside) {
            form->addWidget(w, row, 1);
            form->addWidget(beside, row, 2);
        } else {
            form->addWidget(w, row, 1, 1, 2);
        }
        ++row;
    };
    addRow(QStringLiteral("입금일"), edtGdate_);
    addRow(QStringLiteral("고객명"), dbName_);
    addRow(QStringLiteral("미수금액"), dbMiPay_);
    addRow(QStringLiteral("적립금액"), dbBonus_);
    addRow(QStringLiteral("카드입금"), edtCardPay_, edtCardSa_);
    addRow(QStringLiteral("현금입금"), edtCashPay_);
    addRow(QStringLiteral("적립금사용"), edtBpoint_);
    addRow(QStringLiteral("비고"), edtBigo_);
    form->setColumnStretch(1, 1);
    form->setColumnMinimumWidth(1, fontMetrics().horizontalAdvance(QStringLiteral("-1,000,000,000,000")) + 24);

    const OkCancelRow buttons = makeOkCancelRow(this, QStringLiteral("확인"));
    connect(buttons.ok, &QPushButton::clicked, this, &TFrmInPay::confirm);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch();
    layout->addLayout(buttons.layout);

    setTabOrder(edtCardPay_, edtCardSa_);
    setTabOrder(edtCardSa_, edtCashPay_);
    setTabOrder(edtCashPay_, edtBpoint_);
    setTabOrder(edtBpoint_, edtBigo_);
    setTabOrder(edtBigo_, buttons.ok);
    setTabOrder(buttons.ok, buttons.cancel);

    auto* keys = new DialogKeys(this);
    keys->install();

    loadCustomer();
    edtCardPay_->setFocus();
}

void TFrmInPay::loadCustomer()
{
    const TableCursor* customer = Dm ? Dm->DbGomast : nullptr;
    if (!customer || customer->isEmpty())
        return;
    // The payment is this customer's, whatever becomes current on the screen meanwhile.
    gono_ = customer->text(QStringLiteral("Gono"));
    dbName_->setText(customer->text(QStringLiteral("gName")));
    dbMiPay_->setText(FormatFloat(QStringLiteral(",0;-,0"), customer->number(QStringLiteral("MiPay"))));
    dbBonus_->setText(FormatFloat(QStringLiteral(",0;-,0"), customer->number(QStringLiteral("BonusJanPay"))));
}

QString TFrmInPay::cardCompany() const
{
    return edtCardSa_->currentIndex() >= 0 ? edtCardSa_->currentText() : QString();
}

void TFrmInPay::confirm()
{
    // The boxes take only numbers as they are typed; what is left to refuse is a lone sign or
    // point and an amount out of range.
    struct Amount {
        MoneyEdit* edit;
        QString label;
        double value = 0;
    };
    Amount amounts[] = {{edtCardPay_, QStringLiteral("카드입금")},
                        {edtCashPay_, QStringLiteral("현금입금")},
                        {edtBpoint_, QStringLiteral("적립금사용")}};
    for (Amount& a : amounts) {
        const std::optional<double> v = a.edit->value();
        if (!v) {
            ShowMessage(this, a.label + QStringLiteral(" 금액을 숫자로 입력하십시오."));
            a.edit->setFocus();
            return;
        }
        if (AmountTooLarge(*v)) {
            ShowMessage(this, a.label + QStringLiteral(" ") + AmountTooLargeMessage());
            a.edit->setFocus();
            return;
        }
        if (const QString fraction = a.edit->wholeWonRefusal(); !fraction.isEmpty()) {
            ShowMessage(this, fraction);
            a.edit->setFocus();
            return;
        }
        a.value = *v;
    }
    const double card = amounts[0].value, cash = amounts[1].value, points = amounts[2].value;

    if (!Dm || Dm->DbGomast->isEmpty()) {
        ShowMessage(this, QStringLiteral("선택된 고객이 없습니다."));
        return;
    }
    const QString pointsShort = PointsAboveBalanceQuestion(points, Dm->DbGomast->number(QStringLiteral("BonusJanPay")));
    if (!pointsShort.isEmpty() && !AskYesNo(this, pointsShort)) {
        reject();
        return;
    }
    // More than is owed may be money on account; a slip of the keys is more likely, so it is
    // asked, and No goes back to the amounts.
    const QString above = PaymentAboveReceivableQuestion(cash + card + points, Dm->DbGomast->number(QStringLiteral("MiPay")));
    if (!above.isEmpty() && !AskYesNo(this, above)) {
        edtCashPay_->setFocus();
        return;
    }
    try {
        committed_ = CommitReceivablePayment(
            *Dm, {gono_, edtGdate_->dateText(), cash, card, points, edtBigo_->text(), cardCompany()});
    } catch (const StoreError& e) {
        ShowError(this, e.message());
        return;
    }
    accept();
}

} // namespace kelda::ui
