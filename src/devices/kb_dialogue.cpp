/*
 * Runs the card conversation as a state machine driven by the terminal's answers. byte() collects
 * a frame and answer() acts on it by CardStep: 0 waits for a card, 2 reads it, 1 and 4 print on a
 * new or a known card, 3 gives it back. A known card is checked in owned(), a new one is accepted
 * straight away; either sets CardVerified, which write() requires and uses up.
 */
#include "devices/kb_dialogue.h"

#include <utility>

namespace kelda::devices {

namespace {

constexpr int kLongestAnswer = 512;

} // namespace

CardReply KbDialogue::start()
{
    forgetCard();
    waiting_ = false;
    state_.CardStep = 0;
    rx_.clear();
    // The terminal is reset with the PET terminal's reset frame.
    send(PetReset());
    return take();
}

void KbDialogue::byte(char b)
{
    // An STX always starts afresh, so the rest of a broken-off frame is not joined to the next
    // one. Bytes outside a frame are dropped.
    if (b == STX) {
        rx_ = QByteArray(1, STX);
        return;
    }
    if (rx_.isEmpty())
        return;
    rx_ += b;
    if (b == ETX)
        answer(std::exchange(rx_, {}));
    else if (rx_.size() > kLongestAnswer)
        rx_.clear();
}

void KbDialogue::answer(const QByteArray& answer)
{
    act(CardAction::StopAnswerTimer);
    // With three bytes, at(1) is a character of the text and not the ETX.
    if (answer.size() < 3)
        return;
    if (answer.at(1) != 'P') {
        // The card is ejected in either case. From 0 or 3 the answer to that eject counts as a
        // give-back and starts the one-second wait; from a read or print step it is handled as a
        // status in step 0.
        const bool waitingOrGivingBack = state_.CardStep == 0 || state_.CardStep == 3;
        send(KbEject());
        state_.CardStep = waitingOrGivingBack ? 3 : 0;
        show(KbErrorText(AnswerErrorCode(answer)));
        return;
    }
    switch (state_.CardStep) {
    case 0: {
        if (answer == QByteArray("\002P6100\003")) {
            send(KbContinue());
            break;
        }
        const QByteArray status = answer.mid(2, 4);
        if (status == "3000" || status == "6002") {
            // Only the bare frame means a new card. The same status with more text behind it is
            // treated as a known card, whose ten-character record follows the status.
            if (answer == QByteArray("\002P6002\003")) {
                state_.NewCard = true;
                state_.CardVerified = true;
                cardData_.clear();
            } else {
                state_.NewCard = false;
                cardData_ = answer.mid(6, 10);
            }
            state_.CardStep = 2;
            send(KbRead());
        } else if (status == "1402") {
            waitASecond();
        }
        break;
    }
    case 2:
        // A new card has no record to evaluate; it is already verified and waits for write().
        if (!state_.NewCard)
            cardRead();
        break;
    case 1:
    case 4:
        printNext();
        break;
    case 3:
        state_.CardVerified = false;
        waitASecond();
        break;
    default:
        break;
    }
}

void KbDialogue::waitASecond()
{
    waiting_ = true;
    act(CardAction::StartSecond);
}

CardReply KbDialogue::secondPassed(bool)
{
    act(CardAction::StopSecond);
    // The flag is used up here, so a tick nobody asked for sends nothing.
    if (std::exchange(waiting_, false)) {
        state_.CardStep = 0;
        send(KbWaitCard());
    }
    return take();
}

void KbDialogue::cardBack()
{
    state_.CardStep = 3;
    send(KbEject());
}

void KbDialogue::cardRead()
{
    state_.cardNumber = QString::fromLatin1(cardData_.mid(1, 5));
    state_.cardIssueCount = cardData_.mid(6, 2).toInt();
    state_.CardLine = cardData_.mid(8, 2).toInt() + 1;
    askOwner({state_.cardNumber, state_.cardIssueCount, state_.CardLine});
}

void KbDialogue::owned(const CardOwner& owner)
{
    QString refusal;
    if (owner.standing == CardOwner::Unknown)
        refusal = QStringLiteral("고객이 등록되어 있지 않은 카드입니다.");
    else if (state_.CardLine >= 26)
        refusal = NewCardPleaseText();
    else if (state_.cardIssueCount < owner.issueCount)
        refusal = ReissuedCardText();
    // A refused owner gets the card back without a text, even if one was chosen above.
    if (owner.standing == CardOwner::Refused) {
        state_.CardVerified = false;
        cardBack();
    } else if (!refusal.isEmpty()) {
        state_.CardVerified = false;
        cardBack();
        show(refusal);
    } else {
        state_.CardVerified = true;
        note(QStringLiteral("card ") + state_.cardNumber);
    }
}

CardReply KbDialogue::write(const CardWrite& transaction)
{
    if (!state_.CardVerified)
        return {};
    // Cleared at once, so a second write sends nothing until a card has been verified again.
    state_.CardVerified = false;
    state_.PrintLine = 1;
    if (state_.NewCard) {
        state_.CardLine = 5;
        state_.cardNumber = transaction.gono;
        state_.CardStep = 1;
    } else if (state_.cardNumber != transaction.gono) {
        clearFlags();
        cardBack();
        show(OtherCardNumberText());
        return take();
    } else {
        state_.CardStep = 4;
    }
    header_ = HeaderOf(state_.cardNumber, transaction);
    entry_ = EntryOf(transaction);
    state_.NewCard = false;
    send(KbWrite(state_.cardNumber, header_.issueCount, state_.CardLine));
    act(CardAction::StartAnswerTimer);
    return take();
}

// A new card gets the five header lines before its transaction line (CardStep 1), a known card
// the transaction line only (CardStep 4); then the card goes back.
void KbDialogue::printNext()
{
    if (state_.CardStep == 1 && state_.PrintLine <= 5) {
        send(KbPrintHeader(state_.PrintLine - 1, header_));
    } else if (state_.PrintLine == (state_.CardStep == 1 ? 6 : 1)) {
        send(KbPrintEntry(state_.CardLine, entry_));
    } else {
        cardBack();
        return;
    }
    ++state_.PrintLine;
    act(CardAction::StartAnswerTimer);
}

CardReply KbDialogue::readAgain()
{
    forgetCard();
    rx_.clear();
    // A verified card stays ready for its transaction, so step and terminal are left alone.
    if (!state_.CardVerified) {
        state_.CardStep = 0;
        send(KbWaitCard());
    }
    return take();
}

CardReply KbDialogue::giveBack()
{
    forgetCard();
    rx_.clear();
    cardBack();
    return take();
}

CardReply KbDialogue::answerTimedOut()
{
    note(QStringLiteral("! no answer"));
    forgetCard();
    rx_.clear();
    state_.CardStep = 0;
    clearFlags();
    // The terminal is left where it stopped: it is told to wait for a card again.
    send(KbWaitCard());
    show(NoAnswerText());
    return take();
}

CardReply KbDialogue::closing()
{
    send(KbClose());
    return take();
}

CardReply KbDialogue::portLost()
{
    forgetCard();
    // Nothing is sent, as the port is gone. With the flag and both timers off, a late tick cannot
    // start a new wait for a card.
    waiting_ = false;
    act(CardAction::StopSecond);
    act(CardAction::StopAnswerTimer);
    rx_.clear();
    state_.CardStep = 0;
    clearFlags();
    return take();
}

} // namespace kelda::devices
