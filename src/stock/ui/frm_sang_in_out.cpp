/*
 * Handles goods received and returned in three dialogs: a filtered list with totals, an entry
 * dialog for new lines, and an edit dialog for one existing movement. They share the cursors and
 * queries of the data module. New lines collect in DbSalesTemp and become movements together on
 * apply, while an edit writes one movement by its number. The list is a query result, so it is run
 * again after each of these dialogs closes. The entry and edit dialogs clean up the shared cursors
 * in done(), which accept and reject both pass through.
 */
#include "stock/ui/frm_sang_in_out.h"

#include "output/grid_export.h"
#include "staff/session.h"
#include "stock/stock_codes.h"
#include "stock/ui/frm_bar_print.h"
#include "stock/ui/frm_sangpum.h"
#include "stock/ui/frm_select_com.h"
#include "stock/ui/frm_select_sangpum.h"
#include "store/dm.h"
#include "store/store_error.h"
#include "text/clock.h"
#include "text/format_float.h"
#include "text/text_utils.h"
#include "widgets/db_grid.h"
#include "widgets/dialog_keys.h"
#include "widgets/field_binder.h"
#include "widgets/messages.h"
#include "widgets/money_edit.h"
#include "widgets/print_preview.h"
#include "widgets/query_grid.h"
#include "widgets/save_grid.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kelda::ui {
namespace {

// Two sections split by a semicolon, the second with a leading minus for negative amounts. The
// price boxes use it; the quantity boxes take an empty format instead.
const QString kAmountFormat = QStringLiteral(",0.;-,0.");

QDateEdit* dateEdit(QWidget* parent, const char* name)
{
    auto* e = named(new QDateEdit(parent), name);
    e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    e->setCalendarPopup(true);
    e->setDate(Today());
    // The width is measured with the current font from a ten-character date plus a margin, so the
    // date stays readable in a crowded row.
    e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00")) + 48);
    return e;
}

QLineEdit* totalEdit(QWidget* parent, const char* name)
{
    auto* e = named(new QLineEdit(parent), name);
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return e;
}

// The layout moves w into the new box, whatever parent it was created with, so the box owns it
// afterwards.
QWidget* labelled(QWidget* parent, const char* label, QWidget* w)
{
    auto* box = new QWidget(parent);
    auto* l = new QHBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new QLabel(QString::fromUtf8(label), box));
    l->addWidget(w, 1);
    return box;
}

} // namespace

// --- list screen -------------------------------------------------------------------------

