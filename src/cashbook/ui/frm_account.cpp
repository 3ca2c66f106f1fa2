/*
 * Shows the entries of a period with their sums and lets the user add, edit, delete, recompute,
 * print and save them; a second dialog edits one entry. Both dialogs work on the shared cursors
 * and query of Dm: the list shows QrAnalyze through DsAnalyze, while adding and editing go through
 * DbAccount. A command first puts DbAccount into append or edit state, then builds the entry
 * dialog, whose boxes load from the cursor and are posted back to it. Afterwards standOn reopens
 * the list and its totals. Long recomputes run inside withProgress, whose busy_ flag makes the
 * other commands return at once.
 */
#include "cashbook/ui/frm_account.h"

#include "cashbook/ui/frm_account_print.h"
#include "cashbook/ui/frm_data_delete.h"
#include "cashbook/ui/frm_gaejung.h"
#include "cashbook/ui/period_group.h"
#include "store/connection.h"
#include "store/dm.h"
#include "text/clock.h"
#include "text/format_float.h"
#include "text/text_utils.h"
#include "widgets/date_edit.h"
#include "widgets/db_grid.h"
#include "widgets/field_binder.h"
#include "widgets/messages.h"
#include "widgets/money_edit.h"
#include "widgets/query_grid.h"
#include "widgets/save_grid.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kelda::ui {
namespace {

// Builds a read-only sum box that Tab and clicks pass over, so the keyboard stays with the list
// and the commands.
QLineEdit* totalBox(QWidget* parent, const char* name, const char* colour)
{
    auto* e = named(new QLineEdit(parent), name);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    e->setStyleSheet(QStringLiteral("QLineEdit { color: %1; font-weight: bold; }").arg(QLatin1String(colour)));
    return e;
}

// Qt reports the main Enter key as Key_Return and the keypad one as Key_Enter; both must count.
bool isEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

// --- cash book screen ----------------------------------------------------------------------

TFrmAccount::TFrmAccount(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmAccount"));
    setWindowTitle(QStringLiteral("금전출납부"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);

    // The period boxes and command buttons share this one parent, so withProgress can lock them
    // all with a single setEnabled(false). The stop button sits outside it and stays usable.
    commands_ = new QWidget(this);
    // The period above the commands: both keep their size on a small screen.
    auto* rows = new QVBoxLayout(commands_);
    rows->setContentsMargins(0, 0, 0, 0);
    auto* periodRow = new QHBoxLayout;
    auto* top = new QHBoxLayout;
    rows->addLayout(periodRow);
    rows->addLayout(top);
    const PeriodGroup period = MakePeriodGroup(commands_, QStringLiteral("기간"), QStringLiteral("~"), QString());
    sDate_ = period.from;
    eDate_ = period.to;
    auto* btnTerm = makeButton(period.group, "btnTerm", QStringLiteral("검색"));
    period.layout->addWidget(btnTerm);
    periodRow->addWidget(period.group);
    periodRow->addStretch();

    struct Command {
        const char* name;
        const char* text;
        void (TFrmAccount::*action)();
    };
    // Each row gives object name, caption and handler; the loop below builds and connects the
    // buttons in this order. A new command needs a row here and a handler that returns while busy_
    // is set.
    const QList<Command> commands = {
        {"btnGaejung", "계정", &TFrmAccount::btnGaejungClick}, {"btnReFresh", "고침", &TFrmAccount::btnReFreshClick},
        {"btnPrint", "출력", &TFrmAccount::btnPrintClick},     {"btnInsert", "추가", &TFrmAccount::btnInsertClick},
        {"btnEdit", "수정", &TFrmAccount::btnEditClick},       {"btnDelete", "삭제", &TFrmAccount::btnDeleteClick},
        {"btnAcDelete", "삭제", &TFrmAccount::btnAcDeleteClick}, {"btnSave", "저장", &TFrmAccount::btnSaveClick},
    };
    for (const Command& c : commands) {
        auto* b = makeButton(commands_, c.name, QString::fromUtf8(c.text));
        connect(b, &QPushButton::clicked, this, c.action);
        // This button has the same caption as btnDelete, so the tooltip tells the period deletion
        // from the single one.
        if (qstrcmp(c.name, "btnAcDelete") == 0)
            b->setToolTip(QStringLiteral("기간 자료 삭제"));
        top->addWidget(b);
    }
    auto* btnClose = makeButton(commands_, "btnClose", QStringLiteral("닫기"));
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    top->addWidget(btnClose);
    top->addStretch();
    connect(btnTerm, &QPushButton::clicked, this, &TFrmAccount::RunPeriodQuery);
    // A change of the end date reruns the query by itself; a change of the start date waits for
    // the search button. shown_ keeps the dates set in showEvent from querying early.
    connect(eDate_, &QLineEdit::textChanged, this, [this] {
        if (shown_ && !busy_)
            RunPeriodQuery();
    });

    grid_ = named(new QueryGrid(this), "DBGrid1");
    grid_->setModel(Dm->DsAnalyze);
    // Insert is caught by this dialog's eventFilter, while Enter, Delete and Escape arrive as
    // signals of the grid.
    grid_->installEventFilter(this);
    connect(grid_, &QueryGrid::enterPressed, this, &TFrmAccount::btnEditClick);
    connect(grid_, &QueryGrid::doubleClicked, this, &TFrmAccount::btnEditClick);
    connect(grid_, &QueryGrid::deletePressed, this, &TFrmAccount::btnDeleteClick);
    connect(grid_, &QueryGrid::escapePressed, this, &QDialog::reject);

    dspProgress_ = named(new QFrame(this), "dspProgress");
    dspProgress_->setFrameShape(QFrame::Panel);
    auto* progressLayout = new QHBoxLayout(dspProgress_);
    progressLayout->addWidget(
        new QLabel(QStringLiteral("입출금 내역을 정리중입니다.... 잠시만 기다려 주세요......."), dspProgress_));
    progressBar_ = named(new QProgressBar(dspProgress_), "ProgressBar1");
    progressLayout->addWidget(progressBar_, 1);
    auto* btnStop = makeButton(dspProgress_, "btnStop", QStringLiteral("중지"));
    // Only raises the flag. The running step learns of it from the false that its next progress
    // report returns.
    connect(btnStop, &QPushButton::clicked, this, [this] { stop_ = true; });
    progressLayout->addWidget(btnStop);
    dspProgress_->hide();

    dspInPay_ = totalBox(this, "dspInPay", "blue");
    dspOutPay_ = totalBox(this, "dspOutPay", "red");
    dspJanPay_ = totalBox(this, "dspJanPay", "green");
    auto* totals = new QHBoxLayout;
    totals->addStretch();
    totals->addWidget(new QLabel(QStringLiteral("기간 출납 합계"), this));
    for (auto [label, box] : {std::pair{"수입", dspInPay_}, std::pair{"지출", dspOutPay_}, std::pair{"잔액", dspJanPay_}}) {
        totals->addWidget(new QLabel(QString::fromUtf8(label), this));
        totals->addWidget(box);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(commands_);
    layout->addWidget(dspProgress_);
    layout->addWidget(grid_, 1);
    layout->addLayout(totals);
    resize(1100, 680);
}

TFrmAccount::~TFrmAccount() = default;

// The first showing sets both dates to today and loads the list; later show events, such as after
// minimizing, leave the chosen period and row alone.
void TFrmAccount::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (shown_)
        return;
    setWindowState(windowState() | Qt::WindowMaximized);
    const QString today = DateText(Today());
    sDate_->setDateText(today);
    eDate_->setDateText(today);
    // Set after both dates, so that the end date's textChanged does not query and the call below
    // loads the list once.
    shown_ = true;
    RunPeriodQuery();
    grid_->setFocus();
}

// Returning true consumes Insert, so the grid does not handle it as well.
bool TFrmAccount::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == grid_ && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Insert) {
        btnInsertClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// With no entry to look for and row 0, the list stands on its first row after a plain query.
void TFrmAccount::RunPeriodQuery()
{
    standOn(QVariant(), 0);
}

// Reopens the period's list and picks the current row: the entry with key num if it is listed,
// otherwise the given row number, limited to the rows there are. An invalid num skips the search.
void TFrmAccount::standOn(const QVariant& num, int row)
{
    try {
        cashbook::OpenPeriodList(*Dm->QrAnalyze, sDate_->dateText(), eDate_->dateText());
    } catch (const StoreError& e) {
        ShowError(this, e.message());
    }
    // The key and remark columns stay in the model, because selectedNum and the search below read
    // the key from it; they are just not displayed. This is repeated after each reopening of the
    // query.
    grid_->setColumnHidden(cashbook::kListNumColumn, true);
    grid_->setColumnHidden(cashbook::kListRemarkColumn, true);
    grid_->setColumnWidthsChars({6, 10, 6, 16, 24, 12, 12, 12});
    // Must come before the search below, which looks only at rows already fetched.
    updateTotals(); // fetches every row of the period
    QueryModel* m = Dm->DsAnalyze;
    if (m->rowCount() == 0)
        return;
    if (num.isValid())
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, cashbook::kListNumColumn).data(Qt::EditRole).toLongLong() == num.toLongLong()) {
                row = r;
                break;
            }
    // The clamp covers a list that became shorter and a row of -1 from an empty selection. After
    // deleting row 4 of five rows, numbered 0 to 4, four remain and clamp(4, 0, 3) gives 3, the
    // new last row.
    grid_->setCurrentIndex(m->index(std::clamp(row, 0, m->rowCount() - 1), 1));
}

