/*
 * Two dialogs work on one table cursor: a list window owns it and shows it in a grid, and a small
 * row dialog edits its current row. Add and edit put the cursor into insert or edit state before
 * the row dialog opens. Accepting that dialog moves the boxes into the row, and only then does the
 * list window post it; leaving it any other way cancels the row. Store errors raised by these
 * steps, by a delete or by a search are caught where they happen and shown as a message, so the
 * list stays usable.
 */
#include "customers/ui/frm_zipcode.h"

#include "customers/postal.h"
#include "customers/ui/customer_widgets.h"
#include "store/dm.h"
#include "store/schema.h"
#include "store/store_error.h"
#include "store/table_cursor.h"
#include "store/table_model.h"
#include "widgets/db_grid.h"
#include "widgets/dialog_keys.h"
#include "widgets/messages.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelda::ui {

TFrmZipcodeInput::TFrmZipcodeInput(TableCursor& zipcodes, QWidget* parent)
    : QDialog(parent), binder_(std::make_unique<FieldBinder>(zipcodes))
{
    setObjectName(QStringLiteral("FrmZipcodeInput"));
    setWindowTitle(QStringLiteral("우편번호 수정"));
    struct Box {
        const char* field;
        const char* label;
    };
    // The field name serves three times: in the object name ("edtSido"), to look up the column's
    // definition, and to bind the box. It must match the table's spelling, lower-case names such
    // as "iland" included.
    const Box boxes[] = {{"Sido", "시 도"},   {"Gugun", "시군구"}, {"Dong", "읍면동"}, {"Ri", "리"},
                         {"Bunji", "번지"},   {"iland", "도서"},   {"abulk", "대량"},  {"Zipcode", "우편번호"},
                         {"Doro", "도로명주소"}};
    auto* form = new QFormLayout;
    for (const Box& b : boxes) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("edt") + QLatin1String(b.field));
        const FieldDef* f = zipcodes.table().field(QLatin1String(b.field));
        // The width follows the column, held between 8 and 30 digits: a column of 3 gets 8, one of
        // 50 gets 30, and a field the table does not know counts as 10. The last 16 pixels leave
        // room around the text.
        edit->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('0')) * qBound(8, f ? f->width : 10, 30) + 16);
        binder_->bind(edit, QLatin1String(b.field));
        form->addRow(QString::fromUtf8(b.label), edit);
    }
    // Runs after the loop, when the binder knows all the boxes.
    binder_->load();

    const OkCancelRow buttons = makeOkCancelRow(this, QStringLiteral("적용"));
    connect(buttons.ok, &QPushButton::clicked, this, &TFrmZipcodeInput::accept);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons.layout);
    (new DialogKeys(this))->install(true);
}

// Closes only when the boxes went into the row. A value the store refuses leaves the dialog open
// with the input still there to correct. Nothing is posted here; that is left to runInput().
void TFrmZipcodeInput::accept()
{
    try {
        binder_->store();
    } catch (const StoreError& e) {
        ShowError(this, e.message());
        return;
    }
    QDialog::accept();
}

