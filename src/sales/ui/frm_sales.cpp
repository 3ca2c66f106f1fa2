#include "sales/ui/frm_sales.h"

#include "customers/ui/frm_go_find.h"
#include "customers/ui/frm_go_input.h"
#include "customers/ui/frm_yeyak.h"
#include "sales/customer_sheet.h"
#include "sales/transactions.h"
#include "sales/ui/card_controller.h"
#include "sales/ui/frm_in_pay.h"
#include "sales/ui/frm_sales_input.h"
#include "sales/ui/frm_saun.h"
#include "staff/session.h"
#include "store/connection.h"
#include "store/dm.h"
#include "store/sql_query.h"
#include "text/clock.h"
#include "text/text_utils.h"
#include "widgets/db_grid.h"
#include "widgets/messages.h"
#include "widgets/print_preview.h"
#include "widgets/screens.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QScreen>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelda::ui {

namespace {

// The top of the screen (toolbar, customer list and totals) keeps this height; the
// transactions below take the rest.
constexpr int kTopHeight = 294;

bool restricted()
{
    return !MayDelete(CurrentUserLevel);
}

} // namespace

TFrmDetailSales::TFrmDetailSales(RowsModel* lines, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmDetailSales"));
    setWindowTitle(QStringLiteral("판매 원장"));
    auto* grid = new QTableView(this);
    grid->setObjectName(QStringLiteral("DBGrid1"));
    grid->setModel(lines);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setAlternatingRowColors(true);
    grid->verticalHeader()->setVisible(false);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->horizontalHeader()->setStretchLastSection(true);

    const QHash<QString, QString> titles = {
        {QStringLiteral("Gjong"), QStringLiteral("구분")},      {QStringLiteral("GDate"), QStringLiteral("거래일")},
        {QStringLiteral("GWeek"), QStringLiteral("요일")},      {QStringLiteral("GTime"), QStringLiteral("시간")},
        {QStringLiteral("SangCode"), QStringLiteral("상품코드")}, {QStringLiteral("BarCode"), QStringLiteral("바코드")},
        {QStringLiteral("SangName"), QStringLiteral("상품명")},  {QStringLiteral("InPay"), QStringLiteral("입고단가")},
        {QStringLiteral("Danga"), QStringLiteral("판매단가")},   {QStringLiteral("Su"), QStringLiteral("수량")},
        {QStringLiteral("DcPay"), QStringLiteral("할인금액")},   {QStringLiteral("SumPay"), QStringLiteral("판매금액")},
    };
    const QStringList hidden = {QStringLiteral("Num"), QStringLiteral("SalesCode"), QStringLiteral("Gono"),
                                QStringLiteral("GMonth")};
    const QSqlRecord record = lines->record();
    const int charWidth = grid->fontMetrics().horizontalAdvance(QStringLiteral("가")) / 2 + 1;
    for (int i = 0; i < record.count(); ++i) {
        const QString name = record.fieldName(i);
        bool isHidden = false;
        for (const QString& h : hidden)
            isHidden = isHidden || name.compare(h, Qt::CaseInsensitive) == 0;
        grid->setColumnHidden(i, isHidden);
        for (auto it = titles.cbegin(); it != titles.cend(); ++it)
            if (name.compare(it.key(), Qt::CaseInsensitive) == 0)
                lines->setHeaderData(i, Qt::Horizontal, it.value());
        const bool wide = name.compare(QStringLiteral("SangName"), Qt::CaseInsensitive) == 0 ||
                          name.compare(QStringLiteral("BarCode"), Qt::CaseInsensitive) == 0;
        grid->setColumnWidth(i, charWidth * (wide ? 26 : 12));
    }
    connect(grid, &QTableView::doubleClicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(grid);

    const QRect screen = (parent ? parent->screen() : QApplication::primaryScreen())->availableGeometry();
    setGeometry(screen.left() + 10, screen.top() + std::max(0, screen.height() - 450), std::max(400, screen.width() - 20),
                std::min(420, screen.height()));
}

TFrmSales::TFrmSales(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmSales"));
    setWindowTitle(QStringLiteral("상품 판매"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    lines_ = new RowsModel(this);
    lines_->setObjectName(QStringLiteral("QrDetail"));

    // Toolbar.
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    auto button = [&](const char* name, const QString& text, const QString& hint) {
        auto* b = new QToolButton(bar);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setToolTip(hint);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setMinimumWidth(58);
        b->setMinimumHeight(34);
        bar->addWidget(b);
        return b;
    };
    auto* btnInsert = button("btnInsert", QStringLiteral("신규"), QStringLiteral("새 고객을 등록합니다.\n단축키 : INSERT"));
    auto* btnEdit = button("btnEdit", QStringLiteral("수정"), QStringLiteral("고객 정보나 상담 내용을 수정합니다."));
    btnDelete_ = button("btnDelete", QStringLiteral("삭제"), QStringLiteral("선택한 고객, 판매 내역 또는 상담 내역을 삭제합니다.\n단축키 : DELETE"));
    auto* btnFind = button("btnFind", QStringLiteral("찾기"), QStringLiteral("고객을 찾습니다.\n단축키 : SPACE"));
    bar->addSeparator();
    auto* btnSales = button("btnSales", QStringLiteral("판매"), QStringLiteral("상품을 판매하거나 반품 받습니다.\n단축키 : ENTER"));
    auto* btnSaun = button("btnSaun", QStringLiteral("사은"), QStringLiteral("적립금으로 사은품을 지급합니다."));
    auto* btnInpay = button("btnInpay", QStringLiteral("입금"), QStringLiteral("미수금을 입금 받습니다."));
    auto* btnCounsell = button("btnCounsell", QStringLiteral("상담"), QStringLiteral("상담 내용을 기록합니다."));
    auto* btnPrint = button("btnPrint", QStringLiteral("출력"), QStringLiteral("고객정보 및 거래내역을 출력합니다."));
    bar->addSeparator();
    btnRead_ = button("btnRead", QStringLiteral("읽기"), QStringLiteral("카드를 다시 읽습니다."));
    btnInit_ = button("btnInit", QStringLiteral("배출"), QStringLiteral("카드를 배출합니다."));
    btnRead_->setEnabled(false);
    btnInit_->setEnabled(false);
    bar->addSeparator();
    auto* btnQuit = button("btnQuit", QStringLiteral("닫기"), QStringLiteral("화면을 닫습니다.\n단축키 : ESC"));
    lbSu_ = new QLabel(this);
    lbSu_->setObjectName(QStringLiteral("lbSu"));
    lbSu_->setMinimumWidth(lbSu_->fontMetrics().horizontalAdvance(QStringLiteral("인원 : 000,000,000")));
    lbSu_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    connect(btnInsert, &QToolButton::clicked, this, &TFrmSales::registerCustomer);
    connect(btnEdit, &QToolButton::clicked, this, &TFrmSales::editByFocus);
    connect(btnDelete_, &QToolButton::clicked, this, &TFrmSales::deleteByFocus);
    connect(btnFind, &QToolButton::clicked, this, &TFrmSales::findCustomer);
    connect(btnSales, &QToolButton::clicked, this, &TFrmSales::sell);
    connect(btnSaun, &QToolButton::clicked, this, &TFrmSales::giveGifts);
    connect(btnInpay, &QToolButton::clicked, this, &TFrmSales::takePayment);
    connect(btnCounsell, &QToolButton::clicked, this, &TFrmSales::newConsultation);
    connect(btnPrint, &QToolButton::clicked, this, &TFrmSales::printSheet);
    connect(btnQuit, &QToolButton::clicked, this, &QDialog::reject);
    cards_ = new CardController({this, [this](const QString& line) { appendDeviceLog(line); }, [this] { sell(); },
                                 [this](bool on) {
                                     btnRead_->setEnabled(on);
                                     btnInit_->setEnabled(on);
                                 }},
                                this);
    connect(btnRead_, &QToolButton::clicked, cards_, &CardController::readAgain);
    connect(btnInit_, &QToolButton::clicked, cards_, &CardController::giveBack);

    // Customer list.
    customers_ = new DbGrid(this);
    customers_->setObjectName(QStringLiteral("DBGrid"));
    customers_->setSource(Dm->DsGomast, {QStringLiteral("Gono"), QStringLiteral("gName"), QStringLiteral("gLevel"),
                                         QStringLiteral("BirthDay"), QStringLiteral("YbirthDay"), QStringLiteral("YMarryDay"),
                                         QStringLiteral("Sex"), QStringLiteral("Nai"), QStringLiteral("Email")});
    customers_->setColumn(QStringLiteral("Gono"), QString(), 11);
    customers_->setColumn(QStringLiteral("gName"), QString(), 14);
    customers_->setColumn(QStringLiteral("gLevel"), QString(), 8);
    customers_->setColumn(QStringLiteral("BirthDay"), QString(), 13);
    customers_->setColumn(QStringLiteral("YbirthDay"), QString(), 13);
    customers_->setColumn(QStringLiteral("YMarryDay"), QString(), 13);
    customers_->setColumn(QStringLiteral("Sex"), QString(), 5);
    customers_->setColumn(QStringLiteral("Nai"), QString(), 5);
    customers_->setColumn(QStringLiteral("Email"), QStringLiteral("Email"), 24);
    customers_->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* sms = new QAction(QStringLiteral("문자 보내기"), customers_);
    sms->setObjectName(QStringLiteral("menuSms"));
    connect(sms, &QAction::triggered, this, &TFrmSales::sendMessage);
    customers_->addAction(sms);

    // Totals and notes of the current customer.
    auto* summary = new QWidget(this);
    summary->setObjectName(QStringLiteral("pnSummary"));
    auto* grid = new QGridLayout(summary);
    grid->setContentsMargins(4, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(3);
    const QList<QPair<QString, QString>> boxes = {
        {QStringLiteral("Outpay"), QStringLiteral("매출금액")},    {QStringLiteral("BonusJanPay"), QStringLiteral("적립금액")},
        {QStringLiteral("Incount"), QStringLiteral("방문횟수")},   {QStringLiteral("MiPay"), QStringLiteral("미수금액")},
        {QStringLiteral("FirstDate"), QStringLiteral("최초등록")}, {QStringLiteral("LastDate"), QStringLiteral("최종방문")},
        {QStringLiteral("Tel1"), QStringLiteral("자택전화")},      {QStringLiteral("HandPhone"), QStringLiteral("이동전화")},
    };
    const int boxWidth = fontMetrics().horizontalAdvance(QStringLiteral("0000-0000-0000")) + 16;
    for (int i = 0; i < boxes.size(); ++i) {
        auto* label = new QLabel(boxes[i].second, summary);
        auto* box = new QLineEdit(summary);
        box->setObjectName(QStringLiteral("edt") + boxes[i].first);
        box->setReadOnly(true);
        box->setFocusPolicy(Qt::ClickFocus);
        box->setMinimumWidth(boxWidth);
        const bool money = i < 4;
        box->setAlignment(money ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
        label->setBuddy(box);
        grid->addWidget(label, i / 2, (i % 2) * 2);
        grid->addWidget(box, i / 2, (i % 2) * 2 + 1);
        summary_.append({boxes[i].first, box});
        if (i == 0)
            lbOutpay_ = label;
        if (i == 1)
            lbBonus_ = label;
    }
    // A click on "매출금액" shows the device log, on "적립금액" hides it.
    lbOutpay_->setObjectName(QStringLiteral("lbOutpay"));
    lbBonus_->setObjectName(QStringLiteral("lbBonusJanPay"));
    lbOutpay_->installEventFilter(this);
    lbBonus_->installEventFilter(this);
    memo_ = new QPlainTextEdit(summary);
    memo_->setObjectName(QStringLiteral("edtMemo"));
    memo_->setReadOnly(true);
    memo_->setFocusPolicy(Qt::ClickFocus);
    grid->addWidget(memo_, 4, 0, 1, 4);
    grid->setRowStretch(4, 1);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(customers_, 1);
    top->addWidget(summary, 0);

    // Transactions and consultations of the current customer.
    transactions_ = new DbGrid(this);
    transactions_->setObjectName(QStringLiteral("DBGrid2"));
    transactions_->setSource(Dm->DsPay, {QStringLiteral("Gjong"), QStringLiteral("GDate"), QStringLiteral("GWeek"),
                                         QStringLiteral("GTime"), QStringLiteral("InSumPay"), QStringLiteral("SumPay"),
                                         QStringLiteral("DcPay"), QStringLiteral("CashPay"), QStringLiteral("CreditPay"),
                                         QStringLiteral("MiPay"), QStringLiteral("UsePoint"), QStringLiteral("BonusPoint"),
                                         QStringLiteral("Bigo"), QStringLiteral("CardSa")});
    for (const auto& [field, width] : QList<QPair<QString, int>>{
             {QStringLiteral("Gjong"), 5}, {QStringLiteral("GDate"), 13}, {QStringLiteral("GWeek"), 4},
             {QStringLiteral("GTime"), 6}, {QStringLiteral("InSumPay"), 10}, {QStringLiteral("SumPay"), 10},
             {QStringLiteral("DcPay"), 9}, {QStringLiteral("CashPay"), 10}, {QStringLiteral("CreditPay"), 10},
             {QStringLiteral("MiPay"), 10}, {QStringLiteral("UsePoint"), 10}, {QStringLiteral("BonusPoint"), 9},
             {QStringLiteral("Bigo"), 34}, {QStringLiteral("CardSa"), 8}})
        transactions_->setColumn(field, QString(), width);
    deviceLog_ = new QPlainTextEdit(this);
    deviceLog_->setObjectName(QStringLiteral("memLog"));
    deviceLog_->setReadOnly(true);
    deviceLog_->setMaximumBlockCount(2000);
    deviceLog_->setFixedWidth(320);
    deviceLog_->hide();
    auto* salesPage = new QWidget(this);
    auto* salesLayout = new QHBoxLayout(salesPage);
    salesLayout->setContentsMargins(0, 0, 0, 0);
    salesLayout->addWidget(transactions_, 1);
    salesLayout->addWidget(deviceLog_);

    consultations_ = new DbGrid(this);
    consultations_->setObjectName(QStringLiteral("DBGrid3"));
    consultations_->setSource(Dm->DsYeyak, {QStringLiteral("Gono"), QStringLiteral("GDate"), QStringLiteral("Damdang"),
                                            QStringLiteral("YDate"), QStringLiteral("Bigo")});
    consultations_->setColumn(QStringLiteral("Gono"), QString(), 11);
    consultations_->setColumn(QStringLiteral("GDate"), QString(), 13);
    consultations_->setColumn(QStringLiteral("Damdang"), QString(), 10);
    consultations_->setColumn(QStringLiteral("YDate"), QString(), 13);
    consultations_->setWordWrap(true);
    consultations_->horizontalHeader()->setStretchLastSection(true);
    consultations_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl1"));
    pages_->addTab(salesPage, QStringLiteral("판매내역"));
    pages_->addTab(consultations_, QStringLiteral("상담내역"));
    bottom_ = pages_;

    auto* head = new QHBoxLayout;
    head->addWidget(bar, 1);
    head->addWidget(lbSu_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 4);
    layout->setSpacing(4);
    layout->addLayout(head);
    layout->addLayout(top, 1);
    layout->addWidget(bottom_);

    // Keys of the three lists.
    for (DbGrid* g : {customers_, transactions_, consultations_}) {
        connect(g, &DbGrid::escapePressed, this, &QDialog::reject);
        connect(g, &DbGrid::spacePressed, this, &TFrmSales::findCustomer);
        connect(g, &DbGrid::insertPressed, this, &TFrmSales::registerCustomer);
        connect(g, &DbGrid::deletePressed, this, [this, g] { deleteIn(g); });
        g->installEventFilter(this);
    }
    // A keyboard-type card reader types into these two lists and ends with Enter.
    for (DbGrid* g : {customers_, consultations_}) {
        connect(g, &DbGrid::textTyped, cards_, &CardController::CardNumberInput);
        connect(g, &DbGrid::enterPressed, this, [this] {
            if (!cards_->enterPressed())
                sell();
        });
    }
    connect(transactions_, &DbGrid::enterPressed, this, &TFrmSales::showTransactionLines);
    connect(transactions_, &DbGrid::doubleClicked, this, &TFrmSales::showTransactionLines);
    focusedGrid_ = customers_;

    TableCursor* c = Dm->DbGomast;
    connect(c, &TableCursor::currentChanged, this, &TFrmSales::customerMoved);
    connect(c, &TableCursor::rowsReset, this, &TFrmSales::updateCount);
    connect(c, &TableCursor::afterPost, this, &TFrmSales::updateCount);
    connect(c, &TableCursor::afterDelete, this, &TFrmSales::updateCount);
    connect(c, &TableCursor::rowsReset, this, &TFrmSales::updateSummary);
    updateCount();
    updateSummary();
    resize(1200, 720);
}

TFrmSales::~TFrmSales()
{
    delete cards_;
}

void TFrmSales::done(int result)
{
    cards_->StopCardDevice();
    QDialog::done(result);
}

bool TFrmSales::hasCustomers() const
{
    return !Dm->DbGomast->isEmpty();
}

void TFrmSales::updateCount()
{
    lbSu_->setText(QStringLiteral("인원 : ") + QLocale(QLocale::English).toString(Dm->DbGomast->recordCount()));
}

void TFrmSales::updateSummary()
{
    TableCursor* c = Dm->DbGomast;
    const bool any = !c->isEmpty();
    for (const auto& [field, box] : summary_) {
        if (!any) {
            box->clear();
            continue;
        }
        const QVariant v = c->value(field);
        const bool money = field == QLatin1String("Outpay") || field == QLatin1String("BonusJanPay") ||
                           field == QLatin1String("Incount") || field == QLatin1String("MiPay");
        box->setText(money ? (v.isNull() ? QString() : QLocale(QLocale::English).toString(v.toDouble(), 'f', 0))
                           : v.toString());
    }
    memo_->setPlainText(any ? c->text(QStringLiteral("Memo")) : QString());
}

void TFrmSales::customerMoved()
{
    // The grid's rows are read page by page and kept: the totals of a customer moved to may be
    // older than what another counter has stored since.
    if (Dm->DbGomast->currentKey() != shownCustomer_)
        rereadCustomer(); // shows the row it read
    else
        updateSummary();
}

bool TFrmSales::rereadCustomer()
{
    TableCursor* c = Dm->DbGomast;
    shownCustomer_ = c->currentKey();
    if (c->state() != TableCursor::State::Browse || c->isEmpty()) {
        updateSummary();
        return !c->isEmpty();
    }
    bool found = false;
    try {
        found = c->gotoKey(shownCustomer_);
        if (!found) {
            // Deleted meanwhile by another counter: no dialog opens for whoever is next.
            c->refresh();
            ShowMessage(this, QStringLiteral("선택한 고객이 다른 계산대에서 삭제되었습니다."));
        }
    } catch (const StoreError& e) {
        ShowError(this, e.message());
    }
    updateSummary();
    return found;
}

void TFrmSales::applyAccessLevel()
{
    btnDelete_->setEnabled(!restricted());
}

void TFrmSales::activated()
{
    setWindowState(windowState() | Qt::WindowMaximized);
    applyAccessLevel();
    cards_->StartCardDevice();
    TableCursor* c = Dm->DbGomast;
    if (c->indexName().compare(QStringLiteral("iGono"), Qt::CaseInsensitive) != 0)
        c->setIndexName(QStringLiteral("iGono"));
    // Another counter may have sold to this customer meanwhile: show the totals and the
    // transactions as they are stored now. A row being entered or edited is left alone.
    if (c->state() == TableCursor::State::Browse) {
        c->refresh();
        if (Dm->DbPay->state() == TableCursor::State::Browse)
            Dm->DbPay->refresh();
        updateSummary();
        updateCount();
    }
    // Coming back to the screen puts the customer list under the keyboard, unless the screen is
    // being activated by a click into one of its lists: that list keeps the focus the click gave
    // it, so that Enter and Delete act where the user clicked.
    if (QGuiApplication::mouseButtons() == Qt::NoButton) {
        customers_->setFocus();
        focusedGrid_ = customers_;
    }
}

void TFrmSales::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    activated();
}

void TFrmSales::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        activated();
}

void TFrmSales::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    bottom_->setFixedHeight(std::max(120, height() - kTopHeight));
}

bool TFrmSales::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        for (DbGrid* g : {customers_, transactions_, consultations_})
            if (watched == g)
                focusedGrid_ = g;
    } else if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == lbOutpay_)
            deviceLog_->show();
        else if (watched == lbBonus_)
            deviceLog_->hide();
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmSales::registerCustomer()
{
    RegisterCustomerByName(this);
    updateCount();
}

