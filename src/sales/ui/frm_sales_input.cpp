#include "sales/ui/frm_sales_input.h"

#include "customers/ui/customer_widgets.h"
#include "sales/slips.h"
#include "sales/transactions.h"
#include "sales/ui/print_receipt.h"
#include "stock/stock_codes.h"
#include "stock/ui/frm_sangpum.h"
#include "stock/ui/frm_select_sangpum.h"
#include "store/connection.h"
#include "store/dm.h"
#include "store/schema.h"
#include "store/settings.h"
#include "text/clock.h"
#include "text/format_float.h"
#include "text/text_utils.h"
#include "widgets/date_edit.h"
#include "widgets/db_grid.h"
#include "widgets/field_binder.h"
#include "widgets/messages.h"
#include "widgets/money_edit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QKeyEvent>
#include <QShowEvent>
#include <QVBoxLayout>

#include <cmath>
#include <optional>

namespace kelda::ui {
namespace {

const QString kMoneyFormat = QStringLiteral(",0.;-,0.");
const QString kRateFormat = QStringLiteral(",0.0;-,0.0");
const QString kQuantityFormat = QStringLiteral(",0.##;-,0.##");
const QString kUnknownBarcode = QStringLiteral("등록된 상품이 없습니다.\r\r 상품을 등록하시겠습니까??");

// The line of the cart as the line fields hold it.
struct Line {
    QString sangCode, barCode, sangName;
    double inPay = 0, danga = 0, su = 0, dcRate = 0, dcPay = 0, sumPay = 0;
};

// A product taken over as a new line: one piece at the product's price and discount rate, the
// discount in whole won.
Line productLine(const stock::ProductInfo& p)
{
    return {p.sangCode, p.barCode, p.sangName, p.inPay, p.danga, 1, p.dcRate, RoundWon(p.danga * p.dcRate / 100), p.danga};
}

SaleLine saleLine(const Line& l)
{
    return {l.sangCode, l.barCode, l.sangName, l.inPay, l.danga, l.su, l.dcPay, l.sumPay};
}

bool tooLarge(const Line& l)
{
    return LineTooLarge(saleLine(l));
}

MoneyEdit* numberBox(QWidget* parent, const char* name, const QString& format)
{
    auto* e = named(new MoneyEdit(parent), name);
    e->setDisplayFormat(format);
    e->setValue(0);
    return e;
}

QLineEdit* readOnlyBox(QWidget* parent, const char* name)
{
    auto* e = named(new QLineEdit(parent), name);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus); // Enter and the arrows pass over what cannot be typed into
    return e;
}

QLineEdit* textBox(QWidget* parent, const char* name, const QString& table, const QString& field)
{
    auto* e = named(new QLineEdit(parent), name);
    const TableDef* t = findTable(table);
    const FieldDef* f = t ? t->field(field) : nullptr;
    if (f && f->width > 0)
        e->setValidator(new Cp949LengthValidator(f->width, e));
    return e;
}

} // namespace