TFrmSangInOut::TFrmSangInOut(QWidget* parent, const QString& userLevel) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmSangInOut"));
    setWindowTitle(QStringLiteral("상품 입고 반품"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);

    auto* gubunBox = new QGroupBox(QStringLiteral("구분"), this);
    gubun_ = named(new QComboBox(gubunBox), "cbGubun");
    // The "all kinds" entry must stay first, because showEvent selects index 0. The texts are the
    // stock constants themselves, since filter() passes the chosen text on as the kind.
    gubun_->addItems({stock::kAllKinds, stock::kReceipt, stock::kReturn});
    (new QHBoxLayout(gubunBox))->addWidget(gubun_);

    auto* periodBox = new QGroupBox(QStringLiteral("기간"), this);
    from_ = dateEdit(periodBox, "edtSdate");
    to_ = dateEdit(periodBox, "edtEdate");
    auto* periodLayout = new QHBoxLayout(periodBox);
    periodLayout->addWidget(from_);
    periodLayout->addWidget(new QLabel(QStringLiteral("~"), periodBox));
    periodLayout->addWidget(to_);

    auto* comBox = new QGroupBox(QStringLiteral("거래처 선택"), this);
    comCode_ = named(new QLineEdit(comBox), "edtComCode");
    limitBytes(comCode_, 4);
    comCode_->setMaximumWidth(70);
    comName_ = named(new QLineEdit(comBox), "edtComName");
    auto* comLayout = new QHBoxLayout(comBox);
    comLayout->addWidget(new QLabel(QStringLiteral("코드"), comBox));
    comLayout->addWidget(comCode_);
    comLayout->addWidget(new QLabel(QStringLiteral("상호"), comBox));
    comLayout->addWidget(comName_, 1);
    auto* keys = new DialogKeys(this);
    // Enter and double-click do the same in both boxes: they open the supplier picker, which is
    // handed the two boxes.
    for (QLineEdit* e : {comCode_, comName_}) {
        keys->onEnter(e, [this] { selectCompany(); });
        keys->onDoubleClick(e, [this] { selectCompany(); });
    }

    auto* add = makeButton(this, "btnAdd", "추가");
    auto* edit = makeButton(this, "btnEdit", "수정");
    delete_ = makeButton(this, "btnDelete", "삭제");
    auto* print = makeButton(this, "btnPrint", "출력");
    auto* save = makeButton(this, "btnSave", "저장");
    auto* close = makeButton(this, "btnClose", "닫기");
    connect(add, &QPushButton::clicked, this, &TFrmSangInOut::addMovements);
    connect(edit, &QPushButton::clicked, this, &TFrmSangInOut::editMovement);
    connect(delete_, &QPushButton::clicked, this, &TFrmSangInOut::deleteMovement);
    connect(print, &QPushButton::clicked, this, &TFrmSangInOut::printList);
    connect(save, &QPushButton::clicked, this, &TFrmSangInOut::saveList);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // A restricted user cannot press the button; deleteMovement checks the same enabled state, so
    // this line decides for both.
    delete_->setEnabled(userLevel != level::Restricted);

    auto* top = new QHBoxLayout;
    top->addWidget(gubunBox);
    top->addWidget(periodBox);
    top->addWidget(comBox, 1);
    for (QPushButton* b : {add, edit, delete_, print, save, close})
        top->addWidget(b);

    grid_ = named(new QueryGrid(this), "DBGrid1");
    grid_->setModel(Dm->DsAnalyze);
    connect(grid_, &QueryGrid::doubleClicked, this, &TFrmSangInOut::editMovement);
    connect(grid_, &QueryGrid::escapePressed, this, &QDialog::reject);

    sumIn_ = totalEdit(this, "edtSumIn");
    sumOut_ = totalEdit(this, "edtSumOut");
    sumNet_ = totalEdit(this, "edtSumNet");
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(labelled(this, "매입 합계", sumIn_));
    bottom->addWidget(labelled(this, "반품 합계", sumOut_));
    bottom->addWidget(labelled(this, "순 매입 합계", sumNet_));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(grid_, 1);
    layout->addLayout(bottom);

    // The kind is the one filter input that reruns the list by itself. New dates take effect at
    // the next refresh, for example after the supplier picker closes. The shown_ test holds back a
    // query while showEvent is still setting up the filter.
    connect(gubun_, &QComboBox::currentIndexChanged, this, [this] {
        if (shown_)
            RefreshMovements();
    });
    resize(1200, 700);
    setWindowState(windowState() | Qt::WindowMaximized);
}

// Sets the filter to the current month on the first show and runs the list once. In February 2024
// the period is the 1st to the 29th, as the last day comes from daysInMonth. Later show events,
// such as after minimizing, return early and keep the user's filter. shown_ is set after the
// inputs are filled, so selecting the kind does not start a query of its own.
void TFrmSangInOut::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (shown_)
        return;
    const QDate today = Today();
    from_->setDate(QDate(today.year(), today.month(), 1));
    to_->setDate(QDate(today.year(), today.month(), today.daysInMonth()));
    gubun_->setCurrentIndex(0);
    shown_ = true;
    RefreshMovements();
}

// Takes the supplier by code alone; the name box has no effect on the rows and serves the report
// title.
stock::MovementFilter TFrmSangInOut::filter() const
{
    stock::MovementFilter f;
    f.kind = gubun_->currentText();
    f.fromDate = DateText(from_->date());
    f.toDate = DateText(to_->date());
    f.supplierCode = comCode_->text();
    return f;
}