DbGrid* TFrmSales::gridInFocus() const
{
    const QWidget* w = focusWidget();
    for (DbGrid* g : {customers_, transactions_, consultations_})
        if (w && (w == g || g->isAncestorOf(w)))
            return g;
    return focusedGrid_;
}

void TFrmSales::editByFocus()
{
    editIn(gridInFocus());
}

void TFrmSales::editIn(DbGrid* grid)
{
    if (grid == customers_ && hasCustomers())
        EditCustomer(this);
    else if (grid == consultations_ && !Dm->DbYeyak->isEmpty())
        EditConsultation(this);
}

void TFrmSales::deleteByFocus()
{
    deleteIn(gridInFocus());
}

void TFrmSales::deleteIn(DbGrid* grid)
{
    // A restricted member deletes nothing here, whichever way the deletion is asked for; the
    // operations below refuse it as well.
    if (restricted())
        return;
    try {
        if (grid == customers_ && hasCustomers()) {
            if (!AskYesNo(this, QStringLiteral("선택된 고객을 삭제합니다.\r\r삭제 할까요?")))
                return;
            DeleteCustomer(*Dm, Dm->DbGomast->text(QStringLiteral("Gono")), CurrentUserLevel);
            updateCount();
        } else if (grid == transactions_ && !Dm->DbPay->isEmpty()) {
            if (!AskYesNo(this, QStringLiteral("선택한 판매 내역을 삭제합니다.\r\r삭제 할까요?")))
                return;
            ReverseTransaction(*Dm, Dm->DbPay->currentKey(), CurrentUserLevel);
        } else if (grid == consultations_ && !Dm->DbYeyak->isEmpty()) {
            DeleteConsultation(this);
        }
    } catch (const StoreError& e) {
        ShowError(this, e.message());
    }
}

