#include "text/text_utils.h"

#include "text/clock.h"
#include "text/cp949.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace kelda {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The conversion of the older programs' StrToInt: blanks, sign, "$"/"x"/"0x" for hexadecimal,
// digits up to the end. Decimal values must fit a 32-bit integer; hexadecimal ones may use
// all 32 bits and then wrap (so "$FFFFFFFF" is -1).
std::optional<std::int32_t> toInt32(const QByteArray& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    bool hex = false;
    if (i < n && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    if (i == n)
        return std::nullopt;
    std::int64_t value = 0;
    for (; i < n; ++i) {
        const int digit = hex ? hexValue(text[i]) : (isDigit(text[i]) ? text[i] - '0' : -1);
        if (digit < 0)
            return std::nullopt;
        value = value * (hex ? 16 : 10) + digit;
        if (value > (hex ? std::int64_t(0xFFFFFFFF) : std::int64_t(0x80000000)))
            return std::nullopt;
    }
    if (hex)
        value = std::int32_t(std::uint32_t(value));
    else if (!negative && value > 0x7FFFFFFF)
        return std::nullopt;
    return std::int32_t(negative ? -value : value);
}

// Johab codes of the jamo indices of a modern syllable (U+AC00 + (initial × 21 + medial)
// × 28 + final). Medial and final codes skip the values Johab leaves unused.
constexpr std::array<std::uint16_t, 21> kJohabMedial {
    3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15, 18, 19, 20, 21, 22, 23, 26, 27, 28, 29};
constexpr std::uint16_t johabFinal(int index) { return std::uint16_t(index + (index < 17 ? 1 : 2)); }

constexpr int kHangulSyllables = 2350; // rows 0xB0..0xC8 of KS X 1001, 94 each

// The Johab code of each KS X 1001 Hangul syllable, in KS X 1001 order.
const std::array<std::uint16_t, kHangulSyllables>& johabTable()
{
    static const auto table = [] {
        QByteArray wansung;
        wansung.reserve(kHangulSyllables * 2);
        for (int i = 0; i < kHangulSyllables; ++i) {
            wansung.append(char(0xB0 + i / 94));
            wansung.append(char(0xA1 + i % 94));
        }
        const QString syllables = cp949::decode(wansung);
        Q_ASSERT(syllables.size() == kHangulSyllables);
        std::array<std::uint16_t, kHangulSyllables> codes {};
        for (int i = 0; i < kHangulSyllables; ++i) {
            const int s = syllables.at(i).unicode() - 0xAC00;
            Q_ASSERT(s >= 0 && s < 11172);
            const int initial = s / (21 * 28), medial = s / 28 % 21, final = s % 28;
            codes[std::size_t(i)] = std::uint16_t(0x8000 | (initial + 2) << 10
                                                  | kJohabMedial[std::size_t(medial)] << 5 | johabFinal(final));
        }
        return codes;
    }();
    return table;
}

void skipBlanks(const QByteArray& s, qsizetype& pos)
{
    while (pos < s.size() && s[pos] == ' ')
        ++pos;
}

// A number of the date scan: blanks first; digits are taken while the value is below 1000,
// as the older programs did, so a fifth digit of a year is left over and fails the scan.
bool scanNumber(const QByteArray& s, qsizetype& pos, int& number, int& width)
{
    skipBlanks(s, pos);
    qsizetype i = pos;
    int value = 0;
    while (i < s.size() && isDigit(s[i]) && value < 1000)
        value = value * 10 + (s[i++] - '0');
    if (i == pos)
        return false;
    width = int(i - pos);
    number = value;
    pos = i;
    return true;
}

bool scanSeparator(const QByteArray& s, qsizetype& pos)
{
    skipBlanks(s, pos);
    if (pos < s.size() && s[pos] == '-') {
        ++pos;
        return true;
    }
    return false;
}

std::optional<QDate> scanDate(const QByteArray& s)
{
    qsizetype pos = 0;
    int n1 = 0, n2 = 0, n3 = 0, w1 = 0, w2 = 0, w3 = 0;
    if (!scanNumber(s, pos, n1, w1) || !scanSeparator(s, pos) || !scanNumber(s, pos, n2, w2))
        return std::nullopt;
    const int thisYear = Today().year();
    int year = thisYear, month = n1, day = n2;
    if (scanSeparator(s, pos)) {
        if (!scanNumber(s, pos, n3, w3))
            return std::nullopt;
        year = n1;
        month = n2;
        day = n3;
        if (w1 <= 2) {
            const int centuryBase = thisYear - 50;
            year += centuryBase / 100 * 100;
            if (year < centuryBase)
                year += 100;
        }
    }
    scanSeparator(s, pos);
    skipBlanks(s, pos);
    if (pos != s.size() || !QDate::isValid(year, month, day))
        return std::nullopt;
    return QDate(year, month, day);
}

} // namespace

