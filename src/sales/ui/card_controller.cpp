#include "sales/ui/card_controller.h"

#include "customers/ui/frm_go_input.h"
#include "devices/card_port.h"
#include "devices/kb_dialogue.h"
#include "devices/pet_dialogue.h"
#include "devices/printer_dialogue.h"
#include "platform/ini_file.h"
#include "platform/program_home.h"
#include "sales/transactions.h"
#include "store/connection.h"
#include "store/dm.h"
#include "store/settings.h"
#include "store/table_cursor.h"
#include "widgets/messages.h"

#include <QSqlQuery>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace kelda::ui {

using namespace devices;

namespace {

CardController::PortFactory& portFactory()
{
    static CardController::PortFactory factory = [] { return new SerialCardPort; };
    return factory;
}

int& second()
{
    static int ms = 1000;
    return ms;
}

// How long a terminal may take to answer a command before the dialogue gives up on it.
int answerTimeout() { return 5 * second(); }

QString hex(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex(' ')); }

// The row of a card's customer as the store holds it now.
struct CardCustomer {
    bool found = false;
    QString name;
    int issues = 0;
    double balance = 0;
};

CardCustomer customerRow(const QString& gono)
{
    CardCustomer c;
    if (gono.isEmpty())
        return c;
    QSqlQuery q = store::exec(Dm->database,
                              QStringLiteral("SELECT gName, IssueCnt, BonusJanPay FROM Gomast WHERE Gono = ? "
                                             "ORDER BY Num LIMIT 1"),
                              {gono});
    if (q.next())
        c = {true, q.value(0).toString().trimmed(), q.value(1).toInt(), q.value(2).toDouble()};
    return c;
}

} // namespace

void CardController::setPortFactory(PortFactory factory)
{
    portFactory() = factory ? std::move(factory) : [] { return new SerialCardPort; };
}

void CardController::setSecond(int milliseconds) { second() = milliseconds; }

CardController::CardController(Screen screen, QObject* parent)
    : QObject(parent)
    , screen_(std::move(screen))
    , second_(new QTimer(this))
    , answerTimer_(new QTimer(this))
{
    connect(second_, &QTimer::timeout, this, &CardController::secondPassed);
    answerTimer_->setSingleShot(true);
    connect(answerTimer_, &QTimer::timeout, this, [this] {
        if (dialogue_)
            apply(dialogue_->answerTimedOut());
    });
}

CardController::~CardController()
{
    // The screen is going away: nothing is logged into it any more.
    screen_.log = nullptr;
    StopCardDevice();
}

const CardState& CardController::state() const
{
    static const CardState none;
    return dialogue_ ? dialogue_->state() : none;
}

void CardController::log(const QString& line)
{
    if (screen_.log)
        screen_.log(line);
}

void CardController::message(const QString& text)
{
    log(QStringLiteral("! ") + text);
    if (!text.isEmpty())
        ShowMessage(screen_.window, text);
}

// --- Start and stop ------------------------------------------------------------------------

void CardController::StartCardDevice()
{
    const QString reader = settings::setupText(QStringLiteral("Reader")).trimmed().toUpper();
    // The screen becomes active again after every dialog; a device already talking to its
    // terminal keeps its dialogue (a write after a sale may be under way).
    if (reader == reader_ && ((port_ && port_->isOpen()) || printerRefused_))
        return;
    if (reader != reader_)
        dialogue_.reset();
    reader_ = reader;
    const int portNumber = PortNumber(settings::setupText(QStringLiteral("Port")));
    if (reader_ == QLatin1String("KT2220")) {
        kind_ = Kind::Magnetic;
        if (portNumber)
            openPort(portNumber, {7, 2, 'E'});
    } else if (reader_ == QLatin1String("MST1222") || reader_ == QLatin1String("WMR-100")) {
        kind_ = Kind::Magnetic;
        if (portNumber)
            openPort(portNumber, {8, 1, 'N'});
    } else if (reader_ == QLatin1String("JST1320")) {
        kind_ = Kind::Magnetic;
        if (portNumber)
            openPort(portNumber, {8, 2, 'N'});
    } else if (reader_ == QLatin1String("TW2000") || reader_ == QLatin1String("ZP2000")
               || reader_ == QLatin1String("KB101S")) {
        const bool pet = reader_ != QLatin1String("KB101S");
        kind_ = pet ? Kind::Pet : Kind::Kb;
        if (!dialogue_)
            dialogue_ = pet ? std::unique_ptr<CardDialogue>(std::make_unique<PetDialogue>())
                            : std::unique_ptr<CardDialogue>(std::make_unique<KbDialogue>());
        if (portNumber && openPort(portNumber, {8, 1, 'N'})) {
            screen_.enableCardButtons(true);
            apply(dialogue_->start());
        }
    } else if (reader_ == QLatin1String("TP3700")) {
        kind_ = Kind::Printer;
        if (!dialogue_)
            dialogue_ = std::make_unique<PrinterDialogue>(sellerTelephone());
        screen_.enableCardButtons(true);
        if (portNumber == 0) {
            screen_.enableCardButtons(false);
            // Said once: closing the message activates the screen again.
            printerRefused_ = true;
            message(QStringLiteral("포트설정을 정확히 하세요"));
            return;
        }
        if (openPort(portNumber, SerialFraming{}))
            apply(dialogue_->start());
    } else {
        kind_ = Kind::Keyboard;
    }
}