void TFrmSales::findCustomer()
{
    TFrmGoFind dialog(this);
    dialog.exec();
}

void TFrmSales::sell()
{
    if (!hasCustomers())
        return;
    if (!rereadCustomer())
        return;
    cards_->transactionDialogOpened(Dm->DbGomast->text(QStringLiteral("Gono")));
    BirthdayReminder(this);
    TFrmSalesInPut dialog(this);
    dialog.exec();
    afterTransaction(dialog.committed());
}

void TFrmSales::giveGifts()
{
    if (!hasCustomers())
        return;
    if (!rereadCustomer())
        return;
    cards_->transactionDialogOpened(Dm->DbGomast->text(QStringLiteral("Gono")));
    TFrmSaun dialog(this);
    dialog.exec();
    afterTransaction(dialog.committed());
}

void TFrmSales::takePayment()
{
    if (!hasCustomers())
        return;
    if (!rereadCustomer())
        return;
    cards_->transactionDialogOpened(Dm->DbGomast->text(QStringLiteral("Gono")));
    TFrmInPay dialog(this);
    dialog.exec();
    afterTransaction(dialog.committed());
}

void TFrmSales::afterTransaction(const std::optional<CommittedTransaction>& committed)
{
    // The transactions grid stands on the row just written, the one the card gets.
    if (committed) {
        TableCursor* customers = Dm->DbGomast;
        if (customers->text(QStringLiteral("Gono")) != committed->gono)
            customers->locate(QStringLiteral("Gono"), committed->gono);
        Dm->DbPay->locate(QStringLiteral("SalesCode"), committed->code);
    }
    cards_->UpdateCardAfterTransaction(committed);
}

