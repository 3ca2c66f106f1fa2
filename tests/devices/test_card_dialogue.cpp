// The dialogues with the card terminals, without a screen or a port: the terminal's answers go
// in as bytes, the frames the dialogue sends and the messages it shows come out. The answers are
// written from the terminals' protocols, as their simulators give them.
#include "devices/card_frames.h"
#include "devices/card_printer.h"
#include "devices/kb_dialogue.h"
#include "devices/pet_dialogue.h"
#include "devices/printer_dialogue.h"
#include "fixed_clock.h"
#include "text/cp949.h"
#include "text/text_utils.h"

#include <gtest/gtest.h>

#include <ostream>

// GoogleTest finds these printers by argument-dependent lookup, so they stand in the global
// namespace beside Qt's types; inside the anonymous namespace below they would not be found. A
// failed comparison then shows text in quotes and byte arrays in hex, where control bytes such as
// STX and ACK can be seen.
static void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
static void PrintTo(const QByteArray& bytes, std::ostream* os) { *os << '[' << bytes.toHex(' ').toStdString() << ']'; }

using namespace kelda;
using namespace kelda::devices;

namespace {

using Frames = QList<QByteArray>;

// ACK and ENQ travel as bare bytes, outside a frame.
QByteArray one(char b) { return QByteArray(1, b); }

// The record a terminal reads back from a card: "1", number, issue count, last line.
QByteArray record(const char* number, int issues, int line)
{
    // Ten characters: record("24680", 0, 25) gives "1246800025". The tests cut it by position, the
    // number at 1 to 5, the issue count at 6 and 7 and the line in the last two, so a change of
    // layout has to be made there too.
    return "1" + QByteArray(number) + TwoDigits(issues) + TwoDigits(line);
}

// The customers of the tests as the screen would answer for them.
const CardOwner kKnown{CardOwner::Known, 0};
const CardOwner kUnknown{CardOwner::Unknown, 0};
// Stands for a card that does not belong to the sale under way: the dialogues give it back without
// a message.
const CardOwner kRefused{CardOwner::Refused, 0};

// Transactions of customer 24680 as they were committed, each on its own day; the customer's
// last visit before was on 2 November, and the clock of the tests stands on yet another day.
// Customer row after the commit: name 한글, one card issued, 1,300 points.
CardWrite committed(const char* date, const char* kind, double amount, double points)
{
    // The 1,300 points are the balance after the transaction, so a printed line shows them as they
    // are; adding the sale's 300 once more would give 1,600.
    return {QStringLiteral("24680"), QString::fromLatin1(date), QString::fromUtf8(kind), amount, points,
            QStringLiteral("한글"), 1, 1300, QStringLiteral("우리가게")};
}
CardWrite sale() { return committed("2026-12-15", " 판매", 3000, 300); }
// What sale() must print: 2026-12-15 is cut to "1215", and the balance closes the line. For the
// PET and KB101S terminals the expected frames come from the same builders the dialogues use, so
// these tests check the choice and order of frames, and the frame tests check the bytes.
const CardEntry kSaleLine{QStringLiteral("1215"), QStringLiteral(" 판매"), 3000, 300, 1300};
const CardHeader kHeader{QStringLiteral("24680"), 1, QStringLiteral("한글"), QStringLiteral("우리가게")};

// Each write stands beside the line expected from it. The return keeps its amount positive, 12000,
// and has the sign in its points, -1200. The printer's test reads this array by index next to its
// own list of texts, so the order of the rows matters.
const struct CommittedCase {
    CardWrite write;
    CardEntry line;
} kCommitted[] = {
    {committed("2026-12-15", " 판매", 3000, 300), {"1215", " 판매", 3000, 300, 1300}},
    {committed("2026-11-30", " 반품", 12000, -1200), {"1130", " 반품", 12000, -1200, 1300}},
    {committed("2027-01-05", " 입금", 2000, 0), {"0105", " 입금", 2000, 0, 1300}},
};

// --- PET terminal --------------------------------------------------------------------------

// The terminal's side of one command: it acknowledges, is asked with ENQ, and answers.
CardReply petAnswers(PetDialogue& d, const QByteArray& text)
{
    // The ACK must be met with ENQ before the terminal gives its answer. The caller gets the reply
    // to the answer; the reply to the ACK is checked here and dropped.
    const CardReply ack = d.received(one(ACK));
    EXPECT_EQ(ack.frames(), Frames{one(ENQ)});
    return d.received(PetFrame(text));
}

// A started PET dialogue that has just read a card: the answer text after "P6100".
CardReply petReads(PetDialogue& d, const QByteArray& card)
{
    // The intake has to be answered before a card is read, so P2000 comes ahead of the seconds.
    // The argument of secondPassed tells whether a card is in the slot, and the first true one
    // brings the read command.
    const CardReply started = d.start();
    EXPECT_EQ(started.frames(), Frames{PetIntake()});
    EXPECT_TRUE(petAnswers(d, "P2000").actions.isEmpty());
    EXPECT_TRUE(d.secondPassed(false).actions.isEmpty()); // no card in the slot yet
    const CardReply poll = d.secondPassed(true);
    EXPECT_EQ(poll.frames(), Frames{PetRead()});
    return petAnswers(d, "P6100" + card);
}

TEST(PetDialogue, CardsAreReadAndCheckedAgainstTheirOwner)
{
    // The last written line decides whether a card is full: 25 leaves 26 as the next and passes,
    // while 26 would need 27. An issue count below the owner's marks a card that has since been
    // replaced. A number of no customer passes here as a new card, whereas the KB101S dialogue
    // gives it back.
    const struct {
        const char* name;
        QByteArray card;
        CardOwner owner;
        bool verified, newCard;
        Frames frames;
        QString message;
    } cases[] = {
        {"line 25 accepted", record("24680", 0, 25), kKnown, true, false, {}, {}},
        {"line 26 full", record("24680", 0, 26), kKnown, false, false, {PetEject()}, NewCardPleaseText()},
        {"older card", record("24680", 0, 9), {CardOwner::Known, 1}, false, false, {PetEject()}, ReissuedCardText()},
        {"same issue", record("24680", 2, 9), {CardOwner::Known, 2}, true, false, {}, {}},
        {"number of no customer", record("77777", 0, 9), kUnknown, true, true, {}, {}},
        {"another customer during a sale", record("13579", 0, 9), kRefused, false, false, {PetEject()}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PetDialogue d;
        const CardReply read = petReads(d, c.card);
        // The lines below dereference identify, so the test must stop here if it is empty. An
        // ASSERT leaves the whole test, and the remaining rows are then not run.
        ASSERT_TRUE(read.identify);
        EXPECT_EQ(read.identify->number, QString::fromLatin1(c.card.mid(1, 5)));
        // The dialogue hands over the next line to print, not the last one written: "25" becomes
        // 26.
        EXPECT_EQ(read.identify->line, c.card.right(2).toInt() + 1);
        const CardReply verdict = d.identified(c.owner);
        EXPECT_EQ(verdict.frames(), c.frames);
        EXPECT_EQ(verdict.messages(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        EXPECT_EQ(d.state().CardVerified, c.verified);
        EXPECT_EQ(d.state().NewCard, c.newCard);
    }
}

TEST(PetDialogue, BlankCardIsIssuedWithItsHeaderAndTheCommittedLine)
{
    // The pinned day is 20 February while the expected line says 1215, so a dialogue that took the
    // day from the clock would print 0220 and fail.
    const test::FixedClock clock(QDate(2027, 2, 20));
    PetDialogue d;
    // A "0" in place of a record marks a blank card. It needs no answer about an owner and is
    // ready for the write at once.
    const CardReply read = petReads(d, "0");
    EXPECT_FALSE(read.identify); // nothing on it to look up
    ASSERT_TRUE(d.state().CardVerified);
    ASSERT_TRUE(d.state().NewCard);

    // The owner raised the issue count to 1 before the write.
    Frames sent = d.write(sale()).frames();
    const Frames expected{PetWrite("1", QStringLiteral("24680"), 1, 5), PetPrintHeader(0, kHeader), PetPrintHeader(1, kHeader),
                          PetPrintHeader(2, kHeader), PetPrintHeader(3, kHeader), PetPrintHeader(4, kHeader),
                          PetPrintEntry(5, kSaleLine)};
    // Each positive answer must release exactly one frame. The ASSERT also ends the loop when an
    // answer brings none, since the list would then stop growing and the loop would not finish.
    while (sent.size() < expected.size()) {
        const Frames next = petAnswers(d, "P0000").frames();
        ASSERT_EQ(next.size(), 1) << sent.size();
        sent += next;
    }
    EXPECT_EQ(sent, expected);
    EXPECT_FALSE(d.state().CardVerified);
    EXPECT_FALSE(d.state().NewCard);
    // The answer to the last line asks for nothing more.
    EXPECT_TRUE(petAnswers(d, "P0000").frames().isEmpty());
}

TEST(PetDialogue, KnownCardGetsTheCommittedTransactionOnItsNextLine)
{
    const test::FixedClock clock(QDate(2027, 2, 20));
    for (const CommittedCase& c : kCommitted) {
        SCOPED_TRACE(c.write.kindText.toStdString());
        PetDialogue d;
        d.identified({}); // nothing asked yet: no effect
        ASSERT_TRUE(petReads(d, record("24680", 1, 9)).identify);
        d.identified({CardOwner::Known, 1});
        ASSERT_TRUE(d.state().CardVerified);
        EXPECT_EQ(d.write(c.write).frames(), Frames{PetWrite("1", QStringLiteral("24680"), 1, 10)});
        EXPECT_EQ(petAnswers(d, "P7000").frames(), Frames{PetPrintEntry(10, c.line)});
        EXPECT_FALSE(d.state().CardVerified);
    }
}

TEST(PetDialogue, CardOfAnotherNumberIsGivenBackUnwritten)
{
    // The owner's issue count fits the card's 0, so the card is accepted, and it is write that
    // compares its number 13579 with the transaction's 24680. The verification goes with the card,
    // so a repeated write must do nothing.
    PetDialogue d;
    petReads(d, record("13579", 0, 9));
    d.identified(kKnown);
    const CardReply write = d.write(sale());
    EXPECT_EQ(write.frames(), Frames{PetEject()});
    EXPECT_EQ(write.messages(), QStringList{OtherCardNumberText()});
    EXPECT_FALSE(d.state().CardVerified);
    // Nothing verified, nothing written.
    EXPECT_TRUE(d.write(sale()).actions.isEmpty());
}

TEST(PetDialogue, CancelledTransactionGivesTheCardBack)
{
    // Without a card there is nothing to eject, so cancelling must send no command. With a
    // verified card it also drops the verification, so that a later write finds no card to use.
    PetDialogue d;
    EXPECT_TRUE(d.cancelled().actions.isEmpty()); // no card
    petReads(d, record("24680", 0, 9));
    d.identified(kKnown);
    EXPECT_EQ(d.cancelled().frames(), Frames{PetEject()});
    EXPECT_FALSE(d.state().CardVerified);
}

TEST(PetDialogue, FaultyAnswersAreSaidAndResetTheTerminal)
{
    // The check byte covers the ETX but not the STX, so for an empty text it is 0x03, the ETX
    // itself. The check byte here is therefore right, and what the frame lacks is an answer code.
    // Starting from an empty QByteArray makes the additions append bytes instead of adding
    // numbers.
    const QByteArray shortFrame = QByteArray() + STX + ETX + char(ETX);
    // The right check byte of P6100 is 0x50 ^ 0x36 ^ 0x31 ^ 0x30 ^ 0x30 ^ 0x03 = 0x54, so 0x55 is
    // wrong by a single bit. The unknown code and the noise still yield one message, an empty one,
    // as the comparison of the lists demands.
    const struct {
        const char* name;
        QByteArray acknowledgement; // in place of ACK
        QByteArray answer;          // the frame after ENQ
        QString message;
    } cases[] = {
        {"negative answer", one(ACK), PetFrame("N6111"), QStringLiteral("마그네틱이 손상되어 사용할 수 없습니다.")},
        {"code not known", one(ACK), PetFrame("N6199"), QString()},
        {"wrong check byte", one(ACK), PetFrame("P6100").chopped(1) + char(0x55), QStringLiteral("LRC ERROR")},
        {"short frame", one(ACK), shortFrame, QStringLiteral("LRC ERROR")},
        {"noise for the acknowledgement", "x", {}, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PetDialogue d;
        d.start();
        petAnswers(d, "P2000");
        d.secondPassed(true);
        CardReply reply = d.received(c.acknowledgement);
        // An empty answer marks the row whose fault is the acknowledgement itself: there the reset
        // follows at once, without an ENQ.
        if (!c.answer.isEmpty()) {
            EXPECT_EQ(reply.frames(), Frames{one(ENQ)});
            reply = d.received(c.answer);
        }
        EXPECT_EQ(reply.frames(), Frames{PetReset()});
        EXPECT_EQ(reply.messages(), QStringList{c.message});
        // The reset waits for an answer as well, so the same reply starts the answer clock again.
        EXPECT_TRUE(reply.has(CardAction::StartAnswerTimer));
        EXPECT_FALSE(d.state().CardVerified);
        EXPECT_EQ(d.state().CardStep, 0);
    }
}

TEST(PetDialogue, NoAnswerResetsOnceAndSaysSoOnce)
{
    PetDialogue d;
    EXPECT_TRUE(d.start().has(CardAction::StartAnswerTimer));
    // The first silence brings a reset and a message. A second one, with that reset still
    // unanswered, must bring neither, or a terminal that is switched off would cause the same
    // message again and again.
    const CardReply first = d.answerTimedOut();
    EXPECT_EQ(first.frames(), Frames{PetReset()});
    EXPECT_EQ(first.messages(), QStringList{NoAnswerText()});
    const CardReply second = d.answerTimedOut();
    EXPECT_TRUE(second.frames().isEmpty());
    EXPECT_TRUE(second.messages().isEmpty());
    // An acknowledgement in time stops the clock.
    d.readAgain();
    EXPECT_TRUE(d.received(one(ACK)).has(CardAction::StopAnswerTimer));
}

TEST(PetDialogue, SlotPollWaitsForTheCardToLeave)
{
    PetDialogue d;
    d.start();
    // The intake is still unanswered: a card seen now waits for the next second.
    EXPECT_TRUE(d.secondPassed(true).actions.isEmpty());
    petAnswers(d, "P2000");
    EXPECT_EQ(d.secondPassed(true).frames(), Frames{PetRead()});
    petAnswers(d, "P6100" + record("24680", 0, 9));
    d.identified(kKnown);
    // The card stays in: no second read.
    EXPECT_TRUE(d.secondPassed(true).actions.isEmpty());
    // The read is sent when the slot changes from empty to occupied, not in each second a card is
    // there. Seeing the slot empty sends nothing, but makes the dialogue ready for the next card.
    const CardReply out = d.secondPassed(false);
    EXPECT_EQ(out.notes(), QStringList{QStringLiteral("DSR off")});
    EXPECT_TRUE(out.frames().isEmpty());
    EXPECT_EQ(d.secondPassed(true).frames(), Frames{PetRead()});
}

// --- KB101S terminal -----------------------------------------------------------------------

QByteArray kb(const QByteArray& text) { return STX + text + ETX; }

// A started KB101S dialogue with a card put in and read: the status answer, then the read's.
CardReply kbReads(KbDialogue& d, const QByteArray& status)
{
    // The dialogue opens with the PET reset frame, check byte included, although the KB101S
    // commands carry none. The status answer brings the read command, and P1000, the answer to
    // that command, completes the read.
    EXPECT_EQ(d.start().frames(), Frames{PetReset()});
    EXPECT_EQ(d.received(kb(status)).frames(), Frames{KbRead()});
    return d.received(kb("P1000"));
}

TEST(KbDialogue, WaitsForACardUntilOneComes)
{
    KbDialogue d;
    d.start();
    // P1402 brings no command but starts a wait of one second. When that is over the wait-for-card
    // command goes out a single time, and a later P6100 is answered with the continue command.
    const CardReply none = d.received(kb("P1402"));
    EXPECT_TRUE(none.frames().isEmpty());
    EXPECT_TRUE(none.has(CardAction::StartSecond));
    EXPECT_EQ(d.secondPassed(false).frames(), Frames{KbWaitCard()});
    EXPECT_TRUE(d.secondPassed(false).frames().isEmpty()); // the wait is over
    EXPECT_EQ(d.received(kb("P6100")).frames(), Frames{KbContinue()});
}

TEST(KbDialogue, CardsAreReadAndCheckedAgainstTheirOwner)
{
    // The limit lies one line below that of the PET terminal: 24 passes with 25 as the next, and
    // 25 counts as full. A number of no customer is turned away with a message instead of passing
    // as a new card.
    const struct {
        const char* name;
        QByteArray card;
        CardOwner owner;
        bool verified;
        QString message;
    } cases[] = {
        {"line 24 accepted", record("24680", 0, 24), kKnown, true, {}},
        {"line 25 full", record("24680", 0, 25), kKnown, false, NewCardPleaseText()},
        {"not a customer", record("77777", 0, 9), kUnknown, false, QStringLiteral("고객이 등록되어 있지 않은 카드입니다.")},
        {"older card", record("24680", 1, 9), {CardOwner::Known, 2}, false, ReissuedCardText()},
        {"another customer during a sale", record("13579", 0, 9), kRefused, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KbDialogue d;
        const CardReply read = kbReads(d, "P3000" + c.card);
        ASSERT_TRUE(read.identify);
        EXPECT_EQ((CardOnTerminal{QString::fromLatin1(c.card.mid(1, 5)), c.card.mid(6, 2).toInt(), c.card.right(2).toInt() + 1}),
                  *read.identify);
        const CardReply verdict = d.identified(c.owner);
        EXPECT_EQ(verdict.frames(), c.verified ? Frames{} : Frames{KbEject()});
        EXPECT_EQ(verdict.messages(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        EXPECT_EQ(d.state().CardVerified, c.verified);
        if (!c.verified) {
            // Given back, the terminal waits a second and then for the next card.
            EXPECT_TRUE(d.received(kb("P2000")).has(CardAction::StartSecond));
            EXPECT_EQ(d.secondPassed(false).frames(), Frames{KbWaitCard()});
        }
    }
}

TEST(KbDialogue, AnswersBehindACardReadWaitForItsOwner)
{
    KbDialogue d;
    d.start();
    EXPECT_EQ(d.received(kb("P3000" + record("13579", 0, 9))).frames(), Frames{KbRead()});
    // The read's answer and, in the same chunk, the answer to a give-back.
    const CardReply read = d.received(kb("P1000") + kb("P2000"));
    ASSERT_TRUE(read.identify);
    EXPECT_TRUE(read.actions.size() <= 1); // at most the stop of the answer clock
    // What P2000 means depends on the owner, so it has to be kept until this call. The refusal
    // ejects the card first and then takes the kept answer, so one reply holds both the eject
    // command and the start of the second.
    const CardReply verdict = d.identified(kRefused);
    EXPECT_EQ(verdict.frames(), Frames{KbEject()});
    // The give-back's answer is taken as such once the card is refused.
    EXPECT_TRUE(verdict.has(CardAction::StartSecond));
    EXPECT_EQ(d.secondPassed(false).frames(), Frames{KbWaitCard()});
}

// The frames a KB101S dialogue sends, each on the positive answer to the one before, up to the
// card's give-back.
Frames kbRunsToTheGiveBack(KbDialogue& d, const CardWrite& write)
{
    // The eject command ends the run. A blank card needs eight frames: the write, five header
    // lines, the entry and the eject. The limit of 20 stops a dialogue that keeps sending frames
    // without ever ejecting.
    Frames sent = d.write(write).frames();
    while (!sent.isEmpty() && sent.last() != KbEject() && sent.size() < 20)
        sent += d.received(kb("P0000")).frames();
    return sent;
}

TEST(KbDialogue, BlankCardIsIssuedWithItsHeaderAndTheCommittedLine)
{
    const test::FixedClock clock(QDate(2027, 2, 20));
    KbDialogue d;
    // P6002 is the status of a blank card: once read, it counts as new and verified without any
    // question about an owner.
    EXPECT_FALSE(kbReads(d, "P6002").identify);
    ASSERT_TRUE(d.state().NewCard);
    ASSERT_TRUE(d.state().CardVerified);
    EXPECT_EQ(kbRunsToTheGiveBack(d, sale()),
              (Frames{KbWrite(QStringLiteral("24680"), 1, 5), KbPrintHeader(0, kHeader), KbPrintHeader(1, kHeader),
                      KbPrintHeader(2, kHeader), KbPrintHeader(3, kHeader), KbPrintHeader(4, kHeader),
                      KbPrintEntry(5, kSaleLine), KbEject()}));
    EXPECT_FALSE(d.state().CardVerified);
    EXPECT_FALSE(d.state().NewCard);
}

TEST(KbDialogue, KnownCardGetsTheCommittedTransactionOnItsNextLine)
{
    const test::FixedClock clock(QDate(2027, 2, 20));
    for (const CommittedCase& c : kCommitted) {
        SCOPED_TRACE(c.write.kindText.toStdString());
        KbDialogue d;
        kbReads(d, "P3000" + record("24680", 1, 9));
        d.identified({CardOwner::Known, 1});
        ASSERT_TRUE(d.state().CardVerified);
        EXPECT_EQ(kbRunsToTheGiveBack(d, c.write),
                  (Frames{KbWrite(QStringLiteral("24680"), 1, 10), KbPrintEntry(10, c.line), KbEject()}));
    }
}

TEST(KbDialogue, NegativeAnswersGiveTheCardBackWithTheirText)
{
    const struct {
        const char* name;
        bool writing;
        int step; // where the dialogue stands afterwards
    } cases[] = {{"while waiting for a card", false, 3}, {"while writing", true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KbDialogue d;
        d.start();
        // kbReads starts the dialogue a second time in this row, so start has to send its reset
        // from a dialogue already under way as well.
        if (c.writing) {
            kbReads(d, "P3000" + record("24680", 1, 9));
            d.identified({CardOwner::Known, 1});
            d.write(sale());
        }
        // The last two digits are the error code. Here 11 gives another text than the 11 of N6111
        // does on the PET terminal, so the two tables of texts must stay apart.
        const CardReply reply = d.received(kb("N4011"));
        EXPECT_EQ(reply.frames(), Frames{KbEject()});
        EXPECT_EQ(reply.messages(), QStringList{QStringLiteral("자기 데이터 기록 이상")});
        EXPECT_EQ(d.state().CardStep, c.step);
    }
}

TEST(KbDialogue, ShortAndStrayBytesAreIgnored)
{
    // In turn an empty frame, a text without its STX, a text too short for a code, and two lone
    // ETX bytes. None may move the step or leave bytes behind that would spoil the proper frame
    // that follows.
    for (const QByteArray& bytes : {kb(""), QByteArray("P3000\003"), kb("P"), QByteArray("\003\003")}) {
        SCOPED_TRACE(bytes.toHex(' ').toStdString());
        KbDialogue d;
        d.start();
        EXPECT_TRUE(d.received(bytes).frames().isEmpty());
        EXPECT_EQ(d.state().CardStep, 0);
        // A proper answer afterwards is taken as such.
        EXPECT_EQ(d.received(kb("P6002")).frames(), Frames{KbRead()});
    }
}

TEST(KbDialogue, SilentTerminalDuringTheWriteIsToldToWaitAgain)
{
    KbDialogue d;
    kbReads(d, "P3000" + record("24680", 1, 9));
    d.identified({CardOwner::Known, 1});
    EXPECT_TRUE(d.write(sale()).has(CardAction::StartAnswerTimer));
    // Where the PET dialogue meets silence with a reset, this one sends the wait-for-card command.
    // The verification is dropped, so another write needs a new read first.
    const CardReply timedOut = d.answerTimedOut();
    EXPECT_EQ(timedOut.frames(), Frames{KbWaitCard()});
    EXPECT_EQ(timedOut.messages(), QStringList{NoAnswerText()});
    EXPECT_FALSE(d.state().CardVerified);
    EXPECT_EQ(d.closing().frames(), Frames{KbClose()});
}

// --- TP3700 card printer -------------------------------------------------------------------

QByteArray printer(const QByteArray& text) { return CardPrinter::frame(text); }

// A card-read answer of ID mode 0: kind 1, issue digit, five other characters, number (7),
// line + 4 (2), balance (8).
QByteArray printerCard(int digit, quint32 number, int line)
{
    // printerCard(1, 24680, 9) gives "g1" "1" "00001" "0024680" "13" "00001300", 25 characters
    // with the number starting at position 8. The line is carried four higher than it is counted,
    // so 9 travels as 13.
    return "g1" + QByteArray::number(digit) + "00001" + QByteArray::number(number).rightJustified(7, '0')
           + TwoDigits(line + 4) + "00001300";
}

TEST(PrinterDialogue, StartChecksTheTerminalAndShowsTheSellersTelephone)
{
    PrinterDialogue d(QStringLiteral("02-123-4567"));
    EXPECT_EQ(d.start().frames(), Frames{printer("O")});
    // The ACK goes out ahead of the next command. The label takes 13 bytes, two for each Hangul
    // syllable, and is padded to 15; the 11 characters of the number make it 26, padded to 30.
    EXPECT_EQ(d.received(printer("q 0 0 1 ")).frames(),
              (Frames{one(ACK), printer("C" + (WansungToJohab(QStringLiteral("  판매자 전화")).leftJustified(15, ' ')
                                               + "02-123-4567").leftJustified(30, ' '))}));
}

TEST(PrinterDialogue, CardsAreCheckedAgainstTheirOwner)
{
    // The card carries a single digit of the issue count, so the owner's 11 is compared by its
    // last digit, 1, and matches.
    const struct {
        const char* name;
        QByteArray answer;
        CardOwner owner;
        bool verified;
        QString message;
    } cases[] = {
        {"issue digit matches", printerCard(1, 24680, 9), {CardOwner::Known, 11}, true, {}},
        {"older card", printerCard(0, 24680, 9), {CardOwner::Known, 1}, false, ReissuedCardText()},
        {"number of no customer", printerCard(0, 77777, 9), kUnknown, false, QStringLiteral("고객번호[77777]을 찾을 수 없습니다.")},
        {"another customer during a sale", printerCard(0, 13579, 9), kRefused, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PrinterDialogue d({});
        d.start();
        const CardReply read = d.received(printer(c.answer));
        // The read is acknowledged before its owner is known. The verdict therefore holds no ACK,
        // and an accepted card brings no frame at all.
        EXPECT_EQ(read.frames(), Frames{one(ACK)});
        EXPECT_TRUE(read.has(CardAction::BringToFront));
        ASSERT_TRUE(read.identify);
        EXPECT_EQ(read.identify->number, QString::fromLatin1(c.answer.mid(8, 7)).right(5));
        EXPECT_EQ(read.identify->line, 10);
        const CardReply verdict = d.identified(c.owner);
        EXPECT_EQ(verdict.frames(), c.verified ? Frames{} : Frames{printer("X")});
        EXPECT_EQ(verdict.messages(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        EXPECT_EQ(d.state().CardVerified, c.verified);
    }
}

TEST(PrinterDialogue, BlankCardOfThisShopIsIssuedThenGetsTheCommittedLine)
{
    const test::FixedClock clock(QDate(2027, 2, 20));
    PrinterDialogue d({});
    d.start();
    const CardReply blank = d.received(printer("i00001"));
    EXPECT_EQ(blank.frames(), Frames{one(ACK)});
    ASSERT_TRUE(d.state().NewCard);
    ASSERT_TRUE(d.state().CardVerified);

    // Issuing takes one frame here, not a write followed by header lines. The verification ends
    // with it, while the transaction's line is held until the printer has answered.
    const Frames issue = d.write(sale()).frames();
    ASSERT_EQ(issue.size(), 1);
    EXPECT_TRUE(issue[0].startsWith(STX + QByteArray("I1" "1" "001" "0024680" "06" "00001300")));
    EXPECT_TRUE(issue[0].contains(WansungToJohab(QStringLiteral("회원성명: 한글"))));
    EXPECT_TRUE(issue[0].contains(WansungToJohab(QStringLiteral("우리가게"))));
    EXPECT_FALSE(d.state().CardVerified);

    // Issued: the first line of the card (6, printed on 8) gets the transaction.
    const QByteArray line = cp949::encode(QStringLiteral(" 1215 판매       3,000          300        1,300"));
    // The first oW answers the issue and releases the line. The padding counts bytes, so it
    // follows the encoding: 46 characters make 48 bytes in CP949 and get two blanks. The printed
    // line is the card's line plus 2, here 6 + 2 = 8.
    EXPECT_EQ(d.received(printer("oW")).frames(),
              (Frames{one(ACK), printer("P08" "00001300" + WansungToJohab(line.leftJustified(50, ' ')))}));
    // Printed: the card goes back.
    EXPECT_EQ(d.received(printer("oW")).frames(), (Frames{one(ACK), printer("X")}));
}

TEST(PrinterDialogue, KnownCardGetsTheCommittedTransactionOnItsNextLine)
{
    const test::FixedClock clock(QDate(2027, 2, 20));
    const QByteArray lines[] = {
        " 1215 판매       3,000          300        1,300",
        " 1130 반품      12,000       -1,200        1,300",
        " 0105 입금       2,000            0        1,300",
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        PrinterDialogue d({});
        d.start();
        d.received(printer(printerCard(1, 24680, 9)));
        d.identified({CardOwner::Known, 1});
        ASSERT_TRUE(d.state().CardVerified);
        // The text must be recoded before it is padded. In UTF-8 a Hangul syllable takes three
        // bytes, so these lines already count 50 there, would get no blanks and would end up two
        // bytes short in CP949.
        const QByteArray text = cp949::encode(QString::fromUtf8(lines[i])).leftJustified(50, ' ');
        // Card line 10, printed on 12.
        EXPECT_EQ(d.write(kCommitted[i].write).frames(), Frames{printer("P12" "00001300" + WansungToJohab(text))});
    }
}

TEST(PrinterDialogue, ErrorsAreSaidAndAnsweredByTheBuzzer)
{
    // The answers stand here already framed, because one row loses a character of its text before
    // framing and has 24 instead of 25. Each answer is acknowledged before anything else; the
    // other shop's blank card is ejected without the buzzer.
    const struct {
        const char* name;
        QByteArray answer;
        Frames frames;
        QString message;
    } cases[] = {
        {"card jam", printer("ed"), {one(ACK), printer("F2")}, QStringLiteral("ERROR: 카드 걸림")},
        // A card-read answer one character short: the driver gives the card back itself.
        {"short card answer", printer(printerCard(1, 24680, 9).chopped(1)), {one(ACK), printer("X"), printer("F2")},
         QStringLiteral("ERROR: 데이터 길이 오류")},
        {"blank card of another shop", printer("i00007"), {one(ACK), printer("X")},
         QStringLiteral("단말기 ID[7] 와 설정된 ID[1]가 다릅니다.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PrinterDialogue d({});
        d.start();
        const CardReply reply = d.received(c.answer);
        EXPECT_EQ(reply.frames(), c.frames);
        EXPECT_EQ(reply.messages(), QStringList{c.message});
        EXPECT_FALSE(d.state().CardVerified);
    }
}

TEST(PrinterDialogue, AnswersBehindACardReadWaitForItsOwner)
{
    PrinterDialogue d({});
    d.start();
    // The jam arrives in the same chunk as the card, so its message has to wait for the owner's
    // answer. The verdict then holds the buzzer command alone: no eject, as the card is accepted,
    // and no ACK.
    const CardReply read = d.received(printer(printerCard(1, 24680, 9)) + printer("ed"));
    ASSERT_TRUE(read.identify);
    EXPECT_TRUE(read.messages().isEmpty());
    const CardReply verdict = d.identified({CardOwner::Known, 1});
    EXPECT_EQ(verdict.messages(), QStringList{QStringLiteral("ERROR: 카드 걸림")});
    EXPECT_EQ(verdict.frames(), Frames{printer("F2")});
}

} // namespace
