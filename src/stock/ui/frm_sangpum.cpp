#include "stock/ui/frm_sangpum.h"

#include "stock/stock_codes.h"
#include "stock/ui/frm_select_com.h"
#include "stock/ui/stock_widgets.h"
#include "store/connection.h"
#include "store/dm.h"
#include "store/table_model.h"
#include "widgets/db_grid.h"
#include "widgets/field_binder.h"
#include "widgets/messages.h"
#include "widgets/money_edit.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelda::ui {
namespace {

const QString kEditCaption = QStringLiteral("상품 수정");

} // namespace

TFrmSangpumInput::TFrmSangpumInput(QWidget* parent, const QString& caption, bool autoCode, bool printChoice)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmSangpumInput"));
    setWindowTitle(caption);
    TableCursor* c = Dm->DbSangpum;
    currentCode_ = c->text(QStringLiteral("SangCode"));

    comCode_ = named(new QLineEdit(c->text(QStringLiteral("ComCode")), this), "edtComCode");
    limitBytes(comCode_, 4);
    auto* select = makeButton(this, "btnSelectCom", "선택");
    barCode_ = named(new QLineEdit(c->text(QStringLiteral("BarCode")), this), "edtBarCode");
    barCode_->setReadOnly(true);
    auto_ = makeButton(this, "btnAuto", "자동생성");
    auto_->setEnabled(autoCode);
    sangName_ = named(new QLineEdit(c->text(QStringLiteral("SangName")), this), "edtSangName");
    limitBytes(sangName_, 40);
    auto number = [&](const char* name, const char* field) {
        auto* e = named(new MoneyEdit(this), name);
        e->setDisplayFormat(c->table().field(QString::fromLatin1(field))->displayFormat);
        e->setValue(c->number(QString::fromLatin1(field)));
        setFieldBox(e, QString::fromLatin1(field));
        return e;
    };
    setFieldBox(sangName_, QStringLiteral("SangName"));
    inPay_ = number("edtInPay", "InPay");
    danga_ = number("edtDanga", "Danga");
    inPay_->setWholeWon(QStringLiteral("입고 단가"));
    danga_->setWholeWon(QStringLiteral("판매 단가"));
    dcRate_ = number("edtDcRate", "DcRate");
    jaego_ = number("edtJaego", "Jaego");
    safeJaego_ = number("edtSafeJaego", "SafeJaego");
    prnStatus_ = named(new QComboBox(this), "cbPrnstatus");
    prnStatus_->addItems({QStringLiteral("False"), QStringLiteral("True")});
    prnStatus_->setCurrentIndex(c->boolean(QStringLiteral("Prnstatus")) ? 1 : 0);
    prnStatus_->setEnabled(printChoice);
    auto* ok = makeButton(this, "btnOk", "확인");
    auto* cancel = makeButton(this, "btnCancel", "취소");

    auto* grid = new QGridLayout;
    int row = 0;
    auto addRow = [&](const char* label, QWidget* w, QWidget* extra = nullptr) {
        grid->addWidget(new QLabel(QString::fromUtf8(label), this), row, 0);
        grid->addWidget(w, row, 1);
        if (extra)
            grid->addWidget(extra, row, 2);
        ++row;
    };
    addRow("입고처", comCode_, select);
    addRow("바코드", barCode_, auto_);
    addRow("상품명", sangName_);
    addRow("입고 단가", inPay_);
    addRow("판매 단가", danga_);
    addRow("할인율", dcRate_);
    addRow("현재 재고", jaego_);
    addRow("안전 재고", safeJaego_);
    addRow("인쇄여부", prnStatus_);
    grid->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    auto* keys = new DialogKeys(this);
    keys->setOrder({comCode_, barCode_, sangName_, inPay_, danga_, dcRate_, jaego_, safeJaego_, prnStatus_});
    connect(select, &QPushButton::clicked, this, &TFrmSangpumInput::selectCompany);
    connect(auto_, &QPushButton::clicked, this, &TFrmSangpumInput::makeBarcode);
    connect(ok, &QPushButton::clicked, this, &TFrmSangpumInput::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(440, 360);
}

void TFrmSangpumInput::selectCompany()
{
    TFrmSelectCom dialog(this, TFrmSelectCom::ProductDialog, comCode_);
    dialog.exec();
    barCode_->setFocus();
}

void TFrmSangpumInput::makeBarcode()
{
    const QString com = comCode_->text();
    if (com.isEmpty() || com.size() != 4) {
        ShowMessage(this, QStringLiteral("입고처를 먼저 선택하세요"));
        return;
    }
    try {
        const QString code = windowTitle() != kEditCaption ? stock::NextProductCode(Dm->database, com)
                                                           : Dm->DbSangpum->text(QStringLiteral("SangCode"));
        if (windowTitle() != kEditCaption)
            currentCode_ = code;
        barCode_->setText(stock::MakeBarcode(code));
    } catch (const StoreError& e) {
        ShowError(this, e.message());
        return;
    }
    prnStatus_->setCurrentIndex(1);
    sangName_->setFocus();
}

