/*
 * Runs the consultation entry dialog, consultation deletion and a birthday greeting popup, working
 * on the rows that are current in the shared data module Dm. For a consultation, an outside
 * function first puts the DbYeyak row into insert or edit state, and only then is the dialog
 * built, since its constructor copies the row into the boxes. OK writes the boxes back and saves,
 * while leaving by reject cancels the row, so the row's state is settled by the time exec()
 * returns. Store errors are caught here and shown as messages, and callers see just a bool.
 */
#include "customers/ui/frm_yeyak.h"

#include "customers/ui/customer_widgets.h"
#include "staff/session.h"
#include "store/dm.h"
#include "store/store_error.h"
#include "text/clock.h"
#include "text/cp949.h"
#include "widgets/date_edit.h"
#include "widgets/field_binder.h"
#include "widgets/messages.h"

#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelda::ui {
namespace {

// The greeting's picture: a cake with candles, drawn so that no file is needed.
QPixmap greetingPicture()
{
    QPixmap pixmap(320, 150);
    pixmap.fill(QColor(255, 250, 235));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Streamers.
    const QColor colours[] = {QColor(230, 90, 110), QColor(90, 160, 220), QColor(240, 190, 60), QColor(110, 190, 110)};
    // Fourteen dots run from x = 18 to 18 + 13 * 22 = 304, inside the 320-pixel width. The two
    // remainders cycle separately: dot 5 gets colour 5 % 4 = 1 and height 14 + 2 * 7 = 28.
    for (int i = 0; i < 14; ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(colours[i % 4]);
        p.drawEllipse(QPointF(18 + i * 22.0, 14 + (i % 3) * 7.0), 4, 4);
    }
    // Cake.
    p.setPen(QPen(QColor(150, 90, 60), 2));
    p.setBrush(QColor(250, 215, 170));
    p.drawRoundedRect(QRectF(95, 85, 130, 50), 8, 8);
    p.setBrush(QColor(245, 160, 180));
    p.drawRoundedRect(QRectF(110, 60, 100, 30), 6, 6);
    QPainterPath cream;
    cream.moveTo(95, 100);
    // Ten arcs of 13 pixels span 95 to 225, exactly the lower tier's width of 130, so a change to
    // that tier's x or width needs the same change here. Each arc starts where the last one ended.
    for (int x = 95; x < 225; x += 13)
        cream.quadTo(x + 6.5, 112, x + 13, 100);
    p.setPen(QPen(Qt::white, 4));
    p.setBrush(Qt::NoBrush);
    p.drawPath(cream);
    // Candles and flames.
    for (int i = 0; i < 4; ++i) {
        // The candles stand at x = 125, 147, 169 and 191, within the upper tier's 110 to 210. They
        // reach down to y = 62, two pixels into the tier that starts at 60, so no gap shows. The
        // loop count must not exceed the four entries in colours, which is indexed here without a
        // modulo.
        const qreal x = 125 + i * 22.0;
        p.setPen(Qt::NoPen);
        p.setBrush(colours[i]);
        p.drawRect(QRectF(x, 38, 7, 24));
        p.setBrush(QColor(255, 170, 30));
        p.drawEllipse(QPointF(x + 3.5, 31), 4, 7);
    }
    return pixmap;
}

} // namespace

// Expects DbYeyak to be in insert or edit state already and DbGomast to stand on the customer
// whose name is shown. Values are copied into the boxes once, and the row does not follow later
// typing until accept() runs.
TFrmYeyak::TFrmYeyak(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmYeyak"));
    setWindowTitle(QStringLiteral("상담"));
    TableCursor& consultations = *Dm->DbYeyak;

    auto* gono = new QLineEdit(consultations.text(QStringLiteral("Gono")), this);
    gono->setObjectName(QStringLiteral("edtGono"));
    gono->setReadOnly(true);
    // Click focus keeps the box out of the Tab order but still lets the user select and copy its
    // text.
    gono->setFocusPolicy(Qt::ClickFocus);
    auto* name = new QLineEdit(Dm->DbGomast->text(QStringLiteral("gName")), this);
    name->setObjectName(QStringLiteral("edtgName"));
    name->setReadOnly(true);
    name->setFocusPolicy(Qt::ClickFocus);
    edtGDate_ = new DateEdit(this);
    edtGDate_->setObjectName(QStringLiteral("edtGDate"));
    edtYDate_ = new DateEdit(this);
    edtYDate_->setObjectName(QStringLiteral("edtYDate"));
    cbDamdang_ = new QComboBox(this);
    cbDamdang_->setObjectName(QStringLiteral("cbDamdang"));
    FillStaffList(cbDamdang_, consultations.text(QStringLiteral("Damdang")));
    memBigo_ = new QPlainTextEdit(this);
    memBigo_->setObjectName(QStringLiteral("memBigo"));
    memBigo_->setTabChangesFocus(true);

    // The dialog fills its boxes from the row it is opened on.
    edtGDate_->setDateText(consultations.text(QStringLiteral("GDate")));
    edtYDate_->setDateText(consultations.text(QStringLiteral("YDate")));
    memBigo_->setPlainText(consultations.text(QStringLiteral("Bigo")));
    const int bigoWidth = consultations.table().field(QStringLiteral("Bigo"))->width;
    // Connected after the initial text is set, so loading the row does not trigger the cut. The
    // width is captured by value because the handler outlives the constructor's locals.
    connect(memBigo_, &QPlainTextEdit::textChanged, this, [this, bigoWidth] {
        const QString text = memBigo_->toPlainText();
        if (cp949::fits(text, bigoWidth))
            return;
        // The content takes what the field holds; the rest of a paste is dropped.
        memBigo_->setPlainText(cp949::cut(text, bigoWidth));
        // setPlainText leaves the cursor at the start, so without this the next typed character
        // would land before the existing text. That call also emits textChanged again, and the
        // nested run returns at the fits check once the text is within the width.
        memBigo_->moveCursor(QTextCursor::End);
    });

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("고객번호"), gono);
    form->addRow(QStringLiteral("고객성명"), name);
    form->addRow(QStringLiteral("상담일"), edtGDate_);
    form->addRow(QStringLiteral("예약일"), edtYDate_);
    form->addRow(QStringLiteral("상담자"), cbDamdang_);
    form->addRow(QStringLiteral("내용"), memBigo_);

    const OkCancelRow buttons = makeOkCancelRow(this, QStringLiteral("확인"));
    connect(buttons.ok, &QPushButton::clicked, this, &TFrmYeyak::accept);
    connect(buttons.cancel, &QPushButton::clicked, this, &TFrmYeyak::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons.layout);
    auto* keys = new DialogKeys(this);
    keys->install();
    resize(460, 360);
    edtGDate_->setFocus();
}

