#pragma once
// The "TP3700" card printer: it issues rewritable membership cards (writes the card record and
// prints the header) and prints one transaction line a visit on them. The driver sends the
// command frames, parses the printer's answers and posts what they mean to the window that
// opened the port, as CardPrinterEvent, so the window handles them later, in order, on its own
// thread.
#include "devices/card_port.h"

#include <QByteArray>
#include <QDateTime>
#include <QEvent>
#include <QPointer>
#include <QVariant>

#include <array>

namespace kelda::devices {

struct PrinterSettings {
    quint8 idMode = 0;     // 0: card numbers of 7 digits, 1: of 9 digits
    quint8 printMode = 1;  // 1: one text of 50 bytes a line, 2: two half lines of 25 bytes
    quint16 terminal = 1;
    QDateTime time;
};

struct IssueRecord {
    quint8 kind = 1;
    quint8 issueDigit = 0;
    quint32 cardNumber = 0;
    quint32 amount = 0;                // the points balance the card starts with
    std::array<QByteArray, 6> headers; // CP949, at most 50 bytes each
};

struct PrintRecord {
    quint8 line = 0; // 6 or more
    quint32 amount = 0;
    QByteArray text; // CP949, at most 50 bytes
};

struct CardRecord {
    quint8 kind = 0;
    quint8 issueDigit = 0;
    quint32 cardNumber = 0;
    int line = 0;
    quint32 amount = 0;
};

// Result codes of the operations.
enum PrinterResult {
    PrinterOk = 0,
    PrinterPortFailed = -1,
    PrinterBadPrintMode = 65,
    PrinterNumberTooLong = 66,
    PrinterBadBuzzerCount = 68,
    PrinterAmountTooLong = 69,
    PrinterBadCardKind = 71,
    PrinterMarkCard = 72,
    PrinterLineTooLow = 74,
    PrinterNoPort = 75,
    PrinterBadIssueDigit = 76,
};

// Event codes.
enum PrinterEventCode {
    PrinterError = 101,       // value: the error letter (QString)
    PrinterCardRead = 103,    // "g": CardRecord
    PrinterAnswerI = 105,     // the number in the first five characters
    PrinterAnswerJ = 106,
    PrinterStatus = 111,      // the status letter
    PrinterIdentifier = 113,  // the length of the identifier text
    PrinterCardReadR = 114,   // "r": CardRecord
    PrinterAnswerS = 115,
    PrinterIssued = 116,      // IssueRecord
    PrinterPrinted = 117,     // PrintRecord with the printed line number
};

class CardPrinterEvent : public QEvent {
public:
    CardPrinterEvent(int code, QVariant value);
    static QEvent::Type eventType();
    const int code;
    const QVariant value;
};

class CardPrinter : public QObject {
    Q_OBJECT
public:
    // The printer talks through port; the driver owns it.
    explicit CardPrinter(CardPort* port, QObject* parent = nullptr);
    ~CardPrinter() override;

    int PortOpen(QObject* window, int portNumber);
    int PortClose();
    int SetInitial(const PrinterSettings& settings);
    int CheckTerminal();
    int Eject();
    int Buzzer(int count);
    // The texts as the display takes them (Johab for Hangul), at most 15 bytes each.
    int ShowLCD(const QByteArray& first, const QByteArray& second);
    int IssueCard(const IssueRecord& record);
    int PrintCard(int kind, const PrintRecord& record);
    QString ReadIdentifier() const;

    // Every chunk of bytes from the port.
    void OnReceive(const QByteArray& bytes);

    // The text shown by ShowLCD with two empty texts.
    static QByteArray greeting();
    QString pending() const { return pending_; }

    // The frame of a command text: STX, text, ETX and the exclusive-or of all of them.
    static QByteArray frame(const QByteArray& command);
    // The command text of an issue or print; empty when the record is refused.
    QByteArray issueCommand(const IssueRecord& record, int* result) const;
    QByteArray printCommand(const PrintRecord& record, PrintRecord* printed, int* result) const;

signals:
    // Every frame sent or received, for the window's device log.
    void traffic(const QString& line);
    // Every event as it is posted, for a listener that is no window.
    void answered(int code, const QVariant& value);

private:
    bool send(const QByteArray& bytes);
    void answer(const QByteArray& text);
    void readCard(char kind, const QByteArray& body);
    void post(int code, const QVariant& value);

    CardPort* port_;
    QPointer<QObject> window_;
    PrinterSettings settings_;
    QByteArray collected_;
    QString pending_;
    IssueRecord issue_;
    PrintRecord print_;
    QString identifier_;
};

} // namespace kelda::devices

Q_DECLARE_METATYPE(kelda::devices::CardRecord)
Q_DECLARE_METATYPE(kelda::devices::IssueRecord)
Q_DECLARE_METATYPE(kelda::devices::PrintRecord)
