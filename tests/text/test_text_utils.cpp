/*
 * Checks the byte-based text routines, the parsing of numbers, dates, phone numbers and e-mail
 * addresses, and the conversion from Wansung to Johab. Many tests run a table of cases through a
 * routine and name the failing input in the message. Hangul goes through cp() where lengths and
 * positions must count CP949 bytes. Tests whose result depends on the current year hold a
 * FixedClock, and the Johab test takes its expected bytes from the platform's own converter.
 */
#include "text/text_utils.h"

#include "fixed_clock.h"
#include "text/cp949.h"

#include <gtest/gtest.h>
#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <iconv.h>
#endif

#include <string>

using namespace kelda;

namespace {

// The hex follows the quoted text because CP949 bytes are often unreadable in a UTF-8 log: one
// syllable 가 shows up as b0 a1.
std::string show(const QByteArray& bytes) { return '"' + bytes.toStdString() + "\" " + bytes.toHex(' ').toStdString(); }

QByteArray cp(const char16_t* text) { return cp949::encode(QString::fromUtf16(text)); }

} // namespace

// TextLeft and TextRight give nothing, not the whole text, when the count exceeds the length.
// TextMid first clamps its start, counted from 1, into the text and then gives nothing if the
// count runs past the end: from byte 2 of "abc" two bytes remain, so a count of 2 gives "bc" and 5
// gives "".
TEST(TextUtils, LeftRightAndMidCountBytes)
{
    struct Case {
        const char* routine;
        QByteArray result;
        QByteArray expected;
    };
    // The routines run while the table is being built, so each case has to carry its own name for
    // the failure message.
    const QByteArray six = "abcdef";
    const Case cases[] = {
        {"TextLeft 2", TextLeft(six, 2), "ab"},
        {"TextLeft all", TextLeft(six, 6), six},
        {"TextLeft too long", TextLeft(six, 7), ""},
        {"TextLeft 0", TextLeft(six, 0), ""},
        {"TextLeft Hangul", TextLeft(cp(u"가나"), 2), cp(u"가")},
        {"TextRight 2", TextRight(six, 2), "ef"},
        {"TextRight too long", TextRight(six, 7), ""},
        {"TextRight -1", TextRight(six, -1), ""},
        {"TextMid 2,3", TextMid(six, 2, 3), "bcd"},
        {"TextMid start 0 clamps to 1", TextMid(six, 0, 2), "ab"},
        {"TextMid start past end clamps to length", TextMid(six, 9, 1), "f"},
        {"TextMid runs past the end", TextMid("abc", 2, 5), ""},
        {"TextMid to the last byte", TextMid("abc", 2, 2), "bc"},
        {"TextMid count 0", TextMid(six, 3, 0), ""},
        {"TextMid count < 0", TextMid(six, 3, -1), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.routine;
}

// Both directions report the first byte of the match counted from 1 at the left, and 0 for no such
// match, an empty pattern or n = 0. In "aaaa" the second "aa" is at 3 from the left (1, then 3)
// and at 1 from the right (3, then 1). In "aaa" only one match fits, at 1 or at 2 depending on the
// side the search starts from.
TEST(TextUtils, FindNthCountsNonOverlappingOccurrences)
{
    struct Case {
        QByteArray text, pattern;
        int n;
        int fromLeft, fromRight;
    };
    const Case cases[] = {
        {"a-b-c-d", "-", 1, 2, 6},
        {"a-b-c-d", "-", 3, 6, 2},
        {"a-b-c-d", "-", 4, 0, 0},
        {"aaaa", "aa", 2, 3, 1},   // not 2: the search resumes after (before) a match
        {"aaa", "aa", 1, 1, 2},
        {"aaa", "aa", 2, 0, 0},
        {"xyz", "xyz", 1, 1, 1},
        {"xy", "xyz", 1, 0, 0},
        {"abc", "", 1, 0, 0},
        {"abc", "b", 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindNth(c.text, c.pattern, c.n), c.fromLeft) << c.text.constData() << " " << c.pattern.constData() << " " << c.n;
        EXPECT_EQ(FindNthFromRight(c.text, c.pattern, c.n), c.fromRight) << c.text.constData() << " " << c.pattern.constData() << " " << c.n;
    }
    // Positions count bytes: the second "," after two syllables is at byte 6.
    EXPECT_EQ(FindNth(cp(u"가,나,다"), ",", 2), 6);
}

// The direction shows in "aaa" with the pattern "aa": the first two bytes match and the last
// stays, so replacing by "b" gives "ba", where a search from the right would give "ab". An empty
// pattern leaves the text as it is.
TEST(TextUtils, RemoveAndReplaceWorkLeftToRight)
{
    struct Case {
        QByteArray text, pattern, replacement;
        QByteArray removed, replaced;
    };
    const Case cases[] = {
        {"1,234,567", ",", "", "1234567", "1234567"},
        {"aaa", "aa", "b", "a", "ba"},
        {"aXa", "a", "aa", "X", "aaXaa"}, // the replacement is not searched again
        {"abc", "", "z", "abc", "abc"},
        {"", "a", "b", "", ""},
        {cp(u"가-나"), "-", cp(u"와"), cp(u"가나"), cp(u"가와나")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RemoveAll(c.text, c.pattern), c.removed) << show(c.text);
        EXPECT_EQ(ReplaceAll(c.text, c.pattern, c.replacement), c.replaced) << show(c.text);
    }
}

// A limit of 0 or below means no limit; a positive one caps the repetitions removed, so "000123"
// with a limit of 2 keeps one zero. Whole patterns only are taken: "ababa" loses "ab" twice at the
// front and keeps "a", but loses nothing at the end, where it reads "ba".
TEST(TextUtils, StripRemovesRepetitionsUpToALimit)
{
    struct Case {
        QByteArray text, pattern;
        int n;
        QByteArray leading, trailing;
    };
    const Case cases[] = {
        {"000123", "0", 0, "123", "000123"},
        {"000123", "0", 2, "0123", "000123"},
        {"123000", "0", -1, "123000", "123"},
        {"123000", "0", 1, "123000", "12300"},
        {"ababa", "ab", 0, "a", "ababa"},
        {"0000", "00", 0, "", ""},
        {"abc", "", 0, "abc", "abc"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StripLeading(c.text, c.pattern, c.n), c.leading) << show(c.text) << " n=" << c.n;
        EXPECT_EQ(StripTrailing(c.text, c.pattern, c.n), c.trailing) << show(c.text) << " n=" << c.n;
    }
}

// Decimal numbers must fit a signed 32-bit integer, while hexadecimal ones may use all 32 bits. 99
// and -1 are in the table because a check that recognises failure by the default value it gets
// back would reject that very value.
TEST(TextUtils, IsIntegerTextFollowsTheStrToIntRules)
{
    struct Case {
        QByteArray text;
        bool integer;
    };
    const Case cases[] = {
        {"99", true},          // the first default value itself
        {"-1", true},          // the second default value itself
        {"0", true},
        {"7", true},
        {"x", false},
        {"-", false},
        {" ", false},
        {"", false},
        {"  42", true},        // leading blanks are skipped
        {"42 ", false},        // trailing ones are not
        {"+5", true},
        {"1.5", false},
        {"12a", false},
        {"$1F", true},
        {"0x1f", true},
        {"$", false},
        {"-$10", true},
        {"$FFFFFFFF", true},   // wraps to -1
        {"$100000000", false},
        {"2147483647", true},
        {"2147483648", false},
        {"-2147483648", true},
        {"-2147483649", false},
        {"\xB0\xA1", false},   // one Hangul syllable
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsIntegerText(c.text), c.integer) << show(c.text);

    // A single byte passes exactly when it is a digit: the phone-number split relies on it.
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(IsIntegerText(QByteArray(1, char(b))), b >= '0' && b <= '9') << b;
}

TEST(TextUtils, WeekdayNameRunsFromSundayToSaturday)
{
    const QString names = QStringLiteral("일월화수목금토");
    // A known Sunday, so that the day offset is also the index into the names. Fourteen days go
    // round the week twice: offset 8 is a Monday, and 8 % 7 = 1 picks 월.
    const QDate sunday(2024, 1, 7);
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(WeekdayName(sunday.addDays(i)), names.mid(i % 7, 1)) << i;
    EXPECT_TRUE(WeekdayName(QDate()).isEmpty());
}

// The last four digits are the line, and an exchange of three or four digits before them is
// accepted. The area may be missing: "1234567" splits into 123 and 4567 and is still ok. A failed
// split can leave its parts filled, as "010-12-3456" does, so callers have to look at ok and not
// at whether the parts are empty.
TEST(TextUtils, SplitPhoneNumberGivesAreaExchangeAndLine)
{
    struct Case {
        QString phone;
        QByteArray area, exchange, line;
        bool ok;
    };
    const Case cases[] = {
        {QStringLiteral("010-1234-5678"), "010", "1234", "5678", true},
        {QStringLiteral("02 123 4567"), "02", "123", "4567", true},
        {QStringLiteral("0130-123-4567"), "0130", "123", "4567", true},
        {QStringLiteral("1234567"), "", "123", "4567", true},
        {QStringLiteral("031)987-6543"), "031", "987", "6543", true},
        {QStringLiteral("휴대폰 010.9876.5432"), "010", "9876", "5432", true},
        {QStringLiteral("123456"), "", "", "", false},
        {QStringLiteral("010-12-3456"), "010", "12", "3456", false},
        {QStringLiteral("010-12345-6789"), "010", "12345", "6789", false},
        {QStringLiteral("없음"), "", "", "", false},
    };
    for (const Case& c : cases) {
        const PhoneNumberParts parts = SplitPhoneNumber(c.phone);
        EXPECT_EQ(parts.area, c.area) << c.phone.toStdString();
        EXPECT_EQ(parts.exchange, c.exchange) << c.phone.toStdString();
        EXPECT_EQ(parts.line, c.line) << c.phone.toStdString();
        EXPECT_EQ(parts.ok, c.ok) << c.phone.toStdString();
    }
}

TEST(TextUtils, WansungToJohabMatchesTheSystemConverterForEveryHangulSyllable)
{
    QByteArray wansung;
    // The Hangul block of the Wansung set has 25 lead bytes (B0 to C8) with 94 trail bytes each
    // (A1 to FE) and no gaps: 25 * 94 = 2350 syllables.
    for (int lead = 0xB0; lead <= 0xC8; ++lead) {
        for (int trail = 0xA1; trail <= 0xFE; ++trail) {
            wansung.append(char(lead));
            wansung.append(char(trail));
        }
    }
    ASSERT_EQ(wansung.size(), 2 * 2350);

    // The system's own converter: glibc's iconv, or Windows' code pages 949 and 1361 (Johab).
    QByteArray expected(wansung.size(), '\0');
#ifdef Q_OS_WIN
    // One wide character per byte is more than enough, as every two bytes become one syllable. The
    // real number comes back in chars, and only that many are converted further.
    std::wstring wide(size_t(wansung.size()), L'\0');
    const int chars = MultiByteToWideChar(949, MB_ERR_INVALID_CHARS, wansung.constData(), int(wansung.size()), wide.data(),
                                          int(wide.size()));
    ASSERT_EQ(chars, 2350);
    const int bytes = WideCharToMultiByte(1361, 0, wide.data(), chars, expected.data(), int(expected.size()), nullptr, nullptr);
    ASSERT_EQ(bytes, expected.size()) << "no Johab code page (1361)";
#else
    // iconv_open takes the target encoding first and the source second, and reports failure as -1
    // cast to the handle type, not as null.
    iconv_t cd = iconv_open("JOHAB", "CP949");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1)) << "glibc JOHAB converter missing";
    char* in = wansung.data();
    char* out = expected.data();
    size_t inLeft = size_t(wansung.size()), outLeft = size_t(expected.size());
    const size_t rc = iconv(cd, &in, &inLeft, &out, &outLeft);
    // Closed before the checks, because a failing ASSERT returns from the test at once and would
    // leave the converter open.
    iconv_close(cd);
    ASSERT_NE(rc, size_t(-1));
    // iconv counts both lengths down as it goes. Zero on both sides means that all input was read
    // and the output buffer is exactly full, so Johab took as many bytes as Wansung.
    ASSERT_EQ(inLeft, 0u);
    ASSERT_EQ(outLeft, 0u);
#endif

    const QByteArray johab = WansungToJohab(wansung);
    // The sizes must agree before the loop, which reads both arrays at the same offsets. Comparing
    // two bytes at a time lets the message name the first syllable that differs.
    ASSERT_EQ(johab.size(), expected.size());
    for (qsizetype i = 0; i < johab.size(); i += 2)
        ASSERT_EQ(johab.mid(i, 2).toHex(), expected.mid(i, 2).toHex()) << "syllable " << i / 2 << " " << show(wansung.mid(i, 2));
}

