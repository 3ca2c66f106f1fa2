#include "text/cp949.h"

#include <gtest/gtest.h>

using namespace kelda;

namespace {

// "똠" lies outside EUC-KR (CP949 extension 8C 63); converters that know only EUC-KR lose it.
const QString kMixed = QStringLiteral("똠방각하 A1 ※ 가");

} // namespace

TEST(Cp949, EncodesKoreanToTheWindowsCodePageAndBack)
{
    EXPECT_EQ(cp949::encode(QStringLiteral("똠")), QByteArray("\x8C\x63"));
    EXPECT_EQ(cp949::encode(QStringLiteral("가A")), QByteArray("\xB0\xA1" "A"));
    EXPECT_EQ(cp949::decode(QByteArray("\x8C\x63")), QStringLiteral("똠"));
    EXPECT_EQ(cp949::decode(cp949::encode(kMixed)), kMixed);
    EXPECT_TRUE(cp949::encode(QString()).isEmpty());
}

TEST(Cp949, UnconvertibleTextBecomesReplacementCharacters)
{
    struct Case {
        QString text;
        QByteArray encoded;
    };
    const Case cases[] = {
        {QStringLiteral("aกb"), "a?b"},     // Thai: one character, one '?'
        {QStringLiteral("a😀b"), "a??b"},   // outside the BMP: a '?' per UTF-16 unit
        {QStringLiteral("é가"), "?\xB0\xA1"}, // the rest of the text still converts
    };
    for (const Case& c : cases)
        EXPECT_EQ(cp949::encode(c.text), c.encoded) << c.text.toStdString();

    // Invalid or truncated CP949 input: each bad byte becomes U+FFFD, the rest decodes.
    EXPECT_EQ(cp949::decode(QByteArray("A\xFF" "B")), QStringLiteral("A\uFFFDB"));
    EXPECT_EQ(cp949::decode(QByteArray("\xB0\xA1\xB0")), QStringLiteral("가\uFFFD"));
}

TEST(Cp949, ByteLengthCountsTwoBytesPerHangulSyllable)
{
    struct Case {
        QString text;
        int bytes;
    };
    const Case cases[] = {
        {QString(), 0},
        {QStringLiteral("ABC 123"), 7},
        {QStringLiteral("가나다"), 6},
        {QStringLiteral("똠A"), 3},
        {QStringLiteral("a😀"), 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cp949::byteLength(c.text), c.bytes) << c.text.toStdString();
        EXPECT_TRUE(cp949::fits(c.text, c.bytes)) << c.text.toStdString();
        if (c.bytes > 0) {
            EXPECT_FALSE(cp949::fits(c.text, c.bytes - 1)) << c.text.toStdString();
        }
    }
}

TEST(Cp949, CutBytesNeverSplitsATwoByteCharacter)
{
    struct Case {
        QByteArray bytes;
        int limit;
        QByteArray expected;
    };
    const Case cases[] = {
        {"\xB0\xA1\xB3\xAA", 3, "\xB0\xA1"},
        {"\xB0\xA1\xB3\xAA", 1, ""},
        {"A\xB0\xA1", 2, "A"},
        {"A\xB0\xA1", 3, "A\xB0\xA1"},
        {"\x8C\x63" "A", 1, ""}, // the trail byte 63 looks like ASCII 'c'
        {"ABC", 0, ""},
        {"ABC", -1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cp949::cutBytes(c.bytes, c.limit), c.expected) << c.bytes.toHex().constData() << " / " << c.limit;

    // Every limit: the longest prefix within the limit that still decodes cleanly.
    const QByteArray bytes = cp949::encode(kMixed);
    for (int limit = 0; limit <= bytes.size() + 1; ++limit) {
        const QByteArray cut = cp949::cutBytes(bytes, limit);
        ASSERT_TRUE(bytes.startsWith(cut));
        ASSERT_LE(cut.size(), limit);
        EXPECT_FALSE(cp949::decode(cut).contains(QChar(0xFFFD))) << limit;
        if (cut.size() < bytes.size()) {
            const int next = cp949::isLeadByte(static_cast<unsigned char>(bytes[cut.size()])) ? 2 : 1;
            EXPECT_GT(cut.size() + next, limit) << "cut too short at " << limit;
        }
    }
}

TEST(Cp949, CutGivesTheLongestPrefixOfTheOriginalText)
{
    // Unconvertible characters must survive the cut as themselves, and a surrogate pair is
    // kept whole or not at all.
    const QString text = kMixed + QStringLiteral("ก😀끝");
    const int total = cp949::byteLength(text);
    for (int limit = 0; limit <= total + 1; ++limit) {
        const QString cut = cp949::cut(text, limit);
        ASSERT_TRUE(text.startsWith(cut)) << limit;
        ASSERT_LE(cp949::byteLength(cut), limit);
        if (!cut.isEmpty()) {
            EXPECT_FALSE(cut.back().isHighSurrogate()) << limit;
        }
        if (cut.size() < text.size()) {
            const qsizetype units = text.at(cut.size()).isHighSurrogate() ? 2 : 1;
            EXPECT_GT(cp949::byteLength(text.left(cut.size() + units)), limit) << "cut too short at " << limit;
        }
    }
    EXPECT_EQ(cp949::cut(text, total), text);
}