void TFrmSangpumInput::writeRow()
{
    // Every conversion first, so that a bad number leaves the row as it was.
    const double inPay = inPay_->number();
    const double danga = danga_->number();
    const double dcRate = dcRate_->number();
    const int jaego = jaego_->wholeNumber();
    const int safeJaego = safeJaego_->wholeNumber();
    TableCursor& c = *Dm->DbSangpum;
    writeIfChanged(c, QStringLiteral("ComCode"), comCode_->text());
    writeIfChanged(c, QStringLiteral("BarCode"), barCode_->text());
    writeIfChanged(c, QStringLiteral("SangName"), sangName_->text());
    writeIfChanged(c, QStringLiteral("InPay"), inPay);
    writeIfChanged(c, QStringLiteral("Danga"), danga);
    writeIfChanged(c, QStringLiteral("DcRate"), dcRate);
    writeIfChanged(c, QStringLiteral("Jaego"), jaego);
    writeIfChanged(c, QStringLiteral("SafeJaego"), safeJaego);
    writeIfChanged(c, QStringLiteral("Prnstatus"), prnStatus_->currentText() == QLatin1String("True"));
}

void TFrmSangpumInput::confirm()
{
    if (comCode_->text().isEmpty() || barCode_->text().isEmpty()) {
        ShowMessage(this, QStringLiteral("입고처 나 바코드가 입력되지 않았습니다."));
        return;
    }
    TableCursor* c = Dm->DbSangpum;
    try {
        writeRow();
        if (currentCode_.isEmpty())
            currentCode_ = stock::NextProductCode(Dm->database, comCode_->text());
        writeIfChanged(*c, QStringLiteral("SangCode"), currentCode_);
        c->post();
    } catch (const StoreError& e) {
        ShowStoreError(this, e);
        return;
    }
    accept();
}

void TFrmSangpumInput::done(int result)
{
    TableCursor* c = Dm->DbSangpum;
    if (c->state() == TableCursor::State::Insert || c->state() == TableCursor::State::Edit)
        c->cancel();
    QDialog::done(result);
}

bool RegisterScannedProduct(QWidget* parent, const QString& barcode)
{
    TableCursor* c = Dm->DbSangpum;
    try {
        stock::AppendNewProduct(*c, barcode);
    } catch (const StoreError& e) {
        c->cancel();
        ShowError(parent, e.message());
        return false;
    }
    TFrmSangpumInput dialog(parent, QStringLiteral("상품등록"), false, false);
    return dialog.exec() == QDialog::Accepted;
}

