/*
 * Builds a dialog that sends one text message to one customer and shows the remaining balance. The
 * constructor lays out the boxes, loads the sending library and fills in the saved sender. A
 * caller can then fill in the customer through setRecipient. Querying and sending share library_,
 * balance_ and unitPrice_: a query sets both numbers, and an accepted send takes one unit price
 * off the balance. Closing through done() stores the sender and window position for the next
 * opening.
 */
#include "messaging/ui/frm_surem_onece.h"

#include "messaging/surem_messages.h"
#include "messaging/ui/frm_dll_download.h"
#include "messaging/ui/surem_controls.h"
#include "store/settings.h"
#include "widgets/dialog_keys.h"
#include "widgets/field_binder.h"
#include "widgets/messages.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace kelda::ui {
namespace {

// True only for a non-empty run of the characters 0 to 9. isDigit() also accepts digits of other
// scripts, such as full-width ones, so the limit of 127 is what keeps those out.
bool digitsOnly(const QString& text)
{
    if (text.isEmpty()) return false;
    for (QChar c : text)
        if (!c.isDigit() || c.unicode() > 127) return false;
    return true;
}

} // namespace

// The order matters in the later part: loading the library writes to libraryState_ and result_,
// and the saved sender goes into the edit boxes, so all of these must exist first.
TFrmSuremOnece::TFrmSuremOnece(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("슈어엠 SMS"));
    setObjectName(QStringLiteral("FrmSuremOnece"));

    userId_ = named(new QLineEdit(this), "edtUserId");
    userName_ = named(new QLineEdit(this), "edtUserName");
    const char* phoneNames[] = {"edtPhone1", "edtPhone2", "edtPhone3"};
    const char* telNames[] = {"edtTel1", "edtTel2", "edtTel3"};
    auto* phoneRow = new QHBoxLayout;
    auto* telRow = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        phone_[i] = named(new QLineEdit(this), phoneNames[i]);
        makeSuremNumberBox(phone_[i], 4);
        phoneRow->addWidget(phone_[i]);
        tel_[i] = named(new QLineEdit(this), telNames[i]);
        makeSuremNumberBox(tel_[i], 4);
        telRow->addWidget(tel_[i]);
    }
    custName_ = named(new QLineEdit(this), "edtCustName");
    message_ = named(new QPlainTextEdit(this), "edtMessage");
    message_->setFixedHeight(message_->fontMetrics().height() * 6);
    length_ = named(new QLabel(QStringLiteral("0/80"), this), "dspLen");
    // Reserves room for the widest expected text plus 8 pixels, so the row does not shift as the
    // count grows from 0/80 to 80/80.
    length_->setMinimumWidth(length_->fontMetrics().horizontalAdvance(QStringLiteral("80/80")) + 8);
    length_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    balanceShown_ = named(new QLabel(QStringLiteral("0"), this), "dspCurrent");
    balanceShown_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    balanceShown_->setFrameShape(QFrame::StyledPanel);

    auto* form = new QGridLayout;
    // r moves on only with the second item of a row, so a label and its box share one. The ID
    // label goes to (0, 0) and its box to (0, 1), then r is 1. The message and counter rows span
    // both columns.
    int r = 0;
    form->addWidget(new QLabel(QStringLiteral("I D"), this), r, 0);
    form->addWidget(userId_, r++, 1);
    form->addWidget(new QLabel(QStringLiteral("상호"), this), r, 0);
    form->addWidget(userName_, r++, 1);
    form->addWidget(new QLabel(QStringLiteral("발신"), this), r, 0);
    form->addLayout(phoneRow, r++, 1);
    form->addWidget(new QLabel(QStringLiteral("성명"), this), r, 0);
    form->addWidget(custName_, r++, 1);
    form->addWidget(new QLabel(QStringLiteral("수신"), this), r, 0);
    form->addLayout(telRow, r++, 1);
    form->addWidget(message_, r++, 0, 1, 2);
    auto* counterRow = new QHBoxLayout;
    counterRow->addWidget(new QLabel(QStringLiteral("잔액"), this));
    counterRow->addWidget(balanceShown_, 1);
    counterRow->addWidget(length_);
    form->addLayout(counterRow, r++, 0, 1, 2);

    auto* queryButton = makeButton(this, "btnQueryPay", QStringLiteral("잔액 조회"));
    auto* sendButton = makeButton(this, "btnSend", QStringLiteral("전송 요청"));
    auto* chargeButton = makeButton(this, "btnCharge", QStringLiteral("요금충전"));
    auto* reportButton = makeButton(this, "BtnReport", QStringLiteral("전송결과"));
    auto* buttons = new QGridLayout;
    buttons->addWidget(queryButton, 0, 0);
    buttons->addWidget(sendButton, 0, 1);
    buttons->addWidget(chargeButton, 1, 0);
    buttons->addWidget(reportButton, 1, 1);

    auto* status = named(new QStatusBar(this), "StatusBar1");
    status->setSizeGripEnabled(false);
    libraryState_ = named(new QLabel(this), "stsLibrary");
    result_ = named(new QLabel(this), "stsResult");
    status->addWidget(libraryState_);
    status->addWidget(new QLabel(QStringLiteral("결과"), this));
    status->addWidget(result_, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(status);
    resize(420, sizeHint().height());

    auto* keys = new DialogKeys(this);
    keys->setOrder({userId_, userName_, phone_[0], phone_[1], phone_[2], custName_, tel_[0], tel_[1], tel_[2]});
    watchSuremMessage(message_, length_);

    connect(queryButton, &QPushButton::clicked, this, &TFrmSuremOnece::btnQueryPayClick);
    connect(sendButton, &QPushButton::clicked, this, &TFrmSuremOnece::btnSendClick);
    // The box itself is handed over at the click, not its text at construction, so an ID typed
    // later still counts.
    connect(chargeButton, &QPushButton::clicked, this,
            [this] { openSuremAccountPage(this, userId_, QStringLiteral("/client/meru/cash.asp?usercode=")); });
    connect(reportButton, &QPushButton::clicked, this,
            [this] { openSuremAccountPage(this, userId_, QStringLiteral("/client/meru/result.asp?usercode=")); });

    // A failed load does not close the dialog. The reason goes to the status bar, and the query
    // and send buttons check loaded() again before they use the library.
    QString why;
    const bool loaded = LoadSuremLibrary(this, library_, &why);
    libraryState_->setText(suremLibraryState(loaded));
    if (!loaded) result_->setText(why);

    const settings::SuremSender saved = settings::suremSender();
    userId_->setText(saved.userId);
    userName_->setText(saved.sangho);
    phone_[0]->setText(saved.phone1);
    phone_[1]->setText(saved.phone2);
    phone_[2]->setText(saved.phone3);
    move(settings::suremWindowPosition());
}