TFrmSalesInPut::TFrmSalesInPut(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmSalesInPut"));
    setWindowTitle(QStringLiteral("상품 판매/반품"));

    rdGubun_ = new QButtonGroup(this);
    edtGdate_ = named(new DateEdit(this), "edtGdate");
    dbName_ = readOnlyBox(this, "dbName");
    dbBonus_ = readOnlyBox(this, "dbBonusJanPay");
    dbBonus_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    edtSangCode_ = textBox(this, "edtSangCode", QStringLiteral("SalesTmp"), QStringLiteral("SangCode"));
    edtSangName_ = textBox(this, "edtSangName", QStringLiteral("SalesTmp"), QStringLiteral("SangName"));
    edtbarcode_ = textBox(this, "edtbarcode", QStringLiteral("SalesTmp"), QStringLiteral("BarCode"));
    // Scanners type Latin characters; an input method in Hangul mode would compose them.
    edtbarcode_->setAttribute(Qt::WA_InputMethodEnabled, false);
    edtbarcode_->setInputMethodHints(Qt::ImhLatinOnly | Qt::ImhNoPredictiveText);
    edtDanga_ = numberBox(this, "edtDanga", kMoneyFormat);
    edtSu_ = numberBox(this, "edtSu", kQuantityFormat);
    setFieldBox(edtSu_, QStringLiteral("Su"));
    edtDcRate_ = numberBox(this, "edtDcRate", kRateFormat);
    edtDcPay_ = numberBox(this, "edtDcPay", kMoneyFormat);
    edtOutPay_ = numberBox(this, "edtOutPay", kMoneyFormat);
    edtInpay_ = numberBox(this, "edtInpay", kMoneyFormat);
    edtInpay_->setVisible(false);
    btnAdd_ = makeButton(this, "btnAdd", QStringLiteral("추가"));
    btnClear_ = makeButton(this, "btnClear", QStringLiteral("초기화"));
    initSelect_ = new QButtonGroup(this);

    grid_ = named(new DbGrid(this), "DBGrid1");
    grid_->setSource(Dm->DsSalesTemp, {QStringLiteral("SangCode"), QStringLiteral("BarCode"), QStringLiteral("SangName"),
                                       QStringLiteral("Danga"), QStringLiteral("Su"), QStringLiteral("DcRate"),
                                       QStringLiteral("DcPay"), QStringLiteral("SumPay")});
    grid_->setColumn(QStringLiteral("SangCode"), QString(), 12);
    grid_->setColumn(QStringLiteral("BarCode"), QString(), 22);
    grid_->setColumn(QStringLiteral("SangName"), QString(), 28);
    for (const char* f : {"Danga", "DcPay", "SumPay"})
        grid_->setColumn(QString::fromLatin1(f), QString(), 12);
    for (const char* f : {"Su", "DcRate"})
        grid_->setColumn(QString::fromLatin1(f), QString(), 8);

    edtSumPay_ = numberBox(this, "edtSumPay", kMoneyFormat);
    edtSumPay_->setReadOnly(true);
    edtSumPay_->setFocusPolicy(Qt::NoFocus);
    edtSumDcPay_ = numberBox(this, "edtSumDcPay", kMoneyFormat);
    edtCardPay_ = numberBox(this, "edtCardPay", kMoneyFormat);
    edtCardSa_ = named(new QComboBox(this), "edtCardSa");
    edtCardSa_->addItems(CardCompanies());
    edtCardSa_->setPlaceholderText(QStringLiteral("카드사 선택"));
    edtCardSa_->setCurrentIndex(-1);
    edtCardSa_->setEnabled(false);
    edtUsePay_ = numberBox(this, "edtUsePay", kMoneyFormat);
    edtCashPay_ = numberBox(this, "edtCashPay", kMoneyFormat);
    edtMiPay_ = numberBox(this, "edtMiPay", kMoneyFormat);
    // Typed money is whole won; points may keep their fraction.
    for (auto [box, label] : {std::pair{edtDanga_, "단가"}, std::pair{edtDcPay_, "할인금액"}, std::pair{edtOutPay_, "판매금액"},
                              std::pair{edtSumDcPay_, "할인합계"}, std::pair{edtCardPay_, "카드입금"},
                              std::pair{edtCashPay_, "현금입금"}})
        box->setWholeWon(QString::fromUtf8(label));
    edtMiPay_->setReadOnly(true);
    edtMiPay_->setFocusPolicy(Qt::NoFocus);
    ChkPrn_ = named(new QCheckBox(QStringLiteral("영수증 출력"), this), "ChkPrn");
    btnOk_ = makeButton(this, "btnOk", QStringLiteral("확인(F9)"));
    btnCancel_ = makeButton(this, "btnCancel", QStringLiteral("취소(ESC)"));

    buildLayout();

    // Keys: Enter and the arrows move between the boxes, the kind, the receipt box and the focus
    // choice included; the code, name, barcode and discount total boxes act on Enter; a button
    // is pressed by Enter only when it has the focus; F2, F9 and Esc work everywhere in the
    // dialog, the cart included.
    auto* keys = new DialogKeys(this);
    keys->install();
    keys->onEnter(edtSangCode_, [this] { pickByCode(); });
    keys->onEnter(edtSangName_, [this] { pickByName(); });
    keys->onEnter(edtbarcode_, [this] { barcodeEntered(); });
    keys->onEnter(edtSumDcPay_, [this] { discountTotalEntered(); });
    edtSangCode_->installEventFilter(this);
    edtSangName_->installEventFilter(this);

    connect(grid_, &DbGrid::enterPressed, this, &TFrmSalesInPut::loadLine);
    connect(grid_, &DbGrid::doubleClicked, this, &TFrmSalesInPut::loadLine);
    connect(grid_, &DbGrid::deletePressed, this, &TFrmSalesInPut::deleteLine);
    connect(grid_, &DbGrid::escapePressed, this, &QDialog::reject);
    // A scanner read while the cart has the focus goes to the barcode box.
    connect(grid_, &DbGrid::textTyped, this, [this](const QString& text) {
        edtbarcode_->setFocus();
        edtbarcode_->insert(text);
    });

    for (MoneyEdit* e : {edtDanga_, edtSu_, edtDcRate_})
        connect(e, &QLineEdit::textEdited, this, &TFrmSalesInPut::lineInputEdited);
    connect(edtDcPay_, &QLineEdit::textEdited, this, &TFrmSalesInPut::lineDiscountEdited);
    for (MoneyEdit* e : {edtSumDcPay_, edtCardPay_, edtUsePay_})
        connect(e, &QLineEdit::textEdited, this, &TFrmSalesInPut::splitPayment);
    connect(edtCashPay_, &QLineEdit::textEdited, this, &TFrmSalesInPut::receivableFromCash);

    connect(btnAdd_, &QPushButton::clicked, this, &TFrmSalesInPut::addLine);
    connect(btnClear_, &QPushButton::clicked, this, &TFrmSalesInPut::clearLine);
    connect(btnOk_, &QPushButton::clicked, this, &TFrmSalesInPut::confirm);
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);

    // The sale is this customer's, whatever becomes current on the screen meanwhile.
    const TableCursor* customer = Dm->DbGomast;
    if (!customer->isEmpty()) {
        gono_ = customer->text(QStringLiteral("Gono"));
        dbName_->setText(customer->text(QStringLiteral("gName")));
        dbBonus_->setText(FormatFloat(QStringLiteral(",0;-,0"), customer->number(QStringLiteral("BonusJanPay"))));
    }
    // The cart is shared with the stock receipt entry and the gift dialog: whatever one of them
    // (or a crash) left in it is not this customer's sale.
    try {
        emptyCart();
    } catch (const StoreError& e) {
        ShowError(this, e.message());
    }
    recomputeTotals();
}

