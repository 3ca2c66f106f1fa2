/*
 * Lets the user find a customer or give the current one a new number. A number search goes
 * straight to the customer cursor and closes the dialog on a hit; the other kinds fill the shared
 * DmQuery, whose model the grid shows, and choosing a row then locates its customer by number.
 * However the search dialog ends, it remembers the kind of search and closes the query. The
 * renumbering dialog leaves the work to RenumberCustomer and stays open until that succeeds or the
 * user cancels.
 */
#include "customers/ui/frm_go_find.h"

#include "customers/ui/customer_widgets.h"
#include "store/connection.h"
#include "store/dm.h"
#include "store/settings.h"
#include "widgets/field_binder.h"
#include "widgets/messages.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQueryModel>
#include <QVBoxLayout>

#include <cmath>

namespace kelda::ui {
namespace {

// The number width from the settings as an int. A value that is not finite, or is 1000 or more in
// size, gives 0, which means no zero-padding; the check comes first because converting a double
// outside the range of int is undefined. A fraction is dropped: 6.9 gives 6.
int readEnd()
{
    const double width = settings::setupNumber(QStringLiteral("ReadEnd"));
    return std::isfinite(width) && std::abs(width) < 1000 ? int(width) : 0;
}

// After a number search or a choice the customer table is in number order.
bool locateCustomer(const QString& gono)
{
    TableCursor& customers = *Dm->DbGomast;
    customers.setIndexName(QStringLiteral("iGono"));
    return customers.locate(QStringLiteral("Gono"), gono);
}

} // namespace

TFrmGoFind::TFrmGoFind(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmGoFind"));
    setWindowTitle(QStringLiteral("고객찾기"));
    resize(700, 420);

    auto* group = new QGroupBox(QStringLiteral("찾을 조건"), this);
    group->setObjectName(QStringLiteral("rgKind"));
    auto* row = new QHBoxLayout(group);
    kinds_ = new QButtonGroup(this);
    const QStringList names = {QStringLiteral("자택 전화"), QStringLiteral("이동 전화"), QStringLiteral("고객 성명"),
                               QStringLiteral("고객 번호")};
    // The button's id is the SearchKind value, so the captions must stay in the order of the enum:
    // id 2 is the name, id 3 the number.
    for (int i = 0; i < names.size(); ++i) {
        auto* b = new QRadioButton(names[i], group);
        b->setObjectName(QStringLiteral("rbKind%1").arg(i));
        kinds_->addButton(b, i);
        row->addWidget(b);
    }
    kinds_->button(0)->setChecked(true);
    // idClicked answers clicks, not setChecked, so setKind does not move the focus.
    connect(kinds_, &QButtonGroup::idClicked, this, [this] { edtFind_->setFocus(); });

    edtFind_ = new QLineEdit(this);
    edtFind_->setObjectName(QStringLiteral("edtFind"));
    edtFind_->installEventFilter(this);
    auto* searchButton = makeButton(this, "btnSearch", QStringLiteral("검색"));
    auto* chooseButton = makeButton(this, "btnSelect", QStringLiteral("선택"));
    auto* cancelButton = makeButton(this, "btnCancel", QStringLiteral("취소"));
    connect(searchButton, &QPushButton::clicked, this, &TFrmGoFind::search);
    connect(chooseButton, &QPushButton::clicked, this, &TFrmGoFind::choose);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    auto* input = new QHBoxLayout;
    input->addWidget(edtFind_, 1);
    input->addWidget(searchButton);
    input->addWidget(chooseButton);
    input->addWidget(cancelButton);

    grid_ = new QueryGrid(this);
    grid_->setObjectName(QStringLiteral("DBGrid1"));
    // The grid shows the model of the data module's query, so search() needs to do no more than
    // reopen that query to change the rows.
    grid_->setModel(Dm->DmQuery->model());
    connect(grid_, &QueryGrid::enterPressed, this, &TFrmGoFind::choose);
    connect(grid_, &QueryGrid::escapePressed, this, &QDialog::reject);
    connect(grid_, &QAbstractItemView::doubleClicked, this, &TFrmGoFind::choose);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(input);
    layout->addWidget(grid_);
}

SearchKind TFrmGoFind::kind() const
{
    // checkedId is -1 when no button is checked; SearchKindOf turns that into HomePhone.
    return SearchKindOf(kinds_->checkedId());
}

void TFrmGoFind::setKind(SearchKind kind)
{
    kinds_->button(int(kind))->setChecked(true);
}

void TFrmGoFind::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Brings back the kind that done() stored when the dialog was last closed.
    setKind(SearchKindOf(settings::goFind()));
    edtFind_->setFocus();
}