// With no supplier name the title is just the period in brackets.
QString TFrmSangInOut::reportTitle() const
{
    return comName_->text() + u'[' + DateText(from_->date()) + u'~' + DateText(to_->date()) + u']';
}

// Runs the list and the totals from one filter value, so both cover the same kind, period and
// supplier. The three total boxes are filled after both calls have succeeded; on a store error
// they keep their earlier text.
void TFrmSangInOut::RefreshMovements()
{
    const stock::MovementFilter f = filter();
    try {
        stock::OpenMovementList(*Dm->QrAnalyze, f);
        const stock::MovementTotals totals = stock::LoadMovementTotals(*Dm->QrTotal, f);
        const QString format = QString::fromLatin1(SqlQuery::kNumberFormat);
        sumIn_->setText(FormatFloat(format, totals.receipts));
        sumOut_->setText(FormatFloat(format, totals.returns));
        sumNet_->setText(FormatFloat(format, totals.net()));
    } catch (const StoreError& e) {
        ShowError(this, e.message());
    }
    // Eleven widths in characters, matched to the query's columns by position, so a change to the
    // column order has to be made here too.
    grid_->setColumnWidthsChars({8, 6, 12, 4, 6, 12, 20, 40, 10, 8, 12});
    // Makes the first row current, so that edit and delete have a target. The selection returns to
    // the top after each refresh that finds rows.
    if (Dm->DsAnalyze->rowCount() > 0)
        grid_->setCurrentIndex(Dm->DsAnalyze->index(0, 1));
}

void TFrmSangInOut::selectCompany()
{
    TFrmSelectCom dialog(this, TFrmSelectCom::StockList, comCode_, comName_);
    dialog.exec();
    // The picker's result is not tested: the list is run again from whatever the boxes now hold.
    RefreshMovements();
}

// Returns the movement number of the current row, or an invalid QVariant when there is no current
// row or the query is closed. The number is in column 0, so a current cell in row 3, column 5 is
// read from row 3, column 0. EditRole asks for the value itself and not its display text.
QVariant TFrmSangInOut::currentNum() const
{
    const QModelIndex current = grid_->currentIndex();
    if (!current.isValid() || !Dm->QrAnalyze->isOpen())
        return {};
    return Dm->DsAnalyze->index(current.row(), 0).data(Qt::EditRole);
}

// Starts the entry dialog with the supplier of the filter. The inner block destroys the dialog,
// and with it the remaining entry lines, before the list is run again.
void TFrmSangInOut::addMovements()
{
    {
        TFrmSangInoutInput dialog(this, comCode_->text(), comName_->text());
        dialog.exec();
    }
    RefreshMovements();
}

void TFrmSangInOut::editMovement()
{
    const QVariant num = currentNum();
    TableCursor* c = Dm->DbSangInOut;
    try {
        // The list comes from a query, so the table cursor has to be moved to the same movement
        // first. If the key is no longer found, no dialog opens and the refresh below updates the
        // list.
        if (num.isValid() && c->gotoKey(num)) {
            // The row enters edit state before the dialog is built, because the dialog's
            // constructor reads this row and its done() ends the edit.
            c->edit();
            TFrmSangInOutEdit dialog(this);
            dialog.exec();
        }
    } catch (const StoreError& e) {
        c->cancel();
        ShowError(this, e.message());
    }
    RefreshMovements();
}

void TFrmSangInOut::deleteMovement()
{
    // The button's state is tested again, so a call from elsewhere is held to the same rule.
    if (!delete_->isEnabled())
        return;
    if (!AskYesNo(this, QStringLiteral("상품 입고/반품 내역을 삭제합니다.\r\r삭제 할까요?")))
        return;
    const QVariant num = currentNum();
    try {
        // The deletion goes through the database and not through the cursors, so the movement and
        // product cursors are reread afterwards, and just when a row was really deleted.
        if (num.isValid() && stock::DeleteMovement(Dm->database, num.toLongLong())) {
            Dm->DbSangInOut->refresh();
            Dm->DbSangpum->refresh();
        }
    } catch (const StoreError& e) {
        ShowError(this, e.message());
    }
    RefreshMovements();
}