// Adds up the model's raw values rather than its display text, so number formatting cannot disturb
// the sums. Incomes of 50000 and 10000 with one expense of 20000 give 60000, 20000 and a net of
// 40000. With the query closed all three boxes show the format of zero.
void TFrmAccount::updateTotals()
{
    // The sums of the listed rows: the 잔액 box is the net of the period.
    double income = 0, expense = 0;
    if (Dm->QrAnalyze->isOpen()) {
        QueryModel* m = Dm->DsAnalyze;
        // The model loads rows in portions, and rowCount covers just the loaded ones; without this
        // loop a long period would be summed in part.
        while (m->canFetchMore())
            m->fetchMore();
        for (int r = 0; r < m->rowCount(); ++r) {
            income += m->index(r, 5).data(Qt::EditRole).toDouble();
            expense += m->index(r, 6).data(Qt::EditRole).toDouble();
        }
    }
    const QString format = QString::fromLatin1(SqlQuery::kNumberFormat);
    dspInPay_->setText(FormatFloat(format, income));
    dspOutPay_->setText(FormatFloat(format, expense));
    dspJanPay_->setText(FormatFloat(format, income - expense));
}

// Gives the key of the current row, or an invalid QVariant when no row is current or the query is
// closed. Callers test isValid before using it.
QVariant TFrmAccount::selectedNum() const
{
    const QModelIndex current = grid_->currentIndex();
    if (!current.isValid() || !Dm->QrAnalyze->isOpen())
        return {};
    return Dm->DsAnalyze->index(current.row(), cashbook::kListNumColumn).data(Qt::EditRole);
}

