#pragma once
// The dialogue with a "KB101S" terminal: frames from STX to ETX both ways, no acknowledgement
// and no check byte. The terminal reports a card put in as the answer to its wait command; a
// write is followed by the printed lines and the card's give-back, each sent on the answer to
// the one before.
#include "devices/card_dialogue.h"

namespace kelda::devices {

class KbDialogue : public ByteDialogue {
public:
    CardReply start() override;
    CardReply write(const CardWrite& transaction) override;
    CardReply readAgain() override;
    CardReply giveBack() override;
    CardReply answerTimedOut() override;
    // Ends the one-second wait before the terminal is told to wait for a card again.
    CardReply secondPassed(bool cardInSlot) override;
    CardReply closing() override;
    CardReply portLost() override;

protected:
    void byte(char b) override;
    void owned(const CardOwner& owner) override;
    void cardBack() override;

private:
    void answer(const QByteArray& answer);
    void cardRead();
    void waitASecond();
    void printNext();

    QByteArray rx_;
    bool waiting_ = false;
    // The card's record from its status answer.
    QByteArray cardData_;
    CardHeader header_;
    CardEntry entry_;
};

} // namespace kelda::devices