// Lays the report out for the printer's current page each time it is called, so a paper or margin
// change counts at the next paint. Rows and columns come from the grid's model and its visible
// columns, not from a new query.
void TFrmSangInOut::paintReport(QPrinter* printer)
{
    const QPageLayout layout = printer->pageLayout();
    GridReportSpec spec;
    spec.title = reportTitle();
    spec.subtitle = QStringLiteral("출력일 : %1").arg(DateText(Today()));
    spec.paperMm = layout.fullRect(QPageLayout::Millimeter).size();
    const QMarginsF printerMargins = layout.margins(QPageLayout::Millimeter);
    // The printer's margins are raised to at least 10 mm, and 12 mm at the bottom. A left margin
    // of 4 mm becomes 10, while one of 15 stays 15.
    spec.marginsMm = QMarginsF(std::max(10.0, printerMargins.left()), std::max(10.0, printerMargins.top()),
                               std::max(10.0, printerMargins.right()), std::max(12.0, printerMargins.bottom()));
    PrintDocument(printer, layoutGridReport(*grid_->model(), visibleColumns(grid_), spec));
}

void TFrmSangInOut::printList()
{
    if (!Dm->QrAnalyze->isOpen())
        return;
    // The callback captures this dialog and reads its grid while painting, so the query has to
    // stay open during the preview.
    ShowPrintPreview(this, reportTitle(), [this](QPrinter* p) { paintReport(p); });
}

void TFrmSangInOut::saveList()
{
    if (!Dm->QrAnalyze->isOpen())
        return;
    SaveGridAs(this, grid_);
}

// Closes both shared queries however the dialog is ended. Once they are closed, currentNum,
// printList and saveList find no open query and do nothing.
void TFrmSangInOut::done(int result)
{
    Dm->QrAnalyze->close();
    Dm->QrTotal->close();
    QDialog::done(result);
}

// --- entry dialog ------------------------------------------------------------------------

