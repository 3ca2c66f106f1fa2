#pragma once
// The dialogue with the "TP3700" card printer. Its driver (CardPrinter) frames the commands and
// parses the answers; this dialogue decides what the printer's events mean for the card: a blank
// card is issued to the next transaction's customer, an issued one is checked against the
// register, and after a transaction the card is issued or gets its line, then goes back.
#include "devices/card_dialogue.h"

#include <QVariant>

#include <memory>
#include <utility>

namespace kelda::devices {

class CardPrinter;

class PrinterDialogue : public CardDialogue {
public:
    // The seller's telephone, which the printer's display shows.
    explicit PrinterDialogue(QString sellerTelephone);
    ~PrinterDialogue() override;

    CardReply start() override;
    CardReply received(const QByteArray& bytes) override;
    CardReply identified(const CardOwner& owner) override;
    CardReply write(const CardWrite& transaction) override;
    CardReply readAgain() override;
    CardReply giveBack() override;
    CardReply portLost() override;

protected:
    void cardBack() override;

private:
    void run();
    void event(int code, const QVariant& value);
    void transactionLine();

    std::unique_ptr<CardPrinter> printer_;
    QString telephone_;
    // The driver's events in the order it posted them, handled after the bytes that made them.
    QList<std::pair<int, QVariant>> events_;
    CardEntry entry_;
};

} // namespace kelda::devices
