#include "sales/ui/frm_saun.h"

#include "customers/ui/customer_widgets.h"
#include "sales/slips.h"
#include "sales/transactions.h"
#include "store/connection.h"
#include "store/dm.h"
#include "store/sql_query.h"
#include "text/clock.h"
#include "text/format_float.h"
#include "text/text_utils.h"
#include "widgets/date_edit.h"
#include "widgets/db_grid.h"
#include "widgets/field_binder.h"
#include "widgets/messages.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QVBoxLayout>

namespace kelda::ui {
namespace {

QLineEdit* readOnlyEdit(QWidget* parent, const char* name, bool number)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    if (number)
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return e;
}

} // namespace

TFrmSaun::TFrmSaun(QWidget* parent) : QDialog(parent), qrSaunpum_(new SqlQuery(QStringLiteral("QrSaunpum"), this))
{
    setObjectName(QStringLiteral("FrmSaun"));
    setWindowTitle(QStringLiteral("사은품 지급"));
    resize(820, 540);
    if (Dm)
        qrSaunpum_->setDatabase(Dm->database);

    // Date and customer.
    auto* dateGroup = new QGroupBox(QStringLiteral("사은품 지급일"), this);
    edtGdate_ = new DateEdit(dateGroup);
    edtGdate_->setObjectName(QStringLiteral("edtGdate"));
    edtGdate_->setDateText(DateText(Today()));
    auto* dateLayout = new QHBoxLayout(dateGroup);
    dateLayout->addWidget(edtGdate_);
    dateLayout->addStretch();

    auto* customerGroup = new QGroupBox(QStringLiteral("고객정보"), this);
    dbName_ = readOnlyEdit(customerGroup, "DBEdit1", false);
    dbBonus_ = readOnlyEdit(customerGroup, "DBEdit2", true);
    auto* customerLayout = new QHBoxLayout(customerGroup);
    customerLayout->addWidget(new QLabel(QStringLiteral("고객성명"), customerGroup));
    customerLayout->addWidget(dbName_, 2);
    customerLayout->addWidget(new QLabel(QStringLiteral("적립금액"), customerGroup));
    customerLayout->addWidget(dbBonus_, 1);

    auto* top = new QHBoxLayout;
    top->addWidget(dateGroup);
    top->addWidget(customerGroup, 1);

    // The gifts the balance covers, and the chosen ones.
    auto* giftGroup = new QGroupBox(QStringLiteral("사은 가능 품목"), this);
    giftList_ = new QueryGrid(giftGroup);
    giftList_->setObjectName(QStringLiteral("ODBGrid1"));
    giftList_->setModel(qrSaunpum_->model());
    connect(giftList_, &QueryGrid::enterPressed, this, &TFrmSaun::chooseGift);
    connect(giftList_, &QAbstractItemView::doubleClicked, this, &TFrmSaun::chooseGift);
    connect(giftList_, &QueryGrid::escapePressed, this, &QDialog::reject);
    (new QVBoxLayout(giftGroup))->addWidget(giftList_);

    auto* chosenGroup = new QGroupBox(QStringLiteral("사은 품목"), this);
    chosenList_ = new DbGrid(chosenGroup);
    chosenList_->setObjectName(QStringLiteral("ODBGrid2"));
    if (Dm) {
        chosenList_->setSource(Dm->DsSalesTemp, {QStringLiteral("SangName"), QStringLiteral("SumPay")});
        chosenList_->setColumn(QStringLiteral("SangName"), QString(), 30);
    }
    connect(chosenList_, &DbGrid::deletePressed, this, &TFrmSaun::removeGift);
    connect(chosenList_, &DbGrid::escapePressed, this, &QDialog::reject);
    (new QVBoxLayout(chosenGroup))->addWidget(chosenList_);

    auto* lists = new QHBoxLayout;
    lists->addWidget(giftGroup, 3);
    lists->addWidget(chosenGroup, 2);

    // Total and buttons.
    auto* sumGroup = new QGroupBox(QStringLiteral("사은 합계"), this);
    edtSumPay_ = readOnlyEdit(sumGroup, "edtSumPay", true);
    edtSumPay_->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("-1,000,000,000,000")) + 24);
    auto* sumLayout = new QHBoxLayout(sumGroup);
    sumLayout->addWidget(new QLabel(QStringLiteral("합계"), sumGroup));
    sumLayout->addWidget(edtSumPay_);

    const OkCancelRow buttons = makeOkCancelRow(this, QStringLiteral("확인"));
    connect(buttons.ok, &QPushButton::clicked, this, &TFrmSaun::confirm);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(sumGroup);
    bottom->addStretch();
    bottom->addLayout(buttons.layout);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(lists, 1);
    layout->addLayout(bottom);

    setTabOrder(edtGdate_, giftList_);
    setTabOrder(giftList_, chosenList_);
    setTabOrder(chosenList_, buttons.ok);
    setTabOrder(buttons.ok, buttons.cancel);
    (new DialogKeys(this))->install();

    if (!Dm)
        return;
    const TableCursor& customer = *Dm->DbGomast;
    if (!customer.isEmpty()) {
        // The gifts are this customer's, whatever becomes current on the screen meanwhile.
        gono_ = customer.text(QStringLiteral("Gono"));
        dbName_->setText(customer.text(QStringLiteral("gName")));
        dbBonus_->setText(FormatFloat(QStringLiteral(",0;-,0"), customer.number(QStringLiteral("BonusJanPay"))));
    }
    try {
        // Lines left behind by an interrupted screen must not be given away as gifts.
        Dm->DbSalesTemp->emptyTable();
        openGiftList();
    } catch (const StoreError& e) {
        ShowError(this, e.message());
    }
    updateTotal();
}