TFrmSangInoutInput::TFrmSangInoutInput(QWidget* parent, const QString& comCode, const QString& comName)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmSangInoutInput"));
    setWindowTitle(QStringLiteral("상품 입고/반품 등록"));
    // The lines exist only while the dialog is open: what a crash left behind is not ours.
    emptyLines();

    gubun_ = named(new QComboBox(this), "cbGubun");
    // There is no "all kinds" here, unlike in the list: the chosen text is passed to
    // ApplyEntryLines as the kind of the whole batch.
    gubun_->addItems({stock::kReceipt, stock::kReturn});
    comCode_ = named(new QLineEdit(comCode, this), "edtComCode");
    limitBytes(comCode_, 4);
    comCode_->setMaximumWidth(70);
    comName_ = named(new QLineEdit(comName, this), "edtComName");
    date_ = dateEdit(this, "edtGdate");

    sangCode_ = named(new QLineEdit(this), "edtSangCode");
    limitBytes(sangCode_, 10);
    sangName_ = named(new QLineEdit(this), "edtSangName");
    limitBytes(sangName_, 40);
    inPay_ = named(new MoneyEdit(this), "edtInPay");
    inPay_->setWholeWon(QStringLiteral("입고가"));
    setFieldBox(inPay_, QStringLiteral("InPay"));
    su_ = named(new MoneyEdit(this), "edtSu");
    su_->setDisplayFormat(QString());
    setFieldBox(su_, QStringLiteral("Su"));
    prn_ = named(new QComboBox(this), "cbPrn");
    // The order matters: the methods below select index 0 for true and 1 for false, while addLine
    // compares the text with "True".
    prn_->addItems({QStringLiteral("True"), QStringLiteral("False")});
    barcode_ = named(new QLineEdit(this), "edtBarcode");
    limitBytes(barcode_, 20);
    danga_ = named(new MoneyEdit(this), "edtDanga");
    danga_->setWholeWon(QStringLiteral("판매가"));
    setFieldBox(danga_, QStringLiteral("Danga"));
    for (MoneyEdit* e : {inPay_, danga_})
        e->setDisplayFormat(kAmountFormat);
    add_ = makeButton(this, "btnAdd", "추가");
    auto* init = makeButton(this, "btnInit", "초기화");
    auto* applyButton = makeButton(this, "btnApply", "적용");
    auto* cancel = makeButton(this, "btnCancel", "취소");

    auto* head = new QHBoxLayout;
    auto* gubunBox = new QGroupBox(QStringLiteral("구분"), this);
    (new QHBoxLayout(gubunBox))->addWidget(gubun_);
    auto* comBox = new QGroupBox(QStringLiteral("거래처"), this);
    auto* comLayout = new QHBoxLayout(comBox);
    comLayout->addWidget(new QLabel(QStringLiteral("코드"), comBox));
    comLayout->addWidget(comCode_);
    comLayout->addWidget(new QLabel(QStringLiteral("상호"), comBox));
    comLayout->addWidget(comName_, 1);
    auto* dateBox = new QGroupBox(QStringLiteral("거래일"), this);
    (new QHBoxLayout(dateBox))->addWidget(date_);
    head->addWidget(gubunBox);
    head->addWidget(comBox, 1);
    head->addWidget(dateBox);

    auto* lineBox = new QGroupBox(QStringLiteral("상품"), this);
    auto* lineGrid = new QGridLayout(lineBox);
    const QList<QPair<const char*, QWidget*>> fields = {{"코드", sangCode_},  {"상품명", sangName_}, {"입고가", inPay_},
                                                        {"수량", su_},        {"출력", prn_},        {"바코드", barcode_},
                                                        {"판매가", danga_}};
    // Labels go into row 0 and inputs into row 1, one column per field. With seven fields the add
    // and reset buttons land in columns 7 and 8.
    for (int i = 0; i < fields.size(); ++i) {
        lineGrid->addWidget(new QLabel(QString::fromUtf8(fields[i].first), lineBox), 0, i);
        lineGrid->addWidget(fields[i].second, 1, i);
    }
    // Columns 1 and 5 are the product name and the barcode in the list above; reordering the
    // fields means changing these numbers.
    lineGrid->setColumnStretch(1, 3);
    lineGrid->setColumnStretch(5, 2);
    lineGrid->addWidget(add_, 1, int(fields.size()));
    lineGrid->addWidget(init, 1, int(fields.size()) + 1);

    grid_ = named(new DbGrid(this), "DBGrid1");
    grid_->setSource(Dm->DsSalesTemp, {QStringLiteral("SangCode"), QStringLiteral("BarCode"), QStringLiteral("SangName"),
                                       QStringLiteral("InPay"), QStringLiteral("Danga"), QStringLiteral("Su"),
                                       QStringLiteral("SumPay"), QStringLiteral("Prnstatus")});
    grid_->setColumn(QStringLiteral("SangName"), QString(), 32);
    grid_->setColumn(QStringLiteral("BarCode"), QString(), 20);
    grid_->setColumn(QStringLiteral("SangCode"), QString(), 14);
    // With this policy Qt builds the context menu from the grid's own actions, so adding the
    // action is enough.
    grid_->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* barPrint = new QAction(QStringLiteral("바코드 출력"), grid_);
    barPrint->setObjectName(QStringLiteral("menuBarPrint"));
    grid_->addAction(barPrint);
    connect(barPrint, &QAction::triggered, this, &TFrmSangInoutInput::printLabels);
    connect(grid_, &DbGrid::doubleClicked, this, &TFrmSangInoutInput::loadLine);
    connect(grid_, &DbGrid::deletePressed, this, &TFrmSangInoutInput::deleteLine);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(applyButton);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(lineBox);
    layout->addWidget(grid_, 1);
    layout->addLayout(buttons);

    auto* keys = new DialogKeys(this);
    keys->setOrder({sangCode_, sangName_, inPay_, su_, prn_, barcode_, danga_});
    keys->onEnter(sangCode_, [this] { pickProduct(true); });
    keys->onDoubleClick(sangCode_, [this] { pickProduct(true); });
    keys->onEnter(sangName_, [this] { pickProduct(false); });
    keys->onDoubleClick(sangName_, [this] { pickProduct(false); });
    keys->onEnter(barcode_, [this] { barcodeEntered(); });
    // The product picker and a successful barcode lookup both leave the focus in the quantity box,
    // so typing a quantity and pressing Enter completes the line.
    keys->onEnter(su_, [this] { addLine(); });
    // The supplier boxes get a separate DialogKeys, as they are not part of the product line's key
    // order.
    auto* comKeys = new DialogKeys(this);
    for (QLineEdit* e : {comCode_, comName_}) {
        comKeys->onEnter(e, [this] { selectCompany(); });
        comKeys->onDoubleClick(e, [this] { selectCompany(); });
    }
    connect(add_, &QPushButton::clicked, this, &TFrmSangInoutInput::addLine);
    connect(init, &QPushButton::clicked, this, &TFrmSangInoutInput::clearLine);
    connect(applyButton, &QPushButton::clicked, this, &TFrmSangInoutInput::apply);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Runs last because it needs the inputs and the add button to exist. It leaves the dialog in
    // append mode.
    clearLine();
    resize(1100, 620);
}