TFrmSalesInPut::~TFrmSalesInPut()
{
    // Destroyed without being closed (its owner went first): the cart still must not outlive it.
    if (!closed_ && Dm) {
        try {
            emptyCart();
        } catch (...) {
        }
    }
}

void TFrmSalesInPut::buildLayout()
{
    auto radioGroup = [this](QButtonGroup* group, const char* name, const QString& title, const QStringList& items) {
        auto* box = named(new QGroupBox(title, this), name);
        auto* row = new QHBoxLayout(box);
        for (int i = 0; i < items.size(); ++i) {
            auto* r = new QRadioButton(items[i], box);
            r->setObjectName(QStringLiteral("%1%2").arg(QString::fromLatin1(name)).arg(i));
            group->addButton(r, i);
            row->addWidget(r);
        }
        group->button(0)->setChecked(true);
        return box;
    };
    auto* kindBox = radioGroup(rdGubun_, "rdGubun", QStringLiteral("구분"), {QStringLiteral("판매"), QStringLiteral("반품")});
    auto* choiceBox = radioGroup(initSelect_, "initSelect", QStringLiteral("입력 위치"),
                                 {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    choiceBox->setToolTip(QStringLiteral("추가한 뒤 입력할 칸: 1 상품코드, 2 상품명, 3 바코드"));

    auto* dateBox = named(new QGroupBox(QStringLiteral("거래일"), this), "gbGdate");
    (new QHBoxLayout(dateBox))->addWidget(edtGdate_);

    const int moneyWidth = fontMetrics().horizontalAdvance(QStringLiteral("-000,000,000,000")) + 16;
    auto* customerBox = named(new QGroupBox(QStringLiteral("고객정보"), this), "gbCustomer");
    auto* customerRow = new QHBoxLayout(customerBox);
    customerRow->addWidget(new QLabel(QStringLiteral("고객성명"), customerBox));
    customerRow->addWidget(dbName_, 2);
    customerRow->addWidget(new QLabel(QStringLiteral("적립금액"), customerBox));
    customerRow->addWidget(dbBonus_, 1);
    dbName_->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("가나다라마바사아자차")) + 16);
    dbBonus_->setMinimumWidth(moneyWidth);

    auto* top = new QHBoxLayout;
    top->addWidget(kindBox);
    top->addWidget(dateBox);
    top->addWidget(customerBox, 1);
    top->addWidget(choiceBox);

    auto* lineBox = named(new QGroupBox(QStringLiteral("상품 추가"), this), "gbLine");
    auto* lineGrid = new QGridLayout(lineBox);
    auto label = [lineBox](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, lineBox);
        l->setBuddy(buddy);
        return l;
    };
    lineGrid->addWidget(label(QStringLiteral("상품코드"), edtSangCode_), 0, 0);
    lineGrid->addWidget(edtSangCode_, 0, 1);
    lineGrid->addWidget(label(QStringLiteral("상품명"), edtSangName_), 0, 2);
    lineGrid->addWidget(edtSangName_, 0, 3, 1, 3);
    lineGrid->addWidget(label(QStringLiteral("바코드"), edtbarcode_), 0, 6);
    lineGrid->addWidget(edtbarcode_, 0, 7, 1, 3);
    lineGrid->addWidget(btnAdd_, 0, 10);
    const QList<QPair<QString, MoneyEdit*>> numbers = {{QStringLiteral("단가"), edtDanga_},
                                                       {QStringLiteral("수량"), edtSu_},
                                                       {QStringLiteral("할인율"), edtDcRate_},
                                                       {QStringLiteral("할인금액"), edtDcPay_},
                                                       {QStringLiteral("판매금액"), edtOutPay_}};
    for (int i = 0; i < numbers.size(); ++i) {
        lineGrid->addWidget(label(numbers[i].first, numbers[i].second), 1, 2 * i);
        lineGrid->addWidget(numbers[i].second, 1, 2 * i + 1);
        numbers[i].second->setMinimumWidth(moneyWidth * 3 / 4);
    }
    lineGrid->addWidget(btnClear_, 1, 10);
    lineGrid->addWidget(edtInpay_, 2, 0); // hidden; it only carries the purchase price
    for (int c = 1; c < 10; c += 2)
        lineGrid->setColumnStretch(c, 1);

    auto* cartBox = named(new QGroupBox(QStringLiteral("판매 상품"), this), "gbCart");
    (new QVBoxLayout(cartBox))->addWidget(grid_);

    auto* payBox = named(new QGroupBox(QStringLiteral("결제 내용"), this), "gbPay");
    auto* payGrid = new QGridLayout(payBox);
    auto payLabel = [payBox](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, payBox);
        l->setBuddy(buddy);
        return l;
    };
    const QList<QPair<QString, MoneyEdit*>> pays = {
        {QStringLiteral("판매합계"), edtSumPay_}, {QStringLiteral("할인합계"), edtSumDcPay_},
        {QStringLiteral("카드입금"), edtCardPay_}, {QStringLiteral("적립사용"), edtUsePay_},
        {QStringLiteral("현금입금"), edtCashPay_}, {QStringLiteral("미수금액"), edtMiPay_}};
    for (int i = 0; i < pays.size(); ++i) {
        payGrid->addWidget(payLabel(pays[i].first, pays[i].second), i / 3, 2 * (i % 3));
        payGrid->addWidget(pays[i].second, i / 3, 2 * (i % 3) + 1);
        pays[i].second->setMinimumWidth(moneyWidth);
    }
    payGrid->addWidget(edtCardSa_, 0, 6);
    edtCardSa_->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("카드사 선택")) + 48);
    for (int c = 1; c < 6; c += 2)
        payGrid->setColumnStretch(c, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(ChkPrn_);
    bottom->addStretch();
    bottom->addWidget(btnOk_);
    bottom->addWidget(btnCancel_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(lineBox);
    layout->addWidget(cartBox, 1);
    layout->addWidget(payBox);
    layout->addLayout(bottom);

    // The Tab (and Enter) round follows the boxes as they are laid out.
    QList<QWidget*> order;
    order << rdGubun_->button(0) << rdGubun_->button(1) << edtGdate_ << edtSangCode_ << edtSangName_ << edtbarcode_
          << edtDanga_ << edtSu_ << edtDcRate_ << edtDcPay_ << edtOutPay_ << btnAdd_ << btnClear_ << grid_
          << edtSumDcPay_ << edtCardPay_ << edtCardSa_ << edtUsePay_ << edtCashPay_ << ChkPrn_ << btnOk_ << btnCancel_;
    for (QAbstractButton* b : initSelect_->buttons())
        order << b;
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    resize(1100, 660);
}

TFrmSalesInPut::Kind TFrmSalesInPut::kind() const
{
    return rdGubun_->checkedId() == Return ? Return : Sale;
}

QString TFrmSalesInPut::cardCompany() const
{
    return edtCardSa_->currentIndex() >= 0 ? edtCardSa_->currentText() : QString();
}

void TFrmSalesInPut::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    closed_ = false;
    rdGubun_->button(Sale)->setChecked(true);
    edtGdate_->setDateText(DateText(Today()));
    ChkPrn_->setChecked(settings::miniPrn());
    const int choice = settings::salesChoice();
    initSelect_->button(choice >= 0 && choice <= 2 ? choice : 1)->setChecked(true);
    recomputeTotals();
    focusEntryBox();
}

