#include "devices/card_frames.h"
#include "devices/card_printer.h"
#include "pty_pair.h"
#include "temp_home.h"
#include "text/cp949.h"
#include "text/text_utils.h"

#include "../fixtures/tp3700_simulator.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <gtest/gtest.h>

#include <random>

using namespace kelda;
using namespace kelda::devices;

namespace {

// A port that keeps what the driver writes, for the parser cases that need no device.
class MemoryPort : public CardPort {
public:
    bool open(const QString&, const SerialFraming&) override { return open_ = true; }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    bool write(const QByteArray& bytes) override
    {
        written += bytes;
        return open_;
    }
    QByteArray readAll() override { return {}; }
    bool dsr() const override { return false; }
    QByteArray written;
    bool open_ = false;
};

// The window the driver posts to.
class Window : public QObject {
public:
    struct Event {
        int code;
        QVariant value;
    };
    QList<Event> events;
    bool event(QEvent* e) override
    {
        if (e->type() != CardPrinterEvent::eventType())
            return QObject::event(e);
        auto* printer = static_cast<CardPrinterEvent*>(e);
        events.append({printer->code, printer->value});
        return true;
    }
    // Delivers what is posted; true once count events have arrived, false when they do not come.
    bool waitFor(int count)
    {
        QDeadlineTimer deadline(5000);
        while (events.size() < count && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return events.size() >= count;
    }
};

QByteArray frame(const QByteArray& text) { return CardPrinter::frame(text); }
QByteArray ack() { return QByteArray(1, ACK); }

struct Driver {
    explicit Driver(quint8 idMode = 0, quint8 printMode = 1)
        : port(new MemoryPort)
        , printer(port)
    {
        printer.PortOpen(&window, 1);
        printer.SetInitial({idMode, printMode, 1, {}});
    }
    MemoryPort* port;
    CardPrinter printer;
    Window window;
};

// A card-read answer body of ID mode 0: kind, issue digit, five other characters, number (7),
// line + 4 (2), amount (8).
const QByteArray kCardBody = "13" "00001" "0024680" "09" "00012500";

} // namespace

TEST(CardPrinterFrames, CheckByteCoversStxToEtx)
{
    EXPECT_EQ(frame("X"), QByteArray("\002X\003") + char(0x02 ^ 'X' ^ 0x03));
}

TEST(CardPrinterCommands, BuzzerAndDisplay)
{
    Driver d;
    for (int count : {0, 10, -1}) {
        EXPECT_EQ(d.printer.Buzzer(count), 68);
        EXPECT_TRUE(d.port->written.isEmpty());
    }
    EXPECT_EQ(d.printer.Buzzer(2), 0);
    EXPECT_EQ(d.port->written, frame("F2"));
    d.port->written.clear();

    EXPECT_EQ(d.printer.ShowLCD("A", "B"), 0);
    EXPECT_EQ(d.port->written, frame("CA" + QByteArray(14, ' ') + "B" + QByteArray(14, ' ')));
    d.port->written.clear();
    d.printer.ShowLCD({}, {});
    EXPECT_EQ(d.port->written, frame("C" + CardPrinter::greeting()));
    EXPECT_EQ(CardPrinter::greeting().size(), 30);
}

TEST(CardPrinterCommands, PortNumberZeroAndClosedPort)
{
    CardPrinter printer(new MemoryPort);
    EXPECT_EQ(printer.PortOpen(nullptr, 0), 75);
    EXPECT_EQ(printer.CheckTerminal(), -1); // nothing open, nothing sent
    EXPECT_EQ(printer.PortOpen(nullptr, 2), 0);
    EXPECT_EQ(printer.PortOpen(nullptr, 2), 0); // already open
    EXPECT_EQ(printer.PortClose(), 0);
}

TEST(CardPrinterCommands, IssueFramePadsEachHeaderToItsFiftyBytes)
{
    Driver d;
    IssueRecord issue;
    issue.issueDigit = 3;
    issue.cardNumber = 24680;
    issue.amount = 12500;
    issue.headers = {cp949::encode(QStringLiteral("회원번호: 24680")), QByteArray(60, 'x'), "T", "", "", "="};
    ASSERT_EQ(d.printer.IssueCard(issue), 0);
    EXPECT_EQ(d.printer.pending(), QStringLiteral("ISSUE"));
    // The 60-byte text runs into the third stretch and pushes "T" along; the block stays 300.
    const QByteArray block = issue.headers[0].leftJustified(50, ' ') + QByteArray(60, 'x') + QByteArray("T").leftJustified(40, ' ')
                             + QByteArray(100, ' ') + QByteArray("=").leftJustified(50, ' ');
    ASSERT_EQ(block.size(), 300);
    EXPECT_EQ(d.port->written, frame("I13" "001" "0024680" "06" "00012500" + WansungToJohab(block)));
}

TEST(CardPrinterCommands, RefusedRecordsGiveTheirCodesAndSendNothing)
{
    const struct {
        quint8 idMode, printMode, kind, digit;
        quint32 number, amount;
        int line;
        int issueResult, printResult;
    } cases[] = {
        {0, 1, 2, 0, 1, 0, 6, 71, 0},         // an unknown kind prints nothing and says nothing
        {0, 1, 3, 0, 1, 0, 6, 72, 72},        // mark cards
        {0, 1, 1, 10, 1, 0, 6, 76, 0},
        {0, 1, 1, 0, 12345678, 0, 6, 66, 0},  // 8 digits in ID mode 0
        {1, 1, 1, 0, 123456789, 0, 6, 0, 0},  // 9 digits fit ID mode 1
        {0, 1, 1, 0, 1, 123456789, 6, 69, 69},
        {0, 1, 1, 0, 1, 0, 5, 0, 74},
        {0, 3, 1, 0, 1, 0, 6, 0, 65},
    };
    for (const auto& c : cases) {
        Driver d(c.idMode, c.printMode);
        IssueRecord issue;
        issue.kind = c.kind;
        issue.issueDigit = c.digit;
        issue.cardNumber = c.number;
        issue.amount = c.amount;
        EXPECT_EQ(d.printer.IssueCard(issue), c.issueResult) << int(c.kind) << ' ' << c.number;
        EXPECT_EQ(d.port->written.isEmpty(), c.issueResult != 0);
        d.port->written.clear();
        EXPECT_EQ(d.printer.PrintCard(c.kind, {quint8(c.line), c.amount, "x"}), c.printResult) << int(c.kind);
        EXPECT_EQ(d.port->written.isEmpty(), c.printResult != 0 || c.kind != 1);
    }
}

TEST(CardPrinterCommands, PrintModesPlaceAndCutTheText)
{
    const QByteArray hangul = cp949::encode(QStringLiteral("가")); // two bytes
    const QByteArray splitAt50 = QByteArray(49, 'a') + hangul + QByteArray(9, 'b');
    const QByteArray splitAt25 = QByteArray(24, 'a') + hangul + QByteArray(34, 'b');
    const QByteArray blanks(25, ' ');
    const struct {
        quint8 mode;
        quint8 line;
        QByteArray text;
        int printedLine;
        QByteArray sent; // before re-coding
    } cases[] = {
        {1, 6, splitAt50, 8, QByteArray(49, 'a') + '>'},
        {1, 6, QByteArray(60, 'c'), 8, QByteArray(50, 'c')},
        {1, 20, "short", 22, QByteArray("short").leftJustified(50, ' ')},
        {2, 6, "L", 8, QByteArray("L").leftJustified(25, ' ') + blanks},
        {2, 7, "L", 8, QByteArray("L").leftJustified(25, ' ') + blanks},
        {2, 9, "L", 10, QByteArray("L").leftJustified(25, ' ') + blanks},
        {2, 8, "R", 9, blanks + QByteArray("R").leftJustified(25, ' ')},
        {2, 9, splitAt25, 10, QByteArray(24, 'a') + '>' + blanks},
    };
    for (const auto& c : cases) {
        Driver d(0, c.mode);
        ASSERT_EQ(d.printer.PrintCard(1, {c.line, 4000, c.text}), 0);
        EXPECT_EQ(d.port->written, frame("P" + TwoDigits(c.printedLine) + "00004000" + WansungToJohab(c.sent)))
            << int(c.mode) << ' ' << int(c.line);
        // The completion reports the driver's copy with the printed line.
        d.printer.OnReceive(frame("oW"));
        ASSERT_TRUE(d.window.waitFor(1));
        EXPECT_EQ(d.window.events[0].code, 117);
        EXPECT_EQ(d.window.events[0].value.value<PrintRecord>().line, c.printedLine);
        EXPECT_TRUE(d.printer.pending().isEmpty());
    }
}

TEST(CardPrinterParser, AnswersBecomeEventsInOrder)
{
    const QByteArray x = frame("X");
    const struct {
        quint8 idMode;
        QByteArray input;
        QList<int> codes;
        QVariant firstValue;
        int acks; // one for each complete answer
        QByteArray sent; // after the ACKs
    } cases[] = {
        // An ACK (or SI) before the answer is dropped when the STX arrives.
        {0, ack() + frame("s"), {115}, 0, 1, {}},
        {0, QByteArray(1, SI) + frame("j"), {106}, 0, 1, {}},
        {0, frame("q 0 0 1 2"), {113}, 4, 1, {}},
        {0, frame("g" + kCardBody.left(23)), {101}, QStringLiteral("F"), 1, x},
        {0, frame("g" + kCardBody + "7"), {101}, QStringLiteral("F"), 1, x},
        {0, frame("r2" + kCardBody.mid(1)), {101}, QStringLiteral("G"), 1, x},
        {1, frame("g" + kCardBody), {101}, QStringLiteral("F"), 1, x}, // 24 is too short for ID mode 1
        {0, frame("eb") + frame("ez") + frame("ev"), {101, 101}, QStringLiteral("b"), 3, {}},
        {0, frame("oC") + frame("oW") + frame("oY"), {111, 111}, QStringLiteral("C"), 3, {}},
        {0, frame("i00042rest"), {105}, 42, 1, {}},
        // Noise before a frame does not hide the frame.
        {0, QByteArray("zz\x03q") + frame("s"), {115}, 0, 1, {}},
    };
    for (const auto& c : cases) {
        Driver d(c.idMode);
        // Byte by byte, as a slow line delivers it.
        for (char b : c.input)
            d.printer.OnReceive(QByteArray(1, b));
        d.window.waitFor(c.codes.size());
        QCoreApplication::processEvents();
        QList<int> codes;
        for (const auto& e : d.window.events)
            codes << e.code;
        EXPECT_EQ(codes, c.codes) << c.input.toHex(' ').constData();
        if (!codes.isEmpty()) {
            EXPECT_EQ(d.window.events[0].value, c.firstValue) << c.input.toHex(' ').constData();
        }
        EXPECT_EQ(d.port->written, ack().repeated(c.acks) + c.sent)
            << c.input.toHex(' ').constData();
    }
}

TEST(CardPrinterParser, CardReadsGiveTheRecord)
{
    for (quint8 idMode : {quint8(0), quint8(1)}) {
        Driver d(idMode);
        const QByteArray body = idMode == 0 ? kCardBody : QByteArray("13" "00001" "000024680" "09" "00012500");
        d.printer.OnReceive(frame("g" + body) + frame("r" + body));
        ASSERT_TRUE(d.window.waitFor(2));
        EXPECT_EQ(d.window.events[0].code, 103);
        EXPECT_EQ(d.window.events[1].code, 114);
        const auto card = d.window.events[0].value.value<CardRecord>();
        EXPECT_EQ(card.kind, 1);
        EXPECT_EQ(card.issueDigit, 3);
        EXPECT_EQ(card.cardNumber, 24680u);
        EXPECT_EQ(card.line, 5);
        EXPECT_EQ(card.amount, 12500u);
    }
}

TEST(CardPrinterParser, CompletionFollowsThePendingJob)
{
    Driver d;
    d.printer.OnReceive(frame("oW"));
    IssueRecord issue;
    issue.cardNumber = 7;
    d.printer.IssueCard(issue);
    d.printer.OnReceive(frame("oW"));
    d.printer.IssueCard(issue);
    d.printer.OnReceive(frame("ek")); // an error ends the job: the next W is a plain status
    d.printer.OnReceive(frame("oW"));
    ASSERT_TRUE(d.window.waitFor(4));
    EXPECT_EQ(d.window.events[0].code, 111);
    EXPECT_EQ(d.window.events[1].code, 116);
    EXPECT_EQ(d.window.events[1].value.value<IssueRecord>().cardNumber, 7u);
    EXPECT_EQ(d.window.events[2].code, 101);
    EXPECT_EQ(d.window.events[3].code, 111);
}

TEST(CardPrinterParser, RandomBytesNeitherCrashNorHang)
{
    std::mt19937 random(19);
    const QByteArray alphabet = QByteArray("\x02\x03\x06\x0Fgrioqsje") + kCardBody;
    for (quint8 idMode : {quint8(0), quint8(1)}) {
        Driver d(idMode);
        for (int round = 0; round < 20000; ++round) {
            QByteArray chunk(int(random() % 40), '\0');
            for (char& b : chunk)
                b = random() % 3 ? alphabet.at(int(random() % alphabet.size())) : char(random());
            d.printer.OnReceive(chunk);
            if (round % 500 == 0) {
                QCoreApplication::processEvents();
                d.window.events.clear();
                d.port->written.clear();
            }
        }
        // Whatever came before, a proper answer is still understood.
        d.printer.OnReceive(ack() + frame("s"));
        QCoreApplication::processEvents();
        ASSERT_FALSE(d.window.events.isEmpty());
        EXPECT_EQ(d.window.events.back().code, 115);
    }
}

// The driver against the printer simulator over a real pseudo-terminal pair, the port chosen
// as "COM3" through Kelda.ini.
TEST(CardPrinterOverSerial, IssuesPrintsAndSurvivesAnUnplug)
{
    test::TempHome home;
    test::PtyPair pty;
    ASSERT_TRUE(pty.ok());
    test::mapSerialPort(3, pty.programEnd());
    test::Tp3700Simulator printer(pty.deviceEnd());
    ASSERT_TRUE(printer.opened());

    Window window;
    CardPrinter driver(new SerialCardPort);
    ASSERT_EQ(driver.PortOpen(&window, 3), 0);
    driver.SetInitial({0, 1, 1, {}});
    ASSERT_EQ(driver.CheckTerminal(), 0);
    ASSERT_TRUE(window.waitFor(1));
    EXPECT_EQ(window.events[0].code, 113);
    EXPECT_EQ(driver.ReadIdentifier(), QStringLiteral("001"));

    printer.insert({});
    ASSERT_TRUE(window.waitFor(2));
    EXPECT_EQ(window.events[1].code, 105);
    EXPECT_EQ(window.events[1].value.toInt(), 1);

    IssueRecord issue;
    issue.issueDigit = 1;
    issue.cardNumber = 24680;
    issue.amount = 300;
    ASSERT_EQ(driver.IssueCard(issue), 0);
    ASSERT_TRUE(window.waitFor(3));
    EXPECT_EQ(window.events[2].code, 116);
    ASSERT_EQ(driver.PrintCard(1, {6, 800, cp949::encode(QStringLiteral(" 1215 판매"))}), 0);
    ASSERT_TRUE(window.waitFor(4));
    EXPECT_EQ(window.events[3].code, 117);
    EXPECT_EQ(printer.card.number, 24680u);
    EXPECT_EQ(printer.card.line, 6);
    EXPECT_EQ(printer.card.amount, 800u);
    ASSERT_EQ(printer.card.printed.size(), 1);
    EXPECT_TRUE(printer.card.printed[0].startsWith(WansungToJohab(QStringLiteral(" 1215 판매"))));
    EXPECT_EQ(printer.badFrames, 0);
    // One ACK for each answer frame; the last may still be on its way through the terminal
    // when the driver's event has already arrived.
    for (QDeadlineTimer deadline(5000); printer.acks < 4 && !deadline.hasExpired();)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(printer.acks, 4);

    // Read back as the next visit does.
    printer.insert(printer.card);
    ASSERT_TRUE(window.waitFor(5));
    EXPECT_EQ(window.events[4].code, 103);
    EXPECT_EQ(window.events[4].value.value<CardRecord>().line, 6);

    // Pulled out: the driver notices, closes its port and refuses further commands.
    pty.unplug();
    QDeadlineTimer deadline(5000);
    while (driver.CheckTerminal() == 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_NE(driver.CheckTerminal(), 0);
}