TFrmZipcode::TFrmZipcode(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmZipcode"));
    setWindowTitle(QStringLiteral("우편번호 "));
    resize(900, 520);

    zipcodes_ = new TableCursor(QStringLiteral("TbZipcode"), QStringLiteral("Zipcode.db"), this);
    zipcodes_->setDatabase(Dm->database);
    zipcodes_->open();
    source_ = new TableModel(QStringLiteral("DsZipcode"), zipcodes_, this);

    auto* bar = new QToolBar(this);
    // Makes one text button on the bar and hands it back, so that each connect below can create
    // and wire it in one expression.
    auto button = [&](const char* name, const QString& text) {
        auto* b = new QToolButton(bar);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setMinimumWidth(64);
        bar->addWidget(b);
        return b;
    };
    connect(button("btnAdd", QStringLiteral("추가")), &QToolButton::clicked, this, &TFrmZipcode::addRow);
    connect(button("btnEdit", QStringLiteral("수정")), &QToolButton::clicked, this, &TFrmZipcode::editRow);
    connect(button("btnDelete", QStringLiteral("삭제")), &QToolButton::clicked, this, &TFrmZipcode::deleteRow);
    connect(button("btnSearch", QStringLiteral("검색")), &QToolButton::clicked, this, &TFrmZipcode::searchDong);
    // Closing accepts rather than rejects, as Escape in the grid does: each row is posted or
    // cancelled on its own, so the window has nothing left to discard.
    connect(button("btnClose", QStringLiteral("닫기")), &QToolButton::clicked, this, &QDialog::accept);

    grid_ = new DbGrid(this);
    grid_->setObjectName(QStringLiteral("DBGrid1"));
    const QList<QPair<QString, QString>> columns = {
        {QStringLiteral("Zipcode"), QStringLiteral("우편번호")}, {QStringLiteral("Sido"), QStringLiteral("시도")},
        {QStringLiteral("Gugun"), QStringLiteral("시군구")},     {QStringLiteral("Dong"), QStringLiteral("읍면동")},
        {QStringLiteral("Ri"), QStringLiteral("리")},            {QStringLiteral("iland"), QStringLiteral("도서")},
        {QStringLiteral("Bunji"), QStringLiteral("번지")},       {QStringLiteral("abulk"), QStringLiteral("대량")},
        {QStringLiteral("Doro"), QStringLiteral("도로명주소")}};
    QStringList fields;
    for (const auto& c : columns)
        fields.append(c.first);
    grid_->setSource(source_, fields);
    // Widths belong to the columns by position: 8 is for Zipcode, 24 for Doro. The loop runs to
    // the number of columns, so a column added above needs its width at the same place here.
    const int widths[] = {8, 6, 14, 14, 10, 10, 14, 16, 24};
    for (int i = 0; i < columns.size(); ++i)
        grid_->setColumn(columns[i].first, columns[i].second, widths[i]);
    // The grid's keys call the same methods as the buttons, so both ways pass through the same
    // checks and messages.
    connect(grid_, &DbGrid::enterPressed, this, &TFrmZipcode::editRow);
    connect(grid_, &DbGrid::escapePressed, this, &QDialog::accept);
    connect(grid_, &DbGrid::spacePressed, this, &TFrmZipcode::searchDong);
    connect(grid_, &DbGrid::insertPressed, this, &TFrmZipcode::addRow);
    connect(grid_, &DbGrid::deletePressed, this, &TFrmZipcode::deleteRow);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(grid_);
    grid_->setFocus();
}

TFrmZipcode::~TFrmZipcode()
{
    // The grid lets go of the model before the handle closes.
    grid_->setSource(nullptr);
    // The cursor is a child of this window and still exists here; Qt deletes the children only
    // after this body has run.
    zipcodes_->close();
}

// Needs a row in insert or edit state and ends that state by post() or cancel(). A post the store
// refuses is cancelled too, before the message, so the typed values are lost, whereas an error
// inside the row dialog keeps them.
void TFrmZipcode::runInput()
{
    TFrmZipcodeInput dlg(*zipcodes_, this);
    if (dlg.exec() != QDialog::Accepted) {
        zipcodes_->cancel();
        return;
    }
    try {
        zipcodes_->post();
    } catch (const StoreError& e) {
        zipcodes_->cancel();
        ShowError(this, e.message());
    }
}

// The new row exists in the cursor before the dialog opens, so the dialog has something to bind
// to; runInput() takes it back if the user gives up.
void TFrmZipcode::addRow()
{
    try {
        zipcodes_->append();
    } catch (const StoreError& e) {
        ShowError(this, e.message());
        return;
    }
    runInput();
}

void TFrmZipcode::editRow()
{
    // An empty table has no current row to put into edit state.
    if (zipcodes_->isEmpty())
        return;
    try {
        zipcodes_->edit();
    } catch (const StoreError& e) {
        ShowError(this, e.message());
        return;
    }
    runInput();
}

void TFrmZipcode::deleteRow()
{
    // Checked before the question, so the user is not asked to confirm deleting nothing.
    if (zipcodes_->isEmpty())
        return;
    if (!AskYesNo(this, QStringLiteral("선택된 우편번호가 삭제됩니다.\r\r우편번호를 삭제할까요?")))
        return;
    try {
        zipcodes_->remove();
    } catch (const StoreError& e) {
        ShowError(this, e.message());
    }
}

void TFrmZipcode::searchDong()
{
    const std::optional<QString> text = AskText(this, QStringLiteral("우편번호 찾기"), QStringLiteral("읍면동을 입력하세요"));
    // No value ends the search quietly. An empty string is still a value and goes on to the
    // search.
    if (!text)
        return;
    try {
        LocateNearestDong(*zipcodes_, *text);
    } catch (const StoreError& e) {
        ShowError(this, e.message());
    }
}

} // namespace kelda::ui
