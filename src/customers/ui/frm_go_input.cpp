/*
 * Builds the customer entry dialog with its postal pick list and runs the ways into it: a new
 * customer by name, a new customer by number, and an edit of the current one. They put the row of
 * DbGomast into insert or edit state, then RunCustomerDialog shows the form and hands its outcome
 * to FinishCustomerEntry. Inside the form a FieldBinder carries the bound values between row and
 * boxes; the two date boxes stay outside it and are handed over as text at the end. Postal lookups
 * borrow the shared DmQuery and close it again.
 */
#include "customers/ui/frm_go_input.h"

#include "calendar/this_year_date.h"
#include "customers/customer_register.h"
#include "customers/customer_search.h"
#include "customers/postal.h"
#include "customers/ui/customer_widgets.h"
#include "customers/ui/frm_go_find.h"
#include "store/dm.h"
#include "store/schema.h"
#include "store/store_error.h"
#include "text/clock.h"
#include "widgets/date_edit.h"
#include "widgets/field_binder.h"
#include "widgets/messages.h"
#include "widgets/money_edit.h"

#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kelda::ui {
namespace {

QLabel* label(QWidget* parent, const QString& text)
{
    return new QLabel(text, parent);
}

const QString kPostHint = QStringLiteral("<- 읍면동을 입력한후 엔터하세요");

} // namespace

// --- TFrmPostFind ----------------------------------------------------------------------------

TFrmPostFind::TFrmPostFind(QAbstractItemModel* rows, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmPostFind"));
    setWindowTitle(QStringLiteral("우편번호 찾기(선택 후 엔터를 누르세요)"));
    resize(860, 400);

    grid_ = new QueryGrid(this);
    grid_->setObjectName(QStringLiteral("DBGrid1"));
    // The view does not take ownership: the rows belong to the caller's query and must stay open
    // while the dialog runs.
    grid_->setModel(rows);
    const QStringList titles = {QStringLiteral("우편번호"), QStringLiteral("시도"),   QStringLiteral("시군구"),
                                QStringLiteral("읍면동"),   QStringLiteral("리"),     QStringLiteral("도서"),
                                QStringLiteral("번지"),     QStringLiteral("대량발송처"), QStringLiteral("도로명주소")};
    // One width for each title above, in the column order of PostalSearchSql; a column added there
    // needs an entry in both lists. The loop also stops at the model's own column count.
    const int widths[] = {10, 6, 12, 14, 10, 10, 12, 20, 30};
    for (int c = 0; c < titles.size() && c < rows->columnCount(); ++c) {
        rows->setHeaderData(c, Qt::Horizontal, titles[c]);
        grid_->setColumnWidthChars(c, widths[c]);
    }
    if (rows->rowCount() > 0)
        grid_->setCurrentIndex(rows->index(0, 0));
    connect(grid_, &QueryGrid::enterPressed, this, &TFrmPostFind::choose);
    connect(grid_, &QueryGrid::escapePressed, this, &QDialog::reject);
    connect(grid_, &QAbstractItemView::doubleClicked, this, &TFrmPostFind::choose);

    auto* ok = makeButton(this, "btnOk", QStringLiteral("선택"));
    auto* cancel = makeButton(this, "btnCancel", QStringLiteral("취소"));
    connect(ok, &QPushButton::clicked, this, &TFrmPostFind::choose);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_);
    layout->addLayout(buttons);
    grid_->setFocus();
}

// Keeps the row number of the pick and closes. With no current row the dialog stays open. The
// caller reads the record from the same model afterwards, so the number is valid only until the
// query is closed or run again.
void TFrmPostFind::choose()
{
    const QModelIndex current = grid_->currentIndex();
    if (!current.isValid())
        return;
    chosen_ = current.row();
    accept();
}

// --- TFrmGoInput -----------------------------------------------------------------------------

