/*
 * Pins the exact bytes of the commands sent to the PET and KB101S terminals, and the texts their
 * error codes stand for. Each test calls a frame builder with fixed values and compares the result
 * with bytes put together by hand or from smaller pieces. The PET frames close with ETX and a
 * check byte and carry Hangul in CP949; the KB101S frames close with ETX alone and carry it in
 * Johab. The tests share constants but no changing state, so their order does not matter.
 */
#include "devices/card_frames.h"
#include "text/cp949.h"

#include <gtest/gtest.h>

using namespace kelda;
using namespace kelda::devices;

namespace {

QByteArray hex(const char* spaced) { return QByteArray::fromHex(QByteArray(spaced).replace(' ', "")); }

// Johab of 한, 글, 판, 매 worked out from the syllables' jamo, not through the program's tables.
const QByteArray kJohabHangul = hex("D0 65 8B 69");
// 판 is a leading 1 and five bits each for initial 19, vowel 3 and final 5: 1 10011 00011 00101, or
// CC 65. 매 has no final, which is coded as 1 and not as 0.
const QByteArray kJohabSale = hex("CC 65 A0 81");

CardHeader header()
{
    return {QStringLiteral("24680"), 3, QStringLiteral("한글"), QStringLiteral("우리가게")};
}

} // namespace

TEST(PetFrames, FixedCommandsAreFramedWithTheirCheckByte)
{
    const struct {
        QByteArray frame;
        const char* bytes;
    } cases[] = {
        {PetReset(), "02 43 30 30 03 40"},
        {PetIntake(), "02 43 32 30 03 42"},
        {PetEject(), "02 43 33 30 03 43"},
        {PetRead(), "02 43 36 31 03 47"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.frame.toHex(' '), hex(c.bytes).toHex(' '));
}

TEST(PetFrames, CheckByteCoversTheEtxButNotTheStx)
{
    const QByteArray frame = PetFrame("AB");
    ASSERT_EQ(frame.size(), 5);
    // 'A' ^ 'B' is 0x03, so the ETX brings the check byte to zero. Such a byte belongs to the
    // frame, which must not be cut there like a C string.
    EXPECT_EQ(frame.at(4), char('A' ^ 'B' ^ 0x03));
    EXPECT_EQ(PetCheckByte(QByteArray("C00") + ETX), char(0x40));
}

TEST(PetFrames, WriteCarriesFlagNumberIssueCountAndLine)
{
    const QByteArray frame = PetWrite("1", QStringLiteral("24680"), 3, 5);
    const QByteArray text = "C70" "1" "24680" "03" "05";
    EXPECT_EQ(frame, STX + text + ETX + PetCheckByte(text + ETX));
}

TEST(PetFrames, HeaderLinesInCp949WithTheirStyles)
{
    const QByteArray us2 = QByteArray(1, US) + '2';
    const QByteArray us3 = QByteArray(1, US) + '3';
    const struct {
        int line;
        QByteArray text;
    } cases[] = {
        {0, us2 + cp949::encode(QStringLiteral("회원번호:")) + us3 + "24680" + us2 + "          (03)"},
        {1, us2 + cp949::encode(QStringLiteral("회원이름:")) + us3 + cp949::encode(QStringLiteral("한글"))},
        {2, us2 + cp949::encode(QStringLiteral("우리가게"))},
        {3, us2 + QByteArray(31, '-')},
        {4, us2 + cp949::encode(QStringLiteral(" 월 일 구분     금 액     적 립     누계"))},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PetPrintHeader(c.line, header()), PetFrame("C90" + TwoDigits(c.line) + c.text)) << c.line;
    EXPECT_TRUE(PetPrintHeader(5, header()).isEmpty());
}

TEST(PetFrames, EntryNumbersArePaddedToEightAndNeverCut)
{
    // 12345 becomes "  12,345", eight wide, while 2,500,000 needs nine characters and pushes the
    // rest of the line to the right.
    const CardEntry entry{QStringLiteral("0315"), QStringLiteral(" 판매"), 2500000, 0, 12345};
    const QByteArray text = "C91" "26" + QByteArray(1, US) + "2" "0315" + cp949::encode(QStringLiteral(" 판매"))
                            + "2,500,000" + "       0" + "  12,345";
    EXPECT_EQ(PetPrintEntry(26, entry), PetFrame(text));
}

TEST(KbFrames, FixedCommandsHaveNoCheckByte)
{
    EXPECT_EQ(KbWaitCard(), QByteArray("\002C14\003"));
    EXPECT_EQ(KbRead(), QByteArray("\002C10\003"));
    EXPECT_EQ(KbEject(), QByteArray("\002C20\003"));
    EXPECT_EQ(KbContinue(), QByteArray("\002C61\003"));
    EXPECT_EQ(KbClose(), QByteArray("\002C70\003"));
    EXPECT_EQ(KbWrite(QStringLiteral("24680"), 3, 5), QByteArray("\002C40" "1" "24680" "03" "05" "00000000000000000000\003"));
}

TEST(KbFrames, PrintRecodesHangulToJohabButNotDashesOrDates)
{
    EXPECT_EQ(KbPrint(7, RS, 4, "xy"), QByteArray("\002C5007\03604xy\003"));
    const QByteArray nameLine = KbPrintHeader(1, header());
    EXPECT_TRUE(nameLine.endsWith(kJohabHangul + ETX)) << nameLine.toHex(' ').constData();
    EXPECT_TRUE(nameLine.startsWith(QByteArray("\002C5001\03703")));
    EXPECT_EQ(KbPrintHeader(3, header()), QByteArray("\002C5003\03603") + QByteArray(47, '-') + ETX);

    // The columns are 13, 11 and 13 wide here. The balance fills its column exactly, so no blank
    // parts it from the points.
    const CardEntry entry{QStringLiteral("1231"), QStringLiteral("판매"), 2500000, 250, 1234567890};
    EXPECT_EQ(KbPrintEntry(9, entry), QByteArray("\002C5009\03604") + "1231" + kJohabSale + "    2,500,000"
                                          + "        250" + "1,234,567,890" + ETX);
}

TEST(TerminalErrors, CodesGiveTheirTextsAndUnknownCodesNothing)
{
    EXPECT_EQ(PetErrorText("12"), PetErrorText("11"));
    EXPECT_EQ(PetErrorText("11"), QStringLiteral("마그네틱이 손상되어 사용할 수 없습니다."));
    EXPECT_EQ(PetErrorText("35"), QStringLiteral("MARK 번호 이상"));
    EXPECT_EQ(KbErrorText("23"), QStringLiteral("인쇄 바이트 크기 지정 이상 "));
    for (const char* unknown : {"08", "99", "", "1"})
        EXPECT_TRUE(PetErrorText(unknown).isEmpty()) << unknown;
    EXPECT_TRUE(KbErrorText("04").isEmpty());
    // The code is the two characters before the ETX; the byte behind it is left out.
    EXPECT_EQ(AnswerErrorCode("\002N6011\003x"), QByteArray("11"));
}