// Covers a dialog that is destroyed without passing through done(). After a normal close the table
// is simply emptied a second time.
TFrmSangInoutInput::~TFrmSangInoutInput()
{
    emptyLines();
}

// Drops a half-made row first, then empties the table. DbSalesTemp belongs to the data module, so
// two entry dialogs open at once would clear each other's lines. Store errors are caught here,
// which also keeps them from leaving the destructor.
void TFrmSangInoutInput::emptyLines()
{
    try {
        Dm->DbSalesTemp->cancel();
        Dm->DbSalesTemp->emptyTable();
    } catch (const StoreError& e) {
        ShowError(this, e.message());
    }
}

void TFrmSangInoutInput::selectCompany()
{
    TFrmSelectCom dialog(this, TFrmSelectCom::StockEntry, comCode_, comName_);
    dialog.exec();
    sangName_->setFocus();
}

// Opens the product picker with the text of the code or name box as the search. The choice is
// copied out before the dialog is destroyed. Without a choice the line keeps its values, and the
// focus moves to the quantity either way.
void TFrmSangInoutInput::pickProduct(bool byCode)
{
    const QString text = byCode ? sangCode_->text() : sangName_->text();
    std::optional<PickedProduct> picked;
    {
        TFrmSelectSangpum dialog(this, TFrmSelectSangpum::StockEntry,
                                 byCode ? TFrmSelectSangpum::By::Code : TFrmSelectSangpum::By::Name, text);
        dialog.exec();
        picked = dialog.picked();
    }
    if (picked) {
        sangCode_->setText(picked->sangCode);
        sangName_->setText(picked->sangName);
        inPay_->setValue(picked->inPay);
        barcode_->setText(picked->barCode);
        danga_->setValue(picked->danga);
        prn_->setCurrentIndex(picked->prnStatus ? 0 : 1);
    }
    su_->setFocus();
}