TFrmGoInput::TFrmGoInput(QWidget* parent)
    : QDialog(parent), binder_(std::make_unique<FieldBinder>(*Dm->DbGomast)),
      converter_(std::make_unique<CachedLunarConverter>())
{
    setObjectName(QStringLiteral("FrmGoInput"));
    setWindowTitle(QStringLiteral("고객정보 [등록/수정]"));
    TableCursor& customers = *Dm->DbGomast;

    auto* ok = makeButton(this, "btnOk", QStringLiteral("확인"));
    auto* cancel = makeButton(this, "btnCancel", QStringLiteral("취소"));
    connect(ok, &QPushButton::clicked, this, &TFrmGoInput::accept);
    connect(cancel, &QPushButton::clicked, this, &TFrmGoInput::reject);
    auto* bar = new QHBoxLayout;
    bar->addWidget(ok);
    bar->addWidget(cancel);
    bar->addStretch();

    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl1"));

    // "신 상": controls made in their tab order.
    auto* personal = new QWidget(pages_);
    personal->setObjectName(QStringLiteral("TabSheet1"));
    // The helpers lineEdit, listBox and moneyEdit create a control, name it and bind it to its
    // field. The object name matters: focusField finds a box as "edt" plus the field name, which
    // is why gName has the box "edtgName".
    edtGono_ = lineEdit("edtGono", personal, QStringLiteral("Gono"));
    edtGono_->setReadOnly(true);
    edtGono_->setInputMethodHints(Qt::ImhPreferLatin);
    auto* change = makeButton(personal, "btnGonoEdit", QStringLiteral("변경"));
    connect(change, &QPushButton::clicked, this, &TFrmGoInput::changeNumber);
    QComboBox* level = listBox("cbgLevel", personal, QStringLiteral("gLevel"),
                               {QStringLiteral("VIP"), QStringLiteral("골드"), QStringLiteral("실버")});
    edtName_ = lineEdit("edtgName", personal, QStringLiteral("gName"));
    QLineEdit* tel1 = lineEdit("edtTel1", personal, QStringLiteral("Tel1"));
    QLineEdit* hand = lineEdit("edtHandPhone", personal, QStringLiteral("HandPhone"));
    // The date boxes are not bound to the row. showEvent fills them, the derivations read them,
    // and FinishCustomerEntry writes their texts into BirthDay and MarryDay when the dialog was
    // accepted.
    edtBirthDay_ = new DateEdit(personal);
    edtBirthDay_->setObjectName(QStringLiteral("edtBirthDay"));
    // The entries are the register's own constants, because the chosen text is passed on to
    // DeriveBirthday as the calendar flag.
    cbBEm_ = listBox("cbBEm", personal, QStringLiteral("BEm"), {customer::Solar, customer::Lunar});
    // This year's date is derived, not typed: the box is read-only and skipped by Tab.
    edtYbirthDay_ = lineEdit("edtYbirthDay", personal, QStringLiteral("YbirthDay"), false);
    edtYbirthDay_->setReadOnly(true);
    // The age is filled by the birthday derivation too, but unlike the derived dates it can also
    // be typed.
    edtNai_ = lineEdit("edtNai", personal, QStringLiteral("Nai"));
    edtNai_->setValidator(new QIntValidator(-9999, 9999, edtNai_));
    edtMarryDay_ = new DateEdit(personal);
    edtMarryDay_->setObjectName(QStringLiteral("edtMarryDay"));
    cbMEm_ = listBox("cbMEm", personal, QStringLiteral("MEm"), {customer::Solar, customer::Lunar});
    edtYMarryDay_ = lineEdit("edtYMarryDay", personal, QStringLiteral("YMarryDay"), false);
    edtYMarryDay_->setReadOnly(true);
    QComboBox* sex = listBox("cbSex", personal, QStringLiteral("Sex"), {QStringLiteral("남"), QStringLiteral("여")});
    // In the three address arrays index 0 is the home address on this page and index 1 the work
    // address on the next; postalLookup depends on that pairing.
    edtPost_[0] = lineEdit("edtPost1", personal, QStringLiteral("Post1"));
    edtJusoFirst_[0] = lineEdit("edtJuso11", personal, QStringLiteral("Juso11"), false);
    edtJusoSecond_[0] = lineEdit("edtJuso12", personal, QStringLiteral("Juso12"));
    QLineEdit* email = lineEdit("edtEmail", personal, QStringLiteral("Email"));
    email->setInputMethodHints(Qt::ImhPreferLatin | Qt::ImhEmailCharactersOnly);
    QLineEdit* hobby = lineEdit("edtChuimi", personal, QStringLiteral("Chuimi"));
    QComboBox* dmto = listBox("cbDmto", personal, QStringLiteral("Dmto"), {QStringLiteral("자택"), QStringLiteral("직장")});
    QComboBox* dmyn = listBox("cbDmyn", personal, QStringLiteral("Dmyn"), {QStringLiteral("허용"), QStringLiteral("거부")});

    auto* p = new QGridLayout(personal);
    p->setColumnStretch(5, 1);
    auto withButton = new QHBoxLayout;
    withButton->addWidget(edtGono_);
    withButton->addWidget(change);
    p->addWidget(label(personal, QStringLiteral("고객번호")), 0, 0);
    p->addLayout(withButton, 0, 1, 1, 2);
    p->addWidget(label(personal, QStringLiteral("등급")), 0, 3);
    p->addWidget(level, 0, 4);
    p->addWidget(label(personal, QStringLiteral("성  명")), 1, 0);
    p->addWidget(edtName_, 1, 1, 1, 2);
    p->addWidget(label(personal, QStringLiteral("성별")), 1, 3);
    p->addWidget(sex, 1, 4);
    p->addWidget(label(personal, QStringLiteral("자택전화")), 2, 0);
    p->addWidget(tel1, 2, 1, 1, 2);
    p->addWidget(label(personal, QStringLiteral("휴대폰")), 2, 3);
    p->addWidget(hand, 2, 4, 1, 2);
    // Puts a date box, the calendar caption and its drop-down side by side, so that both dates
    // look alike; the stretch keeps them to the left.
    const auto dateWithFlag = [&](DateEdit* date, QComboBox* flag) {
        auto* row = new QHBoxLayout;
        row->addWidget(date);
        row->addWidget(label(personal, QStringLiteral("양음")));
        row->addWidget(flag);
        row->addStretch();
        return row;
    };
    p->addWidget(label(personal, QStringLiteral("생  일")), 3, 0);
    p->addLayout(dateWithFlag(edtBirthDay_, cbBEm_), 3, 1, 1, 2);
    p->addWidget(label(personal, QStringLiteral("금년생일")), 3, 3);
    p->addWidget(edtYbirthDay_, 3, 4);
    p->addWidget(label(personal, QStringLiteral("기념일")), 4, 0);
    p->addLayout(dateWithFlag(edtMarryDay_, cbMEm_), 4, 1, 1, 2);
    p->addWidget(label(personal, QStringLiteral("금년기념")), 4, 3);
    p->addWidget(edtYMarryDay_, 4, 4);
    p->addWidget(label(personal, QStringLiteral("나이")), 5, 0);
    // Wide enough for five digits, or a sign and four, which is as much as the validator lets
    // through.
    edtNai_->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 16);
    p->addWidget(edtNai_, 5, 1);
    p->addWidget(label(personal, QStringLiteral("우편번호")), 6, 0);
    p->addWidget(edtPost_[0], 6, 1);
    p->addWidget(label(personal, kPostHint), 6, 2, 1, 3);
    p->addWidget(label(personal, QStringLiteral("자택주소")), 7, 0);
    p->addWidget(edtJusoFirst_[0], 7, 1, 1, 5);
    p->addWidget(edtJusoSecond_[0], 8, 1, 1, 5);
    p->addWidget(label(personal, QStringLiteral("이메일")), 9, 0);
    p->addWidget(email, 9, 1, 1, 5);
    p->addWidget(label(personal, QStringLiteral("취  미")), 10, 0);
    p->addWidget(hobby, 10, 1, 1, 4);
    p->addWidget(label(personal, QStringLiteral("발송처")), 11, 0);
    p->addWidget(dmto, 11, 1);
    p->addWidget(label(personal, QStringLiteral("발송")), 11, 3);
    p->addWidget(dmyn, 11, 4);
    // The empty row below the last one takes the spare height, so the controls stay together at
    // the top.
    p->setRowStretch(12, 1);
    pages_->addTab(personal, QStringLiteral("신 상"));

    // "직 장"
    auto* work = new QWidget(pages_);
    work->setObjectName(QStringLiteral("TabSheet2"));
    QLineEdit* company = lineEdit("edtCompany", work, QStringLiteral("Company"));
    QLineEdit* buseo = lineEdit("edtBuseo", work, QStringLiteral("Buseo"));
    QLineEdit* jikwi = lineEdit("edtJikwi", work, QStringLiteral("Jikwi"));
    QLineEdit* tel2 = lineEdit("edtTel2", work, QStringLiteral("Tel2"));
    QLineEdit* fax = lineEdit("edtFax", work, QStringLiteral("Fax"));
    edtPost_[1] = lineEdit("edtPost2", work, QStringLiteral("Post2"));
    edtJusoFirst_[1] = lineEdit("edtJuso21", work, QStringLiteral("Juso21"), false);
    edtJusoSecond_[1] = lineEdit("edtJuso22", work, QStringLiteral("Juso22"));
    auto* w = new QGridLayout(work);
    w->setColumnStretch(3, 1);
    const QList<QPair<QString, QLineEdit*>> workRows = {{QStringLiteral("직장명"), company}, {QStringLiteral("부서"), buseo},
                                                        {QStringLiteral("직위"), jikwi},     {QStringLiteral("전 화"), tel2},
                                                        {QStringLiteral("팩 스"), fax}};
    int row = 0;
    // The counter moves on once per pair, in the call that places the box, so the caption before
    // it lands in the same row. Just the company name spans three columns.
    for (const auto& [text, edit] : workRows) {
        w->addWidget(label(work, text), row, 0);
        w->addWidget(edit, row++, 1, 1, text == QStringLiteral("직장명") ? 3 : 1);
    }
    w->addWidget(label(work, QStringLiteral("우편번호")), row, 0);
    w->addWidget(edtPost_[1], row, 1);
    w->addWidget(label(work, kPostHint), row++, 2, 1, 2);
    w->addWidget(label(work, QStringLiteral("직장주소")), row, 0);
    w->addWidget(edtJusoFirst_[1], row++, 1, 1, 3);
    w->addWidget(edtJusoSecond_[1], row++, 1, 1, 3);
    w->setRowStretch(row, 1);
    pages_->addTab(work, QStringLiteral("직 장"));

    // "거래/담당"
    auto* trade = new QWidget(pages_);
    trade->setObjectName(QStringLiteral("TabSheet3"));
    MoneyEdit* outpay = moneyEdit("edtOutpay", trade, QStringLiteral("Outpay"));
    MoneyEdit* mipay = moneyEdit("edtMiPay", trade, QStringLiteral("MiPay"));
    MoneyEdit* bonus = moneyEdit("edtBonusJanPay", trade, QStringLiteral("BonusJanPay"));
    MoneyEdit* incount = moneyEdit("edtIncount", trade, QStringLiteral("Incount"));
    QLineEdit* first = lineEdit("edtFirstDate", trade, QStringLiteral("FirstDate"));
    QLineEdit* lastDate = lineEdit("edtLastDate", trade, QStringLiteral("LastDate"));
    auto* damdang = new QComboBox(trade);
    damdang->setObjectName(QStringLiteral("cbDamdangName"));
    // The list is filled with the row's own staff name before the binder loads, so a customer of a
    // removed staff member still finds that name among the entries.
    FillStaffList(damdang, customers.text(QStringLiteral("DamdangName")));
    binder_->bind(damdang, QStringLiteral("DamdangName"));
    QLineEdit* issue = lineEdit("edtIssueCnt", trade, QStringLiteral("IssueCnt"));
    issue->setValidator(new QIntValidator(0, 999999, issue));
    issue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* t = new QGridLayout(trade);
    t->setColumnStretch(4, 1);
    const QList<QPair<QString, QWidget*>> tradeRows = {
        {QStringLiteral("매출금액"), outpay}, {QStringLiteral("미수금액"), mipay},   {QStringLiteral("적립금액"), bonus},
        {QStringLiteral("방문횟수"), incount}, {QStringLiteral("최초등록"), first},  {QStringLiteral("최종방문"), lastDate},
        {QStringLiteral("담당자"), damdang},  {QStringLiteral("발급횟수"), issue}};
    row = 0;
    // Same pattern as on the work page: the row number advances when the box is placed, after its
    // caption.
    for (const auto& [text, edit] : tradeRows) {
        t->addWidget(label(trade, text), row, 0);
        t->addWidget(edit, row++, 1);
    }
    t->setRowStretch(row, 1);
    pages_->addTab(trade, QStringLiteral("거래/담당"));

    // "메모"
    auto* memoPage = new QWidget(pages_);
    memoPage->setObjectName(QStringLiteral("TabSheet4"));
    auto* memo = new QPlainTextEdit(memoPage);
    memo->setObjectName(QStringLiteral("memMemo"));
    binder_->bind(memo, QStringLiteral("Memo"));
    auto* m = new QVBoxLayout(memoPage);
    m->addWidget(memo);
    pages_->addTab(memoPage, QStringLiteral("메모"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(pages_);

    // Loading comes after the last bind, so that every bound box gets its value, and before the
    // two connections below, because currentIndexChanged also fires when a program sets the index.
    binder_->load();
    // The choice of solar or lunar derives this year's date; loading the row does not.
    connect(cbBEm_, &QComboBox::currentIndexChanged, this, &TFrmGoInput::deriveBirthday);
    // Picking the entry that is already selected emits no signal, so nothing is derived again in
    // that case.
    connect(cbMEm_, &QComboBox::currentIndexChanged, this, &TFrmGoInput::deriveAnniversary);

    keys_ = new DialogKeys(this);
    keys_->install();
    keys_->onF9([this] { accept(); });
    // Enter in a postal box goes to the lookup, which itself moves to the next control when there
    // is nothing to search for.
    keys_->onEnter(edtPost_[0], [this] { postalLookup(1); });
    keys_->onEnter(edtPost_[1], [this] { postalLookup(2); });
    resize(640, 520);
}

// Destroying the unique_ptr members needs their complete classes, which the includes of this file
// supply.
TFrmGoInput::~TFrmGoInput() = default;

// Creates a line edit on the page, names it and binds it to the field. Without a tab stop it takes
// the focus by mouse only. A text field sets the minimum width in digits, held between 8 and 40,
// plus 16 pixels: a field of width 5 gets room for 8 digits, one of width 20 for 20, one of width
// 100 for 40.
QLineEdit* TFrmGoInput::lineEdit(const char* name, QWidget* page, const QString& field, bool tabStop)
{
    auto* e = new QLineEdit(page);
    e->setObjectName(QString::fromLatin1(name));
    if (!tabStop)
        e->setFocusPolicy(Qt::ClickFocus);
    binder_->bind(e, field);
    // Room for the field's width (a Hangul syllable takes two of its bytes).
    if (const FieldDef* f = Dm->DbGomast->table().field(field); f && f->isText())
        e->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('0')) * qBound(8, f->width, 40) + 16);
    return e;
}

