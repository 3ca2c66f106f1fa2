/*
 * Builds the card printer's command frames, sends them through the CardPort and turns the answers
 * into events. An operation returns as soon as its frame is handed over; its outcome comes later
 * through OnReceive, which collects a frame, acknowledges it and passes its text to answer().
 * IssueCard and PrintCard leave their record and a name in pending_, so that a later "W" can be
 * reported as that card issued or printed. The settings from SetInitial fix the card number's
 * width for issuing and reading alike, so they have to be set before either.
 */
#include "devices/card_printer.h"

#include "devices/card_frames.h"
#include "text/cp949.h"
#include "text/text_utils.h"

#include <QCoreApplication>

namespace kelda::devices {

namespace {

// Answers are short; anything longer is noise that must not grow without end.
constexpr int kLongestAnswer = 512;

// Pads with zeros but never cuts: 42 at width 7 gives "0000042", while a longer value would shift
// the fields behind it. issueCommand therefore checks the card number and the amount first.
QByteArray digits(quint32 value, int width)
{
    return QByteArray::number(value).rightJustified(width, '0');
}

// The text cut to width bytes, or to width - 1 bytes and ">" when the cut would split a
// two-byte character; a shorter text is padded with blanks.
QByteArray fitText(const QByteArray& text, int width)
{
    if (text.size() <= width)
        return text + QByteArray(width - text.size(), ' ');
    const QByteArray cut = cp949::cutBytes(text, width);
    if (cut.size() == width)
        return cut;
    // If a two-byte character lies on bytes 25 and 26 of a text cut to 25, 24 bytes remain and ">"
    // fills the last place.
    return text.left(width - 1) + '>';
}

QString logLine(const char* direction, const QByteArray& bytes)
{
    return QStringLiteral("%1 %2").arg(QLatin1String(direction), QString::fromLatin1(bytes.toHex(' ')));
}

} // namespace

CardPrinterEvent::CardPrinterEvent(int code, QVariant value)
    : QEvent(eventType())
    , code(code)
    , value(std::move(value))
{
}

// Registered once, on first use. Qt takes the number as a wish and gives another if it is in use,
// so a receiver must compare with eventType(), not with the number.
QEvent::Type CardPrinterEvent::eventType()
{
    // The window message of the printer component, 4724, above the user range.
    static const auto type = QEvent::Type(QEvent::registerEventType(QEvent::User + 4724));
    return type;
}

CardPrinter::CardPrinter(CardPort* port, QObject* parent)
    : QObject(parent)
    , port_(port)
{
    port_->setParent(this);
    connect(port_, &CardPort::received, this, [this] { OnReceive(port_->readAll()); });
}

// The port is a child object and is deleted only in the QObject base destructor, so it still
// exists here.
CardPrinter::~CardPrinter() { port_->close(); }

int CardPrinter::PortOpen(QObject* window, int portNumber)
{
    // Set before any check, so events go to the latest caller even if the port was already open.
    window_ = window;
    if (portNumber == 0)
        return PrinterNoPort;
    if (port_->isOpen())
        return PrinterOk;
    return port_->open(SerialPortPath(portNumber), SerialFraming{}) ? PrinterOk : PrinterPortFailed;
}

int CardPrinter::PortClose()
{
    port_->close();
    return port_->isOpen() ? PrinterPortFailed : PrinterOk;
}

int CardPrinter::SetInitial(const PrinterSettings& settings)
{
    settings_ = settings;
    return PrinterOk;
}

int CardPrinter::CheckTerminal() { return send(frame("O")) ? PrinterOk : PrinterPortFailed; }

int CardPrinter::Eject() { return send(frame("X")) ? PrinterOk : PrinterPortFailed; }

int CardPrinter::Buzzer(int count)
{
    if (count < 1 || count > 9)
        return PrinterBadBuzzerCount;
    return send(frame("F" + QByteArray::number(count))) ? PrinterOk : PrinterPortFailed;
}

QByteArray CardPrinter::greeting()
{
    return QByteArray("  KELDA MEMBERSHIP CARD").leftJustified(30, ' ');
}

int CardPrinter::ShowLCD(const QByteArray& first, const QByteArray& second)
{
    QByteArray text;
    // The second text starts at byte 16 because the first is padded to 15; a longer first text is
    // not cut and would push it along.
    if (first.isEmpty() && second.isEmpty())
        text = greeting();
    else
        text = (first.leftJustified(15, ' ') + second).leftJustified(30, ' ');
    return send(frame("C" + text)) ? PrinterOk : PrinterPortFailed;
}

QByteArray CardPrinter::issueCommand(const IssueRecord& record, int* result) const
{
    *result = PrinterOk;
    // The first check that fails decides the code. With idMode 0 the number 12345678 has eight
    // digits against a width of 7 and gives PrinterNumberTooLong.
    if (record.kind == 3)
        *result = PrinterMarkCard;
    else if (record.kind != 1)
        *result = PrinterBadCardKind;
    else if (record.issueDigit > 9)
        *result = PrinterBadIssueDigit;
    else if (QByteArray::number(record.cardNumber).size() > (settings_.idMode == 1 ? 9 : 7))
        *result = PrinterNumberTooLong;
    else if (QByteArray::number(record.amount).size() > 8)
        *result = PrinterAmountTooLong;
    if (*result != PrinterOk)
        return {};
    QByteArray block;
    for (int i = 0; i < 6; ++i) {
        // With a first text of 60 bytes no blanks are added; a second of 10 bytes then ends at 70
        // and is padded to 100, so the third is back on its own stretch.
        block += record.headers[i];
        // Each text starts on its own 50-byte stretch unless the one before ran over it.
        if (block.size() < (i + 1) * 50)
            block += QByteArray((i + 1) * 50 - block.size(), ' ');
    }
    // Digit 0, terminal 1, number 1234567 and amount 500 give "I10", "001", "1234567", "06" and
    // "00000500" before the texts. The conversion to Johab comes last, so the 50-byte stretches
    // are counted in CP949 bytes.
    return "I1" + QByteArray::number(record.issueDigit) + digits(settings_.terminal, 3)
           + digits(record.cardNumber, settings_.idMode == 1 ? 9 : 7) + "06" + digits(record.amount, 8)
           + WansungToJohab(block);
}

QByteArray CardPrinter::printCommand(const PrintRecord& record, PrintRecord* printed, int* result) const
{
    *result = PrinterOk;
    if (settings_.printMode != 1 && settings_.printMode != 2)
        *result = PrinterBadPrintMode;
    else if (record.line < 6)
        *result = PrinterLineTooLow;
    else if (QByteArray::number(record.amount).size() > 8)
        *result = PrinterAmountTooLong;
    if (*result != PrinterOk)
        return {};
    int line = 0;
    QByteArray text;
    if (settings_.printMode == 1) {
        line = record.line + 2;
        text = fitText(record.text, 50);
    } else {
        line = record.line > 7 ? record.line + 1 : 8;
        const QByteArray half = fitText(record.text, 25);
        const QByteArray blanks(25, ' ');
        text = line % 2 ? blanks + half : half + blanks;
    }
    *printed = record;
    // The caller gets the line as it was sent, so the later PrinterPrinted event names the line on
    // the card and not the one asked for.
    printed->line = quint8(line);
    return "P" + digits(quint32(line), 2) + digits(record.amount, 8) + WansungToJohab(text);
}

int CardPrinter::IssueCard(const IssueRecord& record)
{
    int result = PrinterOk;
    const QByteArray command = issueCommand(record, &result);
    if (result != PrinterOk)
        return result;
    // The answer brings only a status letter, so the record is kept here for the event. A refused
    // record has returned before this and leaves an operation under way untouched.
    issue_ = record;
    pending_ = QStringLiteral("ISSUE");
    return send(frame(command)) ? PrinterOk : PrinterPortFailed;
}

int CardPrinter::PrintCard(int kind, const PrintRecord& record)
{
    if (kind == 3)
        return PrinterMarkCard;
    // Other kinds return PrinterOk with nothing sent, so no PrinterPrinted event follows.
    if (kind != 1)
        return PrinterOk;
    int result = PrinterOk;
    PrintRecord printed;
    const QByteArray command = printCommand(record, &printed, &result);
    if (result != PrinterOk)
        return result;
    print_ = printed;
    pending_ = QStringLiteral("NORMALPRINT");
    return send(frame(command)) ? PrinterOk : PrinterPortFailed;
}

// Cut to 15 characters, while the PrinterIdentifier event gives the full length, which may be
// larger.
QString CardPrinter::ReadIdentifier() const { return identifier_.left(15); }

QByteArray CardPrinter::frame(const QByteArray& command)
{
    // The check byte covers the STX too: for "X" it is 02 ^ 58 ^ 03 = 59 in hex.
    QByteArray bytes = STX + command + ETX;
    char check = 0;
    for (char b : bytes)
        check ^= b;
    return bytes + check;
}

bool CardPrinter::send(const QByteArray& bytes)
{
    emit traffic(logLine(">", bytes));
    return port_->write(bytes);
}

void CardPrinter::OnReceive(const QByteArray& bytes)
{
    if (!bytes.isEmpty())
        emit traffic(logLine("<", bytes));
    for (char b : bytes) {
        // A lone ACK or SI stays collected until the next byte arrives and is dropped then. An STX
        // within a frame does not start a new one, since the check byte may have that value.
        const bool stale = !collected_.isEmpty()
                           && (collected_.front() == ACK || collected_.front() == SI
                               // noise before a frame must not hide the frame behind it
                               || (collected_.front() != STX && b == STX) || collected_.size() >= kLongestAnswer);
        if (stale)
            collected_.clear();
        collected_ += b;
        // The frame ends one byte after the ETX, with the check byte. Five bytes, STX "oW" ETX and
        // check, leave the two characters "oW".
        if (collected_.size() >= 3 && collected_.front() == STX && collected_.at(collected_.size() - 2) == ETX) {
            const QByteArray text = collected_.mid(1, collected_.size() - 3);
            // Emptied before anything is sent or posted, as both emit signals whose listeners run
            // at once.
            collected_.clear();
            send(QByteArray(1, ACK));
            answer(text);
        }
    }
}

void CardPrinter::answer(const QByteArray& text)
{
    if (text.isEmpty())
        return;
    const char kind = text.front();
    const QByteArray body = text.mid(1);
    const char first = body.isEmpty() ? '\0' : body.front();
    switch (kind) {
    case 'e':
        // Any error ends the pending operation, even one whose letter is not reported, so a later
        // "W" is not taken for its success.
        pending_.clear();
        if ((first >= 'a' && first <= 'm') || first == 'q' || first == 'v')
            post(PrinterError, QString(QLatin1Char(first)));
        break;
    case 'g':
    case 'r':
        readCard(kind, body);
        break;
    case 'i':
        pending_.clear();
        post(PrinterAnswerI, body.left(5).trimmed().toInt());
        break;
    case 'j':
        post(PrinterAnswerJ, 0);
        break;
    case 'o':
        // "W" means what pending_ says; once that is cleared, a second "W" is a plain status.
        if (first == 'W') {
            if (pending_ == QLatin1String("ISSUE"))
                post(PrinterIssued, QVariant::fromValue(issue_));
            else if (pending_ == QLatin1String("NORMALPRINT"))
                post(PrinterPrinted, QVariant::fromValue(print_));
            else
                post(PrinterStatus, QStringLiteral("W"));
            pending_.clear();
        } else if (first && QByteArray("CPQRUVX").contains(first)) {
            post(PrinterStatus, QString(QLatin1Char(first)));
        }
        break;
    case 'q':
        identifier_ = QString::fromLatin1(body).remove(QLatin1Char(' '));
        post(PrinterIdentifier, int(identifier_.size()));
        break;
    case 's':
        post(PrinterAnswerS, 0);
        break;
    default:
        break;
    }
}

void CardPrinter::readCard(char kind, const QByteArray& body)
{
    const bool long_ = settings_.idMode == 1;
    if (body.size() != (long_ ? 26 : 24)) {
        post(PrinterError, QStringLiteral("F"));
        send(frame("X"));
        return;
    }
    CardRecord card;
    if (body.at(0) == '1' || body.at(0) == '3') {
        card.kind = quint8(body.at(0) - '0');
    } else {
        post(PrinterError, QStringLiteral("G"));
        send(frame("X"));
        return;
    }
    card.issueDigit = quint8(body.mid(1, 1).toUInt());
    // 1-based character positions: number 8..14 (or 8..16), line the next two, amount the rest.
    const int numberLength = long_ ? 9 : 7;
    card.cardNumber = body.mid(7, numberLength).toUInt();
    // The card's line field is four higher than the line reported: "12" gives 8.
    card.line = body.mid(7 + numberLength, 2).toInt() - 4;
    card.amount = body.mid(9 + numberLength, 8).toUInt();
    post(kind == 'g' ? PrinterCardRead : PrinterCardReadR, QVariant::fromValue(card));
}

// Listeners of answered run at once, the window later from its event queue, which takes ownership
// of the event. A window destroyed meanwhile has turned window_ null.
void CardPrinter::post(int code, const QVariant& value)
{
    emit traffic(QStringLiteral("event %1 %2").arg(code).arg(value.toString()));
    emit answered(code, value);
    if (window_)
        QCoreApplication::postEvent(window_, new CardPrinterEvent(code, value));
}

} // namespace kelda::devices
