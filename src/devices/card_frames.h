#pragma once
// The command frames of the rewritable-card terminals, the lines they print on a card and the
// texts of their error codes. Pure functions on bytes: which frame goes out when is the sales
// screen's business. The PET terminals ("TW2000", "ZP2000") take CP949 text; the KB101S
// terminal takes Johab.
#include <QByteArray>
#include <QString>

namespace kelda::devices {

inline constexpr char STX = 0x02;
inline constexpr char ETX = 0x03;
inline constexpr char ENQ = 0x05;
inline constexpr char ACK = 0x06;
inline constexpr char SI = 0x0F;
inline constexpr char RS = 0x1E;
inline constexpr char US = 0x1F;

// A number with thousands separators, blanks before it up to width; never cut.
QByteArray PadNumber(double value, int width);
// Two digits with a leading zero ("00" to "99").
QByteArray TwoDigits(int value);

// What the header lines of a card carry.
struct CardHeader {
    QString cardNumber;  // the customer number
    int issueCount = 0;
    QString name;
    QString title;       // the shop's line (setting Title)
};

// What a transaction line carries.
struct CardEntry {
    QString monthDay;    // MMDD
    QString kindText;    // " 판매" and the like
    double amount = 0;
    double points = 0;
    double balance = 0;
};

// --- PET terminal ---------------------------------------------------------------------------
// The exclusive-or of every byte of the command text and the ETX that follows it.
char PetCheckByte(const QByteArray& commandThenEtx);
// STX, the command, ETX and the check byte.
QByteArray PetFrame(const QByteArray& command);
QByteArray PetReset();
QByteArray PetIntake();
QByteArray PetEject();
QByteArray PetRead();
QByteArray PetWrite(const QByteArray& flag, const QString& cardNumber, int issueCount, int line);
// Header lines 0 to 4; any other line gives an empty frame.
QByteArray PetPrintHeader(int line, const CardHeader& values);
QByteArray PetPrintEntry(int line, const CardEntry& entry);

// --- KB101S terminal ------------------------------------------------------------------------
QByteArray KbWaitCard();
QByteArray KbRead();
QByteArray KbEject();
QByteArray KbContinue();
QByteArray KbClose();
QByteArray KbWrite(const QString& cardNumber, int issueCount, int line);
QByteArray KbPrint(int line, char separator, int style, const QByteArray& text);
// The five header lines (0 to 4) and a transaction line, re-coded where the terminal wants it.
QByteArray KbPrintHeader(int line, const CardHeader& values);
QByteArray KbPrintEntry(int line, const CardEntry& entry);

// --- Answers --------------------------------------------------------------------------------
// The two-digit error code of a negative answer frame: its 5th and 6th bytes counting the STX.
QByteArray AnswerErrorCode(const QByteArray& frame);
// The messages the screen shows for a terminal's error code; empty for a code not known.
QString PetErrorText(const QByteArray& code);
QString KbErrorText(const QByteArray& code);

} // namespace kelda::devices
