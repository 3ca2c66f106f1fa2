#include "devices/printer_dialogue.h"

#include "devices/card_printer.h"
#include "text/clock.h"
#include "text/cp949.h"
#include "text/format_float.h"
#include "text/text_utils.h"

#include <algorithm>
#include <functional>

namespace kelda::devices {

namespace {

// The driver's port: what it writes becomes the dialogue's frames; the owner holds the real one.
class Outbox : public CardPort {
public:
    explicit Outbox(std::function<void(const QByteArray&)> sink) : sink_(std::move(sink)) {}
    bool open(const QString&, const SerialFraming&) override { return true; }
    void close() override {}
    bool isOpen() const override { return true; }
    bool write(const QByteArray& bytes) override
    {
        sink_(bytes);
        return true;
    }
    QByteArray readAll() override { return {}; }
    bool dsr() const override { return false; }

private:
    std::function<void(const QByteArray&)> sink_;
};

} // namespace

PrinterDialogue::PrinterDialogue(QString sellerTelephone)
    : printer_(std::make_unique<CardPrinter>(new Outbox([this](const QByteArray& bytes) { send(bytes); })))
    , telephone_(std::move(sellerTelephone))
{
    QObject::connect(printer_.get(), &CardPrinter::answered, printer_.get(),
                     [this](int code, const QVariant& value) { events_.append({code, value}); });
}

PrinterDialogue::~PrinterDialogue() = default;

CardReply PrinterDialogue::start()
{
    note(QStringLiteral("SetInitial %1").arg(printer_->SetInitial({0, 1, 1, Now()})));
    note(QStringLiteral("CheckTerminal %1").arg(printer_->CheckTerminal()));
    return take();
}

CardReply PrinterDialogue::received(const QByteArray& bytes)
{
    printer_->OnReceive(bytes);
    run();
    return take();
}

// Handles the events in order until one needs to know whose a card is.
void PrinterDialogue::run()
{
    while (!identifying_ && !events_.isEmpty()) {
        const auto [code, value] = events_.takeFirst();
        event(code, value);
    }
}

void PrinterDialogue::event(int code, const QVariant& value)
{
    note(QStringLiteral("event %1 %2").arg(code).arg(value.toString()));
    switch (code) {
    case PrinterAnswerI: {
        // A blank card: it is ours to issue only on a printer set up for this shop.
        const int id = value.toInt();
        if (id == 1) {
            state_.NewCard = true;
            state_.CardVerified = true;
            act(CardAction::BringToFront);
        } else {
            cardBack();
            show(QStringLiteral("단말기 ID[%1] 와 설정된 ID[1]가 다릅니다.").arg(id));
        }
        break;
    }
    case PrinterCardRead:
    case PrinterCardReadR: {
        const auto card = value.value<CardRecord>();
        act(CardAction::BringToFront);
        state_.CardVerified = true;
        state_.NewCard = false;
        state_.cardNumber = QStringLiteral("%1").arg(card.cardNumber, 5, 10, QLatin1Char('0'));
        state_.cardIssueCount = card.issueDigit;
        state_.CardLine = std::max(card.line + 1, 6);
        askOwner({state_.cardNumber, state_.cardIssueCount, state_.CardLine});
        break;
    }
    case PrinterIdentifier:
        printer_->ShowLCD(WansungToJohab(QStringLiteral("  판매자 전화")), telephone_.toLatin1());
        break;
    case PrinterIssued:
        state_.CardLine = 6;
        transactionLine();
        break;
    case PrinterPrinted:
        cardBack();
        break;
    case PrinterError:
        show(PrinterErrorText(value.toString()));
        printer_->Buzzer(2);
        break;
    default:
        break;
    }
}

CardReply PrinterDialogue::identified(const CardOwner& owner)
{
    if (!identifying_)
        return {};
    identifying_ = false;
    if (owner.standing == CardOwner::Refused) {
        state_.CardVerified = false;
        cardBack();
    } else if (owner.standing == CardOwner::Unknown) {
        state_.CardVerified = false;
        cardBack();
        show(QStringLiteral("고객번호[%1]을 찾을 수 없습니다.").arg(state_.cardNumber));
    } else if (owner.issueCount % 10 != state_.cardIssueCount) {
        // The card keeps the issue count's last digit.
        state_.CardVerified = false;
        cardBack();
        show(ReissuedCardText());
    }
    run();
    return take();
}

void PrinterDialogue::cardBack() { note(QStringLiteral("Eject %1").arg(printer_->Eject())); }

CardReply PrinterDialogue::write(const CardWrite& transaction)
{
    if (!state_.CardVerified)
        return {};
    entry_ = EntryOf(transaction);
    const QString& gono = transaction.gono;
    if (state_.NewCard) {
        const QByteArray rule(49, '=');
        IssueRecord issue;
        issue.kind = 1;
        issue.issueDigit = quint8(transaction.issueCount % 10);
        issue.cardNumber = gono.toUInt();
        issue.amount = quint32(std::max(0.0, entry_.balance));
        issue.headers = {cp949::encode(QStringLiteral("회원번호: %1                       ( %2 )")
                                           .arg(gono.toInt(), 5, 10, QLatin1Char('0'))
                                           .arg(transaction.issueCount)),
                         cp949::encode(QStringLiteral("회원성명: ") + transaction.name),
                         cp949::encode(transaction.title), rule,
                         cp949::encode(QStringLiteral(" 월일 구분      금 액         적 립        누계")), rule};
        note(QStringLiteral("IssueCard %1").arg(printer_->IssueCard(issue)));
    } else if (state_.cardNumber.toInt() != gono.toInt()) {
        cardBack();
        show(OtherCardNumberText());
    } else {
        transactionLine();
    }
    clearFlags();
    return take();
}

void PrinterDialogue::transactionLine()
{
    const auto amount = [](double v) { return FormatFloat(QStringLiteral("##,###,##0"), v); };
    const QString text = QStringLiteral(" ") + entry_.monthDay + entry_.kindText
                         + QString::asprintf(" %11s  %11s  %11s", qPrintable(amount(entry_.amount)),
                                             qPrintable(amount(entry_.points)), qPrintable(amount(entry_.balance)));
    PrintRecord record{quint8(state_.CardLine), quint32(std::max(0.0, entry_.balance)), cp949::encode(text)};
    const int result = printer_->PrintCard(1, record);
    note(QStringLiteral("PrintCard %1").arg(result));
    if (result != 0)
        cardBack();
}

CardReply PrinterDialogue::readAgain()
{
    note(QStringLiteral("CheckTerminal %1").arg(printer_->CheckTerminal()));
    return take();
}

CardReply PrinterDialogue::giveBack()
{
    cardBack();
    return take();
}

CardReply PrinterDialogue::portLost()
{
    identifying_ = false;
    events_.clear();
    clearFlags();
    return take();
}

} // namespace kelda::devices