// Looks the barcode up and fills the line when a product is found. If the lookup itself fails, the
// text stays for another try. An unknown barcode leads to an offer to register the product.
void TFrmSangInoutInput::barcodeEntered()
{
    const QString text = barcode_->text();
    std::optional<stock::ProductInfo> product;
    try {
        product = stock::FindProductByBarcode(Dm->database, text);
    } catch (const StoreError& e) {
        ShowError(this, e.message());
        return;
    }
    if (product) {
        sangCode_->setText(product->sangCode);
        sangName_->setText(product->sangName);
        inPay_->setValue(product->inPay);
        barcode_->setText(product->barCode);
        danga_->setValue(product->danga);
        prn_->setCurrentIndex(product->prnStatus ? 0 : 1);
        su_->setFocus();
        return;
    }
    if (AskYesNo(this, QStringLiteral("등록된 상품이 없습니다.\r\r 상품을 등록하시겠습니까??"))) {
        try {
            // The new product row is started with the entered barcode before the input dialog
            // opens; if either step throws a store error, the catch cancels that row.
            stock::AppendNewProduct(*Dm->DbSangpum, text);
            TFrmSangpumInput dialog(this, QStringLiteral("상품등록"), false, false);
            dialog.exec();
        } catch (const StoreError& e) {
            Dm->DbSangpum->cancel();
            ShowError(this, e.message());
        }
    }
    // Reached when registration was declined, finished or failed. A product registered just now is
    // not loaded into the line, so its barcode has to be entered again.
    barcode_->clear();
}

// Writes the inputs to DbSalesTemp, as a new line or over the current one when modify_ is set. The
// inputs are read before the table is touched, and they are cleared after success alone, so a
// refused value can be corrected in place.
void TFrmSangInoutInput::addLine()
{
    stock::EntryLine line;
    try {
        line.sangCode = sangCode_->text();
        line.sangName = sangName_->text();
        line.barCode = barcode_->text();
        line.inPay = inPay_->number();
        line.su = su_->number();
        line.danga = danga_->number();
        line.prnStatus = prn_->currentText() == QLatin1String("True");
        TableCursor* lines = Dm->DbSalesTemp;
        // modify_ is not enough by itself: when the one line is loaded and then deleted, modify_
        // stays set but no row is left to edit, so the values are appended.
        if (modify_ && !lines->isEmpty())
            lines->edit();
        else
            lines->append();
        stock::WriteEntryLine(*lines, line);
    } catch (const StoreError& e) {
        Dm->DbSalesTemp->cancel();
        ShowStoreError(this, e);
        return;
    }
    clearLine();
    sangName_->setFocus();
}

// Copies the current line into the inputs and switches addLine to overwriting. The table row stays
// as it is until addLine runs; clearLine leaves this mode without a change.
void TFrmSangInoutInput::loadLine()
{
    TableCursor* lines = Dm->DbSalesTemp;
    if (lines->isEmpty())
        return;
    const stock::EntryLine line = stock::ReadEntryLine(*lines);
    sangCode_->setText(line.sangCode);
    sangName_->setText(line.sangName);
    inPay_->setValue(line.inPay);
    su_->setValue(line.su);
    prn_->setCurrentIndex(line.prnStatus ? 0 : 1);
    barcode_->setText(line.barCode);
    danga_->setValue(line.danga);
    add_->setText(QStringLiteral("수정"));
    modify_ = true;
}

void TFrmSangInoutInput::clearLine()
{
    sangCode_->clear();
    sangName_->clear();
    barcode_->clear();
    // Index -1 shows no choice. Its text is empty, so addLine stores false for a line where
    // neither a lookup nor the user has set it.
    prn_->setCurrentIndex(-1);
    inPay_->setValue(0);
    su_->setValue(0);
    danga_->setValue(0);
    add_->setText(QStringLiteral("추가"));
    modify_ = false;
}

// Removes the current line from the table but leaves the inputs and modify_ alone.
void TFrmSangInoutInput::deleteLine()
{
    TableCursor* lines = Dm->DbSalesTemp;
    if (lines->isEmpty())
        return;
    try {
        lines->remove();
    } catch (const StoreError& e) {
        ShowError(this, e.message());
    }
}

void TFrmSangInoutInput::printLabels()
{
    if (Dm->DbSalesTemp->isEmpty())
        return;
    // No lines are passed along: the label dialog works from the shared database, where the entry
    // lines already are.
    TFrmBarPrint dialog(this);
    dialog.exec();
}

