/*
 * Puts the settings row of Dm->DbSetUp on screen through a FieldBinder, next to two values kept
 * apart from that row: the printer position and the update switch. The constructor builds and
 * binds the widgets, and showEvent then opens the row for editing and loads it into them. apply
 * writes the printer position, stores and posts the row and accepts; accepting ends in done, which
 * writes the update switch. The cursor belongs to the data module and not to the dialog, so its
 * state is checked before a row is opened or posted.
 */
#include "app/ui/frm_setup.h"

#include "app/frame.h"
#include "platform/ini_file.h"
#include "platform/ui/printers.h"
#include "store/create_db.h"
#include "store/dm.h"
#include "store/settings.h"
#include "store/store_error.h"
#include "widgets/dialog_keys.h"
#include "widgets/messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelda::ui {

// Binds the row's widgets without filling them, since the cursor is not yet open for editing;
// showEvent does both. The printer list is filled and checked here, so it shows the printers and
// the stored position as they were when the dialog was built.
TFrmSetup::TFrmSetup(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmSetup"));
    setWindowTitle(QStringLiteral("기초설정"));
    resize(467, 584);
    TableCursor& setup = *Dm->DbSetUp;
    binder_ = std::make_unique<FieldBinder>(setup);

    // Makes a number box bound to one field. Whole numbers run from 0 to 99999, others from 0 to
    // 100000 with up to two decimals, so 2.5 can be typed and 2.555 cannot. Qt applies a validator
    // to typing and not to setText, so text set by code is shown even outside the range.
    auto number = [&](const char* name, const char* field, bool whole = false) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaximumWidth(70);
        e->setAlignment(Qt::AlignRight);
        binder_->bind(e, QString::fromLatin1(field));
        // Numbers only: the binder set no validator for number fields.
        if (whole)
            e->setValidator(new QIntValidator(0, 99999, e));
        else
            e->setValidator(new QDoubleValidator(0, 100000, 2, e));
        return e;
    };

    // Card reader.
    auto* reader = new QComboBox(this);
    reader->setObjectName(QStringLiteral("cbReader"));
    reader->addItems({"JST1320", "KT2220", "ZP2000", "KB101S", "TP3700", "KBTYPE", "NONE"});
    binder_->bind(reader, QStringLiteral("Reader"));
    auto* port = new QComboBox(this);
    port->setObjectName(QStringLiteral("cbPort"));
    port->addItems({"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "NONE"});
    binder_->bind(port, QStringLiteral("Port"));
    auto* readerBox = new QGroupBox(QStringLiteral(" 리더기 설정 "), this);
    auto* readerForm = new QFormLayout(readerBox);
    readerForm->addRow(QStringLiteral("리더기 종류"), reader);
    readerForm->addRow(QStringLiteral("리더기 포트"), port);
    auto* digits = new QHBoxLayout;
    digits->addWidget(number("edtReadStart", "ReadStart", true));
    digits->addWidget(new QLabel(QStringLiteral("부터"), this));
    digits->addWidget(number("edtReadEnd", "ReadEnd", true));
    digits->addWidget(new QLabel(QStringLiteral("자리"), this));
    digits->addStretch();
    readerForm->addRow(QStringLiteral("유효자리"), digits);

    // Point rates per level.
    auto* rateBox = new QGroupBox(QStringLiteral("적립율 설정"), this);
    auto* rates = new QGridLayout(rateBox);
    // The field name also makes the object name: "CashVIP" gives the box "edtCashVIP", so renaming
    // a field here renames its widget too. The labels are read as UTF-8, while field and object
    // names go through fromLatin1 and must stay ASCII.
    const struct {
        const char* level;
        const char* cash;
        const char* credit;
    } levels[] = {{"VIP", "CashVIP", "CreditVIP"}, {"골드", "CashGOLD", "CreditGOLD"}, {"실버", "CashSILVER", "CreditSILVER"}};
    int row = 0;
    for (const auto& l : levels) {
        rates->addWidget(new QLabel(QString::fromUtf8(l.level), this), row, 0);
        rates->addWidget(new QLabel(QStringLiteral("현금"), this), row, 1);
        // The temporary QByteArray lives until the end of the whole statement, so the pointer
        // stays valid while number() copies the name.
        rates->addWidget(number(QByteArray("edt").append(l.cash).constData(), l.cash), row, 2);
        rates->addWidget(new QLabel(QStringLiteral("%    카드"), this), row, 3);
        rates->addWidget(number(QByteArray("edt").append(l.credit).constData(), l.credit), row, 4);
        rates->addWidget(new QLabel(QStringLiteral("%"), this), row, 5);
        ++row;
    }
    // Column 6 holds no widget; it takes the spare width so that columns 0 to 5 stay together at
    // the left.
    rates->setColumnStretch(6, 1);

    // Receipt printer.
    auto* printerBox = new QGroupBox(QStringLiteral("프린터 선택"), this);
    printers_ = new QListWidget(printerBox);
    printers_->setObjectName(QStringLiteral("clbPrinter"));
    // The row in this list is the number that gets stored, so the order of printerNames() must be
    // kept: checking the third name stores 2.
    for (const QString& name : printerNames()) {
        // A click on the name (or Space) checks it; the box beside it does not toggle apart.
        auto* item = new QListWidgetItem(name, printers_);
        // With the flag left on, a click on the box would be toggled once by the view and again by
        // togglePrinter, ending where it began.
        item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    connect(printers_, &QListWidget::itemClicked, this, &TFrmSetup::togglePrinter);
    // itemClicked reports the mouse; the Space key reaches togglePrinter through this filter.
    printers_->installEventFilter(this);
    // Without an ini file no printer is checked, so a position that was not chosen does not look
    // like a choice.
    if (settings::keldaIni().exists() && printers_->count() > 0) {
        const int index = settings::printerIndex();
        // item() gives null for a row outside the list, so a stored 4 with two printers installed
        // checks nothing.
        if (QListWidgetItem* item = printers_->item(index))
            item->setCheckState(Qt::Checked);
    }
    // Receipts go to PDF files while the stored position names no installed printer.
    auto* noPrinter = new QLabel(QStringLiteral("영수증 프린터가 없습니다. 영수증은 PDF로 저장됩니다."), printerBox);
    noPrinter->setObjectName(QStringLiteral("lbNoPrinter"));
    noPrinter->setWordWrap(true);
    // Tests the stored position alone, not the check marks, and is decided once: checking a
    // printer later does not hide the notice while the dialog is open.
    noPrinter->setVisible(!printers_->item(settings::printerIndex()));
    auto* printerLayout = new QVBoxLayout(printerBox);
    printerLayout->addWidget(printers_);
    printerLayout->addWidget(noPrinter);

    // Everything else.
    auto* otherBox = new QGroupBox(QStringLiteral("기타 설정"), this);
    auto* other = new QGridLayout(otherBox);
    other->addWidget(new QLabel(QStringLiteral("생일/기념일 "), this), 0, 0);
    other->addWidget(number("edtEventChk", "EventChk", true), 0, 1);
    other->addWidget(new QLabel(QStringLiteral("일 사이 알림"), this), 0, 2);
    other->addWidget(new QLabel(QStringLiteral("자동 백업 주기"), this), 1, 0);
    other->addWidget(number("edtBackupChk", "BackupChk", true), 1, 1);
    other->addWidget(new QLabel(QStringLiteral("일"), this), 1, 2);
    auto* path = new QLineEdit(this);
    path->setObjectName(QStringLiteral("edtBackupPath"));
    binder_->bind(path, QStringLiteral("BackupPath"));
    other->addWidget(new QLabel(QStringLiteral("백업경로"), this), 2, 0);
    other->addWidget(path, 2, 1, 1, 3);
    auto* title = new QLineEdit(this);
    title->setObjectName(QStringLiteral("edtTitle"));
    binder_->bind(title, QStringLiteral("Title"));
    other->addWidget(new QLabel(QStringLiteral("내용"), this), 3, 0);
    other->addWidget(title, 3, 1, 1, 3);
    other->addWidget(new QLabel(QStringLiteral("내용은 32자 까지만 허용됩니다."), this), 4, 1, 1, 3);
    // Not bound to the row: showEvent reads this switch from the ini file and done writes it back.
    update_ = new QCheckBox(QStringLiteral("온라인 버전 확인후 자동업데이트 실행"), this);
    update_->setObjectName(QStringLiteral("chkUpdate"));
    other->addWidget(update_, 5, 0, 1, 4);
    other->setColumnStretch(3, 1);

    auto* apply = new QPushButton(QStringLiteral("적용"), this);
    apply->setObjectName(QStringLiteral("btnApply"));
    // A push button in a QDialog is auto-default, so Enter in a field could press it and apply the
    // settings too early.
    apply->setAutoDefault(false);
    connect(apply, &QPushButton::clicked, this, &TFrmSetup::apply);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(readerBox);
    layout->addWidget(rateBox);
    // The stretch gives spare height to the printer list; the other groups keep their own.
    layout->addWidget(printerBox, 1);
    layout->addWidget(otherBox);
    layout->addWidget(apply, 0, Qt::AlignRight);
    (new DialogKeys(this))->install(true);
}

// Flips one row and leaves the others alone, so several printers can be checked at once; apply
// then picks among them. The item is null when Space is pressed with no current row, as in an
// empty list.
void TFrmSetup::togglePrinter(QListWidgetItem* item)
{
    if (item)
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

// Returning true keeps Space from the list's own key handling; other keys go on to the base class.
bool TFrmSetup::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == printers_ && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        togglePrinter(printers_->currentItem());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Opens the row if the cursor is in Browse; a row already being edited or appended is left in that
// state. If opening fails, the error is shown and the dialog still appears.
void TFrmSetup::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    TableCursor& setup = *Dm->DbSetUp;
    if (setup.state() == TableCursor::State::Browse) {
        try {
            if (setup.isEmpty()) {
                // A table that lost its row gets it back with the defaults; "적용" stores it.
                setup.append();
                for (const auto& [field, value] : DefaultSetupValues())
                    setup.setValue(field, value);
            } else {
                setup.edit();
            }
        } catch (const StoreError& e) {
            ShowError(this, e.message());
        }
    }
    // Must follow the edit or append above: on an empty table the widgets then show the defaults
    // just set.
    binder_->load();
    // The switch is read on the first show alone, so showing the dialog again keeps what the user
    // has set since. The lambda is there for AutoUpdateWanted to ask the user.
    if (!activated_) {
        activated_ = true;
        IniFile ini = settings::keldaIni();
        update_->setChecked(AutoUpdateWanted(ini, [this] {
            return AskYesNo(this, QStringLiteral("프로그램 실행시 새로운 버전을\r\n확인하시겠습니까?"));
        }));
    }
}

// accept is reached after the post, so a StoreError leaves the dialog open. The printer position
// is written first and stays written even when the row then fails.
void TFrmSetup::apply()
{
    // The last checked row wins: with rows 0 and 2 checked, 2 is stored. With none checked last
    // stays -1 and the stored position is kept.
    int last = -1;
    for (int i = 0; i < printers_->count(); ++i)
        if (printers_->item(i)->checkState() == Qt::Checked)
            last = i;
    try {
        if (last >= 0)
            settings::setPrinterIndex(last);
        TableCursor& setup = *Dm->DbSetUp;
        // The cursor is still in Browse when showEvent could not open the row; there is then
        // nothing to post, and the rest is still applied.
        if (setup.state() != TableCursor::State::Browse) {
            binder_->store();
            setup.post();
        }
        accept();
    } catch (const StoreError& e) {
        ShowStoreError(this, e);
    }
}

// QDialog's accept and reject both end in done, so the button, Esc and the window's close box pass
// through here.
void TFrmSetup::done(int result)
{
    // The update switch is stored however the dialog closes.
    IniFile ini = settings::keldaIni();
    WriteAutoUpdate(ini, update_->isChecked());
    QDialog::done(result);
}

} // namespace kelda::ui