void TFrmAccount::btnInsertClick()
{
    if (busy_)
        return;
    TableCursor* c = Dm->DbAccount;
    try {
        // The append comes before the dialog is built, because the dialog's constructor loads its
        // boxes from the cursor's current record.
        c->append();
        TFrmAccountInPut dialog(this);
        dialog.setDate(DateText(Today()));
        dialog.exec();
    } catch (const StoreError& e) {
        ShowError(this, e.message());
    }
    c->cancel(); // a row the dialog did not post is not kept
    RunPeriodQuery();
}

void TFrmAccount::btnEditClick()
{
    if (busy_)
        return;
    // Key and row are taken before the dialog opens, since both are needed afterwards to find the
    // place in the reopened list.
    const QVariant num = selectedNum();
    const int row = grid_->currentIndex().row();
    TableCursor* c = Dm->DbAccount;
    try {
        // An empty selection or an entry that is no longer in the table opens no dialog; the list
        // is simply read again below.
        if (num.isValid() && c->gotoKey(num)) {
            c->edit();
            TFrmAccountInPut dialog(this);
            dialog.setDate(c->text(QStringLiteral("GDate")));
            // Filling the code box fires Edit1Change, which moves the account list to the entry's
            // account. The date and the code are set here because the dialog's binder does not
            // cover them.
            dialog.setCode(c->text(QStringLiteral("GaejungCode")));
            dialog.exec();
        }
    } catch (const StoreError& e) {
        ShowError(this, e.message());
    }
    // Reached after a saved, a cancelled and a failed edit alike, so the shared cursor is not left
    // in edit state.
    c->cancel();
    // The list stays on the entry (or, moved out of the period, on its place), so that a
    // following Enter or Delete acts on the row the user chose.
    standOn(num, row);
}