// Turns the collected lines into movements for one kind, supplier and date. A missing supplier
// code or a store error leaves the dialog open with its lines intact.
void TFrmSangInoutInput::apply()
{
    if (comCode_->text().isEmpty()) {
        ShowMessage(this, QStringLiteral("입고처를 선택하세요"));
        return;
    }
    try {
        // The date comes from the box and the time from the clock: lines applied at 14:20 for the
        // previous day are passed with that day and 14:20.
        stock::ApplyEntryLines(Dm->database, gubun_->currentText(), comCode_->text(), date_->date(), Now().time());
    } catch (const StoreError& e) {
        ShowError(this, e.message());
        return;
    }
    // The movements were written through the database, so both cursors are reread. accept() has to
    // come last, because it leads to done(), which empties the lines.
    Dm->DbSangInOut->refresh();
    Dm->DbSangpum->refresh();
    accept();
}

void TFrmSangInoutInput::done(int result)
{
    emptyLines();
    QDialog::done(result);
}

// --- edit dialog -------------------------------------------------------------------------

TFrmSangInOutEdit::TFrmSangInOutEdit(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmSangInOutEdit"));
    setWindowTitle(QStringLiteral("상품 입고/반품 수정"));
    // Expects DbSangInOut to stand on the movement to edit; editMovement has moved it there and
    // started the edit.
    TableCursor* c = Dm->DbSangInOut;
    auto* code = named(new QLineEdit(c->text(QStringLiteral("SangCode")), this), "edtSangCode");
    code->setReadOnly(true);
    auto* name = named(new QLineEdit(c->text(QStringLiteral("SangName")), this), "edtSangName");
    name->setReadOnly(true);
    danga_ = named(new MoneyEdit(this), "edtDanga");
    danga_->setWholeWon(QStringLiteral("단가"));
    setFieldBox(danga_, QStringLiteral("Danga"));
    danga_->setDisplayFormat(kAmountFormat);
    danga_->setValue(c->number(QStringLiteral("Danga")));
    su_ = named(new MoneyEdit(this), "edtSu");
    su_->setDisplayFormat(QString());
    // The quantity is brought to a whole number for display, in line with apply(), which reads it
    // back with wholeNumber().
    su_->setValue(stock::WholeQuantity(c->number(QStringLiteral("Su"))));
    setFieldBox(su_, QStringLiteral("Su"));
    auto* applyButton = makeButton(this, "btnApply", "적용");
    auto* cancel = makeButton(this, "btnCancel", "취소");
    connect(applyButton, &QPushButton::clicked, this, &TFrmSangInOutEdit::apply);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* keys = new DialogKeys(this);
    keys->setOrder({danga_, su_});

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("코드"), this), 0, 0);
    grid->addWidget(code, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("상품명"), this), 1, 0);
    grid->addWidget(name, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("단가"), this), 2, 0);
    grid->addWidget(danga_, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("수량"), this), 3, 0);
    grid->addWidget(su_, 3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(applyButton);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    resize(400, 200);
}

// Writes price and quantity through EditMovement, using the movement's number. The cursor supplies
// that number, but the new values are not set on it. Both inputs are read before the call, so a
// refused one stops the change before it starts.
void TFrmSangInOutEdit::apply()
{
    TableCursor* c = Dm->DbSangInOut;
    try {
        const double price = danga_->number();
        const int quantity = su_->wholeNumber();
        stock::EditMovement(Dm->database, c->value(QStringLiteral("Num")).toLongLong(), price, quantity);
    } catch (const StoreError& e) {
        // Nothing was written: the dialog stays for a corrected number.
        ShowStoreError(this, e);
        return;
    }
    // The cursor's own edit holds none of the new values, so it is dropped before the reread
    // brings them in. The products are reread as well.
    c->cancel();
    c->refresh();
    Dm->DbSangpum->refresh();
    accept();
}

// Ends the edit that editMovement began when the dialog is cancelled. After a successful apply the
// cursor has already left that state, and the test skips a second cancel.
void TFrmSangInOutEdit::done(int result)
{
    TableCursor* c = Dm->DbSangInOut;
    if (c->state() == TableCursor::State::Edit || c->state() == TableCursor::State::Insert)
        c->cancel();
    QDialog::done(result);
}

} // namespace kelda::ui