// Creates a drop-down with fixed entries and binds it. The entries are in place before the bind,
// so the later load has something to select from.
QComboBox* TFrmGoInput::listBox(const char* name, QWidget* page, const QString& field, const QStringList& items)
{
    auto* c = new QComboBox(page);
    c->setObjectName(QString::fromLatin1(name));
    c->addItems(items);
    binder_->bind(c, field);
    return c;
}

MoneyEdit* TFrmGoInput::moneyEdit(const char* name, QWidget* page, const QString& field)
{
    auto* e = new MoneyEdit(page);
    e->setObjectName(QString::fromLatin1(name));
    binder_->bind(e, field);
    return e;
}

// Lets RunCustomerDialog fetch the text after exec has returned, while the dialog object still
// exists.
QString TFrmGoInput::birthDayText() const
{
    return edtBirthDay_->dateText();
}

QString TFrmGoInput::marryDayText() const
{
    return edtMarryDay_->dateText();
}

void TFrmGoInput::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only the first show fills the date boxes; on a later one the row's old dates would replace
    // what the user has typed since.
    if (activated_)
        return;
    activated_ = true;
    const TableCursor& customers = *Dm->DbGomast;
    // Setting these texts derives nothing, since the derivations hang on the calendar drop-downs
    // alone.
    edtBirthDay_->setDateText(customers.text(QStringLiteral("BirthDay")));
    edtMarryDay_->setDateText(customers.text(QStringLiteral("MarryDay")));
    pages_->setCurrentIndex(0);
    edtName_->setFocus();
}

