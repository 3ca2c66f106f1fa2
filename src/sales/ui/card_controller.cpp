#include "sales/ui/card_controller.h"

#include "customers/ui/frm_go_input.h"
#include "devices/card_frames.h"
#include "devices/card_port.h"
#include "devices/card_printer.h"
#include "platform/ini_file.h"
#include "platform/program_home.h"
#include "sales/transactions.h"
#include "store/connection.h"
#include "store/dm.h"
#include "store/settings.h"
#include "store/table_cursor.h"
#include "text/clock.h"
#include "text/cp949.h"
#include "text/format_float.h"
#include "text/text_utils.h"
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

// Answers are short; a longer run of bytes is noise.
constexpr int kLongestAnswer = 512;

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

// The texts of the card printer's error letters.
QString printerErrorText(const QString& letter)
{
    static const QHash<QString, QString> texts{
        {QStringLiteral("F"), QStringLiteral("ERROR: 데이터 길이 오류")},
        {QStringLiteral("G"), QStringLiteral("ERROR: 알수없는 카드종류")},
        {QStringLiteral("a"), QStringLiteral("ERROR: 카드 데이터 체크섬 오류")},
        {QStringLiteral("b"), QStringLiteral("ERROR: 프린트 오류")},
        {QStringLiteral("c"), QStringLiteral("ERROR: 다운로드 데이터 저장 오류")},
        {QStringLiteral("d"), QStringLiteral("ERROR: 카드 걸림")},
        {QStringLiteral("e"), QStringLiteral("ERROR: RTC 시간손상")},
        {QStringLiteral("f"), QStringLiteral("ERROR: WRONG TEMPERATURE[이상 기온]")},
        {QStringLiteral("g"), QStringLiteral("ERROR: 카드 데이터 오류, 데이터 없음")},
        {QStringLiteral("h"), QStringLiteral("ERROR: 카드의 사용자 코드 틀림")},
        {QStringLiteral("i"), QStringLiteral("ERROR: 통신명령어 오류(알수 없는 명령)")},
        {QStringLiteral("j"), QStringLiteral("ERROR: 자기 데이타 기록 오류")},
        {QStringLiteral("k"), QStringLiteral("ERROR: 발행 오류")},
        {QStringLiteral("l"), QStringLiteral("ERROR: 프린트라인 오류")},
        {QStringLiteral("m"), QStringLiteral("ERROR: 카드없음")},
        {QStringLiteral("q"), QStringLiteral("ERROR: 마크번호 오류(97 초과)")},
        {QStringLiteral("v"), QStringLiteral("ERROR: 비밀번호 틀림")},
    };
    return texts.value(letter, QStringLiteral("ERROR: ") + letter);
}

const QString kNewCardPlease = QStringLiteral("새로운 카드를 삽입 하세요.");
const QString kReissued = QStringLiteral("재 발급되어 사용이 중지된 카드입니다.");
const QString kOtherNumber = QStringLiteral("카드번호가 다릅니다.");

} // namespace

void CardController::setPortFactory(PortFactory factory)
{
    portFactory() = factory ? std::move(factory) : [] { return new SerialCardPort; };
}

void CardController::setSecond(int milliseconds) { second() = milliseconds; }

CardController::CardController(Screen screen, QObject* parent)
    : QObject(parent)
    , screen_(std::move(screen))
    , presence_(new QTimer(this))
    , removal_(new QTimer(this))
    , answerTimer_(new QTimer(this))
{
    connect(presence_, &QTimer::timeout, this, &CardController::pollPresence);
    connect(removal_, &QTimer::timeout, this, &CardController::pollRemoval);
    answerTimer_->setSingleShot(true);
    connect(answerTimer_, &QTimer::timeout, this, &CardController::noAnswer);
}