void TFrmAccount::btnDeleteClick()
{
    if (busy_)
        return;
    if (!AskYesNo(this, QStringLiteral("선택한 자료를 삭제 하시겠습니까?")))
        return;
    const QVariant num = selectedNum();
    const int row = grid_->currentIndex().row();
    // Starts as true so that a StoreError, which leaves the assignment below undone, is not
    // followed by a second message saying the entry was not found.
    bool found = true;
    withProgress([&](const cashbook::Progress& progress) {
        found = num.isValid() && cashbook::DeleteEntry(Dm->database, num.toLongLong(), progress);
        return found;
    });
    // stop_ still holds the outcome of the run just ended, as withProgress clears it only at the
    // start. A stopped run is thereby not reported as a missing entry.
    if (!found && !stop_)
        ShowMessage(this, QStringLiteral("찾을 수 없습니다."));
    standOn(QVariant(), row); // on the entry that followed the deleted one
}

// Runs a long step with the commands locked and the progress bar shown. The step gets a callback
// to report done and total, and must end when it returns false. The result is the step's own; a
// StoreError is shown here and gives false, so callers need no handler for errors of the step.
bool TFrmAccount::withProgress(const std::function<bool(const cashbook::Progress&)>& step)
{
    // Disabling the widgets does not stop the window's own close button or calls from code, so the
    // handlers and done test this flag too.
    busy_ = true;
    stop_ = false;
    commands_->setEnabled(false);
    grid_->setEnabled(false);
    // A range of 0 to 0 makes Qt show a moving busy bar until the first report brings the total.
    progressBar_->setRange(0, 0);
    progressBar_->setValue(0);
    dspProgress_->show(); // painted at the step's first report
    bool completed = false;
    try {
        completed = step([this](int done, int total) {
            progressBar_->setRange(0, total);
            progressBar_->setValue(done);
            // The window repaints and takes the stop button between steps; the commands are locked.
            QCoreApplication::processEvents();
            return !stop_;
        });
    } catch (const StoreError& e) {
        ShowError(this, e.message());
    }
    dspProgress_->hide();
    commands_->setEnabled(true);
    grid_->setEnabled(true);
    busy_ = false;
    try {
        // The step writes through the database rather than through this cursor, so the cursor's
        // rows are read again, also after a stop or an error.
        Dm->DbAccount->refresh();
    } catch (const StoreError& e) {
        ShowError(this, e.message());
    }
    return completed;
}

void TFrmAccount::btnReFreshClick()
{
    if (busy_)
        return;
    // An empty table has no balances to compute, so neither the progress bar nor the list is
    // touched.
    if (store::scalar(Dm->database, QStringLiteral("SELECT COUNT(*) FROM Account")).toLongLong() == 0)
        return;
    withProgress([](const cashbook::Progress& progress) { return cashbook::RecalcBalances(Dm->database, progress); });
    RunPeriodQuery();
}

void TFrmAccount::btnGaejungClick()
{
    if (busy_)
        return;
    TFrmGaejung dialog(this);
    dialog.exec();
}

void TFrmAccount::btnPrintClick()
{
    if (busy_)
        return;
    TFrmAccountPrint dialog(this);
    dialog.setPeriod(sDate_->dateText(), eDate_->dateText());
    dialog.exec();
}

