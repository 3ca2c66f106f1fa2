#include "devices/pet_dialogue.h"

#include <utility>

namespace kelda::devices {

namespace {

// Answers are short; a longer run of bytes is noise.
constexpr int kLongestAnswer = 512;

} // namespace

CardReply PetDialogue::start()
{
    forgetCard();
    poll_ = Poll::Presence;
    act(CardAction::StartSecond);
    state_.CardStep = 0;
    rx_.clear();
    command(PetIntake());
    return take();
}

void PetDialogue::command(const QByteArray& frame)
{
    state_.ackState = 1;
    send(frame);
    act(CardAction::StartAnswerTimer);
}

void PetDialogue::byte(char b)
{
    if (rx_.isEmpty() && b == ACK) {
        answer(QByteArray(1, ACK));
        return;
    }
    if (b == STX) {
        rx_ = QByteArray(1, STX);
        return;
    }
    if (rx_.isEmpty()) {
        // Noise outside a frame counts only where an acknowledgement was due.
        if (state_.ackState == 1)
            answer(QByteArray(1, b));
        return;
    }
    // The check byte after the ETX ends the answer.
    const bool ends = rx_.size() >= 2 && rx_.back() == ETX;
    rx_ += b;
    if (ends)
        answer(std::exchange(rx_, {}));
    else if (rx_.size() > kLongestAnswer)
        rx_.clear();
}

void PetDialogue::answer(const QByteArray& answer)
{
    if (state_.ackState == 1) {
        // Only the acknowledgement is timed: the answer to the intake command may wait for a
        // card to be put in.
        act(CardAction::StopAnswerTimer);
        resetting_ = false;
        if (answer.size() == 1 && answer.front() == ACK) {
            state_.ackState = 2;
            send(QByteArray(1, ENQ));
        } else {
            error(answer);
        }
        return;
    }
    if (state_.ackState != 2)
        return;
    state_.ackState = 0;
    const QByteArray body = answer.mid(1, answer.size() - 2); // the text and ETX, for the check byte
    if (answer.size() < 4 || PetCheckByte(body) != answer.back()) {
        // A damaged answer: the terminal's own text for a wrong check, and a fresh start.
        note(QStringLiteral("! check byte"));
        show(PetErrorText("13"));
        state_.CardStep = 0;
        command(PetReset());
        return;
    }
    if (answer.at(1) != 'P') {
        error(answer);
        return;
    }
    if (state_.CardStep == 4)
        read(answer);
    else if (state_.CardStep == 5)
        printNext();
}

void PetDialogue::error(const QByteArray& answer)
{
    show(PetErrorText(AnswerErrorCode(answer)));
    state_.CardStep = 0;
    command(PetReset());
}

void PetDialogue::read(const QByteArray& answer)
{
    // The read is done; later answers belong to other commands.
    state_.CardStep = 0;
    if (answer.size() < 17 || answer.at(6) != '1') {
        blankCard();
        return;
    }
    state_.cardNumber = QString::fromLatin1(answer.mid(7, 5));
    state_.cardIssueCount = answer.mid(12, 2).toInt();
    state_.CardLine = answer.mid(14, 2).toInt() + 1;
    askOwner({state_.cardNumber, state_.cardIssueCount, state_.CardLine});
}

// A blank card, or one whose number is no customer's: it is issued to the customer the next
// transaction is for.
void PetDialogue::blankCard()
{
    state_.NewCard = true;
    state_.PrintLine = 1;
    state_.CardVerified = true;
    note(QStringLiteral("blank card"));
}

void PetDialogue::owned(const CardOwner& owner)
{
    if (owner.standing == CardOwner::Refused) {
        cardBack();
        state_.CardVerified = false;
    } else if (owner.standing == CardOwner::Unknown) {
        blankCard();
    } else if (state_.CardLine >= 27) {
        cardBack();
        state_.CardVerified = false;
        show(NewCardPleaseText());
    } else if (state_.cardIssueCount < owner.issueCount) {
        cardBack();
        state_.CardVerified = false;
        show(ReissuedCardText());
    } else {
        state_.CardVerified = true;
        state_.NewCard = false;
        state_.PrintLine = 6;
        note(QStringLiteral("card ") + state_.cardNumber);
    }
}

void PetDialogue::cardBack() { command(PetEject()); }

CardReply PetDialogue::write(const CardWrite& transaction)
{
    if (!state_.CardVerified)
        return {};
    state_.CardVerified = false;
    if (state_.NewCard) {
        state_.CardLine = 5;
        state_.cardNumber = transaction.gono;
    } else if (state_.cardNumber != transaction.gono) {
        cardBack();
        clearFlags();
        show(OtherCardNumberText());
        return take();
    }
    header_ = HeaderOf(state_.cardNumber, transaction);
    entry_ = EntryOf(transaction);
    state_.CardStep = 5;
    command(PetWrite("1", state_.cardNumber, header_.issueCount, state_.CardLine));
    return take();
}

void PetDialogue::printNext()
{
    if (state_.PrintLine >= 1 && state_.PrintLine <= 5) {
        command(PetPrintHeader(state_.PrintLine - 1, header_));
    } else if (state_.PrintLine == 6) {
        command(PetPrintEntry(state_.CardLine, entry_));
        clearFlags();
        state_.CardStep = 0;
    }
    ++state_.PrintLine;
}

CardReply PetDialogue::readAgain()
{
    forgetCard();
    rx_.clear();
    state_.CardStep = 0;
    poll_ = Poll::Presence;
    act(CardAction::StartSecond);
    command(PetIntake());
    return take();
}

CardReply PetDialogue::giveBack()
{
    forgetCard();
    rx_.clear();
    state_.CardStep = 0;
    command(PetReset());
    return take();
}

CardReply PetDialogue::answerTimedOut()
{
    note(QStringLiteral("! no answer"));
    forgetCard();
    rx_.clear();
    state_.ackState = 0;
    state_.CardStep = 0;
    clearFlags();
    if (resetting_) {
        // The reset itself went unanswered: said once already; "읽기" tries again.
        resetting_ = false;
        return take();
    }
    // The terminal is left where it stopped: the reset puts it back to waiting for a card.
    resetting_ = true;
    command(PetReset());
    show(NoAnswerText());
    return take();
}

CardReply PetDialogue::secondPassed(bool cardInSlot)
{
    if (poll_ == Poll::Presence) {
        // A command still under way (the intake after a start) is finished first; the card waits
        // for the next poll.
        if (state_.ackState != 0 || !cardInSlot || identifying_)
            return {};
        note(QStringLiteral("DSR on"));
        poll_ = Poll::Removal;
        act(CardAction::StartSecond);
        state_.CardStep = 4;
        command(PetRead());
    } else if (poll_ == Poll::Removal) {
        if (cardInSlot)
            return {};
        note(QStringLiteral("DSR off"));
        poll_ = Poll::Presence;
        act(CardAction::StartSecond);
    }
    return take();
}

CardReply PetDialogue::portLost()
{
    forgetCard();
    poll_ = Poll::None;
    act(CardAction::StopSecond);
    act(CardAction::StopAnswerTimer);
    rx_.clear();
    state_.CardStep = 0;
    state_.ackState = 0;
    clearFlags();
    return take();
}

} // namespace kelda::devices