// The phone number is taken only when it comes in exactly three parts. With any other count the
// receiver boxes keep their current text, while the name is replaced in any case, with an empty
// one if the key is absent.
void TFrmSuremOnece::setRecipient(const QVariantMap& recipient)
{
    custName_->setText(recipient.value(QStringLiteral("name")).toString().trimmed());
    const QStringList phone = recipient.value(QStringLiteral("phone")).toStringList();
    if (phone.size() == 3)
        for (int i = 0; i < 3; ++i) tel_[i]->setText(phone[i]);
}

// accept(), reject() and closing the window all end up here, so the sender is stored however the
// dialog is closed, even when nothing was sent. pos() and the constructor's move() both count the
// window frame, so the window does not drift between openings.
void TFrmSuremOnece::done(int result)
{
    settings::setSuremSender({userId_->text(), userName_->text(), phone_[0]->text(), phone_[1]->text(),
                              phone_[2]->text()});
    settings::setSuremWindowPosition(pos());
    QDialog::done(result);
}

void TFrmSuremOnece::showBalance()
{
    balanceShown_->setText(suremNumber(balance_));
}

// False means no answer came, and then balance_, unitPrice_ and the shown figure keep their
// earlier values. On success both numbers change together, since btnSendClick compares one with
// the other.
bool TFrmSuremOnece::queryBalance()
{
    const std::optional<messaging::SuremBalance> answer = askSuremBalance(this, library_, userId_->text());
    if (!answer) return false;
    balance_ = answer->balance;
    unitPrice_ = answer->unitPrice;
    showBalance();
    return true;
}