void TFrmAccount::btnAcDeleteClick()
{
    if (busy_)
        return;
    {
        TFrmDataDelete dialog(this);
        dialog.exec();
    }
    // The recompute returns early, without reading the list, when the deletion emptied the table.
    // The query below therefore runs in any case, so that deleted rows leave the screen.
    btnReFreshClick();
    RunPeriodQuery();
}

void TFrmAccount::btnSaveClick()
{
    if (busy_ || !Dm->QrAnalyze->isOpen())
        return;
    SaveGridAs(this, grid_);
}

// QDialog's reject, Escape and the window's close button all end here. While busy_ is set the
// dialog stays open, because the running step still uses its progress bar and members.
void TFrmAccount::done(int result)
{
    if (busy_)
        return; // closes once the recompute is over or stopped
    // The query belongs to Dm and outlives this dialog, so its result is released here.
    Dm->QrAnalyze->close();
    QDialog::done(result);
}

// --- entry dialog --------------------------------------------------------------------------

TFrmAccountInPut::TFrmAccountInPut(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmAccountInPut"));
    setWindowTitle(QStringLiteral("출납"));
    TableCursor* c = Dm->DbAccount;
    binder_ = std::make_unique<FieldBinder>(*c);

    dateEdit1_ = named(new DateEdit(this), "DateEdit1");
    edit1_ = named(new QLineEdit(this), "Edit1");
    limitBytes(edit1_, 4);
    dbEdit2_ = named(new QLineEdit(this), "DBEdit2");
    dbEdit3_ = named(new QLineEdit(this), "DBEdit3");
    dbEdit4_ = named(new MoneyEdit(this), "DBEdit4");
    dbEdit5_ = named(new MoneyEdit(this), "DBEdit5");
    dbEdit4_->setWholeWon(QStringLiteral("수입금액"));
    dbEdit5_->setWholeWon(QStringLiteral("지출금액"));
    dbEdit1_ = named(new QLineEdit(this), "DBEdit1");
    binder_->bind(dbEdit2_, QStringLiteral("GaejungName"));
    binder_->bind(dbEdit3_, QStringLiteral("InOutText"));
    binder_->bind(dbEdit4_, QStringLiteral("Inpay"));
    binder_->bind(dbEdit5_, QStringLiteral("Outpay"));
    binder_->bind(dbEdit1_, QStringLiteral("Bigo"));
    binder_->load();

    btnContinue_ = makeButton(this, "btnContinue", QStringLiteral("계속F8"));
    btnOk_ = makeButton(this, "btnOk", QStringLiteral("저장F9"));
    btnCancel_ = makeButton(this, "btnCancel", QStringLiteral("취 소"));
    connect(btnContinue_, &QPushButton::clicked, this, &TFrmAccountInPut::btnContinueClick);
    connect(btnOk_, &QPushButton::clicked, this, &TFrmAccountInPut::btnOkClick);
    connect(btnCancel_, &QPushButton::clicked, this, &TFrmAccountInPut::btnCancelClick);

    auto* left = new QWidget(this);
    auto* form = new QFormLayout(left);
    form->addRow(QStringLiteral("월  일"), dateEdit1_);
    form->addRow(QStringLiteral("계정코드"), edit1_);
    form->addRow(QStringLiteral("계정명"), dbEdit2_);
    form->addRow(QStringLiteral("내    용"), dbEdit3_);
    form->addRow(QStringLiteral("수입금액"), dbEdit4_);
    form->addRow(QStringLiteral("지출금액"), dbEdit5_);
    form->addRow(QStringLiteral("비  고"), dbEdit1_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnContinue_);
    buttons->addWidget(btnOk_);
    buttons->addWidget(btnCancel_);
    form->addRow(buttons);

    TableCursor* accounts = Dm->DbGaejung;
    // Keeps the accounts in code order, so that typing a code moves through the list in step.
    accounts->setIndexName(QStringLiteral("iGaejungCode"));
    grid_ = named(new DbGrid(this), "DBGrid1");
    grid_->setSource(Dm->DsGaejung, {QStringLiteral("GaejungCode"), QStringLiteral("GaejungName"), QStringLiteral("Gubun")});
    grid_->setColumn(QStringLiteral("GaejungCode"), QString(), 9);
    grid_->setColumn(QStringLiteral("GaejungName"), QString(), 20);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setFocusPolicy(Qt::ClickFocus);
    // Enter in the list changes the account and keeps the amounts already typed; a double click
    // also sets both amounts to zero.
    connect(grid_, &DbGrid::enterPressed, this, [this] { copyAccount(false); });
    connect(grid_, &DbGrid::doubleClicked, this, [this] { copyAccount(true); });

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(left);
    layout->addWidget(grid_, 1);

    setTabOrder(dateEdit1_, edit1_);
    setTabOrder(edit1_, dbEdit2_);
    setTabOrder(dbEdit2_, dbEdit3_);
    setTabOrder(dbEdit3_, dbEdit4_);
    setTabOrder(dbEdit4_, dbEdit5_);
    setTabOrder(dbEdit5_, dbEdit1_);
    setTabOrder(dbEdit1_, btnContinue_);
    setTabOrder(btnContinue_, btnOk_);
    setTabOrder(btnOk_, btnCancel_);
    // The boxes pass their keys through eventFilter, which moves the focus and handles F8 and F9.
    for (QWidget* w : QList<QWidget*>{dateEdit1_, edit1_, dbEdit2_, dbEdit3_, dbEdit4_, dbEdit5_, dbEdit1_})
        w->installEventFilter(this);
    connect(edit1_, &QLineEdit::textChanged, this, &TFrmAccountInPut::Edit1Change);
    resize(760, 360);
}