// Derives this year's birthday and the age when the calendar choice changes. The date comes from
// the box, because the row does not get it until the dialog ends.
void TFrmGoInput::deriveBirthday()
{
    TableCursor& customers = *Dm->DbGomast;
    try {
        DeriveBirthday(customers, edtBirthDay_->dateText(), cbBEm_->currentText(), Today().year(), *converter_);
    } catch (const StoreError& e) {
        ShowError(this, e.message());
    }
    // Both boxes are reread even after an error, since the derivation may have set YbirthDay
    // before it stopped. They are bound, so an old text left in them would go back into the row at
    // the next store.
    edtYbirthDay_->setText(customers.text(QStringLiteral("YbirthDay")));
    edtNai_->setText(customers.text(QStringLiteral("Nai")));
}

// The counterpart for the anniversary; it sets just one field, so one box is reread.
void TFrmGoInput::deriveAnniversary()
{
    TableCursor& customers = *Dm->DbGomast;
    try {
        DeriveAnniversary(customers, edtMarryDay_->dateText(), cbMEm_->currentText(), Today().year(),
                          *converter_);
    } catch (const StoreError& e) {
        ShowError(this, e.message());
    }
    edtYMarryDay_->setText(customers.text(QStringLiteral("YMarryDay")));
}

// Searches postal rows by the place name in a postal box and fills the address from the picked
// row. Address 2 is the work address, any other value the home address. An empty box, or a code
// such as "06234", is not searched: the focus simply moves on.
void TFrmGoInput::postalLookup(int address)
{
    const int i = address == 2 ? 1 : 0;
    QLineEdit* post = edtPost_[i];
    const QString text = post->text();
    if (!IsPlaceNameText(text)) {
        DialogKeys::focusNext(post);
        return;
    }
    SqlQuery& query = *Dm->DmQuery;
    try {
        query.setSql(PostalSearchSql());
        // The one value serves both conditions of the statement, the dong and the road name, and
        // is matched anywhere in them.
        query.setParam(QStringLiteral(":P0"), ContainsPattern(text));
        query.open();
        QSqlQueryModel* rows = query.model();
        if (rows->rowCount() == 0) {
            // This early return has to close the shared query itself, as it does not reach the
            // close at the end.
            query.close();
            ShowMessage(this, QStringLiteral("자료가 없습니다."));
            post->setFocus();
            return;
        }
        TFrmPostFind pick(rows, this);
        if (pick.exec() == QDialog::Accepted && pick.chosenRow() >= 0) {
            // The record is copied out of the model before the query is closed below.
            const PostalAddress a = AddressFromPostalRow(rows->record(pick.chosenRow()));
            edtJusoFirst_[i]->setText(a.firstLine);
            edtJusoSecond_[i]->setText(a.secondLine);
            // The postal code replaces the place name that was typed for the search.
            post->setText(a.postCode);
            edtJusoSecond_[i]->setFocus();
            // Puts the cursor behind the text without selecting it, so the rest of the address can
            // be typed on without overwriting what was filled in.
            edtJusoSecond_[i]->end(false);
        }
    } catch (const StoreError& e) {
        ShowError(this, e.message());
    }
    // Reached after a pick, a cancelled list and a store error alike, so the shared query is free
    // for its next user.
    query.close();
}