void TFrmSaun::openGiftList()
{
    const double balance = Dm->DbGomast->isEmpty() ? 0.0 : Dm->DbGomast->number(QStringLiteral("BonusJanPay"));
    qrSaunpum_->setSql(QStringLiteral("Select * from Saunpum where Point <= :P0 order by Num"));
    qrSaunpum_->setParam(QStringLiteral(":P0"), balance);
    qrSaunpum_->open();
    QSqlQueryModel* rows = qrSaunpum_->model();
    const QSqlRecord columns = rows->record();
    giftList_->setColumnHidden(columns.indexOf(QStringLiteral("Num")), true);
    const struct {
        const char* field;
        const char* title;
        int chars;
    } shown[] = {{"SaunCode", "사은코드", 8}, {"SaunName", "사은품명", 30}, {"Point", "지급 적립금", 12}};
    for (const auto& c : shown) {
        const int column = columns.indexOf(QString::fromLatin1(c.field));
        rows->setHeaderData(column, Qt::Horizontal, QString::fromUtf8(c.title));
        giftList_->setColumnWidthChars(column, c.chars);
    }
    if (rows->rowCount() > 0)
        giftList_->setCurrentIndex(rows->index(0, columns.indexOf(QStringLiteral("SaunCode"))));
}

void TFrmSaun::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    giftList_->setFocus();
}

void TFrmSaun::chooseGift()
{
    if (!Dm || !qrSaunpum_->isOpen() || qrSaunpum_->recordCount() == 0) {
        ShowMessage(this, QStringLiteral("사은할 품목이 없습니다."));
        return;
    }
    const int row = giftList_->currentIndex().isValid() ? giftList_->currentIndex().row() : 0;
    TableCursor& cart = *Dm->DbSalesTemp;
    try {
        cart.append();
        cart.setValue(QStringLiteral("SangCode"), qrSaunpum_->value(row, QStringLiteral("SaunCode")).toString());
        cart.setValue(QStringLiteral("SangName"), qrSaunpum_->value(row, QStringLiteral("SaunName")).toString());
        cart.setValue(QStringLiteral("SumPay"), qrSaunpum_->value(row, QStringLiteral("Point")).toDouble());
        for (const char* zero : {"InPay", "Danga", "Su", "DcRate", "DcPay"})
            cart.setValue(QString::fromLatin1(zero), 0.0);
        cart.post();
    } catch (const StoreError& e) {
        cart.cancel();
        ShowError(this, e.message());
    }
    updateTotal();
}

void TFrmSaun::removeGift()
{
    if (!Dm || Dm->DbSalesTemp->isEmpty())
        return;
    try {
        Dm->DbSalesTemp->remove();
    } catch (const StoreError& e) {
        ShowError(this, e.message());
    }
    updateTotal();
}

void TFrmSaun::updateTotal()
{
    total_ = 0;
    if (Dm) {
        try {
            total_ = store::scalar(Dm->database, QStringLiteral("Select SUM(Sumpay) as SumPay from SalesTmp")).toDouble();
        } catch (const StoreError& e) {
            ShowError(this, e.message());
        }
    }
    edtSumPay_->setText(FormatFloat(QStringLiteral(",0.;-,0."), total_));
}

void TFrmSaun::confirm()
{
    if (!Dm)
        return;
    // Several gifts, each within the balance, may together go beyond it: allowed, but asked.
    const double balance = Dm->DbGomast->isEmpty() ? 0.0 : Dm->DbGomast->number(QStringLiteral("BonusJanPay"));
    const QString pointsShort = total_ > 0 ? PointsAboveBalanceQuestion(total_, balance) : QString();
    if (!pointsShort.isEmpty() && !AskYesNo(this, pointsShort))
        return;
    try {
        Gift gift{gono_, edtGdate_->dateText(), {}, total_};
        for (const SaleLine& l : ReadCart(Dm->database))
            gift.lines.append({l.sangCode, l.sangName, l.sumPay});
        committed_ = CommitGift(*Dm, gift);
    } catch (const StoreError& e) {
        ShowError(this, e.message());
        return;
    }
    accept();
}

void TFrmSaun::done(int result)
{
    // The chosen gifts never outlive the dialog, however it closes.
    if (Dm) {
        try {
            Dm->DbSalesTemp->cancel();
            Dm->DbSalesTemp->emptyTable();
        } catch (const StoreError& e) {
            ShowError(this, e.message());
        }
    }
    qrSaunpum_->close();
    QDialog::done(result);
}

} // namespace kelda::ui