QByteArray TextLeft(const QByteArray& text, int count)
{
    if (count < 1 || text.size() < count)
        return {};
    return text.left(count);
}

QByteArray TextRight(const QByteArray& text, int count)
{
    if (count < 1 || text.size() < count)
        return {};
    return text.right(count);
}

QByteArray TextMid(const QByteArray& text, int from, int count)
{
    const qsizetype length = text.size();
    const qsizetype start = std::max<qsizetype>(1, std::min<qsizetype>(from, length));
    if (count < 0 || start + count - 1 > length)
        return {};
    return text.mid(start - 1, count);
}

int FindNth(const QByteArray& text, const QByteArray& pattern, int n)
{
    if (n < 1 || pattern.isEmpty())
        return 0;
    qsizetype from = 0;
    for (int found = 0;; from += pattern.size()) {
        from = text.indexOf(pattern, from);
        if (from < 0)
            return 0;
        if (++found == n)
            return int(from + 1);
    }
}

int FindNthFromRight(const QByteArray& text, const QByteArray& pattern, int n)
{
    if (n < 1 || pattern.isEmpty())
        return 0;
    // Where the next match may start at the latest; a match must end before the previous one.
    qsizetype last = text.size() - pattern.size();
    for (int found = 0; last >= 0; last -= pattern.size()) {
        last = text.lastIndexOf(pattern, last);
        if (last < 0)
            return 0;
        if (++found == n)
            return int(last + 1);
    }
    return 0;
}

QByteArray RemoveAll(const QByteArray& text, const QByteArray& pattern)
{
    return ReplaceAll(text, pattern, {});
}

QByteArray ReplaceAll(const QByteArray& text, const QByteArray& pattern, const QByteArray& replacement)
{
    if (pattern.isEmpty())
        return text;
    QByteArray result;
    result.reserve(text.size());
    qsizetype from = 0;
    for (qsizetype at; (at = text.indexOf(pattern, from)) >= 0; from = at + pattern.size()) {
        result.append(text.constData() + from, at - from);
        result.append(replacement);
    }
    result.append(text.constData() + from, text.size() - from);
    return result;
}

QByteArray StripLeading(const QByteArray& text, const QByteArray& pattern, int n)
{
    if (pattern.isEmpty())
        return text;
    QByteArrayView rest(text);
    for (int done = 0; (n <= 0 || done < n) && rest.startsWith(pattern); ++done)
        rest = rest.sliced(pattern.size());
    return rest.toByteArray();
}

QByteArray StripTrailing(const QByteArray& text, const QByteArray& pattern, int n)
{
    if (pattern.isEmpty())
        return text;
    QByteArrayView rest(text);
    for (int done = 0; (n <= 0 || done < n) && rest.endsWith(pattern); ++done)
        rest.chop(pattern.size());
    return rest.toByteArray();
}

bool IsIntegerText(const QByteArray& text)
{
    // The old test converted twice with the defaults 99 and -1; a text passes both exactly
    // when the conversion succeeds.
    return toInt32(text).has_value();
}

QString WeekdayName(const QDate& date)
{
    static const std::array<QString, 7> names {
        QStringLiteral("일"), QStringLiteral("월"), QStringLiteral("화"), QStringLiteral("수"),
        QStringLiteral("목"), QStringLiteral("금"), QStringLiteral("토")};
    if (!date.isValid())
        return {};
    return names[std::size_t(date.dayOfWeek() % 7)]; // Qt counts Monday 1 .. Sunday 7
}