// Saves the row as it stands, opens the renumbering dialog and goes on editing. The post has to
// come first: RenumberCustomer looks up the old number in the store by the row's key, so the row
// must be there, including that of a new customer.
void TFrmGoInput::changeNumber()
{
    TableCursor& customers = *Dm->DbGomast;
    try {
        binder_->store();
        // A refused date leaves the row in edit state and the focus on its box; the number is not
        // changed.
        if (refuseDates())
            return;
        customers.post();
    } catch (const StoreError& e) {
        ShowStoreError(this, e);
        return;
    }
    TFrmGonoEdit renumber(this);
    // The result is not needed: whether the number changed or not, the row goes back into edit
    // state and the number box is read anew.
    renumber.exec();
    try {
        // The post above ended the edit; the form needs the row editable again to store its boxes
        // later.
        customers.edit();
    } catch (const StoreError& e) {
        ShowError(this, e.message());
    }
    // The number box must not write the old number back.
    edtGono_->setText(customers.text(QStringLiteral("Gono")));
}

// Checks the input and closes the dialog; the saving itself is done afterwards by
// RunCustomerDialog. The boxes are stored first so that checkRow and the date check see the
// current values. Whatever is refused here keeps the dialog open with the input in place, which is
// no longer possible once it has closed.
void TFrmGoInput::accept()
{
    try {
        binder_->store();
        Dm->DbGomast->checkRow(); // a refused value keeps the dialog open on its box
    } catch (const StoreError& e) {
        ShowStoreError(this, e);
        return;
    }
    if (refuseDates())
        return;
    QDialog::accept();
}