// Defined here, where FieldBinder is a complete type, as deleting binder_ requires.
TFrmAccountInPut::~TFrmAccountInPut() = default;

void TFrmAccountInPut::setDate(const QString& dateText)
{
    dateEdit1_->setDateText(dateText);
}

void TFrmAccountInPut::setCode(const QString& code)
{
    edit1_->setText(code);
}

void TFrmAccountInPut::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    edit1_->setFocus();
}

// Runs at each change of the code box and moves the account list to the nearest code. It writes
// nothing to the entry; copyAccount does that once the user confirms. When no code is found the
// list stays where it is.
void TFrmAccountInPut::Edit1Change()
{
    try {
        const QString code = cashbook::NearestGaejungCode(Dm->database, cashbook::CodeSearchKey(edit1_->text()));
        if (!code.isEmpty())
            Dm->DbGaejung->locate(QStringLiteral("GaejungCode"), code);
    } catch (const StoreError& e) {
        ShowError(this, e.message());
    }
}

// Takes code and name from the account the list stands on, not from the text typed in the code
// box, and puts them into the entry. A partly typed code is thus completed to the listed one. With
// an empty account list nothing happens.
void TFrmAccountInPut::copyAccount(bool zeroAmounts)
{
    TableCursor* accounts = Dm->DbGaejung;
    TableCursor* c = Dm->DbAccount;
    if (accounts->isEmpty())
        return;
    const QString code = accounts->text(QStringLiteral("GaejungCode"));
    const QString name = accounts->text(QStringLiteral("GaejungName"));
    try {
        c->setValue(QStringLiteral("GaejungCode"), code);
        c->setValue(QStringLiteral("GaejungName"), name);
        // Record and box are set together, because the later store() in postEntry writes the boxes
        // back and an old text would replace the new name. The same holds for the amounts below.
        dbEdit2_->setText(name);
        if (zeroAmounts) {
            c->setValue(QStringLiteral("Inpay"), 0.0);
            c->setValue(QStringLiteral("Outpay"), 0.0);
            dbEdit4_->setValue(0);
            dbEdit5_->setValue(0);
        }
    } catch (const StoreError& e) {
        ShowError(this, e.message());
        return;
    }
    {
        const QSignalBlocker quiet(edit1_); // the list stays on the account just chosen
        edit1_->setText(code);
    }
    dbEdit3_->setFocus();
}