PhoneNumberParts SplitPhoneNumber(const QByteArray& phone)
{
    PhoneNumberParts parts;
    QByteArray digits;
    for (char c : phone) {
        if (IsIntegerText(QByteArray(1, c)))
            digits.append(c);
    }
    if (digits.size() < 7)
        return parts;
    QByteArray rest;
    if (digits[0] != '0') {
        rest = digits;
    } else {
        if (digits.startsWith("013"))
            parts.area = "0130";
        else if (digits.startsWith("02"))
            parts.area = "02";
        else
            parts.area = digits.left(3);
        rest = StripLeading(digits, parts.area, 1);
    }
    parts.line = TextRight(rest, 4);
    parts.exchange = StripTrailing(rest, parts.line, 1);
    parts.ok = parts.exchange.size() == 3 || parts.exchange.size() == 4;
    return parts;
}

PhoneNumberParts SplitPhoneNumber(const QString& phone)
{
    return SplitPhoneNumber(cp949::encode(phone));
}

QByteArray WansungToJohab(const QByteArray& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto first = static_cast<unsigned char>(text[i]);
        if (first <= 0x87) {
            out.append(char(first));
            continue;
        }
        if (i + 1 == text.size()) {
            out.append(' ');
            break;
        }
        const auto second = static_cast<unsigned char>(text[++i]);
        const int index = (first - 0xB0) * 94 + (second - 0xA1);
        if ((first < 0xA1 && second < 0xA1) || index >= kHangulSyllables) {
            out.append("  ", 2);
        } else if (index < 0) {
            out.append(char(first));
            out.append(char(second));
        } else {
            const std::uint16_t code = johabTable()[std::size_t(index)];
            out.append(char(code >> 8));
            out.append(char(code & 0xFF));
        }
    }
    return out;
}

QByteArray WansungToJohab(const QString& text)
{
    return WansungToJohab(cp949::encode(text));
}

QString DateText(const QDate& date)
{
    if (!date.isValid())
        return QStringLiteral(""); // empty, not null: a null text binds as SQL NULL
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

std::optional<QDate> ParseDateText(const QString& text)
{
    return scanDate(cp949::encode(text));
}

bool IsDateText(const QByteArray& text)
{
    if (RemoveAll(text, " ").size() <= 9)
        return false;
    return scanDate(text).has_value();
}

bool IsDateText(const QString& text)
{
    // The common form "YYYY-MM-DD" in digits is decided here: a run over every customer asks
    // this of each of their dates.
    if (text.size() == 10 && text[4] == u'-' && text[7] == u'-') {
        int parts[3] = {0, 0, 0};
        const int from[3] = {0, 5, 8}, width[3] = {4, 2, 2};
        bool digits = true;
        for (int p = 0; p < 3 && digits; ++p)
            for (int i = from[p]; i < from[p] + width[p] && digits; ++i) {
                const char16_t c = text[i].unicode();
                digits = c >= u'0' && c <= u'9';
                parts[p] = parts[p] * 10 + (c - u'0');
            }
        if (digits)
            return QDate::isValid(parts[0], parts[1], parts[2]);
    }
    return IsDateText(cp949::encode(text));
}

bool IsValidEmail(const QByteArray& text)
{
    const qsizetype at = text.indexOf('@');
    if (at < 0 || text.contains(".."))
        return false;
    const QByteArray local = text.left(at);
    const QByteArray domain = text.mid(at + 1);
    const qsizetype n = domain.size();
    if (n < 4 || !domain.contains('.') || domain.startsWith('.') || domain[n - 1] == '.' || domain[n - 2] == '.')
        return false;
    const auto allowed = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || isDigit(c) || c == '-' || c == '.' || c == '_';
    };
    return std::all_of(local.begin(), local.end(), allowed) && std::all_of(domain.begin(), domain.end(), allowed);
}

bool IsValidEmail(const QString& text)
{
    return IsValidEmail(cp949::encode(text));
}

} // namespace kelda