// Enter in the search box searches and then empties the box for the next text. Returning true
// keeps the key from QDialog, which would otherwise press its default button as well.
bool TFrmGoFind::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtFind_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            search();
            edtFind_->clear();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmGoFind::search()
{
    const QString text = CleanSearchText(edtFind_->text());
    // The box shows the trimmed text that is really searched for.
    edtFind_->setText(text);
    if (text.isEmpty())
        return;
    try {
        if (kind() == SearchKind::Number) {
            // With a width of 6, typing "12" looks for customer "000012"; a text such as "12a" is
            // refused before the table is touched.
            const std::optional<QString> gono = CustomerNumberFromText(text, readEnd());
            if (!gono) {
                ShowMessage(this, QStringLiteral("고객번호를 잘못 입력하였습니다."));
                return;
            }
            if (!locateCustomer(*gono)) {
                ShowMessage(this, QStringLiteral("행당고객번호가 없습니다."));
                return;
            }
            // No list is shown for a number: the customer cursor already stands on the customer,
            // so the dialog can close.
            accept();
            return;
        }
        SqlQuery& query = *Dm->DmQuery;
        const CustomerSearch found = CustomerSearchQuery(store::engineOf(Dm->database), kind(), text);
        query.setSql(found.sql);
        query.setParams(found.binds);
        query.open();
        QSqlQueryModel* rows = query.model();
        // The titles follow the column order of the SELECT in searchSelect. They are set after the
        // open because QSqlQueryModel refuses a header for a column it does not have.
        const QStringList titles = {QStringLiteral("고객번호"), QStringLiteral("성명"), QStringLiteral("자택전화"),
                                    QStringLiteral("이동전화"), QStringLiteral("직장전화")};
        // Widths in characters; the number column takes a whole ten-digit number.
        const int widths[] = {11, 10, 15, 15, 15};
        for (int c = 0; c < titles.size(); ++c) {
            rows->setHeaderData(c, Qt::Horizontal, titles[c]);
            grid_->setColumnWidthChars(c, widths[c]);
        }
        if (rows->rowCount() > 0) {
            // The first hit becomes current and the grid takes the focus, so a second Enter
            // chooses it. Without hits the focus stays where it was.
            grid_->setCurrentIndex(rows->index(0, 0));
            grid_->setFocus();
        }
    } catch (const StoreError& e) {
        ShowError(this, e.message());
    }
}

// Moves the customer cursor to the customer of the current row, or of the first row when none is
// current. Without an open result it does nothing, and when the customer cannot be located the
// dialog stays open with its list.
void TFrmGoFind::choose()
{
    SqlQuery& query = *Dm->DmQuery;
    QSqlQueryModel* rows = query.model();
    if (!query.isOpen() || rows->rowCount() == 0)
        return;
    const int row = grid_->currentIndex().isValid() ? grid_->currentIndex().row() : 0;
    try {
        if (locateCustomer(rows->record(row).value(0).toString())) {
            query.close();
            accept();
        }
    } catch (const StoreError& e) {
        ShowError(this, e.message());
    }
}

// QDialog sends both accept and reject through done, so the kind is remembered and the query
// closed whichever way the dialog ends.
void TFrmGoFind::done(int result)
{
    settings::setGoFind(int(kind()));
    Dm->DmQuery->close();
    QDialog::done(result);
}

TFrmGonoEdit::TFrmGonoEdit(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmGonoEdit"));
    setWindowTitle(QStringLiteral("고객번호 변경"));

    edtOld_ = new QLineEdit(this);
    edtOld_->setObjectName(QStringLiteral("edtOldGono"));
    edtOld_->setReadOnly(true);
    // Reachable by mouse, for copying the old number, but left out of the tab order.
    edtOld_->setFocusPolicy(Qt::ClickFocus);
    edtOld_->setText(Dm->DbGomast->text(QStringLiteral("Gono")));
    edtNew_ = new QLineEdit(this);
    edtNew_->setObjectName(QStringLiteral("edtNewGono"));
    edtNew_->setInputMethodHints(Qt::ImhPreferLatin);
    // The limit comes from the defined width of the Gono field.
    edtNew_->setValidator(new Cp949LengthValidator(Dm->DbGomast->table().field(QStringLiteral("Gono"))->width, edtNew_));
    edtNew_->installEventFilter(this);

    auto* ok = new QPushButton(QStringLiteral("확인"), this);
    ok->setObjectName(QStringLiteral("btnOk"));
    auto* cancel = new QPushButton(QStringLiteral("취소"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &TFrmGonoEdit::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("기존번호"), this), 0, 0);
    form->addWidget(edtOld_, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("새번호"), this), 1, 0);
    form->addWidget(edtNew_, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setMinimumWidth(320);
    edtNew_->setFocus();
}

bool TFrmGonoEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtNew_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter moves on to the next control instead of confirming at once; the key is
            // consumed so that QDialog does not press the default button.
            DialogKeys::focusNext(edtNew_);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmGonoEdit::confirm()
{
    try {
        // A number that is already taken, the customer's own included, changes nothing and leaves
        // the dialog open for another try, as a store error does. After a success the customer row
        // is in edit state for the entry dialog behind this one.
        if (RenumberCustomer(*Dm, edtNew_->text()) == RenumberResult::NumberTaken) {
            ShowMessage(this, QStringLiteral("이미 있는 번호입니다.\r\r다른 번호를 입력하세요"));
            edtNew_->setFocus();
            return;
        }
    } catch (const StoreError& e) {
        ShowError(this, e.message());
        edtNew_->setFocus();
        return;
    }
    accept();
}

} // namespace kelda::ui