// The result is as long as the input in every case, because a character without a Johab
// counterpart becomes one blank per byte: two for a Hanja or for 똠, whose lead byte 8C lies
// outside the Hangul block, and one for a lead byte cut off at the end. The mixed case comes to 1
// + 2 + 2 + 2 + 1 = 8 bytes on both sides.
TEST(TextUtils, WansungToJohabKeepsAsciiAndSymbolsAndBlanksTheRest)
{
    struct Case {
        const char* what;
        QByteArray text;
        QByteArray johab;
    };
    const Case cases[] = {
        {"ASCII", "Card No.0123 ~!", "Card No.0123 ~!"},
        {"first syllables", cp(u"가각간"), "\x88\x61\x88\x62\x88\x65"},
        {"reference mark", cp(u"※"), cp(u"※")},
        {"Hanja", cp(u"漢"), "  "},
        {"extended syllable", cp(u"똠"), "  "},
        {"mixed", cp(u"A가※漢B"), "A\x88\x61" + cp(u"※") + "  B"},
        {"cut-off lead byte", "AB\xB0", "AB "},
    };
    for (const Case& c : cases) {
        const QByteArray johab = WansungToJohab(c.text);
        EXPECT_EQ(johab, c.johab) << c.what << ": " << show(johab);
        EXPECT_EQ(johab.size(), c.text.size()) << c.what;
    }
    // The overload for QString must encode the text to CP949 itself before converting.
    EXPECT_EQ(WansungToJohab(QStringLiteral("가")), QByteArray("\x88\x61"));
}

