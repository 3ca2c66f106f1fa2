#pragma once
// The dialogue with a PET terminal ("TW2000", "ZP2000"). Every command is acknowledged with ACK;
// the host asks for the answer with ENQ and gets a frame with a check byte. A card in the slot
// shows on the DSR line, which the owner reads once a second while the dialogue polls: a card
// coming in is read, one taken out lets the poll look for the next.
#include "devices/card_dialogue.h"

namespace kelda::devices {

class PetDialogue : public ByteDialogue {
public:
    CardReply start() override;
    CardReply write(const CardWrite& transaction) override;
    CardReply readAgain() override;
    CardReply giveBack() override;
    CardReply answerTimedOut() override;
    CardReply secondPassed(bool cardInSlot) override;
    CardReply portLost() override;

protected:
    void byte(char b) override;
    void owned(const CardOwner& owner) override;
    void cardBack() override;

private:
    enum class Poll { None, Presence, Removal };
    void command(const QByteArray& frame);
    void answer(const QByteArray& answer);
    void read(const QByteArray& answer);
    void blankCard();
    void printNext();
    void error(const QByteArray& answer);

    QByteArray rx_;
    // The reset after the terminal stopped answering is under way.
    bool resetting_ = false;
    Poll poll_ = Poll::None;
    CardHeader header_;
    CardEntry entry_;
};

} // namespace kelda::devices