CardController::~CardController()
{
    // The screen is going away: nothing is logged into it any more.
    screen_.log = nullptr;
    StopCardDevice();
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
    if (reader == reader_ && ((port_ && port_->isOpen()) || printerOpen_ || printerRefused_))
        return;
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
    } else if (reader_ == QLatin1String("TW2000") || reader_ == QLatin1String("ZP2000")) {
        kind_ = Kind::Pet;
        if (portNumber && openPort(portNumber, {8, 1, 'N'})) {
            screen_.enableCardButtons(true);
            presence_->start(second());
            CardStep = 0;
            rx_.clear();
            petSend(PetIntake());
        }
    } else if (reader_ == QLatin1String("KB101S")) {
        kind_ = Kind::Kb;
        if (portNumber && openPort(portNumber, {8, 1, 'N'})) {
            screen_.enableCardButtons(true);
            CardStep = 0;
            rx_.clear();
            send(PetReset());
        }
    } else if (reader_ == QLatin1String("TP3700")) {
        kind_ = Kind::Printer;
        startPrinter();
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
    presence_->stop();
    removal_->stop();
    answerTimer_->stop();
    if (port_ && port_->isOpen()) {
        if (kind_ == Kind::Kb)
            send(KbClose());
        port_->close();
        log(QStringLiteral("close"));
    }
    if (printer_)
        printer_->PortClose();
    printerOpen_ = false;
}

void CardController::send(const QByteArray& bytes)
{
    log(QStringLiteral("> ") + hex(bytes));
    if (!port_ || !port_->write(bytes))
        log(QStringLiteral("! write failed"));
}

void CardController::portLost(const QString& reason)
{
    log(QStringLiteral("! port lost: ") + reason);
    presence_->stop();
    removal_->stop();
    answerTimer_->stop();
    rx_.clear();
    CardStep = 0;
    ackState = 0;
    clearFlags();
}

void CardController::noAnswer()
{
    log(QStringLiteral("! no answer"));
    rx_.clear();
    ackState = 0;
    CardStep = 0;
    clearFlags();
    if (resetting_) {
        // The reset itself went unanswered: said once already; "읽기" tries again.
        resetting_ = false;
        return;
    }
    // The terminal is left where it stopped: the reset puts it back to waiting for a card.
    if (kind_ == Kind::Pet) {
        resetting_ = true;
        petSend(PetReset());
    } else if (kind_ == Kind::Kb) {
        send(KbWaitCard());
    }
    message(QStringLiteral("카드 단말기가 응답하지 않습니다."));
}

void CardController::clearFlags()
{
    CardVerified = false;
    NewCard = false;
    committed_.reset();
}