bool CardController::openPort(int number, const SerialFraming& framing)
{
    if (port_ && port_->isOpen())
        return true;
    if (!port_) {
        port_ = portFactory()();
        port_->setParent(this);
        connect(port_, &CardPort::received, this, &CardController::received);
        connect(port_, &CardPort::lost, this, &CardController::portLost);
    }
    const QString path = SerialPortPath(number);
    const bool opened = port_->open(path, framing);
    log(QStringLiteral("%1 %2").arg(opened ? QStringLiteral("open") : QStringLiteral("open failed"), path));
    return opened;
}

void CardController::StopCardDevice()
{
    second_->stop();
    answerTimer_->stop();
    if (port_ && port_->isOpen()) {
        if (dialogue_)
            apply(dialogue_->closing());
        port_->close();
        log(QStringLiteral("close"));
    }
}

void CardController::send(const QByteArray& bytes)
{
    log(QStringLiteral("> ") + hex(bytes));
    if (!port_ || !port_->write(bytes))
        log(QStringLiteral("! write failed"));
}

// Carries out what the terminal's dialogue asks for, in its order; a card it read is matched
// with its customer at once.
void CardController::apply(const CardReply& reply)
{
    for (const CardAction& action : reply.actions) {
        switch (action.kind) {
        case CardAction::Send: send(action.bytes); break;
        case CardAction::Show: message(action.text); break;
        case CardAction::Note: log(action.text); break;
        case CardAction::BringToFront: bringToFront(); break;
        case CardAction::StartAnswerTimer: answerTimer_->start(answerTimeout()); break;
        case CardAction::StopAnswerTimer: answerTimer_->stop(); break;
        case CardAction::StartSecond: second_->start(second()); break;
        case CardAction::StopSecond: second_->stop(); break;
        }
    }
    if (reply.identify && dialogue_)
        apply(dialogue_->identified(cardOwner(reply.identify->number)));
}

void CardController::secondPassed()
{
    if (dialogue_ && port_ && port_->isOpen())
        apply(dialogue_->secondPassed(port_->dsr()));
}

void CardController::portLost(const QString& reason)
{
    log(QStringLiteral("! port lost: ") + reason);
    second_->stop();
    answerTimer_->stop();
    if (dialogue_)
        apply(dialogue_->portLost());
}

void CardController::received()
{
    const QByteArray bytes = port_->readAll();
    if (bytes.isEmpty())
        return;
    log(QStringLiteral("< ") + hex(bytes));
    if (dialogue_) {
        apply(dialogue_->received(bytes));
        return;
    }
    if (kind_ != Kind::Magnetic)
        return;
    for (char b : bytes)
        CardNumberBuffer += QChar::fromLatin1(b);
    // A magnetic reader ends its stripe with a carriage return.
    if (bytes.endsWith('\r')) {
        CardNumberBuffer.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
        resolveCardNumber();
    }
}

void CardController::bringToFront()
{
    if (screen_.window) {
        screen_.window->raise();
        screen_.window->activateWindow();
    }
}

QString CardController::sellerTelephone()
{
    const QString maker = IniFile(homeFile(QStringLiteral("Kelda.ini")))
                              .readString(QStringLiteral("Maker"), QStringLiteral("Tel"), QStringLiteral("1588-0857"));
    return IniFile(homeFile(QStringLiteral("SaleInfo.ini"))).readString(QStringLiteral("SalesInfo"), QStringLiteral("Tel"), maker);
}

// --- Card numbers from keyboard-type and magnetic readers ----------------------------------

void CardController::CardNumberInput(const QString& text)
{
    CardNumberBuffer += text;
}

bool CardController::enterPressed()
{
    if (CardNumberBuffer.isEmpty())
        return false;
    resolveCardNumber();
    return true;
}

