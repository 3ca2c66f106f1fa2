/*
 * Holds what the terminal dialogues have in common. Actions gather in one reply, which an input
 * hands over with take(). When a card has been read, the reply carries the question of its owner
 * and the dialogue waits; a byte dialogue stores what arrives meanwhile, and identified() settles
 * the card first and then replays those bytes. The rest supplies message texts and turns a
 * transaction into the card's lines.
 */
#include "devices/card_dialogue.h"

#include <QDate>
#include <QHash>

#include <utility>

namespace kelda::devices {

namespace {

// The fields of the actions of one kind, in order.
template <typename T>
QList<T> pick(const QList<CardAction>& actions, CardAction::Kind kind, T CardAction::*field)
{
    QList<T> out;
    for (const CardAction& a : actions)
        if (a.kind == kind)
            out.append(a.*field);
    return out;
}

} // namespace

QList<QByteArray> CardReply::frames() const { return pick(actions, CardAction::Send, &CardAction::bytes); }
QStringList CardReply::messages() const { return pick(actions, CardAction::Show, &CardAction::text); }
QStringList CardReply::notes() const { return pick(actions, CardAction::Note, &CardAction::text); }

bool CardReply::has(CardAction::Kind kind) const
{
    for (const CardAction& a : actions)
        if (a.kind == kind)
            return true;
    return false;
}

// Only the two flags fall; the step, the card number and the lines stay as they are.
void CardDialogue::clearFlags()
{
    state_.CardVerified = false;
    state_.NewCard = false;
}

// Leaves an empty reply behind, so no action is handed out twice.
CardReply CardDialogue::take() { return std::exchange(reply_, CardReply{}); }

void CardDialogue::askOwner(const CardOnTerminal& card)
{
    reply_.identify = card;
    identifying_ = true;
}

// Without a verified card nothing is sent and the reply is empty. The flags fall after cardBack(),
// which therefore still sees them as they were.
CardReply CardDialogue::cancelled()
{
    if (!state_.CardVerified)
        return {};
    note(QStringLiteral("nothing to write"));
    cardBack();
    clearFlags();
    return take();
}

CardReply ByteDialogue::received(const QByteArray& bytes)
{
    if (identifying_)
        unread_ += bytes;
    else
        feed(bytes);
    return take();
}

void ByteDialogue::feed(const QByteArray& bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        byte(bytes.at(i));
        // Checked after each byte, since any of them may complete a card. If the fourth of ten
        // bytes does (i = 3), mid(4) keeps the last six. Assigning loses nothing: identified()
        // empties unread_ before it feeds.
        if (identifying_) {
            unread_ = bytes.mid(i + 1);
            return;
        }
    }
}

CardReply ByteDialogue::identified(const CardOwner& owner)
{
    if (!identifying_)
        return {};
    // Must fall before the replay, or feed() would stop again after one byte. A second card among
    // the replayed bytes sets it anew and holds back the rest. An answer that was not asked for is
    // ignored above.
    identifying_ = false;
    owned(owner);
    feed(std::exchange(unread_, {}));
    return take();
}

// With the flag down, a late identified() does nothing.
void ByteDialogue::forgetCard()
{
    identifying_ = false;
    unread_.clear();
}

QString NewCardPleaseText() { return QStringLiteral("새로운 카드를 삽입 하세요."); }
QString ReissuedCardText() { return QStringLiteral("재 발급되어 사용이 중지된 카드입니다."); }
QString OtherCardNumberText() { return QStringLiteral("카드번호가 다릅니다."); }
QString NoAnswerText() { return QStringLiteral("카드 단말기가 응답하지 않습니다."); }

QString PrinterErrorText(const QString& letter)
{
    static const QHash<QString, QString> texts{
        {QStringLiteral("F"), QStringLiteral("ERROR: 데이터 길이 오류")},
        {QStringLiteral("G"), QStringLiteral("ERROR: 알수없는 카드종류")},
        {QStringLiteral("a"), QStringLiteral("ERROR: 카드 데이터 체크섬 오류")},
        {QStringLiteral("b"), QStringLiteral("ERROR: 프린트 오류")},
        {QStringLiteral("c"), QStringLiteral("ERROR: 다운로드 데이터 저장 오류")},
        {QStringLiteral("d"), QStringLiteral("ERROR: 카드 걸림")},
        {QStringLiteral("e"), QStringLiteral("ERROR: RTC 시간손상")},
        {QStringLiteral("f"), QStringLiteral("ERROR: WRONG TEMPERATURE[이상 기온]")},
        {QStringLiteral("g"), QStringLiteral("ERROR: 카드 데이터 오류, 데이터 없음")},
        {QStringLiteral("h"), QStringLiteral("ERROR: 카드의 사용자 코드 틀림")},
        {QStringLiteral("i"), QStringLiteral("ERROR: 통신명령어 오류(알수 없는 명령)")},
        {QStringLiteral("j"), QStringLiteral("ERROR: 자기 데이타 기록 오류")},
        {QStringLiteral("k"), QStringLiteral("ERROR: 발행 오류")},
        {QStringLiteral("l"), QStringLiteral("ERROR: 프린트라인 오류")},
        {QStringLiteral("m"), QStringLiteral("ERROR: 카드없음")},
        {QStringLiteral("q"), QStringLiteral("ERROR: 마크번호 오류(97 초과)")},
        {QStringLiteral("v"), QStringLiteral("ERROR: 비밀번호 틀림")},
    };
    // Case matters: "F" and "f" are different errors. A letter outside the table is shown itself,
    // so "z" gives "ERROR: z".
    return texts.value(letter, QStringLiteral("ERROR: ") + letter);
}

CardEntry EntryOf(const CardWrite& transaction)
{
    // "2024-03-05" becomes "0305"; a date that does not parse gives an empty text, which shortens
    // the printed line by four characters.
    const QDate day = QDate::fromString(transaction.date, QStringLiteral("yyyy-MM-dd"));
    return {day.toString(QStringLiteral("MMdd")), transaction.kindText, transaction.amount, transaction.points,
            transaction.balance};
}

// The number comes from the caller, not from the transaction's gono.
CardHeader HeaderOf(const QString& cardNumber, const CardWrite& transaction)
{
    return {cardNumber, transaction.issueCount, transaction.name, transaction.title};
}

} // namespace kelda::devices
