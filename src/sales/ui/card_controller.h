#pragma once
// Membership cards on the customer sales screen: the device the setting Reader chooses, card
// numbers typed by a keyboard-type reader or sent by a magnetic reader, and the dialogues with
// the rewritable-card terminals (PET "TW2000"/"ZP2000", "KB101S", the "TP3700" printer) that
// read a card when it is inserted and write each transaction onto it afterwards.
#include "devices/card_frames.h"
#include "sales/transactions.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QTimer;
class QWidget;

namespace kelda::devices {
class CardPort;
class CardPrinter;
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

    // The card reading state.
    QString CardNumberBuffer;
    int CardStep = 0;
    int ackState = 0; // PET only: 1 waiting for ACK, 2 waiting for the answer
    int PrintLine = 0;
    bool CardVerified = false;
    bool NewCard = false;
    QString cardNumber;
    int cardIssueCount = 0;
    int CardLine = 0;
    QString reader() const { return reader_; }

protected:
    bool event(QEvent* event) override;

private:
    enum class Kind { Keyboard, Magnetic, Pet, Kb, Printer };
    bool openPort(int number, const devices::SerialFraming& framing);
    void noAnswer();
    void bringToFront();
    static QString sellerTelephone();
    devices::CardEntry committedEntry();
    devices::CardHeader committedHeader();
    void send(const QByteArray& bytes);
    void log(const QString& line);
    void message(const QString& text);
    void received();
    // Appends a byte to the answer being received; gives the whole answer when the byte ends it.
    QByteArray collect(char b, bool ends);
    void portLost(const QString& reason);
    void resolveCardNumber();
    bool locateCustomer(const QString& number);
    // Whose a card read by a terminal is: with no dialog open its customer becomes current.
    enum class Owner { Known, Unknown, Refused };
    Owner cardOwner(const QString& number);
    int issueCount(const QString& gono) const;
    bool raiseIssueCount(const QString& gono);
    void writeCommitted(const std::optional<CommittedTransaction>& committed);

    // PET terminal
    void petSend(const QByteArray& frame);
    void petByte(char b);
    void petAnswer(const QByteArray& answer);
    void petRead(const QByteArray& answer);
    void petPrintNext();
    void petError(const QByteArray& answer);
    void pollPresence();
    void pollRemoval();
    void petUpdate();

    // KB101S terminal
    void kbByte(char b);
    void kbAnswer(const QByteArray& answer);
    void kbCardRead();
    void kbGiveBack();
    void kbWaitAgain();
    void kbUpdate();
    void kbPrintNext();

    // TP3700 card printer
    void startPrinter();
    void printerEvent(int code, const QVariant& value);
    void printerUpdate();
    void printerTransactionLine();
    void printerGiveBack();

    void clearFlags();

    Screen screen_;
    Kind kind_ = Kind::Keyboard;
    QString reader_;
    devices::CardPort* port_ = nullptr;
    QByteArray rx_;
    QByteArray kbCardData_;
    QTimer* presence_;
    QTimer* removal_;
    QTimer* answerTimer_;
    devices::CardHeader header_;
    devices::CardEntry entry_;
    devices::CardPrinter* printer_ = nullptr;
    bool printerOpen_ = false;
    bool printerRefused_ = false;
    // The reset after a terminal stopped answering is under way (PET).
    bool resetting_ = false;
    // The transaction being written onto the card.
    std::optional<CommittedTransaction> committed_;
    // The customer of the transaction dialog that is open, if one is.
    std::optional<QString> dialogCustomer_;
    // A card number read while the dialog was open.
    QString heldCard_;
};

} // namespace kelda::ui