// F2 and F9 reach the dialog from every box and from the cart, none of which uses them; taking
// them here rather than as window shortcuts works whether or not the window manager has made
// the dialog the active window yet.
void TFrmSalesInPut::keyPressEvent(QKeyEvent* event)
{
    if (event->modifiers() == Qt::NoModifier && event->key() == Qt::Key_F2) {
        edtCardPay_->setFocus(Qt::ShortcutFocusReason);
        edtCardPay_->selectAll();
        return;
    }
    if (event->modifiers() == Qt::NoModifier && event->key() == Qt::Key_F9) {
        confirm();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TFrmSalesInPut::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == edtSangCode_) {
            pickByCode();
            return true;
        }
        if (watched == edtSangName_) {
            pickByName();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmSalesInPut::focusEntryBox()
{
    QLineEdit* boxes[] = {edtSangCode_, edtSangName_, edtbarcode_};
    const int choice = initSelect_->checkedId();
    boxes[choice >= 0 && choice <= 2 ? choice : 1]->setFocus(Qt::OtherFocusReason);
}

void TFrmSalesInPut::setMode(Mode mode)
{
    mode_ = mode;
    btnAdd_->setText(mode == ModifyMode ? QStringLiteral("수정") : QStringLiteral("추가"));
    if (mode == AddMode)
        loadedLine_ = QVariant();
}

void TFrmSalesInPut::barcodeEntered()
{
    const QString barcode = edtbarcode_->text().trimmed();
    if (barcode.isEmpty()) {
        DialogKeys::focusNext(edtbarcode_);
        return;
    }
    std::optional<Line> line;
    try {
        if (const auto p = stock::FindProductByBarcode(Dm->database, barcode))
            line = productLine(*p);
    } catch (const StoreError& e) {
        ShowError(this, e.message());
        return;
    }
    edtbarcode_->clear();
    if (!line) {
        if (AskYesNo(this, kUnknownBarcode))
            RegisterScannedProduct(this, barcode);
        edtbarcode_->setFocus();
        return;
    }
    if (tooLarge(*line)) {
        ShowMessage(this, AmountTooLargeMessage());
        return;
    }
    TableCursor* cart = Dm->DbSalesTemp;
    try {
        cart->append();
        cart->setValue(QStringLiteral("SangCode"), line->sangCode);
        cart->setValue(QStringLiteral("BarCode"), line->barCode);
        cart->setValue(QStringLiteral("SangName"), line->sangName);
        cart->setValue(QStringLiteral("InPay"), line->inPay);
        cart->setValue(QStringLiteral("Danga"), line->danga);
        cart->setValue(QStringLiteral("Su"), line->su);
        cart->setValue(QStringLiteral("DcRate"), line->dcRate);
        cart->setValue(QStringLiteral("DcPay"), line->dcPay);
        cart->setValue(QStringLiteral("SumPay"), line->sumPay);
        cart->post();
    } catch (const StoreError& e) {
        cart->cancel();
        ShowError(this, e.message());
        return;
    }
    recomputeTotals();
}

void TFrmSalesInPut::pickByCode()
{
    pick(true);
}

void TFrmSalesInPut::pickByName()
{
    pick(false);
}

void TFrmSalesInPut::pick(bool byCode)
{
    const QString text = (byCode ? edtSangCode_ : edtSangName_)->text();
    std::optional<PickedProduct> picked;
    {
        TFrmSelectSangpum picker(this, TFrmSelectSangpum::SalesEntry,
                                 byCode ? TFrmSelectSangpum::By::Code : TFrmSelectSangpum::By::Name, text);
        picker.exec();
        picked = picker.picked();
    }
    if (picked) {
        const Line l = productLine(*picked);
        edtSangCode_->setText(l.sangCode);
        edtSangName_->setText(l.sangName);
        edtbarcode_->setText(l.barCode);
        edtDanga_->setValue(l.danga);
        edtSu_->setValue(l.su);
        edtDcRate_->setValue(l.dcRate);
        edtDcPay_->setValue(l.dcPay);
        edtInpay_->setValue(l.inPay);
        edtOutPay_->setValue(l.sumPay);
    }
    edtDanga_->setFocus();
    edtDanga_->selectAll();
}

void TFrmSalesInPut::lineInputEdited()
{
    const std::optional<double> danga = edtDanga_->value(), su = edtSu_->value(), rate = edtDcRate_->value();
    if (!danga || !su || !rate)
        return; // a half-typed number: the boxes stay as they were
    edtDcPay_->setValue(RoundWon(*su * *danga * *rate / 100)); // whole won, as it is stored
    edtOutPay_->setValue(*su * *danga);
}

void TFrmSalesInPut::lineDiscountEdited()
{
    // A typed discount stands as it is; only the amount follows the price and quantity.
    const std::optional<double> danga = edtDanga_->value(), su = edtSu_->value();
    if (!danga || !su)
        return;
    edtOutPay_->setValue(*su * *danga);
}

void TFrmSalesInPut::addLine()
{
    const MoneyEdit* boxes[] = {edtInpay_, edtDanga_, edtSu_, edtDcRate_, edtDcPay_, edtOutPay_};
    double v[6];
    for (int i = 0; i < 6; ++i) {
        const std::optional<double> value = boxes[i]->value();
        if (!value) {
            ShowMessage(this, QStringLiteral("숫자를 입력하십시오."));
            const_cast<MoneyEdit*>(boxes[i])->setFocus();
            return;
        }
        if (const QString fraction = boxes[i]->wholeWonRefusal(); !fraction.isEmpty()) {
            ShowMessage(this, fraction);
            const_cast<MoneyEdit*>(boxes[i])->setFocus();
            return;
        }
        v[i] = *value;
    }
    const Line l{edtSangCode_->text(), edtbarcode_->text(), edtSangName_->text(), v[0], v[1], v[2], v[3], v[4], v[5]};
    if (tooLarge(l)) {
        ShowMessage(this, AmountTooLargeMessage());
        return;
    }
    TableCursor* cart = Dm->DbSalesTemp;
    try {
        if (mode_ == ModifyMode && loadedLine_.isValid() && cart->gotoKey(loadedLine_))
            cart->edit();
        else
            cart->append();
        cart->setValue(QStringLiteral("SangCode"), l.sangCode);
        cart->setValue(QStringLiteral("BarCode"), l.barCode);
        cart->setValue(QStringLiteral("SangName"), l.sangName);
        cart->setValue(QStringLiteral("InPay"), l.inPay);
        cart->setValue(QStringLiteral("Danga"), l.danga);
        cart->setValue(QStringLiteral("Su"), l.su);
        cart->setValue(QStringLiteral("DcRate"), l.dcRate);
        cart->setValue(QStringLiteral("DcPay"), l.dcPay);
        cart->setValue(QStringLiteral("SumPay"), l.sumPay);
        cart->post();
    } catch (const StoreError& e) {
        cart->cancel();
        ShowStoreError(this, e);
        return;
    }
    setMode(AddMode);
    clearLine();
    focusEntryBox();
}

void TFrmSalesInPut::clearLine()
{
    edtSangCode_->clear();
    edtSangName_->clear();
    edtbarcode_->clear();
    for (MoneyEdit* e : {edtDanga_, edtDcRate_, edtDcPay_, edtSu_, edtOutPay_, edtInpay_})
        e->setValue(0);
    recomputeTotals();
}

void TFrmSalesInPut::loadLine()
{
    TableCursor* cart = Dm->DbSalesTemp;
    if (cart->isEmpty())
        return;
    edtSangCode_->setText(cart->text(QStringLiteral("SangCode")));
    edtbarcode_->setText(cart->text(QStringLiteral("BarCode")));
    edtSangName_->setText(cart->text(QStringLiteral("SangName")));
    edtInpay_->setValue(cart->number(QStringLiteral("InPay")));
    edtDanga_->setValue(cart->number(QStringLiteral("Danga")));
    edtSu_->setValue(cart->number(QStringLiteral("Su")));
    edtDcRate_->setValue(cart->number(QStringLiteral("DcRate")));
    edtDcPay_->setValue(cart->number(QStringLiteral("DcPay")));
    edtOutPay_->setValue(cart->number(QStringLiteral("SumPay")));
    setMode(ModifyMode);
    loadedLine_ = cart->currentKey();
    // The quantity is what is changed most often.
    edtSu_->setFocus(Qt::OtherFocusReason);
    edtSu_->selectAll();
}

void TFrmSalesInPut::deleteLine()
{
    TableCursor* cart = Dm->DbSalesTemp;
    if (cart->isEmpty())
        return;
    try {
        cart->remove();
    } catch (const StoreError& e) {
        ShowError(this, e.message());
        return;
    }
    recomputeTotals();
    setMode(AddMode);
}

void TFrmSalesInPut::recomputeTotals()
{
    try {
        QSqlQuery q = store::exec(Dm->database, QStringLiteral("SELECT SUM(InPay * Su) AS SumInpay, SUM(DcPay) AS SumDcPay, "
                                                               "SUM(SumPay) AS SumPay FROM SalesTmp"));
        if (!q.next())
            return;
        costTotal_ = q.value(0).toDouble();
        edtSumDcPay_->setValue(q.value(1).toDouble());
        edtSumPay_->setValue(q.value(2).toDouble());
    } catch (const StoreError& e) {
        ShowError(this, e.message());
        return;
    }
    splitPayment();
}

void TFrmSalesInPut::splitPayment()
{
    const std::optional<double> total = edtSumPay_->value(), discount = edtSumDcPay_->value(),
                                card = edtCardPay_->value(), points = edtUsePay_->value();
    updateCardCompany();
    if (!total || !discount || !card || !points)
        return;
    edtCashPay_->setValue(CashRest(*total, *discount, *card, *points));
    receivableFromCash();
}

void TFrmSalesInPut::receivableFromCash()
{
    const std::optional<double> total = edtSumPay_->value(), discount = edtSumDcPay_->value(),
                                card = edtCardPay_->value(), points = edtUsePay_->value(), cash = edtCashPay_->value();
    if (!total || !discount || !card || !points || !cash)
        return;
    edtMiPay_->setValue(ReceivableRest(*total, *discount, *card, *points, *cash));
}

void TFrmSalesInPut::discountTotalEntered()
{
    edtCardPay_->setValue(0);
    splitPayment();
    DialogKeys::focusNext(edtSumDcPay_);
}

void TFrmSalesInPut::updateCardCompany()
{
    // A company chosen earlier stays chosen (and is stored) when the box goes grey again.
    const std::optional<double> card = edtCardPay_->value();
    edtCardSa_->setEnabled(card && *card > 0);
}

qlonglong TFrmSalesInPut::cartLines()
{
    return store::scalar(Dm->database, QStringLiteral("SELECT COUNT(*) FROM SalesTmp")).toLongLong();
}

bool TFrmSalesInPut::slipsConfirmed(const SaleFigures& figures)
{
    // Each is allowed once the user says so; No goes back to the box that made it.
    const double balance = Dm->DbGomast->isEmpty() ? 0.0 : Dm->DbGomast->number(QStringLiteral("BonusJanPay"));
    const struct {
        QString question;
        MoneyEdit* box;
    } slips[] = {
        // A return gives the points back rather than using them.
        {kind() == Sale && figures.points > 0 ? PointsAboveBalanceQuestion(figures.points, balance) : QString(),
         edtUsePay_},
        {BelowZeroQuestion(QStringLiteral("현금입금"), figures.cash), edtCashPay_},
        {BelowZeroQuestion(QStringLiteral("미수금액"), figures.receivable), edtCashPay_},
    };
    for (const auto& slip : slips) {
        if (!slip.question.isEmpty() && !AskYesNo(this, slip.question)) {
            slip.box->setFocus();
            slip.box->selectAll();
            return false;
        }
    }
    return true;
}

void TFrmSalesInPut::confirm()
{
    try {
        if (cartLines() == 0)
            return;
    } catch (const StoreError& e) {
        ShowError(this, e.message());
        return;
    }
    struct Amount {
        MoneyEdit* edit;
        QString label;
        double value = 0;
    };
    Amount amounts[] = {{edtSumPay_, QStringLiteral("판매합계")},  {edtSumDcPay_, QStringLiteral("할인합계")},
                        {edtCashPay_, QStringLiteral("현금입금")}, {edtCardPay_, QStringLiteral("카드입금")},
                        {edtUsePay_, QStringLiteral("적립사용")},  {edtMiPay_, QStringLiteral("미수금액")}};
    for (Amount& a : amounts) {
        const std::optional<double> v = a.edit->value();
        if (!v) {
            ShowMessage(this, a.label + QStringLiteral(" 금액을 숫자로 입력하십시오."));
            a.edit->setFocus();
            return;
        }
        if (AmountTooLarge(*v)) {
            ShowMessage(this, AmountTooLargeMessage());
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
    kelda::Sale sale;
    sale.gono = gono_;
    sale.date = edtGdate_->dateText();
    SaleFigures& figures = sale.figures;
    figures.total = amounts[0].value;
    figures.discount = amounts[1].value;
    figures.cash = amounts[2].value;
    figures.card = amounts[3].value;
    figures.points = amounts[4].value;
    // The receivable is what the split leaves, as the box shows it.
    figures.receivable = ReceivableRest(figures.total, figures.discount, figures.card, figures.points, figures.cash);
    figures.cost = costTotal_;
    figures.cardCompany = cardCompany();
    if (!slipsConfirmed(figures))
        return;

    const bool isReturn = kind() == Return;
    try {
        sale.lines = ReadCart(Dm->database);
        committed_ = isReturn ? CommitReturn(*Dm, sale) : CommitSale(*Dm, sale);
    } catch (const StoreError& e) {
        ShowError(this, e.message()); // nothing was written: the cart stays for another try
        return;
    }
    if (ChkPrn_->isChecked()) {
        try {
            const QString pdf = PrintReceipt(*Dm, committed_->code, isReturn ? -1 : 1);
            if (!pdf.isEmpty())
                ShowMessage(this, ReceiptPdfNotice(pdf));
        } catch (const std::exception& e) {
            ShowError(this, QString::fromUtf8(e.what())); // the transaction itself is saved
        }
    }
    accept();
}

void TFrmSalesInPut::writeSettings()
{
    settings::setMiniPrn(ChkPrn_->isChecked());
    settings::setSalesChoice(initSelect_->checkedId());
}

void TFrmSalesInPut::emptyCart()
{
    Dm->DbSalesTemp->emptyTable();
}

void TFrmSalesInPut::reject()
{
    // Esc, "취소(ESC)" and the close box all come here: a cart with lines is not thrown away
    // without a question.
    bool lines = false;
    try {
        lines = cartLines() > 0;
    } catch (const StoreError&) {
        // Unreadable, the cart cannot be sold either: closing stays possible.
    }
    if (lines && !AskYesNo(this, QStringLiteral("입력한 상품 내역이 있습니다.\r\r저장하지 않고 닫을까요?")))
        return;
    QDialog::reject();
}

void TFrmSalesInPut::done(int result)
{
    if (!closed_) {
        closed_ = true;
        writeSettings();
        try {
            emptyCart();
        } catch (const StoreError& e) {
            ShowError(this, e.message());
        }
    }
    QDialog::done(result);
}

} // namespace kelda::ui