// True when a date was refused: the message has been shown and the focus is on the box, and the
// caller must stop.
bool TFrmGoInput::refuseDates()
{
    // The save refuses such dates too; here the dialog stays open on the box.
    const std::optional<DateRefusal> refusal = RefuseCustomerDates(*Dm->DbGomast, birthDayText(), marryDayText());
    if (!refusal)
        return false;
    ShowMessage(this, refusal->message);
    focusField(refusal->field);
    return true;
}

// Brings the box of a field to the front. The two date boxes are named directly; other fields are
// found by object name, so "FirstDate" leads to "edtFirstDate" on the trade page. A field without
// such a box is ignored.
void TFrmGoInput::focusField(const QString& field)
{
    QWidget* box = field == QLatin1String("BirthDay")   ? edtBirthDay_
                   : field == QLatin1String("MarryDay") ? edtMarryDay_
                                                        : findChild<QLineEdit*>(QStringLiteral("edt") + field);
    if (!box)
        return;
    // The page that holds the box is selected before the focus is set, because a box on a hidden
    // page cannot take the keyboard.
    for (int i = 0; i < pages_->count(); ++i)
        if (pages_->widget(i)->isAncestorOf(box))
            pages_->setCurrentIndex(i);
    box->setFocus();
}

// --- the operations --------------------------------------------------------------------------

