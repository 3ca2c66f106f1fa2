#pragma once
// Membership cards on the customer sales screen: the device the setting Reader chooses, card
// numbers typed by a keyboard-type reader or sent by a magnetic reader, and the screen's side of
// the dialogues with the rewritable-card terminals (PET "TW2000"/"ZP2000", "KB101S", the "TP3700"
// printer): the port, the timers, the messages and the device log, whose a card is, and what a
// closed transaction dialog committed. The dialogues themselves are in devices/.
#include "devices/card_dialogue.h"
#include "sales/transactions.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QTimer;
class QWidget;

namespace kelda::devices {
class CardPort;
struct SerialFraming;
} // namespace kelda::devices

namespace kelda::ui {

class CardController : public QObject {
    Q_OBJECT
public:
    struct Screen {
        QWidget* window = nullptr;
        std::function<void(const QString&)> log;     // the device log
        std::function<void()> sell;                  // "판매" for the current customer
        std::function<void(bool)> enableCardButtons; // "읽기" and "배출"
    };
    explicit CardController(Screen screen, QObject* parent = nullptr);
    ~CardController() override;

    // Where the serial ports come from; a test puts in a port whose DSR it raises itself.
    using PortFactory = std::function<devices::CardPort*()>;
    static void setPortFactory(PortFactory factory);
    // The dialogues' one-second waits and polls, shortened by tests.
    static void setSecond(int milliseconds);

    void StartCardDevice();
    void StopCardDevice();
    // Characters typed into the customer or consultation list.
    void CardNumberInput(const QString& text);
    // Enter in those lists: true when it ended a card number, false when the buffer was empty.
    bool enterPressed();
    // A transaction dialog for this customer opens. Until UpdateCardAfterTransaction no card
    // changes whose transaction it is: a card number read meanwhile waits for the dialog to
    // close, and a terminal's card of another customer is given back (said in the device log).
    void transactionDialogOpened(const QString& gono);
    // After a transaction dialog closed: what it committed is written onto a verified card;
    // nothing (the dialog was cancelled) gives the card back. A card number held meanwhile is
    // served then.
    void UpdateCardAfterTransaction(const std::optional<CommittedTransaction>& committed);
    void readAgain(); // "읽기"
    void giveBack();  // "배출"

    // Text collected from a keyboard-type or magnetic reader.
    QString CardNumberBuffer;
    // Where the terminal's dialogue stands (all clear without a terminal).
    const devices::CardState& state() const;
    QString reader() const { return reader_; }

private:
    enum class Kind { Keyboard, Magnetic, Pet, Kb, Printer };
    bool openPort(int number, const devices::SerialFraming& framing);
    void apply(const devices::CardReply& reply);
    void secondPassed();
    void bringToFront();
    static QString sellerTelephone();
    void send(const QByteArray& bytes);
    void log(const QString& line);
    void message(const QString& text);
    void received();
    void portLost(const QString& reason);
    void resolveCardNumber();
    bool locateCustomer(const QString& number);
    // Whose a card read by a terminal is: with no dialog open its customer becomes current.
    devices::CardOwner cardOwner(const QString& number);
    bool raiseIssueCount(const QString& gono);
    void writeCommitted(const std::optional<CommittedTransaction>& committed);

    Screen screen_;
    Kind kind_ = Kind::Keyboard;
    QString reader_;
    devices::CardPort* port_ = nullptr;
    std::unique_ptr<devices::CardDialogue> dialogue_;
    // The dialogue's one-second polls and waits, and the time a terminal has to answer.
    QTimer* second_;
    QTimer* answerTimer_;
    bool printerRefused_ = false;
    // The customer of the transaction dialog that is open, if one is.
    std::optional<QString> dialogCustomer_;
    // A card number read while the dialog was open.
    QString heldCard_;
};

} // namespace kelda::ui