// Two conditions meet here: at least ten bytes besides the blanks, and a date that exists. " 2024
// - 01 - 05 " has exactly ten without its blanks and passes, whereas "2024-1-5" names a real day
// and fails on length alone. ParseDateText is more lenient about single digits.
TEST(TextUtils, IsDateTextAcceptsWhatTheProcessDateFormatReads)
{
    struct Case {
        QByteArray text;
        bool date;
    };
    const Case cases[] = {
        {"2024-02-29", true},
        {"2023-02-29", false},     // not a leap year
        {"2024-13-01", false},
        {"2024-04-31", false},
        {"0000-01-01", false},     // there is no year 0
        {"    -  -  ", false},     // the empty date box
        {"", false},
        {"2024-1-5", false},       // a real date, but only 8 bytes
        {"2024- 1- 05 ", false},   // blanks do not count towards the length: 9 bytes
        {" 2024 - 01 - 05 ", true},
        {"2024-01-05-", true},     // a trailing separator is tolerated
        {"2024-01-05x", false},
        {"2024/01/05", false},     // the separator is "-"
        {"2024-01-05 12:00", false},
        {"20240-01-05", false},    // a fifth year digit is left over
        {"2024--01-05", false},
        {"가나다라-01-05", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsDateText(c.text), c.date) << show(c.text);
    EXPECT_TRUE(IsDateText(QStringLiteral("1999-12-31")));
    EXPECT_FALSE(IsDateText(QStringLiteral("    -  -  ")));
}

TEST(TextUtils, DateTextRoundTripsThroughParseDateText)
{
    // Year 1 checks the padding to four digits: it is written as 0001-01-01 and, having four
    // digits, is not read back as a two-digit year. The other dates are a leap day, the end of a
    // century's last decade and the last day that fits the format.
    const QDate dates[] = {QDate(2024, 2, 29), QDate(1, 1, 1), QDate(1999, 12, 31), QDate(9999, 12, 31)};
    for (const QDate& d : dates) {
        const QString text = DateText(d);
        EXPECT_EQ(text.size(), 10) << text.toStdString();
        EXPECT_EQ(text.mid(4, 1), QStringLiteral("-"));
        EXPECT_EQ(ParseDateText(text), d) << text.toStdString();
    }
    EXPECT_EQ(DateText(QDate(2024, 3, 7)), QStringLiteral("2024-03-07"));
    // No date is an empty text, never a null one (which would bind as SQL NULL).
    EXPECT_TRUE(DateText(QDate()).isEmpty());
    EXPECT_FALSE(DateText(QDate()).isNull());

    // Blanks around the parts and single digits are accepted, although IsDateText would refuse
    // this text as too short.
    EXPECT_EQ(ParseDateText(QStringLiteral(" 2024 - 3 - 7 ")), QDate(2024, 3, 7));
    {
        // Month and day alone are of the program's year.
        test::FixedClock clock(QDate(2031, 7, 14));
        EXPECT_EQ(ParseDateText(QStringLiteral("3-7")), QDate(2031, 3, 7));
    }
    // A separator left at the end is not tolerated after month and day alone.
    EXPECT_FALSE(ParseDateText(QStringLiteral("3-7-")).has_value());
    EXPECT_FALSE(ParseDateText(QStringLiteral("    -  -  ")).has_value());
}

TEST(TextUtils, TwoDigitYearsFallInTheHundredYearsAroundToday)
{
    // By the program's today: the fifty years before it and the forty-nine after.
    struct Case {
        QDate today;
        const char* text;
        int year;
    };
    // The cases sit on both sides of the window's edges. In 2031 it runs from 1981 to 2080, so 81
    // falls in the past and 80 in the future; in 2070 it runs from 2020 to 2119, so 20 stays in
    // this century and 19 moves to the next. A year of one digit is treated the same way: 0 is
    // 2000.
    const Case cases[] = {
        {QDate(2031, 7, 14), "81-06-15", 1981}, {QDate(2031, 7, 14), "80-06-15", 2080},
        {QDate(2031, 7, 14), "30-06-15", 2030}, {QDate(2031, 7, 14), "0-6-15", 2000},
        {QDate(2070, 1, 2), "20-06-15", 2020},  {QDate(2070, 1, 2), "19-06-15", 2119},
    };
    for (const Case& c : cases) {
        // Lives for one round only, so each case is read under its own date.
        test::FixedClock clock(c.today);
        const std::optional<QDate> d = ParseDateText(QString::fromLatin1(c.text));
        ASSERT_TRUE(d.has_value()) << c.text;
        EXPECT_EQ(d->year(), c.year) << c.text << " on " << c.today.toString(Qt::ISODate).toStdString();
    }
    // Set only after the loop, since the destructor of each clock in there clears the fixed time
    // and would have undone this one as well.
    test::FixedClock clock(QDate(2031, 7, 14));
    const int thisYear = 2031;
    // The window from 1981 to 2080 holds exactly one year for every pair of final digits, so the
    // three checks below leave a single right answer for each yy.
    for (int yy = 0; yy < 100; ++yy) {
        const std::optional<QDate> d = ParseDateText(QStringLiteral("%1-06-15").arg(yy, 2, 10, QLatin1Char('0')));
        ASSERT_TRUE(d.has_value()) << yy;
        EXPECT_EQ(d->year() % 100, yy);
        EXPECT_GE(d->year(), thisYear - 50) << yy;
        EXPECT_LT(d->year(), thisYear + 50) << yy;
    }
    // Four digits are taken as written.
    EXPECT_EQ(ParseDateText(QStringLiteral("0024-06-15")), QDate(24, 6, 15));
}

// The domain needs four bytes or more, a dot that is neither first nor last, and at least two
// letters after the last dot. Domains such as "abc.d", ".abcd" and "abcde" have five bytes, so the
// length rule cannot be what rejects them. Doubled dots fail on either side of the "@", and "+" is
// not among the accepted characters.
TEST(TextUtils, IsValidEmailChecksDomainAndCharacters)
{
    struct Case {
        QByteArray text;
        bool valid;
    };
    const Case cases[] = {
        {"kim.minsu_01@shop-mail.co.kr", true},
        {"@abc.de", true},         // an empty local part passes
        {"a@b.cd", true},          // a domain of exactly 4 bytes
        {"a@b.c", false},          // domain shorter than 4 bytes
        {"a@abc.d", false},        // one-letter top-level domain
        {"a@abcd.", false},        // domain ends in a dot
        {"a@.abcd", false},        // domain begins with a dot
        {"a@abcde", false},        // no dot in the domain
        {"kim..lee@shop.com", false},
        {"kim@shop..com", false},
        {"kim.shop.com", false},   // no "@"
        {"kim@shop@mail.com", false},
        {"kim lee@shop.com", false},
        {"kim+tag@shop.com", false},
        {"\xB1\xE8@shop.com", false}, // Hangul in the local part
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidEmail(c.text), c.valid) << show(c.text);
    // The QString overload has to reach the same verdicts, Hangul included.
    EXPECT_TRUE(IsValidEmail(QStringLiteral("kim@shop.com")));
    EXPECT_FALSE(IsValidEmail(QStringLiteral("김@shop.com")));
}