void TFrmSuremOnece::btnQueryPayClick()
{
    if (!suremIdGiven(this, userId_)) return;
    if (!library_.loaded()) {
        ShowMessage(this, QStringLiteral("문자 전송 모듈(%1)을 읽지 못했습니다.").arg(messaging::SuremLibraryFileName()));
        return;
    }
    // Lives until the function returns, so it spans the whole query.
    const SuremBusy busy;
    queryBalance();
}

// Checks run from cheap to costly: first the boxes, then the library, then the balance, and only
// then the send. The first failure ends the attempt before anything goes out.
void TFrmSuremOnece::btnSendClick()
{
    // Shows the text first and moves the focus after it, so the user lands in the box that needs
    // correcting.
    const auto refuse = [this](QWidget* box, const QString& text) {
        ShowMessage(this, text);
        box->setFocus();
    };
    const QString message = message_->toPlainText();
    if (message.trimmed().isEmpty()) return refuse(message_, QStringLiteral("메세지 내용을 입력하세요"));
    if (!messaging::FitsCp949(message))
        return refuse(message_, QStringLiteral("메세지에 보낼 수 없는 문자가 있습니다."));
    if (custName_->text().trimmed().isEmpty()) return refuse(custName_, QStringLiteral("아이디를 입력하세요"));
    // An empty part fails too, because digitsOnly rejects empty text. Spaces around the digits
    // pass here and are trimmed again when the recipient is built.
    for (QLineEdit* part : tel_)
        if (!digitsOnly(part->text().trimmed()))
            return refuse(part, QStringLiteral("수신전화 번호를 올바르게 입력하세요"));
    if (userId_->text().trimmed().isEmpty()) return refuse(userId_, QStringLiteral("아이디를 입력하세요"));
    if (userName_->text().trimmed().isEmpty()) return refuse(userName_, QStringLiteral("상호를 입력하세요"));
    for (QLineEdit* part : phone_)
        if (!digitsOnly(part->text().trimmed()))
            return refuse(part, QStringLiteral("발신전화 번호를 올바르게 입력하세요"));
    if (!library_.loaded()) {
        ShowMessage(this, QStringLiteral("문자 전송 모듈(%1)을 읽지 못했습니다.").arg(messaging::SuremLibraryFileName()));
        return;
    }

    const SuremBusy busy;
    // The service is asked only while the held balance is 0; otherwise the figure kept from the
    // last query, less the sends since, is used. With a balance of 40 and a price of 20, two sends
    // go out without a query, and the third asks again.
    if (balance_ == 0 && !queryBalance()) return;
    // A balance equal to the price is enough: 20 against 20 sends and leaves 0.
    if (balance_ < unitPrice_) {
        ShowMessage(this, QStringLiteral("잔액이 부족합니다.\r\r요금을 충전하고 발송하세요"));
        return;
    }
    const QString name = custName_->text().trimmed();
    const messaging::SuremSender sender{userId_->text().trimmed(), userName_->text().trimmed(),
                                        phone_[0]->text().trimmed(), phone_[1]->text().trimmed(),
                                        phone_[2]->text().trimmed()};
    const messaging::SuremRecipient recipient{name, tel_[0]->text().trimmed(), tel_[1]->text().trimmed(),
                                              tel_[2]->text().trimmed()};
    // The message goes out as typed; trimming served only the check for blank text.
    const int code = library_.unitSend(sender, recipient, message);
    if (messaging::SuremAccepted(code)) {
        // Deducted locally, without a new query. A refused send leaves the balance as it was.
        balance_ -= unitPrice_;
        showBalance();
        result_->setText(QStringLiteral("[%1] 성공").arg(name));
    } else {
        ShowMessage(this, messaging::SuremErrorText(code));
        result_->setText(QStringLiteral("[%1] 실패").arg(name));
    }
}

} // namespace kelda::ui