TFrmSangFind::TFrmSangFind(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmSangFind"));
    setWindowTitle(QStringLiteral("상품찾기"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    grid_ = new QueryGrid(this);
    grid_->setObjectName(QStringLiteral("DBGrid1"));
    auto* proxy = new ColumnFormatProxy(this);
    proxy->setSourceModel(Dm->DsAnalyze);
    for (int col : {3, 4, 6, 7})
        proxy->setNumberFormat(col, QStringLiteral("###,##0"));
    proxy->setNumberFormat(5, QStringLiteral("0.00"));
    const QStringList titles = {"상품코드", "바코드", "상품명", "입고가", "판매가", "할인율", "현재고", "안전재고"};
    for (int i = 0; i < titles.size(); ++i)
        Dm->DsAnalyze->setHeaderData(i, Qt::Horizontal, titles[i]);
    grid_->setModel(proxy);
    grid_->setColumnHidden(8, true); // the row number, to find the product again
    grid_->setColumnWidthsChars({12, 20, 40, 12, 12, 8, 10, 10});
    if (proxy->rowCount() > 0)
        grid_->setCurrentIndex(proxy->index(0, 0));
    auto* ok = makeButton(this, "btnOk", "확인");
    connect(ok, &QPushButton::clicked, this, &TFrmSangFind::choose);
    connect(grid_, &QueryGrid::enterPressed, this, [this] {
        if (grid_->model()->rowCount() > 0)
            choose();
    });
    connect(grid_, &QueryGrid::doubleClicked, this, [this] {
        if (grid_->model()->rowCount() > 0)
            choose();
    });
    connect(grid_, &QueryGrid::escapePressed, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    resize(900, 600);
    setWindowState(windowState() | Qt::WindowMaximized);
}

void TFrmSangFind::choose()
{
    const QModelIndex current = grid_->currentIndex();
    if (current.isValid())
        chosen_ = grid_->model()->index(current.row(), 8).data(Qt::EditRole);
    accept();
}

TFrmSangpum::TFrmSangpum(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmSangpum"));
    setWindowTitle(QStringLiteral("상품 등록"));
    auto* search = makeButton(this, "btnSearch", QStringLiteral("검색"));
    connect(search, &QPushButton::clicked, this, &TFrmSangpum::searchProduct);
    // Enter on the grid looks up what a scanner typed into it.
    grid_ = BuildRegisterScreen(this, Dm->DsSangpum, {},
                                {[this] { addProduct(); }, [this] { editProduct(); }, [this] { deleteProduct(); },
                                 [this] { scanEnter(); }},
                                {search});
    grid_->setColumn(QStringLiteral("SangCode"), QString(), 14);
    grid_->setColumn(QStringLiteral("BarCode"), QString(), 20);
    grid_->setColumn(QStringLiteral("SangName"), QString(), 36);
    connect(grid_, &DbGrid::spacePressed, this, &TFrmSangpum::searchProduct);
    connect(grid_, &DbGrid::textTyped, this, &TFrmSangpum::scanCharacter);

    grid_->setContextMenuPolicy(Qt::ActionsContextMenu);
    const QList<QPair<const char*, const char*>> sorts = {
        {"menuSortCode", "상품 코드로 정렬"}, {"menuSortBarCode", "바코드로 정렬"}, {"menuSortName", "상품명으로 정렬"}};
    const QStringList indexes = {QStringLiteral("iSangCode"), QStringLiteral("iBarCode"), QStringLiteral("iSangName")};
    for (int i = 0; i < sorts.size(); ++i) {
        auto* action = new QAction(QString::fromUtf8(sorts[i].second), grid_);
        action->setObjectName(QString::fromLatin1(sorts[i].first));
        const QString index = indexes[i];
        connect(action, &QAction::triggered, this, [this, index] { sortBy(index); });
        grid_->addAction(action);
    }

    resize(1000, 600);
}

void TFrmSangpum::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    scanBuffer_.clear();
    grid_->setFocus();
}

void TFrmSangpum::addProduct()
{
    try {
        stock::AppendNewProduct(*Dm->DbSangpum);
    } catch (const StoreError& e) {
        Dm->DbSangpum->cancel();
        ShowError(this, e.message());
        return;
    }
    TFrmSangpumInput dialog(this, QStringLiteral("상품 등록"));
    dialog.exec();
}

void TFrmSangpum::editProduct()
{
    TableCursor* c = Dm->DbSangpum;
    if (c->isEmpty())
        return;
    c->edit();
    TFrmSangpumInput dialog(this, kEditCaption, false);
    dialog.exec();
}

void TFrmSangpum::deleteProduct()
{
    TableCursor* c = Dm->DbSangpum;
    if (c->isEmpty())
        return;
    if (!AskYesNo(this, QStringLiteral("선택된 상품이 삭제됩니다.\r\r상품을 삭제할까요?")))
        return;
    try {
        c->remove();
    } catch (const StoreError& e) {
        ShowError(this, e.message());
    }
}

void TFrmSangpum::searchProduct()
{
    const std::optional<QString> name = AskText(this, QStringLiteral("상품 찾기"), QStringLiteral("상품명을 입력하세요"));
    if (!name)
        return;
    SqlQuery* q = Dm->QrAnalyze;
    try {
        const store::Condition byName = stock::ProductNameCondition(store::engineOf(Dm->database), *name);
        q->setSql(QStringLiteral("SELECT SangCode, BarCode, SangName, InPay, Danga, DcRate, Jaego, SafeJaego, Num "
                                 "FROM Sangpum WHERE %1 ORDER BY SangName, Num")
                      .arg(byName.sql));
        q->setParams(byName.binds);
        q->open();
        TFrmSangFind found(this);
        if (found.exec() == QDialog::Accepted && found.chosenNum().isValid()) {
            Dm->DbSangpum->setIndexName(QStringLiteral("iSangCode"));
            Dm->DbSangpum->gotoKey(found.chosenNum());
        }
    } catch (const StoreError& e) {
        ShowError(this, e.message());
    }
    q->close();
}

void TFrmSangpum::sortBy(const QString& indexName)
{
    try {
        Dm->DbSangpum->setIndexName(indexName);
    } catch (const StoreError& e) {
        ShowError(this, e.message());
    }
}

void TFrmSangpum::scanCharacter(const QString& text)
{
    scanBuffer_ += text;
    setWindowTitle(scanBuffer_);
}

void TFrmSangpum::scanEnter()
{
    if (scanBuffer_.isEmpty()) {
        editProduct();
        return;
    }
    TableCursor* c = Dm->DbSangpum;
    try {
        c->setIndexName(QStringLiteral("iBarCode"));
        if (c->locate(QStringLiteral("BarCode"), scanBuffer_)) {
            scanBuffer_.clear();
            setWindowTitle(QStringLiteral("상품등록"));
            ShowMessage(this, QStringLiteral("이미 등록된 바코드 입니다."));
            return;
        }
    } catch (const StoreError& e) {
        scanBuffer_.clear();
        setWindowTitle(QStringLiteral("상품등록"));
        ShowError(this, e.message());
        return;
    }
    RegisterScannedProduct(this, scanBuffer_);
    scanBuffer_.clear();
    setWindowTitle(QStringLiteral("상품등록"));
}

} // namespace kelda::ui
