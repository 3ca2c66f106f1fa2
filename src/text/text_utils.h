#pragma once
// Text, date and phone routines shared by the screens. They work on CP949 byte strings, as
// the devices, field widths and service libraries count text: positions are 1-based and every
// position and length counts bytes, so a Hangul syllable takes two.
#include <QByteArray>
#include <QDate>
#include <QString>

#include <optional>

namespace kelda {

// The first count bytes; empty when count < 1 or the text is shorter than count.
QByteArray TextLeft(const QByteArray& text, int count);
// The last count bytes; empty when count < 1 or the text is shorter than count.
QByteArray TextRight(const QByteArray& text, int count);
// count bytes from position from, which is first clamped into 1..length; empty when the
// range runs past the end or count < 0.
QByteArray TextMid(const QByteArray& text, int from, int count);

// Position of the n-th occurrence of pattern from the left; a search resumes after the
// previous match. 0 when there are fewer, or n < 1, or the pattern is empty.
int FindNth(const QByteArray& text, const QByteArray& pattern, int n);
// Position (from the left) of the n-th occurrence counted from the right end; a search
// resumes before the previous match. 0 when there are fewer, or n < 1, or the pattern is empty.
int FindNthFromRight(const QByteArray& text, const QByteArray& pattern, int n);

// Every occurrence removed / replaced, left to right, non-overlapping; the replacement is not
// searched again. An empty pattern leaves the text as it is.
QByteArray RemoveAll(const QByteArray& text, const QByteArray& pattern);
QByteArray ReplaceAll(const QByteArray& text, const QByteArray& pattern, const QByteArray& replacement);

// Removes the pattern from the front (end) while the text starts (ends) with it, at most n
// times; n <= 0 removes every repetition. An empty pattern leaves the text as it is.
QByteArray StripLeading(const QByteArray& text, const QByteArray& pattern, int n);
QByteArray StripTrailing(const QByteArray& text, const QByteArray& pattern, int n);

// True when the text converts to a 32-bit integer the way the shop's older programs converted
// numbers: leading blanks, an optional sign, an optional hexadecimal prefix ("$", "x", "0x"),
// then at least one digit and nothing else (no trailing blanks).
bool IsIntegerText(const QByteArray& text);

// "일" (Sunday) to "토" (Saturday); empty for an invalid date.
QString WeekdayName(const QDate& date);

struct PhoneNumberParts {
    QByteArray area;
    QByteArray exchange;
    QByteArray line;
    bool ok = false;
};
// Splits a telephone number into area code, exchange and line number, as the SMS services
// take it. Only the digits of the text count; ok is true when the exchange has 3 or 4 digits.
PhoneNumberParts SplitPhoneNumber(const QByteArray& phone);
PhoneNumberParts SplitPhoneNumber(const QString& phone);

// Re-codes the KS X 1001 Hangul syllables of CP949 text to Johab for the card devices. Bytes
// up to 0x87 are copied; a higher byte starts a two-byte character. Characters before the
// Hangul block in code order stay; those after it (Hanja) and those with both bytes below
// 0xA1 (most extended syllables) become two blanks; a lead byte without its second byte
// becomes one blank. The result has as many bytes as the text.
QByteArray WansungToJohab(const QByteArray& text);
QByteArray WansungToJohab(const QString& text);

// Dates as the screens and tables hold them: "yyyy-MM-dd".
QString DateText(const QDate& date);
// Reads a date in the process format "YYYY-MM-DD" as leniently as the older programs did:
// blanks before each number and separator, numbers of any width (a one- or two-digit year
// falls in the 100 years around today), a trailing "-" and trailing blanks. Two numbers
// alone mean month and day of this year. Nothing else may follow.
std::optional<QDate> ParseDateText(const QString& text);
// True when the text without blanks is longer than 9 bytes and reads as a date; the empty
// date box "    -  -  " is not a date.
bool IsDateText(const QByteArray& text);
bool IsDateText(const QString& text);

// True when the text is an acceptable e-mail address: one "@", no "..", a domain of at least
// 4 bytes with a "." that is neither its first nor among its last two bytes, and only
// letters, digits, "-", "." and "_" on both sides. The local part may be empty.
bool IsValidEmail(const QByteArray& text);
bool IsValidEmail(const QString& text);

} // namespace kelda