bool RunCustomerDialog(QWidget* owner)
{
    // The row must already be in insert or edit state here, as the dialog's boxes write into it.
    TableCursor& customers = *Dm->DbGomast;
    bool accepted = false;
    QString birthDay, marryDay;
    {
        // The inner block ends the dialog, and with it its binder, before the row is saved or
        // cancelled. The date texts are copied out first, since they exist only in its boxes.
        TFrmGoInput dlg(owner);
        accepted = dlg.exec() == QDialog::Accepted;
        birthDay = dlg.birthDayText();
        marryDay = dlg.marryDayText();
    }
    try {
        // Called after a cancel as well, so that the row does not stay in insert or edit state.
        FinishCustomerEntry(customers, accepted, birthDay, marryDay);
    } catch (const StoreError& e) {
        ShowError(owner, e.message());
        // A failed save counts as not accepted, even though the user pressed OK.
        return false;
    }
    return accepted;
}

// Asks for a name, appends a customer with the next free number and opens the dialog on it.
// Nothing is added when the name prompt is cancelled, or when the user declines a name that
// already exists. True means that the customer was saved.
bool RegisterCustomerByName(QWidget* owner)
{
    const int nameWidth = Dm->DbGomast->table().field(QStringLiteral("gName"))->width;
    const std::optional<QString> name =
        AskText(owner, QStringLiteral("신규고객등록"), QStringLiteral("성명을 입력하세요"), nameWidth);
    if (!name)
        return false;
    try {
        if (CustomerNameExists(Dm->database, *name)
            && !AskYesNo(owner, QStringLiteral("같은 이름이 이미 있습니다.\r\r 등록하시겠습니까?")))
            return false;
        // Throws when the last number is not a whole number; that happens before the append, so no
        // row is created.
        const QString gono = NextCustomerNumber();
        AppendNewCustomer(*Dm->DbGomast, gono, *name, Today());
    } catch (const StoreError& e) {
        // Drops a row that a failing append may have left in insert state.
        Dm->DbGomast->cancel();
        ShowError(owner, e.message());
        return false;
    }
    return RunCustomerDialog(owner);
}

bool RegisterCustomerWithNumber(QWidget* owner, const QString& number)
{
    try {
        // The number is used as the caller gives it, and the name starts out empty for the user to
        // fill in.
        AppendNewCustomer(*Dm->DbGomast, number, QString(""), Today());
    } catch (const StoreError& e) {
        Dm->DbGomast->cancel();
        ShowError(owner, e.message());
        return false;
    }
    return RunCustomerDialog(owner);
}

// Opens the dialog on the current customer. An empty table has no row to edit and gives false, as
// does a row that cannot be put into edit state.
bool EditCustomer(QWidget* owner)
{
    TableCursor& customers = *Dm->DbGomast;
    if (customers.isEmpty())
        return false;
    try {
        customers.edit();
    } catch (const StoreError& e) {
        ShowError(owner, e.message());
        return false;
    }
    return RunCustomerDialog(owner);
}

} // namespace kelda::ui
