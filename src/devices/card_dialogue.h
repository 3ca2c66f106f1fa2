#pragma once
// The dialogues with the rewritable-card terminals: which frame goes out when, and what the
// answers mean. One class a terminal kind (PetDialogue, KbDialogue, PrinterDialogue) behind
// CardDialogue; none of them touches a port, a timer, the store or a window.
//
// The model. The owner (the customer sales screen) holds the port and the timers and feeds the
// dialogue what happens: bytes from the port, a second gone by (with the card slot's line), the
// answer time run out, a button, a closed transaction dialog. Each input gives a CardReply: the
// actions to carry out in order (frames to send, messages to show, lines for the device log,
// timers to start or stop) and, when a card has been read, the card whose owner the dialogue
// needs to know. The owner then answers identified() at once, with the customer the card belongs
// to as the owner sees it; the dialogue accepts the card (CardVerified) or gives it back.
// After a transaction the owner calls write() with the committed transaction and its customer;
// the dialogue writes the card record and prints the lines, one on each answer of the terminal.
#include "devices/card_frames.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kelda::devices {

// Where a dialogue stands; the names are the card handling's own.
struct CardState {
    int CardStep = 0;
    int ackState = 0; // PET only: 1 waiting for the acknowledgement, 2 waiting for the answer
    int PrintLine = 0;
    bool CardVerified = false; // a valid card of the customer is in the terminal
    bool NewCard = false;      // the card is blank and is issued by the next write
    QString cardNumber;        // as read from the card
    int cardIssueCount = 0;
    int CardLine = 0;          // the card's next line
};

// One thing the owner does, in the order the reply lists them.
struct CardAction {
    enum Kind {
        Send,             // bytes: write to the port
        Show,             // text: a message for the user (and the device log)
        Note,             // text: a line of the device log only
        BringToFront,     // the screen comes to the front (a card was put in)
        StartAnswerTimer, // the terminal owes an answer: answerTimedOut() when it does not come
        StopAnswerTimer,
        StartSecond,      // secondPassed() every second from now on
        StopSecond,
    };
    Kind kind;
    QByteArray bytes;
    QString text;
    bool operator==(const CardAction&) const = default;
};

// A card read from the terminal whose owner the dialogue asks for.
struct CardOnTerminal {
    QString number;     // the customer number the card carries
    int issueCount = 0; // the issue count written on it
    int line = 0;       // its next line
    bool operator==(const CardOnTerminal&) const = default;
};

// Whose a card is, as the owner sees it.
struct CardOwner {
    enum Standing {
        Known,   // the customer of the number, made current (or the open dialog's own)
        Unknown, // no customer has the number
        Refused, // another customer's card while a transaction dialog is open
    };
    Standing standing = Unknown;
    int issueCount = 0; // the customer's IssueCnt, for a known one
};

// What a card gets after a transaction: the committed transaction and its customer's row as it
// stands after the commit.
struct CardWrite {
    QString gono;       // the transaction's customer
    QString date;       // the transaction's date, "YYYY-MM-DD"
    QString kindText;   // " 판매" and the like
    double amount = 0;
    double points = 0;
    QString name;       // the customer's name
    int issueCount = 0; // the customer's IssueCnt; already raised when a blank card is issued
    double balance = 0; // the customer's points balance
    QString title;      // the shop's line (setting Title)
};

struct CardReply {
    QList<CardAction> actions;
    // A card was read: the owner answers identified() before anything else.
    std::optional<CardOnTerminal> identify;

    // The frames sent, the messages shown, and the device-log lines, each in order.
    QList<QByteArray> frames() const;
    QStringList messages() const;
    QStringList notes() const;
    bool has(CardAction::Kind kind) const;
};

class CardDialogue {
public:
    virtual ~CardDialogue() = default;

    // The port has opened: the first command.
    virtual CardReply start() = 0;
    // Bytes from the port.
    virtual CardReply received(const QByteArray& bytes) = 0;
    // The owner of the card the last reply asked about; the dialogue goes on from there.
    virtual CardReply identified(const CardOwner& owner) = 0;
    // After a transaction with a verified card: write and print it. When NewCard is set the
    // write issues the card: the owner has raised the customer's issue count and saved it.
    virtual CardReply write(const CardWrite& transaction) = 0;
    // The card is not written after all (a transaction dialog closed without a commit): it
    // goes back.
    CardReply cancelled();
    // The write cannot start (the issue count was not saved): the card stays in, unverified.
    void abandonWrite() { clearFlags(); }
    virtual CardReply readAgain() = 0; // "읽기"
    virtual CardReply giveBack() = 0;  // "배출"
    // The answer time ran out.
    virtual CardReply answerTimedOut() { return {}; }
    // A second went by; cardInSlot is the terminal's DSR line (PET).
    virtual CardReply secondPassed(bool cardInSlot)
    {
        (void)cardInSlot;
        return {};
    }
    // The last frames before the port closes.
    virtual CardReply closing() { return {}; }
    // The port went away: the dialogue starts afresh when it opens again.
    virtual CardReply portLost() = 0;

    const CardState& state() const { return state_; }

protected:
    // Gives the card back (as part of the reply being gathered).
    virtual void cardBack() = 0;
    // Asks the owner whose the card read is; the dialogue waits for identified().
    void askOwner(const CardOnTerminal& card);
    void clearFlags();
    void send(const QByteArray& frame) { reply_.actions.append({CardAction::Send, frame, {}}); }
    void show(const QString& text) { reply_.actions.append({CardAction::Show, {}, text}); }
    void note(const QString& text) { reply_.actions.append({CardAction::Note, {}, text}); }
    void act(CardAction::Kind kind) { reply_.actions.append({kind, {}, {}}); }
    // The reply gathered since the last one.
    CardReply take();

    CardState state_;
    CardReply reply_;
    bool identifying_ = false;
};

// A dialogue that takes the port's bytes one at a time. Bytes that come behind a card read wait
// until the card's owner is known.
class ByteDialogue : public CardDialogue {
public:
    CardReply received(const QByteArray& bytes) final;
    CardReply identified(const CardOwner& owner) final;

protected:
    virtual void byte(char b) = 0;
    // Goes on with the card asked about.
    virtual void owned(const CardOwner& owner) = 0;
    // Drops a card whose owner was asked for, with the bytes behind it.
    void forgetCard();

private:
    void feed(const QByteArray& bytes);
    QByteArray unread_;
};

// The messages the dialogues show.
QString NewCardPleaseText();   // the card is full
QString ReissuedCardText();    // a newer card was issued to the customer
QString OtherCardNumberText(); // the card is not the transaction's customer's
QString NoAnswerText();        // the terminal stopped answering
// The card printer's message for an error letter.
QString PrinterErrorText(const QString& letter);

// The transaction line of a card: the transaction's own month and day (MMDD), kind and figures
// with the customer's balance.
CardEntry EntryOf(const CardWrite& transaction);
// The header lines of a card with this number.
CardHeader HeaderOf(const QString& cardNumber, const CardWrite& transaction);

} // namespace kelda::devices
