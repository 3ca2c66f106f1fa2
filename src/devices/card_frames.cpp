/*
 * Builds the byte frames for two kinds of card terminal, PET and KB, and looks up the texts of
 * their error codes. The public builders put a command together from its code, two-digit numbers
 * and padded figures, then wrap it in STX and ETX; PET frames also end in a check byte. Korean
 * text is encoded as CP949 for PET and passes through WansungToJohab() for KB. Nothing is kept
 * between calls, so the order of commands is up to the caller.
 */
#include "devices/card_frames.h"

#include "text/cp949.h"
#include "text/format_float.h"
#include "text/text_utils.h"

#include <QHash>

namespace kelda::devices {

// Pads on the left so that figures line up at their last digit: six characters at width 8 get two
// spaces in front. A text as wide as the column or wider is returned whole, which moves what
// follows to the right instead of cutting a figure.
QByteArray PadNumber(double value, int width)
{
    const QByteArray text = FormatFloat(QStringLiteral(",0"), value).toLatin1();
    if (text.size() >= width)
        return text;
    return QByteArray(width - text.size(), ' ') + text;
}

// 7 gives "07", but 123 stays "123": nothing is cut. Values must lie in 0 to 99 for the fixed
// places in the frames to hold.
QByteArray TwoDigits(int value)
{
    return QByteArray::number(value).rightJustified(2, '0');
}

// An XOR over the command and its ETX; STX is left out. For "C00" the two zeros cancel out,
// leaving 0x43 ^ 0x03 = 0x40.
char PetCheckByte(const QByteArray& commandThenEtx)
{
    char check = 0;
    for (char b : commandThenEtx)
        check ^= b;
    return check;
}

// The check byte is taken from the body before STX goes in front, and follows ETX as the frame's
// last byte.
QByteArray PetFrame(const QByteArray& command)
{
    const QByteArray body = command + ETX;
    return STX + body + PetCheckByte(body);
}

QByteArray PetReset() { return PetFrame("C00"); }
QByteArray PetIntake() { return PetFrame("C20"); }
QByteArray PetEject() { return PetFrame("C30"); }
QByteArray PetRead() { return PetFrame("C61"); }

QByteArray PetWrite(const QByteArray& flag, const QString& cardNumber, int issueCount, int line)
{
    return PetFrame("C70" + flag + cardNumber.toLatin1() + TwoDigits(issueCount) + TwoDigits(line));
}

namespace {

// The style of what follows a US byte on the PET terminal.
QByteArray style(char digit) { return QByteArray(1, US) + digit; }

} // namespace

QByteArray PetPrintHeader(int line, const CardHeader& values)
{
    QByteArray text;
    switch (line) {
    case 0:
        // A style byte pair holds until the next one: the label uses 2, the number 3, and the
        // issue count behind it goes back to 2.
        text = style('2') + cp949::encode(QStringLiteral("회원번호:")) + style('3') + values.cardNumber.toLatin1()
               + style('2') + "          (" + TwoDigits(values.issueCount) + ")";
        break;
    case 1:
        text = style('2') + cp949::encode(QStringLiteral("회원이름:")) + style('3') + cp949::encode(values.name);
        break;
    case 2:
        text = style('2') + cp949::encode(values.title);
        break;
    case 3:
        text = style('2') + QByteArray(31, '-');
        break;
    case 4:
        text = style('2') + cp949::encode(QStringLiteral(" 월 일 구분     금 액     적 립     누계"));
        break;
    default:
        return {};
    }
    return PetFrame("C90" + TwoDigits(line) + text);
}

// Month and day take 4 bytes and the three figures 24, so with a kind such as " 판매" (5 bytes in
// CP949) the text is 33 bytes long. The line number is not checked here.
QByteArray PetPrintEntry(int line, const CardEntry& entry)
{
    return PetFrame("C91" + TwoDigits(line) + style('2') + entry.monthDay.toLatin1() + cp949::encode(entry.kindText)
                    + PadNumber(entry.amount, 8) + PadNumber(entry.points, 8) + PadNumber(entry.balance, 8));
}

namespace {

// Unlike a PET frame, it ends at ETX and has no check byte.
QByteArray kbFrame(const QByteArray& command) { return STX + command + ETX; }

} // namespace

// The codes are not shared with PET: "C20" ejects here but takes a card in there, "C61" continues
// here but reads there, and "C70" closes here but writes there. A frame must come from the
// builders of the connected terminal.
QByteArray KbWaitCard() { return kbFrame("C14"); }
QByteArray KbRead() { return kbFrame("C10"); }
QByteArray KbEject() { return kbFrame("C20"); }
QByteArray KbContinue() { return kbFrame("C61"); }
QByteArray KbClose() { return kbFrame("C70"); }

QByteArray KbWrite(const QString& cardNumber, int issueCount, int line)
{
    // The two literals join into "C401". The filler at the end is twenty '0' characters, not zero
    // bytes.
    return kbFrame("C40" "1" + cardNumber.toLatin1() + TwoDigits(issueCount) + TwoDigits(line)
                   + QByteArray(20, '0'));
}

// KbPrint(3, RS, 3, text) gives "C50", "03", RS, "03" and the text. The text goes in as it is, so
// the caller converts Korean beforehand.
QByteArray KbPrint(int line, char separator, int style, const QByteArray& text)
{
    return kbFrame("C50" + TwoDigits(line) + separator + TwoDigits(style) + text);
}

QByteArray KbPrintHeader(int line, const CardHeader& values)
{
    switch (line) {
    case 0:
        // The line is assembled as one QString and converted as a whole, which is why the two
        // digits come back from bytes to text first.
        return KbPrint(0, US, 3, WansungToJohab(QStringLiteral("회원번호:") + values.cardNumber + QStringLiteral("      (")
                                                + QString::fromLatin1(TwoDigits(values.issueCount)) + QLatin1Char(')')));
    case 1:
        return KbPrint(1, US, 3, WansungToJohab(QStringLiteral("회원이름:") + values.name));
    case 2:
        return KbPrint(2, RS, 4, WansungToJohab(values.title));
    case 3:
        return KbPrint(3, RS, 3, QByteArray(47, '-'));
    case 4:
        return KbPrint(4, RS, 3, WansungToJohab(QStringLiteral(" 월일 구분        금 액      적 립      누 계")));
    default:
        return {};
    }
}

QByteArray KbPrintEntry(int line, const CardEntry& entry)
{
    // The figures take 13, 11 and 11 places, wider than on PET; with the date that makes 39 bytes
    // before the kind is added.
    return KbPrint(line, RS, 4, entry.monthDay.toLatin1() + WansungToJohab(entry.kindText)
                                    + PadNumber(entry.amount, 13) + PadNumber(entry.points, 11)
                                    + PadNumber(entry.balance, 11));
}

// Takes bytes 4 and 5, counted from 0. A frame of five bytes yields one and a shorter one none;
// neither is a key in the tables below.
QByteArray AnswerErrorCode(const QByteArray& frame)
{
    return frame.mid(4, 2);
}

QString PetErrorText(const QByteArray& code)
{
    static const QHash<QByteArray, QString> table{
        {"00", QStringLiteral("명령 선두 문자가 틀렸습니다.")},
        {"01", QStringLiteral("미 정의 명령을 사용하였습니다.")},
        {"02", QStringLiteral("미 정의 파라미터를 사용하였습니다.")},
        {"03", QStringLiteral("데이터 길이 이상 혹은 규정이외의 문자 사용")},
        {"04", QStringLiteral("장비내 카드가 없는 상태에서 명령 실행")},
        {"05", QStringLiteral("명령 실행 기능이 없습니다.")},
        {"06", QStringLiteral("명령순서가 틀려 실행 할 수 없습니다.")},
        {"07", QStringLiteral("기기 종류 이상 (SID ERROR)")},
        {"10", QStringLiteral("트랙에 자기 데이터가 없습니다.")},
        {"11", QStringLiteral("마그네틱이 손상되어 사용할 수 없습니다.")},
        {"12", QStringLiteral("마그네틱이 손상되어 사용할 수 없습니다.")},
        {"13", QStringLiteral("LRC ERROR")},
        {"14", QStringLiteral("PARITY ERROR")},
        {"15", QStringLiteral("UID ERROR")},
        {"20", QStringLiteral("자기 데이터 기록 이상")},
        {"21", QStringLiteral("읽기 정상없이 기록할 수 없습니다.")},
        {"22", QStringLiteral("보안 이상, 카드 기록이상, 발생시 이상등")},
        {"23", QStringLiteral("카드 위치 이상")},
        {"24", QStringLiteral("카드의 길이 이상, 장비 청소")},
        {"25", QStringLiteral("장비 이상 사용불가")},
        {"30", QStringLiteral("인쇄 데이터 많음")},
        {"31", QStringLiteral("인쇄 행 번호 많음")},
        {"32", QStringLiteral("인쇄 US 지정 이상")},
        {"33", QStringLiteral("인쇄 행 지정 번호 이상")},
        {"34", QStringLiteral("인쇄 BYTE SIZE 지정 이상")},
        {"35", QStringLiteral("MARK 번호 이상")},
    };
    // An unknown code gives an empty text, so the caller has to deal with that case itself.
    return table.value(code);
}

// Kept apart from the PET table because equal codes differ in meaning: "03" is a wrong data length
// there, but a missing card here.
QString KbErrorText(const QByteArray& code)
{
    static const QHash<QByteArray, QString> table{
        {"00", QStringLiteral("명령 선두 문자(C)가 틀렸습니다.")},
        {"01", QStringLiteral("미 정의 명령을 사용하였습니다.")},
        {"02", QStringLiteral("미 정의 파라미터를 사용하였습니다.")},
        {"03", QStringLiteral("장비내 카드가 없는 상태에서 명령 실행")},
        {"10", QStringLiteral("트랙에 자기 데이터가 없습니다.")},
        {"11", QStringLiteral("자기 데이터 기록 이상")},
        {"12", QStringLiteral("자기 테이터의 손상 또는 읽기 이상")},
        {"13", QStringLiteral("엔코딩 테이터의 손상 또는 읽기 이상")},
        {"14", QStringLiteral("자기 데이터 읽기 이상")},
        {"15", QStringLiteral("쓰기 데이터 길이 이상(30 byte 가 아닐 경우)")},
        {"20", QStringLiteral("인쇄 데이터 많음(52 byte 초과)")},
        {"21", QStringLiteral("인쇄 행 번호 지정 이상")},
        {"22", QStringLiteral("인쇄 X_Position 지정 이상")},
        {"23", QStringLiteral("인쇄 바이트 크기 지정 이상 ")},
    };
    return table.value(code);
}

} // namespace kelda::devices