// Turns the keys of the input boxes into movement through the form. Returning true consumes a key:
// Qt's line edit would otherwise let Enter travel on to the dialog, which may press its default
// button. Returning false hands the key to the box as usual.
bool TFrmAccountInPut::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    auto* w = qobject_cast<QWidget*>(watched);
    const bool fKeys = w == dateEdit1_ || w == dbEdit2_ || w == dbEdit1_ || w == dbEdit4_ || w == dbEdit5_;
    if (fKeys && key == Qt::Key_F8) {
        btnContinueClick();
        return true;
    }
    if (fKeys && key == Qt::Key_F9) {
        btnOkClick();
        return true;
    }
    if (w == edit1_) {
        if (isEnter(key) || key == Qt::Key_Down) {
            copyAccount(true);
            return true;
        }
        if (key == Qt::Key_Up) {
            dateEdit1_->setFocus();
            return true;
        }
        return false;
    }
    if (w == dbEdit3_) {
        if (isEnter(key) || key == Qt::Key_Down) {
            // On to the amount that suits the account the list stands on.
            const QString gubun = Dm->DbGaejung->isEmpty() ? QString() : Dm->DbGaejung->text(QStringLiteral("Gubun"));
            // An account of neither kind leaves the focus here, but the key is still consumed.
            if (gubun == cashbook::kExpense)
                dbEdit5_->setFocus();
            else if (gubun == cashbook::kIncome)
                dbEdit4_->setFocus();
            return true;
        }
        if (key == Qt::Key_Up) {
            edit1_->setFocus();
            return true;
        }
        return false;
    }
    if (w == dbEdit4_ || w == dbEdit5_) {
        if (isEnter(key)) {
            dbEdit1_->setFocus();
            return true;
        }
        if (key == Qt::Key_Up) {
            dbEdit3_->setFocus();
            return true;
        }
        // Down jumps over the remark to the continue button, whereas Enter goes through the
        // remark.
        if (key == Qt::Key_Down) {
            btnContinue_->setFocus();
            return true;
        }
        return false;
    }
    // The date, the account name and the remark: Enter and Down on, Up back.
    if (isEnter(key) || key == Qt::Key_Down) {
        // Follows the tab order set in the constructor: from the date to the code, from the name
        // to the text, from the remark to the continue button.
        focusNextChild();
        return true;
    }
    if (key == Qt::Key_Up) {
        focusPreviousChild();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Checks the date, then writes the date and the bound boxes to the cursor and posts them. False
// means nothing was posted and the user has been told; callers must then keep the dialog open so
// that the input can be corrected.
bool TFrmAccountInPut::postEntry()
{
    // A blank date would sort first and lower every balance; an impossible one falls outside
    // every period.
    if (!IsDateText(dateEdit1_->dateText())) {
        ShowMessage(this, cashbook::kDateMessage);
        dateEdit1_->setFocus(Qt::OtherFocusReason);
        dateEdit1_->selectAll();
        return false;
    }
    TableCursor* c = Dm->DbAccount;
    try {
        c->setValue(QStringLiteral("GDate"), dateEdit1_->dateText());
        binder_->store();
        c->post();
    } catch (const StoreError& e) {
        ShowStoreError(this, e);
        return false;
    }
    return true;
}

void TFrmAccountInPut::btnContinueClick()
{
    if (!postEntry())
        return;
    // The date and the code box stay for the next entry of the day.
    Dm->DbAccount->append();
    // Reloads the bound boxes from the newly appended record, so the last entry's texts and
    // amounts do not carry over. The focus then goes to the code box, where Enter copies the
    // account into the new record.
    binder_->load();
    edit1_->setFocus();
}

void TFrmAccountInPut::btnOkClick()
{
    if (!postEntry())
        return;
    try {
        // A new or changed entry can alter the balances of entries after it, so all are recomputed
        // before the dialog closes. The refresh lets the cursor see them.
        cashbook::RecalcBalances(Dm->database);
        Dm->DbAccount->refresh();
    } catch (const StoreError& e) {
        // The entry is saved; its balance waits for "고침".
        ShowError(this, e.message());
    }
    accept();
}

void TFrmAccountInPut::btnCancelClick()
{
    reject();
}

// Escape and the window's close button also arrive here, so dropping the unposted record in this
// override covers each way of cancelling.
void TFrmAccountInPut::reject()
{
    Dm->DbAccount->cancel();
    QDialog::reject();
}

} // namespace kelda::ui