// A store error leaves the dialog open with the typed values and does not cancel the row, so the
// user can correct them and press OK again or cancel. The base accept() is reached only after a
// successful save.
void TFrmYeyak::accept()
{
    TableCursor& consultations = *Dm->DbYeyak;
    try {
        consultations.setValue(QStringLiteral("Damdang"), cbDamdang_->currentText());
        SaveConsultation(consultations, edtGDate_->dateText(), edtYDate_->dateText(), memBigo_->toPlainText());
    } catch (const StoreError& e) {
        ShowError(this, e.message());
        return;
    }
    QDialog::accept();
}

// Also runs on Escape or when the window is closed, because QDialog routes both through reject(),
// so the pending row is dropped on those paths too.
void TFrmYeyak::reject()
{
    Dm->DbYeyak->cancel();
    QDialog::reject();
}

// True only when the new row was saved. If appending throws, no dialog exists yet to cancel the
// row, so it is cancelled here before the message appears.
bool NewConsultation(QWidget* owner)
{
    try {
        if (!AppendConsultation(*Dm, Today()))
            return false;
    } catch (const StoreError& e) {
        Dm->DbYeyak->cancel();
        ShowError(owner, e.message());
        return false;
    }
    TFrmYeyak dlg(owner);
    return dlg.exec() == QDialog::Accepted;
}

// The row must enter edit state before the dialog is built, because accept() sets its fields
// directly. With no rows it returns false without a message.
bool EditConsultation(QWidget* owner)
{
    TableCursor& consultations = *Dm->DbYeyak;
    if (consultations.isEmpty())
        return false;
    try {
        consultations.edit();
    } catch (const StoreError& e) {
        ShowError(owner, e.message());
        return false;
    }
    TFrmYeyak dlg(owner);
    return dlg.exec() == QDialog::Accepted;
}

// The checks run from silent to interactive: an empty list, then the user's level, then the
// question, so a user without the right is never asked to confirm. False covers refusal, a "no"
// and a store error alike.
bool DeleteConsultation(QWidget* owner)
{
    TableCursor& consultations = *Dm->DbYeyak;
    if (consultations.isEmpty())
        return false;
    if (!MayDelete(CurrentUserLevel)) {
        ShowMessage(owner, QStringLiteral("사용할 권한이 없습니다.\r\r상담 내역 삭제는 허용되지 않습니다."));
        return false;
    }
    if (!AskYesNo(owner, QStringLiteral("선택한 상담 내역을 삭제합니다.\r\r삭제 할까요?")))
        return false;
    try {
        consultations.remove();
    } catch (const StoreError& e) {
        ShowError(owner, e.message());
        return false;
    }
    return true;
}

// The window has no title bar, so the button in the frame is its visible way out.
TFrmMessage::TFrmMessage(const Greeting& greeting, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("FrmMessage"));
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    frame->setLineWidth(2);
    auto* picture = new QLabel(frame);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(greetingPicture());
    picture->setAlignment(Qt::AlignCenter);
    QFont bold = font();
    bold.setBold(true);
    // Scales the dialog's own font, so 9 points become 11.25.
    bold.setPointSizeF(bold.pointSizeF() * 1.25);
    auto* nameLine = new QLabel(greeting.nameLine, frame);
    nameLine->setObjectName(QStringLiteral("lblName"));
    auto* message = new QLabel(normaliseBreaks(greeting.message), frame);
    message->setObjectName(QStringLiteral("lblMessage"));
    for (QLabel* l : {nameLine, message}) {
        l->setFont(bold);
        l->setStyleSheet(QStringLiteral("color: #008000;"));
        l->setAlignment(Qt::AlignCenter);
    }
    auto* close = new QPushButton(QStringLiteral("닫기"), frame);
    close->setObjectName(QStringLiteral("btnClose"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* inner = new QVBoxLayout(frame);
    inner->addWidget(picture);
    inner->addWidget(nameLine);
    inner->addWidget(message);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(close);
    row->addStretch();
    inner->addLayout(row);
    auto* layout = new QVBoxLayout(this);
    // Zero margins put the frame's box line on the window's edge, where it serves as the border.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
    close->setFocus();
}

// True means a greeting was shown, however it was closed. False means either that there was none
// or that the lookup failed, and only the failure shows a message.
bool BirthdayReminder(QWidget* owner)
{
    std::optional<Greeting> greeting;
    try {
        greeting = CurrentCustomerGreeting(*Dm, Today());
    } catch (const StoreError& e) {
        ShowError(owner, e.message());
        return false;
    }
    if (!greeting)
        return false;
    TFrmMessage dlg(*greeting, owner);
    dlg.exec();
    return true;
}

} // namespace kelda::ui