void CardController::resolveCardNumber()
{
    if (dialogCustomer_) {
        // The open dialog's transaction stays its customer's: the card waits for it to close.
        heldCard_ = CardNumberBuffer;
        CardNumberBuffer.clear();
        log(QStringLiteral("card held until the dialog closes"));
        return;
    }
    const int start = int(settings::setupNumber(QStringLiteral("ReadStart")));
    const int length = int(settings::setupNumber(QStringLiteral("ReadEnd")));
    CardNumberBuffer = CardNumberBuffer.mid(std::max(start, 1) - 1, std::max(length, 0));
    const QString number = CardNumberBuffer;
    log(QStringLiteral("card ") + number);
    if (locateCustomer(number)) {
        CardNumberBuffer.clear();
        screen_.sell();
        return;
    }
    CardNumberBuffer.clear();
    if (AskYesNo(screen_.window, QStringLiteral("등록되어 있지  않은 고객입니다.\r\r신규로 등록할 까요?..")))
        RegisterCustomerWithNumber(screen_.window, number);
}

bool CardController::locateCustomer(const QString& number)
{
    return !number.isEmpty() && Dm->DbGomast->locate(QStringLiteral("Gono"), number);
}

CardOwner CardController::cardOwner(const QString& number)
{
    if (!dialogCustomer_) {
        if (!locateCustomer(number))
            return {CardOwner::Unknown};
    } else if (number != *dialogCustomer_) {
        // A transaction dialog is open: the card is its customer's, or it is refused; whoever
        // is current stays current.
        if (number.isEmpty())
            return {CardOwner::Unknown};
        try {
            if (!customerRow(number).found)
                return {CardOwner::Unknown};
        } catch (const StoreError& e) {
            log(QStringLiteral("! ") + e.message());
        }
        log(QStringLiteral("! 거래 입력 중에는 다른 고객의 카드를 받지 않습니다: ") + number);
        return {CardOwner::Refused};
    }
    CardOwner owner{CardOwner::Known};
    try {
        owner.issueCount = customerRow(number).issues;
    } catch (const StoreError&) {
    }
    return owner;
}

bool CardController::raiseIssueCount(const QString& gono)
{
    try {
        store::exec(Dm->database,
                    QStringLiteral("UPDATE Gomast SET IssueCnt = COALESCE(IssueCnt, 0) + 1 WHERE Num = "
                                   "(SELECT Num FROM Gomast WHERE Gono = ? ORDER BY Num LIMIT 1)"),
                    {gono});
    } catch (const StoreError& e) {
        ShowError(screen_.window, e.message());
        return false;
    }
    if (Dm->DbGomast->state() == TableCursor::State::Browse)
        Dm->DbGomast->refresh();
    return true;
}

// --- After a transaction -------------------------------------------------------------------

void CardController::transactionDialogOpened(const QString& gono)
{
    dialogCustomer_ = gono;
}

void CardController::UpdateCardAfterTransaction(const std::optional<CommittedTransaction>& committed)
{
    dialogCustomer_.reset();
    writeCommitted(committed);
    if (!heldCard_.isEmpty()) {
        // A card read while the dialog was open selects its customer now, once this dialog's
        // work is done.
        QTimer::singleShot(0, this, [this] {
            if (heldCard_.isEmpty() || dialogCustomer_)
                return;
            CardNumberBuffer = std::exchange(heldCard_, QString());
            resolveCardNumber();
        });
    }
}

void CardController::writeCommitted(const std::optional<CommittedTransaction>& committed)
{
    if (!dialogue_ || !dialogue_->state().CardVerified)
        return;
    if (!committed) {
        // The dialog was cancelled: nothing to write, the card goes back.
        apply(dialogue_->cancelled());
        return;
    }
    // A blank card is issued to the transaction's customer: the count of cards issued to them
    // goes up first, so that any older card of theirs is refused from now on.
    if (dialogue_->state().NewCard && !raiseIssueCount(committed->gono)) {
        dialogue_->abandonWrite();
        return;
    }
    // The card gets the committed transaction's day, kind and figures, and its customer's row as
    // it stands now.
    CardWrite write;
    write.gono = committed->gono;
    write.date = committed->date;
    write.kindText = committed->kindText();
    write.amount = committed->amount;
    write.points = committed->points;
    try {
        const CardCustomer customer = customerRow(committed->gono);
        write.name = customer.name;
        write.issueCount = customer.issues;
        write.balance = customer.balance;
    } catch (const StoreError& e) {
        log(QStringLiteral("! ") + e.message());
    }
    write.title = settings::setupText(QStringLiteral("Title"));
    apply(dialogue_->write(write));
}

void CardController::readAgain()
{
    if (dialogue_)
        apply(dialogue_->readAgain());
}

void CardController::giveBack()
{
    if (dialogue_)
        apply(dialogue_->giveBack());
}

} // namespace kelda::ui