void CardController::received()
{
    const QByteArray bytes = port_->readAll();
    if (bytes.isEmpty())
        return;
    log(QStringLiteral("< ") + hex(bytes));
    for (char b : bytes) {
        switch (kind_) {
        case Kind::Magnetic:
            CardNumberBuffer += QChar::fromLatin1(b);
            break;
        case Kind::Pet:
            petByte(b);
            break;
        case Kind::Kb:
            kbByte(b);
            break;
        default:
            break;
        }
    }
    // A magnetic reader ends its stripe with a carriage return.
    if (kind_ == Kind::Magnetic && bytes.endsWith('\r')) {
        CardNumberBuffer.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
        resolveCardNumber();
    }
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

CardController::Owner CardController::cardOwner(const QString& number)
{
    if (!dialogCustomer_)
        return locateCustomer(number) ? Owner::Known : Owner::Unknown;
    // A transaction dialog is open: the card is its customer's, or it is refused; whoever is
    // current stays current.
    if (number.isEmpty())
        return Owner::Unknown;
    if (number == *dialogCustomer_)
        return Owner::Known;
    try {
        if (!customerRow(number).found)
            return Owner::Unknown;
    } catch (const StoreError& e) {
        log(QStringLiteral("! ") + e.message());
    }
    log(QStringLiteral("! 거래 입력 중에는 다른 고객의 카드를 받지 않습니다: ") + number);
    return Owner::Refused;
}

int CardController::issueCount(const QString& gono) const
{
    try {
        return customerRow(gono).issues;
    } catch (const StoreError&) {
        return 0;
    }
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

// What the card gets printed after a transaction: the committed transaction's day, kind and
// figures, and its customer's balance of points as it stands now.
CardEntry CardController::committedEntry()
{
    const QDate day = QDate::fromString(committed_->date, QStringLiteral("yyyy-MM-dd"));
    double balance = 0;
    try {
        balance = customerRow(committed_->gono).balance;
    } catch (const StoreError& e) {
        log(QStringLiteral("! ") + e.message());
    }
    return {day.toString(QStringLiteral("MMdd")), committed_->kindText(), committed_->amount, committed_->points, balance};
}

CardHeader CardController::committedHeader()
{
    QString name;
    try {
        name = customerRow(committed_->gono).name;
    } catch (const StoreError& e) {
        log(QStringLiteral("! ") + e.message());
    }
    return {cardNumber, issueCount(committed_->gono), name, settings::setupText(QStringLiteral("Title"))};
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
    if (kind_ != Kind::Pet && kind_ != Kind::Kb && kind_ != Kind::Printer)
        return;
    if (!CardVerified)
        return;
    if (!committed) {
        // The dialog was cancelled: nothing to write, the card goes back.
        log(QStringLiteral("nothing to write"));
        if (kind_ == Kind::Pet)
            petSend(PetEject());
        else if (kind_ == Kind::Kb)
            kbGiveBack();
        else
            printerGiveBack();
        clearFlags();
        return;
    }
    committed_ = committed;
    if (kind_ == Kind::Pet)
        petUpdate();
    else if (kind_ == Kind::Kb)
        kbUpdate();
    else
        printerUpdate();
}

void CardController::readAgain()
{
    rx_.clear();
    if (kind_ == Kind::Pet) {
        CardStep = 0;
        removal_->stop();
        presence_->start(second());
        petSend(PetIntake());
    } else if (kind_ == Kind::Kb) {
        if (!CardVerified) {
            CardStep = 0;
            send(KbWaitCard());
        }
    } else if (kind_ == Kind::Printer && printer_) {
        log(QStringLiteral("CheckTerminal %1").arg(printer_->CheckTerminal()));
    }
}

void CardController::giveBack()
{
    rx_.clear();
    if (kind_ == Kind::Pet) {
        CardStep = 0;
        petSend(PetReset());
    } else if (kind_ == Kind::Kb) {
        kbGiveBack();
    } else if (kind_ == Kind::Printer) {
        printerGiveBack();
    }
}

// --- PET terminal --------------------------------------------------------------------------

void CardController::petSend(const QByteArray& frame)
{
    ackState = 1;
    send(frame);
    answerTimer_->start(answerTimeout());
}

void CardController::petByte(char b)
{
    if (rx_.isEmpty() && b == ACK) {
        petAnswer(QByteArray(1, ACK));
        return;
    }
    if (b == STX) {
        rx_ = QByteArray(1, STX);
        return;
    }
    if (rx_.isEmpty()) {
        // Noise outside a frame counts only where an acknowledgement was due.
        if (ackState == 1)
            petAnswer(QByteArray(1, b));
        return;
    }
    // The check byte after the ETX ends the answer.
    const QByteArray answer = collect(b, rx_.size() >= 2 && rx_.back() == ETX);
    if (!answer.isEmpty())
        petAnswer(answer);
}

QByteArray CardController::collect(char b, bool ends)
{
    rx_ += b;
    if (ends) {
        const QByteArray answer = rx_;
        rx_.clear();
        return answer;
    }
    if (rx_.size() > kLongestAnswer)
        rx_.clear();
    return {};
}

void CardController::petAnswer(const QByteArray& answer)
{
    if (ackState == 1) {
        // Only the acknowledgement is timed: the answer to the intake command may wait for
        // a card to be put in.
        answerTimer_->stop();
        resetting_ = false;
        if (answer.size() == 1 && answer.front() == ACK) {
            ackState = 2;
            send(QByteArray(1, ENQ));
        } else {
            petError(answer);
        }
        return;
    }
    if (ackState != 2)
        return;
    ackState = 0;
    const QByteArray body = answer.mid(1, answer.size() - 2); // the text and ETX, for the check byte
    if (answer.size() < 4 || PetCheckByte(body) != answer.back()) {
        // A damaged answer: the terminal's own text for a wrong check, and a fresh start.
        log(QStringLiteral("! check byte"));
        message(PetErrorText("13"));
        CardStep = 0;
        petSend(PetReset());
        return;
    }
    if (answer.at(1) != 'P') {
        petError(answer);
        return;
    }
    if (CardStep == 4)
        petRead(answer);
    else if (CardStep == 5)
        petPrintNext();
}

void CardController::petError(const QByteArray& answer)
{
    message(PetErrorText(AnswerErrorCode(answer)));
    CardStep = 0;
    petSend(PetReset());
}

void CardController::pollPresence()
{
    // A command still under way (the intake after a start) is finished first; the card waits
    // for the next poll.
    if (!port_ || !port_->isOpen() || ackState != 0 || !port_->dsr())
        return;
    log(QStringLiteral("DSR on"));
    presence_->stop();
    removal_->start(second());
    CardStep = 4;
    petSend(PetRead());
}

void CardController::pollRemoval()
{
    if (port_ && port_->isOpen() && port_->dsr())
        return;
    log(QStringLiteral("DSR off"));
    removal_->stop();
    presence_->start(second());
}

void CardController::petRead(const QByteArray& answer)
{
    // The read is done; later answers belong to other commands.
    CardStep = 0;
    const bool carriesData = answer.size() >= 17 && answer.at(6) == '1';
    bool known = false;
    if (carriesData) {
        cardNumber = QString::fromLatin1(answer.mid(7, 5));
        cardIssueCount = answer.mid(12, 2).toInt();
        CardLine = answer.mid(14, 2).toInt() + 1;
        const Owner owner = cardOwner(cardNumber);
        if (owner == Owner::Refused) {
            petSend(PetEject());
            CardVerified = false;
            return;
        }
        known = owner == Owner::Known;
    }
    if (!known) {
        NewCard = true;
        PrintLine = 1;
        CardVerified = true;
        committed_.reset();
        log(QStringLiteral("blank card"));
        return;
    }
    if (CardLine >= 27) {
        petSend(PetEject());
        CardVerified = false;
        message(kNewCardPlease);
    } else if (cardIssueCount < issueCount(cardNumber)) {
        petSend(PetEject());
        CardVerified = false;
        message(kReissued);
    } else {
        CardVerified = true;
        NewCard = false;
        PrintLine = 6;
        committed_.reset();
        log(QStringLiteral("card ") + cardNumber);
    }
}

void CardController::petUpdate()
{
    CardVerified = false;
    const QString gono = committed_->gono;
    if (NewCard) {
        if (!raiseIssueCount(gono)) {
            clearFlags();
            return;
        }
        CardLine = 5;
        cardNumber = gono;
    } else if (cardNumber != gono) {
        petSend(PetEject());
        clearFlags();
        message(kOtherNumber);
        return;
    }
    header_ = committedHeader();
    entry_ = committedEntry();
    CardStep = 5;
    petSend(PetWrite("1", cardNumber, header_.issueCount, CardLine));
}

void CardController::petPrintNext()
{
    if (PrintLine >= 1 && PrintLine <= 5) {
        petSend(PetPrintHeader(PrintLine - 1, header_));
    } else if (PrintLine == 6) {
        petSend(PetPrintEntry(CardLine, entry_));
        clearFlags();
        CardStep = 0;
    }
    ++PrintLine;
}

// --- KB101S terminal -----------------------------------------------------------------------

void CardController::kbByte(char b)
{
    if (b == STX) {
        rx_ = QByteArray(1, STX);
        return;
    }
    if (rx_.isEmpty())
        return;
    const QByteArray answer = collect(b, b == ETX);
    if (!answer.isEmpty())
        kbAnswer(answer);
}

void CardController::kbAnswer(const QByteArray& answer)
{
    answerTimer_->stop();
    if (answer.size() < 3)
        return;
    if (answer.at(1) != 'P') {
        const bool waitingOrGivingBack = CardStep == 0 || CardStep == 3;
        send(KbEject());
        CardStep = waitingOrGivingBack ? 3 : 0;
        message(KbErrorText(AnswerErrorCode(answer)));
        return;
    }
    switch (CardStep) {
    case 0: {
        if (answer == QByteArray("\002P6100\003")) {
            send(KbContinue());
            break;
        }
        const QByteArray status = answer.mid(2, 4);
        if (status == "3000" || status == "6002") {
            if (answer == QByteArray("\002P6002\003")) {
                NewCard = true;
                CardVerified = true;
                committed_.reset();
                kbCardData_.clear();
            } else {
                NewCard = false;
                kbCardData_ = answer.mid(6, 10);
            }
            CardStep = 2;
            send(KbRead());
        } else if (status == "1402") {
            QTimer::singleShot(second(), this, &CardController::kbWaitAgain);
        }
        break;
    }
    case 2:
        if (!NewCard)
            kbCardRead();
        break;
    case 1:
    case 4:
        kbPrintNext();
        break;
    case 3:
        CardVerified = false;
        QTimer::singleShot(second(), this, &CardController::kbWaitAgain);
        break;
    default:
        break;
    }
}

void CardController::kbWaitAgain()
{
    if (!port_ || !port_->isOpen() || kind_ != Kind::Kb)
        return;
    CardStep = 0;
    send(KbWaitCard());
}

void CardController::kbGiveBack()
{
    CardStep = 3;
    send(KbEject());
}

void CardController::kbCardRead()
{
    cardNumber = QString::fromLatin1(kbCardData_.mid(1, 5));
    cardIssueCount = kbCardData_.mid(6, 2).toInt();
    CardLine = kbCardData_.mid(8, 2).toInt() + 1;
    QString refusal;
    const Owner owner = cardOwner(cardNumber);
    if (owner == Owner::Refused) {
        CardVerified = false;
        kbGiveBack();
        return;
    }
    if (owner == Owner::Unknown)
        refusal = QStringLiteral("고객이 등록되어 있지 않은 카드입니다.");
    else if (CardLine >= 26)
        refusal = kNewCardPlease;
    else if (cardIssueCount < issueCount(cardNumber))
        refusal = kReissued;
    if (!refusal.isEmpty()) {
        CardVerified = false;
        kbGiveBack();
        message(refusal);
        return;
    }
    CardVerified = true;
    committed_.reset();
    log(QStringLiteral("card ") + cardNumber);
}

void CardController::kbUpdate()
{
    CardVerified = false;
    PrintLine = 1;
    const QString gono = committed_->gono;
    if (NewCard) {
        if (!raiseIssueCount(gono)) {
            clearFlags();
            return;
        }
        CardLine = 5;
        cardNumber = gono;
        CardStep = 1;
    } else if (cardNumber != gono) {
        clearFlags();
        kbGiveBack();
        message(kOtherNumber);
        return;
    } else {
        CardStep = 4;
    }
    header_ = committedHeader();
    entry_ = committedEntry();
    NewCard = false;
    committed_.reset();
    send(KbWrite(cardNumber, header_.issueCount, CardLine));
    answerTimer_->start(answerTimeout());
}

void CardController::kbPrintNext()
{
    if (CardStep == 1 && PrintLine <= 5)
        send(KbPrintHeader(PrintLine - 1, header_));
    else if (PrintLine == (CardStep == 1 ? 6 : 1))
        send(KbPrintEntry(CardLine, entry_));
    else {
        kbGiveBack();
        return;
    }
    ++PrintLine;
    answerTimer_->start(answerTimeout());
}

// --- TP3700 card printer -------------------------------------------------------------------

void CardController::startPrinter()
{
    if (!printer_) {
        printer_ = new CardPrinter(portFactory()(), this);
        connect(printer_, &CardPrinter::traffic, this, &CardController::log);
    }
    screen_.enableCardButtons(true);
    const int portNumber = PortNumber(settings::setupText(QStringLiteral("Port")));
    if (portNumber == 0) {
        screen_.enableCardButtons(false);
        // Said once: closing the message activates the screen again.
        printerRefused_ = true;
        message(QStringLiteral("포트설정을 정확히 하세요"));
        return;
    }
    const int opened = printer_->PortOpen(this, portNumber);
    printerOpen_ = opened == PrinterOk;
    log(QStringLiteral("PortOpen %1").arg(opened));
    log(QStringLiteral("SetInitial %1").arg(printer_->SetInitial({0, 1, 1, Now()})));
    log(QStringLiteral("CheckTerminal %1").arg(printer_->CheckTerminal()));
}

bool CardController::event(QEvent* e)
{
    if (e->type() != CardPrinterEvent::eventType())
        return QObject::event(e);
    const auto* printerEvent_ = static_cast<CardPrinterEvent*>(e);
    printerEvent(printerEvent_->code, printerEvent_->value);
    return true;
}

void CardController::bringToFront()
{
    if (screen_.window) {
        screen_.window->raise();
        screen_.window->activateWindow();
    }
}

void CardController::printerEvent(int code, const QVariant& value)
{
    switch (code) {
    case PrinterAnswerI: {
        // A blank card: it is ours to issue only on a printer set up for this shop.
        const int id = value.toInt();
        if (id == 1) {
            NewCard = true;
            CardVerified = true;
            committed_.reset();
            bringToFront();
        } else {
            printerGiveBack();
            message(QStringLiteral("단말기 ID[%1] 와 설정된 ID[1]가 다릅니다.").arg(id));
        }
        break;
    }
    case PrinterCardRead:
    case PrinterCardReadR: {
        const auto card = value.value<CardRecord>();
        bringToFront();
        CardVerified = true;
        NewCard = false;
        committed_.reset();
        cardNumber = QStringLiteral("%1").arg(card.cardNumber, 5, 10, QLatin1Char('0'));
        cardIssueCount = card.issueDigit;
        CardLine = std::max(card.line + 1, 6);
        const Owner owner = cardOwner(cardNumber);
        if (owner == Owner::Refused) {
            CardVerified = false;
            printerGiveBack();
        } else if (owner == Owner::Unknown) {
            CardVerified = false;
            printerGiveBack();
            message(QStringLiteral("고객번호[%1]을 찾을 수 없습니다.").arg(cardNumber));
        } else if (issueCount(cardNumber) % 10 != card.issueDigit) {
            CardVerified = false;
            printerGiveBack();
            message(kReissued);
        }
        break;
    }
    case PrinterIdentifier:
        printer_->ShowLCD(WansungToJohab(QStringLiteral("  판매자 전화")), sellerTelephone().toLatin1());
        break;
    case PrinterIssued:
        CardLine = 6;
        printerTransactionLine();
        break;
    case PrinterPrinted:
        printerGiveBack();
        break;
    case PrinterError:
        message(printerErrorText(value.toString()));
        printer_->Buzzer(2);
        break;
    default:
        break;
    }
}

QString CardController::sellerTelephone()
{
    const QString maker = IniFile(homeFile(QStringLiteral("Kelda.ini")))
                              .readString(QStringLiteral("Maker"), QStringLiteral("Tel"), QStringLiteral("1588-0857"));
    return IniFile(homeFile(QStringLiteral("SaleInfo.ini"))).readString(QStringLiteral("SalesInfo"), QStringLiteral("Tel"), maker);
}

void CardController::printerGiveBack()
{
    if (printer_)
        log(QStringLiteral("Eject %1").arg(printer_->Eject()));
}

void CardController::printerUpdate()
{
    entry_ = committedEntry();
    const QString gono = committed_->gono;
    if (NewCard) {
        if (!raiseIssueCount(gono)) {
            clearFlags();
            return;
        }
        const int issues = issueCount(gono);
        const QByteArray rule(49, '=');
        IssueRecord issue;
        issue.kind = 1;
        issue.issueDigit = quint8(issues % 10);
        issue.cardNumber = gono.toUInt();
        issue.amount = quint32(std::max(0.0, entry_.balance));
        issue.headers = {cp949::encode(QStringLiteral("회원번호: %1                       ( %2 )")
                                           .arg(gono.toInt(), 5, 10, QLatin1Char('0'))
                                           .arg(issues)),
                         cp949::encode(QStringLiteral("회원성명: ") + committedHeader().name),
                         cp949::encode(settings::setupText(QStringLiteral("Title"))), rule,
                         cp949::encode(QStringLiteral(" 월일 구분      금 액         적 립        누계")), rule};
        log(QStringLiteral("IssueCard %1").arg(printer_->IssueCard(issue)));
    } else if (cardNumber.toInt() != gono.toInt()) {
        printerGiveBack();
        message(kOtherNumber);
    } else {
        printerTransactionLine();
    }
    clearFlags();
}

void CardController::printerTransactionLine()
{
    const auto amount = [](double v) { return FormatFloat(QStringLiteral("##,###,##0"), v); };
    const QString text = QStringLiteral(" ") + entry_.monthDay + entry_.kindText
                         + QString::asprintf(" %11s  %11s  %11s", qPrintable(amount(entry_.amount)),
                                             qPrintable(amount(entry_.points)), qPrintable(amount(entry_.balance)));
    PrintRecord record{quint8(CardLine), quint32(std::max(0.0, entry_.balance)), cp949::encode(text)};
    const int result = printer_->PrintCard(1, record);
    log(QStringLiteral("PrintCard %1").arg(result));
    if (result != 0)
        printerGiveBack();
}

} // namespace kelda::ui