void TFrmSales::newConsultation()
{
    if (!hasCustomers())
        return;
    NewConsultation(this);
}

void TFrmSales::printSheet()
{
    if (!hasCustomers())
        return;
    CustomerSheet sheet;
    try {
        sheet = ReadCustomerSheet(*Dm);
    } catch (const StoreError& e) {
        ShowError(this, e.message());
        return;
    }
    const print::Document document = LayoutCustomerSheet(sheet, Now());
    ShowPrintPreview(this, kCustomerSheetTitle, [document](QPrinter* printer) { PrintDocument(printer, document); }, false,
                     QPageSize::Letter);
}

void TFrmSales::showTransactionLines()
{
    TableCursor* pay = Dm->DbPay;
    if (pay->isEmpty())
        return;
    try {
        // The statement stays prepared on the connection: Enter on one transaction after
        // another reads only their lines.
        lines_->setRows(store::fetchAll(Dm->database, QStringLiteral("Select * from Sales where SalesCode = ?"),
                                        {pay->text(QStringLiteral("SalesCode"))}));
    } catch (const StoreError& e) {
        ShowError(this, e.message());
        return;
    }
    if (lines_->rowCount() > 0) {
        TFrmDetailSales detail(lines_, this);
        detail.exec();
    }
    lines_->clear();
}

QVariantMap TFrmSales::messageRecipient() const
{
    if (!hasCustomers())
        return {};
    QStringList phone;
    const PhoneNumberParts parts = SplitPhoneNumber(Dm->DbGomast->text(QStringLiteral("HandPhone")));
    if (parts.ok)
        phone = {QString::fromLatin1(parts.area), QString::fromLatin1(parts.exchange), QString::fromLatin1(parts.line)};
    return {{QStringLiteral("name"), Dm->DbGomast->text(QStringLiteral("gName")).trimmed()},
            {QStringLiteral("phone"), phone}};
}

void TFrmSales::sendMessage()
{
    openScreenOrSay(QStringLiteral("oneCustomerSms"), this, messageRecipient());
}

void TFrmSales::appendDeviceLog(const QString& line)
{
    if (deviceLog_->isVisible())
        deviceLog_->appendPlainText(line);
}

bool TFrmSales::deviceLogVisible() const
{
    return deviceLog_->isVisible();
}

} // namespace kelda::ui
