// Membership cards on the customer sales screen, with the devices on real pseudo-terminals:
// a keyboard-type reader typing into the customer list, a magnetic reader sending its stripe,
// and the PET, KB101S and TP3700 terminals, each a simulator that keeps the card it holds.
// The PET terminal's DSR line (a card in the slot) comes from its simulator through a port
// that wraps the pseudo-terminal, as a pseudo-terminal has no DSR of its own.
#include "../customers/customer_test_support.h"
#include "../fixtures/card_terminal_simulators.h"
#include "../fixtures/tp3700_simulator.h"
#include "devices/card_frames.h"
#include "devices/card_port.h"
#include "dialog_driver.h"
#include "pty_pair.h"
#include "qtest_main.h"
#include "sales/transactions.h"
#include "sales/ui/card_controller.h"
#include "sales/ui/frm_sales.h"
#include "staff/session.h"
#include "store/connection.h"
#include "store/dm.h"
#include "store_fixture.h"
#include "text/clock.h"
#include "text/cp949.h"
#include "text/text_utils.h"
#include "widgets/db_grid.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSerialPort>
#include <QToolButton>
#include <QtTest>

#include <memory>
#include <random>
#include <utility>

// Lets SimCard travel inside a QVariant, which addColumn and QFETCH need to carry whole cards in
// the data tables of petCards and kbCards. The macro has to stand outside every namespace and
// before the first use of the type as a column.
Q_DECLARE_METATYPE(kelda::test::SimCard)

using namespace kelda;
using namespace kelda::ui;
using kelda::test::child;
using kelda::test::whenModal;

namespace {

// A serial port whose DSR line the test decides.
class DsrPort : public devices::SerialCardPort {
public:
    // The function is kept and called again at each query, so the port reports the slot as it is
    // at that moment. Whatever the function points to has to outlive the port.
    explicit DsrPort(std::function<bool()> line) : line_(std::move(line)) {}
    bool dsr() const override { return line_(); }

private:
    std::function<bool()> line_;
};

// A port fed by the test itself, for the random-bytes loop: no device, no waiting.
class FedPort : public devices::CardPort {
public:
    // Opening succeeds whatever name and framing are given, so the tests that use this port can
    // set any COM number without mapping it to a device.
    bool open(const QString&, const devices::SerialFraming&) override { return open_ = true; }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    bool write(const QByteArray& bytes) override
    {
        // Bytes are recorded even while the port is closed, though the result then says false. The
        // record grows through the whole test and is not cleared on close, so a test that wants
        // only the later frames has to remember its length.
        written += bytes;
        return open_;
    }
    // Taking the bytes also empties the buffer, so one chunk is delivered once even if the reader
    // asks again.
    QByteArray readAll() override { return std::exchange(pending_, {}); }
    bool dsr() const override { return dsrOn; }
    // Puts one chunk in place of what was pending, without appending, and announces it at once.
    // The tests rely on the screen reading inside the signal: they check the card state directly
    // after the call, and a chunk left unread would be lost at the next feed.
    void feed(const QByteArray& bytes)
    {
        pending_ = bytes;
        emit received();
    }
    QByteArray written;
    bool dsrOn = false;

private:
    bool open_ = false;
    QByteArray pending_;
};

// The last command a simulator received; empty before the first.
QByteArray last(const QList<QByteArray>& commands) { return commands.isEmpty() ? QByteArray() : commands.last(); }

test::SimCard card(const char* number, int issues, int line) { return {false, number, issues, line}; }

} // namespace

// Each test sets up the reader and its device first, then opens the screen, and only then inserts
// a card, because the screen takes its port while it is being opened. Devices are declared before
// the screen in the tests, so the screen and its port are destroyed first and do not outlive the
// simulator they ask.
class TestSalesCards : public QObject {
    Q_OBJECT

    std::unique_ptr<test::StoreFixture> f_;
    std::unique_ptr<test::Messages> messages_;
    std::unique_ptr<test::PtyPair> pty_;

    // Reads the count from the database and not from the card, so that the tests can compare the
    // two after a card is issued.
    int issueCount(const QString& gono) { return test::customerField(*f_, gono, "IssueCnt").toInt(); }
    // Stores the reader's name and port in the setup and ties COM4 to the program's end of a new
    // pseudo-terminal pair. The device end is left for a simulator or a QSerialPort. It must run
    // before open(). A failed QVERIFY in here leaves this helper only; the calling test goes on,
    // marked as failed.
    void setReader(const char* reader)
    {
        test::setSetup(*f_, "Reader", reader);
        test::setSetup(*f_, "Port", "COM4");
        pty_ = std::make_unique<test::PtyPair>();
        QVERIFY(pty_->ok());
        // The 4 has to agree with the COM4 stored above; otherwise the screen would look for a
        // port that is not mapped to the pair.
        test::mapSerialPort(4, pty_->programEnd());
    }
    // A PET terminal on the pseudo-terminal pair, its DSR line the simulator's card slot.
    std::unique_ptr<test::PetSimulator> petTerminal(const char* reader)
    {
        setReader(reader);
        auto pet = std::make_unique<test::PetSimulator>(pty_->deviceEnd());
        // QVERIFY cannot be used here, since on failure it returns without a value and this
        // function has to return one. The run is stopped instead.
        if (!pet->opened())
            qFatal("no simulator");
        // The plain pointer stays valid after the unique_ptr is handed to the caller, because
        // moving it does not move the simulator. The caller has to keep the simulator for as long
        // as the screen's port may ask for the line.
        test::PetSimulator* sim = pet.get();
        CardController::setPortFactory([sim] { return new DsrPort([sim] { return sim->cardIn; }); });
        return pet;
    }
    // The screen of a test, opened as the main window opens it.
    std::unique_ptr<TFrmSales> open()
    {
        // The settings, the port mapping and the port factory have to be in place by now; changing
        // them later would not reach a port that is already open.
        auto screen = std::make_unique<TFrmSales>();
        screen->show();
        if (!QTest::qWaitForWindowExposed(screen.get()))
            qFatal("screen not shown");
        // The device log is shown, so that every frame lands in it.
        QTest::mouseClick(screen->findChild<QWidget*>(QStringLiteral("lbOutpay")), Qt::LeftButton);
        return screen;
    }
    QString log(TFrmSales& screen) { return child<QPlainTextEdit>(&screen, "memLog")->toPlainText(); }
    // A sale of one product paid in cash, typed into the sale dialog as the cashier does; or the
    // dialog cancelled.
    void sell(TFrmSales& screen, bool commit = true)
    {
        // The handler is armed before the click because the dialog runs its own event loop inside
        // that click. Control returns from sell only when the dialog has closed, so callers can
        // count the rows of Pay straight afterwards.
        whenModal("FrmSalesInPut", [commit](QWidget* w) {
            if (!commit) {
                test::esc(w);
                return;
            }
            // This is the bar code of the product that init adds at a price of 3000, so the cash
            // typed below pays it exactly and leaves no change or debt. The later tests count on
            // 3000 as the amount of the sale.
            test::retype(w, "edtbarcode", QStringLiteral("8801000000024"));
            test::enter(w);
            test::retype(w, "edtCashPay", QStringLiteral("3000"));
            test::enter(w);
            // The key goes to whichever field has the focus after the last Enter, as it would for
            // a cashier, so this also depends on the dialog keeping a focused widget.
            QTest::keyClick(w->focusWidget(), Qt::Key_F9);
        });
        QTest::mouseClick(child<QToolButton>(&screen, "btnSales"), Qt::LeftButton);
    }

    // The terminals of one test: whichever the reader names is started on the pseudo-terminal.
    struct Devices {
        // At most one of these is set. With the first three empty the reader is a magnetic one,
        // and waitReady and insertCard both choose their last branch by that.
        std::unique_ptr<test::PetSimulator> pet;
        std::unique_ptr<test::KbSimulator> kb;
        std::unique_ptr<test::Tp3700Simulator> printer;
        std::unique_ptr<QSerialPort> magnetic;
    };
    // Has to be called before open(), since it writes the setup and, for the PET terminal,
    // installs the port factory. For a magnetic reader nothing is started here; its side of the
    // pair is opened in waitReady, once the screen exists.
    Devices startDevices(const QString& reader)
    {
        Devices d;
        if (reader == QLatin1String("TW2000")) {
            // petTerminal calls setReader itself, so this branch returns early. Falling through
            // would replace the pair that the simulator is already attached to.
            d.pet = petTerminal("TW2000");
            return d;
        }
        setReader(qPrintable(reader));
        if (reader == QLatin1String("KB101S"))
            d.kb = std::make_unique<test::KbSimulator>(pty_->deviceEnd());
        else if (reader == QLatin1String("TP3700"))
            d.printer = std::make_unique<test::Tp3700Simulator>(pty_->deviceEnd());
        return d;
    }
    // Waits until the terminal is ready for a card.
    void waitReady(Devices& d, CardController* cards)
    {
        // The whole list is compared, so C20 must be the one command sent so far. The second wait
        // makes sure that it has also been acknowledged, as a card put in earlier would meet a
        // controller still waiting for that answer.
        if (d.pet) {
            QTRY_COMPARE(d.pet->commands, QList<QByteArray>{"C20"});
            QTRY_COMPARE(cards->state().ackState, 0);
        } else if (d.kb) {
            QTRY_COMPARE(last(d.kb->commands), QByteArray("C14"));
        } else if (d.printer) {
            QTRY_VERIFY(d.printer->commands.size() >= 2);
        } else {
            // The reader's side is opened only here, so insertCard would write through a null
            // pointer for a magnetic reader if waitReady had not run first.
            d.magnetic = std::make_unique<QSerialPort>();
            d.magnetic->setPortName(pty_->deviceEnd());
            QVERIFY(d.magnetic->open(QIODevice::ReadWrite));
        }
    }
    // A card of the customer number with its last line written on line 9 (a magnetic stripe
    // carries the number only).
    void insertCard(Devices& d, const char* number)
    {
        if (d.pet)
            d.pet->insert(card(number, 0, 9));
        else if (d.kb)
            d.kb->insert(card(number, 0, 9));
        else if (d.printer)
            d.printer->insert({false, '1', 0, quint32(QByteArray(number).toUInt()), 9, 0, {}});
        else {
            // The carriage return ends the stripe; without it the screen would go on collecting.
            // Flushing hands the bytes over now, without waiting for the next turn of the event
            // loop.
            d.magnetic->write(QByteArray(number) + "\r");
            d.magnetic->flush();
        }
    }

private slots:
    // Runs before each row of each test, so every row starts from the same three customers, one
    // product and clock. Rows a test adds or changes by SQL are gone in the next one.
    void init()
    {
        // The fixed date shows up in the expected results: 1215 in the printed card lines and
        // 2026121500001 as the code of the first sale of the day.
        setClock(QDateTime(QDate(2026, 12, 15), QTime(11, 0)));
        f_ = std::make_unique<test::StoreFixture>();
        messages_ = std::make_unique<test::Messages>();
        CurrentUserLevel = level::Master;
        // Shortens the controller's second to 200, so that its time-outs pass quickly. The setting
        // belongs to the class and not to one screen, which is why cleanup puts 1000 back.
        CardController::setSecond(200);
        test::setSetup(*f_, "Title", "우리가게");
        // With 10 here, a cash sale of 3000 earns 300 points. Customer 24680 starts with 1000
        // below and so ends at 1300; these are the 3000, 300 and 1300 of the card entries expected
        // later.
        test::setSetup(*f_, "CashSILVER", 10);
        f_->sql("INSERT INTO Sangpum (SangCode, BarCode, SangName, InPay, Danga, DcRate, Jaego) VALUES "
                "('P002', '8801000000024', '녹차 티백', 2000, 3000, 0, 10)");
        test::addCustomer(*f_, "13579", "김철수", {{"IssueCnt", 0}});
        test::addCustomer(*f_, "24680", "홍길동", {{"IssueCnt", 0}, {"BonusJanPay", 1000}});
        // This number exists for the reader that starts at the third character: "24680XYZ" read
        // from there for five characters gives "680XY".
        test::addCustomer(*f_, "680XY", "문자번호", {{"IssueCnt", 0}});
        // The rows above went in by SQL, past the cursors the screen works with, so the cursors
        // have to be read again before a test can find the new customers.
        test::refreshCursors(*Dm);
    }

    // Dialogs are closed first, while the store they may use still exists; the pseudo-terminal and
    // the message recorder follow, and the store fixture goes after them.
    void cleanup()
    {
        test::endDialogs();
        // The factories installed by the tests hold pointers or references to locals of the test
        // that has just ended. Left in place, one would be called with them by the next screen.
        CardController::setPortFactory(nullptr);
        CardController::setSecond(1000);
        pty_.reset();
        messages_.reset();
        f_.reset();
        CurrentUserLevel.clear();
        setClock({});
    }

    // --- Keyboard-type and magnetic readers ----------------------------------------------------

    void keyboardReaderSelectsTheCustomer_data()
    {
        // ReadStart counts characters from 1, and five are taken from there. "24680XYZ" gives
        // 24680 from 1 and 680XY from 3. "%13579?" gives 13579 from 2, so both the leading mark
        // and the trailing one are dropped.
        QTest::addColumn<int>("readStart");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sold");
        QTest::newRow("from 1") << 1 << "24680XYZ" << "24680";
        QTest::newRow("from 3") << 3 << "24680XYZ" << "680XY";
        QTest::newRow("prefix") << 2 << "%13579?" << "13579";
    }
    void keyboardReaderSelectsTheCustomer()
    {
        QFETCH(int, readStart);
        QFETCH(QString, typed);
        QFETCH(QString, sold);
        test::setSetup(*f_, "ReadStart", readStart);
        auto screen = open();
        QString current;
        // The number is taken at the moment the sale dialog opens, which shows that the right
        // customer was selected before it and not afterwards. Escape then drops the sale, so the
        // test leaves no transaction behind.
        whenModal("FrmSalesInPut", [&current](QWidget* w) {
            current = Dm->DbGomast->text(QStringLiteral("Gono"));
            test::esc(w);
        });
        auto* grid = child<DbGrid>(screen.get(), "DBGrid");
        QTest::keyClicks(grid, typed);
        QTest::keyClick(grid, Qt::Key_Return);
        QCOMPARE(current, sold);
        // The buffer has to be empty after Return, or the next card's characters would be added to
        // this one's.
        QVERIFY(screen->cardController()->CardNumberBuffer.isEmpty());
        QVERIFY(messages_->texts.isEmpty());
    }

    void unknownCardAsksAndStartsAfresh()
    {
        auto screen = open();
        auto* grid = child<DbGrid>(screen.get(), "DBGrid");
        // Answers the coming question with No. The count below then has to stay at the three
        // customers of init.
        messages_->answer = false;
        QTest::keyClicks(grid, "99999");
        QTest::keyClick(grid, Qt::Key_Return);
        QCOMPARE(messages_->texts, QStringList{QStringLiteral("등록되어 있지  않은 고객입니다.\r\r신규로 등록할 까요?..")});
        QCOMPARE(f_->count("Gomast"), 3);

        // The next card is read on its own.
        QString current;
        whenModal("FrmSalesInPut", [&current](QWidget* w) {
            current = Dm->DbGomast->text(QStringLiteral("Gono"));
            test::esc(w);
        });
        QTest::keyClicks(grid, "24680");
        QTest::keyClick(grid, Qt::Key_Return);
        QCOMPARE(current, QStringLiteral("24680"));

        // Yes registers the number.
        messages_->answer = true;
        // The registration form has to open with the card's number already filled in; the test
        // types the name alone. Since the handler runs inside the Return key below, the customer
        // can be looked up right after it.
        whenModal("FrmGoInput", [](QWidget* w) {
            QCOMPARE(child<QLineEdit>(w, "edtGono")->text(), QStringLiteral("55555"));
            test::retype(w, "edtgName", QStringLiteral("새손님"));
            QTest::mouseClick(child<QPushButton>(w, "btnOk"), Qt::LeftButton);
        });
        QTest::keyClicks(grid, "55555");
        QTest::keyClick(grid, Qt::Key_Return);
        QCOMPARE(test::customerField(*f_, "55555", "Gono").toString(), QStringLiteral("55555"));
    }

    void magneticReaderSendsItsStripe()
    {
        setReader("MST1222");
        // Start 2 skips the leading semicolon: of ";13579=0001?" the five characters from the
        // second on are 13579, and the rest of the stripe is ignored.
        test::setSetup(*f_, "ReadStart", 2);
        auto screen = open();
        QSerialPort reader;
        reader.setPortName(pty_->deviceEnd());
        QVERIFY(reader.open(QIODevice::ReadWrite));
        QString current;
        whenModal("FrmSalesInPut", [&current](QWidget* w) {
            current = Dm->DbGomast->text(QStringLiteral("Gono"));
            test::esc(w);
        });
        // The stripe arrives in pieces; only the carriage return ends it.
        reader.write(";1357");
        reader.flush();
        // Gives the event loop time to deliver the first piece. Without the wait, the check that
        // nothing has been selected would pass simply because nothing had arrived.
        QTest::qWait(50);
        QCOMPARE(current, QString());
        reader.write("9=0001?\r");
        reader.flush();
        QTRY_COMPARE(current, QStringLiteral("13579"));
        // The read button belongs to terminals that have to be told to take a card; with a
        // magnetic reader it is disabled, while petCards checks that it is enabled for a PET
        // terminal.
        QVERIFY(!child<QToolButton>(screen.get(), "btnRead")->isEnabled());
    }

    // --- PET terminal --------------------------------------------------------------------------

    void petCards_data()
    {
        QTest::addColumn<test::SimCard>("inserted");
        QTest::addColumn<int>("issued");   // the customer's IssueCnt
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<int>("entryLine"); // where the sale is printed
        QTest::newRow("line 25 accepted") << card("24680", 0, 25) << 0 << QString() << 26;
        QTest::newRow("line 26 refused") << card("24680", 0, 26) << 0 << QStringLiteral("새로운 카드를 삽입 하세요.") << 0;
        QTest::newRow("reissued") << card("24680", 1, 7) << 2 << QStringLiteral("재 발급되어 사용이 중지된 카드입니다.") << 0;
        QTest::newRow("blank") << test::SimCard{} << 0 << QString() << 5;
        QTest::newRow("number unknown") << card("77777", 0, 9) << 0 << QString() << 5;
    }
    void petCards()
    {
        QFETCH(test::SimCard, inserted);
        QFETCH(int, issued);
        QFETCH(QString, refusal);
        QFETCH(int, entryLine);
        f_->sql("UPDATE Gomast SET IssueCnt = ? WHERE Gono = '24680'", {issued});
        const auto terminal = petTerminal("TW2000");
        test::PetSimulator& pet = *terminal;
        auto screen = open();
        CardController* cards = screen->cardController();
        QVERIFY(child<QToolButton>(screen.get(), "btnRead")->isEnabled());
        QTRY_COMPARE(pet.commands, QList<QByteArray>{"C20"});
        QTRY_COMPARE(cards->state().ackState, 0);

        Dm->DbGomast->locate(QStringLiteral("Gono"), QStringLiteral("24680"));
        pet.insert(inserted);
        // A refusal shows exactly one message, and C30 gives the card back. The card must not stay
        // verified, since a later sale would then be written onto it.
        if (!refusal.isEmpty()) {
            QTRY_COMPARE(messages_->texts, QStringList{refusal});
            QTRY_COMPARE(last(pet.commands), QByteArray("C30"));
            QVERIFY(!pet.cardIn);
            QVERIFY(!cards->state().CardVerified);
            return;
        }
        QTRY_VERIFY(cards->state().CardVerified);
        // An unknown number counts as a new card just like a blank one, so the PET terminal may
        // overwrite a card of another origin. The KB101S refuses such a card, as kbCards shows.
        QCOMPARE(cards->state().NewCard, inserted.blank || inserted.number != "24680");
        QVERIFY(messages_->texts.isEmpty());

        // Places the customer cursor again, because reading a card may have moved it and the sale
        // is made for the customer it stands on.
        Dm->DbGomast->locate(QStringLiteral("Gono"), QStringLiteral("24680"));
        sell(*screen);
        QCOMPARE(f_->count("Pay"), 1);
        // The sale returns before the card is finished: the frames go out one after another, each
        // waiting for its answer. The card may be compared only when the C91 entry has been
        // printed and no acknowledgement is outstanding.
        QTRY_VERIFY(!pet.printed.isEmpty() && pet.printed.last().startsWith("C91"));
        QTRY_COMPARE(cards->state().ackState, 0);
        const int newIssues = entryLine == 5 ? issued + 1 : issued;
        QCOMPARE(issueCount("24680"), newIssues);
        QCOMPARE(pet.card.number, QByteArray("24680"));
        QCOMPARE(pet.card.issueCount, newIssues);
        QCOMPARE(pet.card.line, entryLine);
        const devices::CardEntry entry{QStringLiteral("1215"), QStringLiteral(" 판매"), 3000, 300, 1300};
        QCOMPARE(devices::PetFrame(pet.printed.last()), devices::PetPrintEntry(entryLine, entry));
        // A new card gets its five header lines first.
        QCOMPARE(pet.printed.size(), entryLine == 5 ? 6 : 1);
        // The second header line stands for the others. It has to carry the count already raised,
        // along with the customer's name and the shop title set in init.
        if (entryLine == 5)
            QCOMPARE(devices::PetFrame(pet.printed[1]),
                     devices::PetPrintHeader(1, {"24680", newIssues, QStringLiteral("홍길동"), QStringLiteral("우리가게")}));
        // One verified card serves one transaction; it has to be read again before another sale
        // can be written on it.
        QVERIFY(!cards->state().CardVerified);
        QVERIFY(log(*screen).contains(QStringLiteral("> ") + QString::fromLatin1(devices::PetRead().toHex(' '))));
        QCOMPARE(pet.badFrames, 0);
    }

    void petCancelledSaleGivesTheCardBack()
    {
        const auto terminal = petTerminal("ZP2000");
        test::PetSimulator& pet = *terminal;
        auto screen = open();
        pet.insert(card("24680", 0, 9));
        QTRY_VERIFY(screen->cardController()->state().CardVerified);
        Dm->DbGomast->locate(QStringLiteral("Gono"), QStringLiteral("24680"));
        sell(*screen, false);
        QTRY_COMPARE(last(pet.commands), QByteArray("C30"));
        QVERIFY(!pet.cardIn);
        // The card keeps its last line, and the loop below makes sure that no writing or printing
        // command was sent at all, not merely that the card looks the same at the end.
        QCOMPARE(pet.card.line, 9);
        for (const QByteArray& command : pet.commands)
            QVERIFY(!command.startsWith("C7") && !command.startsWith("C9"));
        QVERIFY(!screen->cardController()->state().CardVerified);
    }

    // A receivable payment and a blank card with a wrong terminal: the payment is written on the
    // card like a sale; a KB101S terminal that stops answering in the middle of a write leaves
    // the screen working.
    void paymentIsPrintedOnTheCard()
    {
        // Gives the customer a debt to pay off. Since it is set by SQL, the cursors are refreshed
        // afterwards so that the payment dialog sees the 2000.
        f_->sql("UPDATE Gomast SET MiPay = 2000 WHERE Gono = '24680'");
        test::refreshCursors(*Dm);
        const auto terminal = petTerminal("TW2000");
        test::PetSimulator& pet = *terminal;
        auto screen = open();
        pet.insert(card("24680", 0, 9));
        QTRY_VERIFY(screen->cardController()->state().CardVerified);
        Dm->DbGomast->locate(QStringLiteral("Gono"), QStringLiteral("24680"));
        whenModal("FrmInPay", [](QWidget* w) {
            test::retype(w, "edtCashPay", QStringLiteral("2000"));
            test::enter(w);
            QTest::mouseClick(child<QPushButton>(w, "btnOk"), Qt::LeftButton);
        });
        QTest::mouseClick(child<QToolButton>(screen.get(), "btnInpay"), Qt::LeftButton);
        QTRY_COMPARE(pet.card.line, 10);
        QTRY_COMPARE(pet.printed.size(), 1);
        QVERIFY(pet.printed[0].startsWith("C9110" + QByteArray(1, devices::US) + "21215" + cp949::encode(QStringLiteral(" 입금"))));
    }

    // The line written on a card is the transaction just committed, with its own date, even when
    // the grid stood on an earlier visit of another day; afterwards the grid stands on the new row.
    void cardGetsTheCommittedTransaction_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::newRow("PET") << "TW2000";
        QTest::newRow("KB101S") << "KB101S";
        QTest::newRow("TP3700") << "TP3700";
    }
    void cardGetsTheCommittedTransaction()
    {
        QFETCH(QString, reader);
        // An earlier visit with a different date and amount. If the card line were taken from the
        // grid's current row, it would show 1102 and 1000 instead of 1215 and 3000.
        f_->sql("INSERT INTO Pay (Gjong, Gono, GDate, GMonth, GWeek, GTime, SalesCode, SumPay, DcPay, CashPay, CreditPay, "
                "MiPay, UsePoint, BonusPoint, Bigo) VALUES ('판매', '24680', '2026-11-02', '2026-11', '월', '10:00', "
                "'2026110200001', 1000, 0, 1000, 0, 0, 0, 0, '우유')");
        f_->sql("UPDATE Gomast SET Incount = 1, LastDate = '2026-11-02', Outpay = 1000 WHERE Gono = '24680'");
        test::refreshCursors(*Dm);
        Devices d = startDevices(reader);
        auto screen = open();
        CardController* cards = screen->cardController();
        waitReady(d, cards);
        QVERIFY(Dm->DbGomast->locate(QStringLiteral("Gono"), QStringLiteral("24680")));
        insertCard(d, "24680");
        QTRY_VERIFY(cards->state().CardVerified);
        QVERIFY(Dm->DbGomast->locate(QStringLiteral("Gono"), QStringLiteral("24680")));
        // Puts the transaction cursor on the old row on purpose, after the card was read, so that
        // the sale starts with the grid standing on the wrong transaction.
        QVERIFY(Dm->DbPay->locate(QStringLiteral("SalesCode"), QStringLiteral("2026110200001")));

        sell(*screen);
        QCOMPARE(f_->count("Pay"), 2);
        QCOMPARE(Dm->DbGomast->text(QStringLiteral("Gono")), QStringLiteral("24680"));
        // The code is the date followed by a five-digit number that begins again at 00001 each
        // day, so this is the first sale of 2026-12-15 although the customer already has one from
        // November.
        QCOMPARE(Dm->DbPay->text(QStringLiteral("SalesCode")), QStringLiteral("2026121500001"));
        const devices::CardEntry entry{QStringLiteral("1215"), QStringLiteral(" 판매"), 3000, 300, 1300};
        if (d.pet) {
            QTRY_VERIFY(!d.pet->printed.isEmpty() && d.pet->printed.last().startsWith("C91"));
            QCOMPARE(devices::PetFrame(d.pet->printed.last()), devices::PetPrintEntry(10, entry));
        } else if (d.kb) {
            QTRY_COMPARE(d.kb->printed.size(), 1);
            // The KB simulator keeps the contents of a frame without its start and end bytes, so
            // they are put back before comparing with the complete frame.
            QCOMPARE(devices::STX + d.kb->printed.last() + devices::ETX, devices::KbPrintEntry(10, entry));
        } else {
            QTRY_COMPARE(d.printer->card.printed.size(), 1);
            // The printer takes Korean text in Johab, so the expected text is converted first; the
            // UTF-16 or CP949 form would not be found in its bytes.
            QVERIFY(d.printer->card.printed.last().contains(WansungToJohab(QStringLiteral(" 1215 판매"))));
        }
        QVERIFY(messages_->texts.isEmpty());
    }

    // A card of another customer read while a sale dialog is open does not move the sale: the
    // sale is the customer's the dialog was opened for. A terminal gives that card back and says
    // why in the device log; a card number from a reader waits until the dialog closes and then
    // selects its customer.
    void cardDuringAnOpenDialogKeepsTheSale_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::newRow("PET") << "TW2000";
        QTest::newRow("KB101S") << "KB101S";
        QTest::newRow("TP3700") << "TP3700";
        QTest::newRow("magnetic") << "MST1222";
    }
    void cardDuringAnOpenDialogKeepsTheSale()
    {
        QFETCH(QString, reader);
        Devices d = startDevices(reader);
        auto screen = open();
        CardController* cards = screen->cardController();
        waitReady(d, cards);
        QVERIFY(Dm->DbGomast->locate(QStringLiteral("Gono"), QStringLiteral("24680")));
        const QString refusal = QStringLiteral("! 거래 입력 중에는 다른 고객의 카드를 받지 않습니다: 13579");
        QString secondSaleFor;
        bool typed = false;
        // Capturing by reference is sound because the handler runs inside the click below, while
        // these locals are still alive. A failed check in the handler returns from the handler
        // alone, which is why typed is set near its end and tested after the click.
        whenModal("FrmSalesInPut", [&](QWidget* w) {
            insertCard(d, "13579");
            if (d.pet)
                QTRY_COMPARE(last(d.pet->commands), QByteArray("C30"));
            else if (d.kb)
                QTRY_VERIFY(d.kb->commands.contains("C20"));
            else if (d.printer)
                QTRY_COMPARE(last(d.printer->commands), QByteArray("X"));
            else
                QTRY_VERIFY(log(*screen).contains(QStringLiteral("card held")));
            if (!d.magnetic)
                QTRY_VERIFY(log(*screen).contains(refusal));
            QVERIFY(!cards->state().CardVerified);
            QCOMPARE(Dm->DbGomast->text(QStringLiteral("Gono")), QStringLiteral("24680"));
            // Armed only now, with the first dialog already open, so that it meets the next
            // dialog: the one opened for the held card number once this sale has been committed.
            if (d.magnetic)
                whenModal("FrmSalesInPut", [&secondSaleFor](QWidget* next) {
                    secondSaleFor = Dm->DbGomast->text(QStringLiteral("Gono"));
                    test::esc(next);
                });
            test::retype(w, "edtbarcode", QStringLiteral("8801000000024"));
            test::enter(w);
            test::retype(w, "edtCashPay", QStringLiteral("3000"));
            test::enter(w);
            typed = true;
            QTest::keyClick(w->focusWidget(), Qt::Key_F9);
        });
        QTest::mouseClick(child<QToolButton>(screen.get(), "btnSales"), Qt::LeftButton);
        QVERIFY(typed);
        QCOMPARE(test::customerField(*f_, "24680", "Outpay").toDouble(), 3000.0);
        QCOMPARE(test::customerField(*f_, "13579", "Outpay").toDouble(), 0.0);
        QCOMPARE(f_->count("Pay"), 1);
        QSqlQuery row = f_->sql("SELECT Gono FROM Pay");
        QVERIFY(row.next());
        QCOMPARE(row.value(0).toString(), QStringLiteral("24680"));
        QVERIFY(messages_->texts.isEmpty());
        if (d.magnetic) {
            // The held number is taken up after the first dialog has closed, possibly in a later
            // turn of the event loop, so the test waits for the second dialog instead of comparing
            // at once.
            QTRY_COMPARE(secondSaleFor, QStringLiteral("13579"));
            return;
        }
        QCOMPARE(Dm->DbGomast->text(QStringLiteral("Gono")), QStringLiteral("24680"));
        // Nothing was written onto the other customer's card.
        QTest::qWait(300);
        const QList<QByteArray> commands = d.pet ? d.pet->commands : d.kb ? d.kb->commands : d.printer->commands;
        // The list joins the writing and printing commands of the three terminals, so one loop
        // serves whichever of them was started.
        for (const QByteArray& c : commands)
            QVERIFY2(!c.startsWith("C70") && !c.startsWith("C40") && !c.startsWith("C9") && !c.startsWith("C5")
                         && !c.startsWith("I1") && !c.startsWith("P"),
                     c.constData());
    }

    void kbTerminalFallsSilentDuringTheWrite()
    {
        setReader("KB101S");
        test::KbSimulator kb(pty_->deviceEnd());
        auto screen = open();
        QTRY_COMPARE(last(kb.commands), QByteArray("C14"));
        kb.insert(card("24680", 0, 3));
        QTRY_VERIFY(screen->cardController()->state().CardVerified);
        // Silenced only after the card is verified, so the reading succeeds and it is the write of
        // the sale that goes unanswered. The simulator goes on recording commands while silent,
        // which the checks below depend on.
        kb.silent = true;
        Dm->DbGomast->locate(QStringLiteral("Gono"), QStringLiteral("24680"));
        sell(*screen);
        QTRY_COMPARE(messages_->texts, QStringList{QStringLiteral("카드 단말기가 응답하지 않습니다.")});
        // The write went out unanswered; the terminal was told to wait for a card again.
        QTRY_COMPARE(last(kb.commands), QByteArray("C14"));
        QCOMPARE(kb.commands[kb.commands.size() - 2].left(3), QByteArray("C40"));
        // The sale stays committed although the card could not be written: the store does not wait
        // for the terminal.
        QCOMPARE(f_->count("Pay"), 1);
        // Answering again, the terminal gets the next card.
        kb.silent = false;
        // Stands for taking the card out by hand, as the unanswered write left it in the slot. The
        // read button then starts the terminal for the next card.
        kb.cardIn = false;
        QTest::mouseClick(child<QToolButton>(screen.get(), "btnRead"), Qt::LeftButton);
        QTRY_COMPARE(last(kb.commands), QByteArray("C14"));
        kb.insert(card("13579", 0, 3));
        QTRY_VERIFY(screen->cardController()->state().CardVerified);
        QCOMPARE(screen->cardController()->state().cardNumber, QStringLiteral("13579"));
    }

    void printerBlankCardOfAnotherShop()
    {
        setReader("TP3700");
        test::Tp3700Simulator printer(pty_->deviceEnd());
        auto screen = open();
        QTRY_VERIFY(printer.commands.size() >= 2);
        // A blank card from a terminal that reports identifier 7, while the setup has 1. The card
        // is refused with a message naming both and given back with X, although it is blank and
        // could otherwise be issued.
        printer.insert({}, 7);
        QTRY_COMPARE(messages_->texts, QStringList{QStringLiteral("단말기 ID[7] 와 설정된 ID[1]가 다릅니다.")});
        QTRY_COMPARE(last(printer.commands), QByteArray("X"));
        QVERIFY(!screen->cardController()->state().CardVerified);
    }

    // The number picks the case of the switch in petFaults. An empty text is for the unplugged
    // line, which is reported in the device log and not by a message.
    void petFaults_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("text");
        QTest::newRow("negative answer") << 0 << QStringLiteral("마그네틱이 손상되어 사용할 수 없습니다.");
        QTest::newRow("wrong check byte") << 1 << QStringLiteral("LRC ERROR");
        QTest::newRow("no answer") << 2 << QStringLiteral("카드 단말기가 응답하지 않습니다.");
        QTest::newRow("unplugged") << 3 << QString();
    }
    void petFaults()
    {
        QFETCH(int, fault);
        QFETCH(QString, text);
        const auto terminal = petTerminal("TW2000");
        test::PetSimulator& pet = *terminal;
        auto screen = open();
        QTRY_COMPARE(screen->cardController()->state().ackState, 0);
        // The fault is set once the terminal is idle and before the card goes in, so it strikes
        // the exchange that reads the card and not the opening one.
        switch (fault) {
        case 0: pet.failNext = "11"; break;
        case 1: pet.corruptNext = true; break;
        case 2: pet.silent = true; break;
        case 3: pty_->unplug(); break;
        }
        pet.insert(card("24680", 0, 9));
        if (fault == 3) {
            // Losing the port must not interrupt the cashier with a dialog, so the log is the one
            // place where it shows.
            QTRY_VERIFY(log(*screen).contains(QStringLiteral("port lost")));
            QVERIFY(messages_->texts.isEmpty());
        } else {
            QTRY_COMPARE(messages_->texts, QStringList{text});
            QVERIFY(!screen->cardController()->state().CardVerified);
        }
        if (fault < 3) // the terminal is reset
            QTRY_COMPARE(last(pet.commands), QByteArray("C00"));
        // The sale itself goes on.
        sell(*screen);
        QCOMPARE(f_->count("Pay"), 1);
    }

    // --- KB101S terminal -----------------------------------------------------------------------

    void kbCards_data()
    {
        QTest::addColumn<test::SimCard>("inserted");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<int>("entryLine");
        // The KB101S ends one line earlier than the PET terminal: a card at 24 gets its entry on
        // 25, and one at 25 is refused.
        QTest::newRow("line 24 accepted") << card("24680", 0, 24) << QString() << 25;
        QTest::newRow("line 25 refused") << card("24680", 0, 25) << QStringLiteral("새로운 카드를 삽입 하세요.") << 0;
        // Unlike the PET terminal, this one turns away a card whose number belongs to no customer
        // and does not issue it anew; only a blank card is.
        QTest::newRow("not a customer") << card("77777", 0, 9) << QStringLiteral("고객이 등록되어 있지 않은 카드입니다.") << 0;
        QTest::newRow("blank") << test::SimCard{} << QString() << 5;
    }
    void kbCards()
    {
        QFETCH(test::SimCard, inserted);
        QFETCH(QString, refusal);
        QFETCH(int, entryLine);
        setReader("KB101S");
        test::KbSimulator kb(pty_->deviceEnd());
        QVERIFY(kb.opened());
        auto screen = open();
        CardController* cards = screen->cardController();
        // The reset is answered "no card", and the screen waits for one.
        QTRY_COMPARE(kb.commands, (QList<QByteArray>{"C00", "C14"}));
        kb.insert(inserted);
        if (!refusal.isEmpty()) {
            QTRY_COMPARE(messages_->texts, QStringList{refusal});
            QTRY_VERIFY(kb.commands.contains("C20"));
            QVERIFY(!kb.cardIn);
            QVERIFY(!cards->state().CardVerified);
            QTRY_COMPARE(last(kb.commands), QByteArray("C14")); // waiting for the next card
            return;
        }
        QTRY_VERIFY(cards->state().CardVerified);
        Dm->DbGomast->locate(QStringLiteral("Gono"), QStringLiteral("24680"));
        sell(*screen);
        QTRY_VERIFY(!kb.cardIn); // printed and given back
        QCOMPARE(kb.card.number, QByteArray("24680"));
        QCOMPARE(kb.card.line, entryLine);
        QCOMPARE(kb.printed.size(), entryLine == 5 ? 6 : 1);
        const devices::CardEntry entry{QStringLiteral("1215"), QStringLiteral(" 판매"), 3000, 300, 1300};
        QCOMPARE(devices::STX + kb.printed.last() + devices::ETX, devices::KbPrintEntry(entryLine, entry));
        // Issuing the blank card raises the count to 1, while a sale on an existing card leaves it
        // at 0.
        QCOMPARE(issueCount("24680"), entryLine == 5 ? 1 : 0);
        QTRY_COMPARE(last(kb.commands), QByteArray("C14"));
        // Closing the screen has to switch the terminal off with C70, so that it does not go on
        // waiting for a card that no screen will read.
        screen->close();
        QTRY_COMPARE(last(kb.commands), QByteArray("C70"));
    }

    // --- From end to end: a blank card issued during a sale, read again on the next visit,
    // refused once the customer has been issued a newer card. ------------------------------

    void petEndToEnd()
    {
        const auto terminal = petTerminal("TW2000");
        test::PetSimulator& pet = *terminal;
        auto screen = open();
        CardController* cards = screen->cardController();
        // One visit: insert the card, sell if it is accepted, take it out. A refused card returns
        // early, leaving the message for the caller to check and making no sale. The test passes a
        // copy of the simulator's card from an earlier visit to bring that same card back.
        const auto visit = [&](const test::SimCard& c) {
            Dm->DbGomast->locate(QStringLiteral("Gono"), QStringLiteral("24680"));
            pet.insert(c);
            QTRY_VERIFY(cards->state().CardVerified || !messages_->texts.isEmpty());
            if (!cards->state().CardVerified)
                return;
            Dm->DbGomast->locate(QStringLiteral("Gono"), QStringLiteral("24680"));
            sell(*screen);
            QTRY_VERIFY(!pet.printed.isEmpty() && pet.printed.last().startsWith("C91"));
            QTRY_COMPARE(cards->state().ackState, 0);
            // Taken out: the screen sees the slot empty before the next card comes.
            const int removals = log(*screen).count(QStringLiteral("DSR off"));
            pet.cardIn = false;
            // The count has to grow past the one noted above, because the log may already hold
            // such lines from earlier visits and a mere search would succeed at once.
            QTRY_VERIFY(log(*screen).count(QStringLiteral("DSR off")) > removals);
        };
        visit({});
        // Copied, because the next visit replaces the simulator's card.
        const test::SimCard first = pet.card;
        QCOMPARE(first.line, 5);
        QCOMPARE(first.issueCount, 1);
        visit(first);
        QCOMPARE(pet.card.line, 6);
        const test::SimCard older = pet.card;
        // Inserting another blank raises the customer's count from 1 to 2. The copy kept in older
        // still says 1, and that difference is what gets it refused below.
        visit({}); // a second card for the same customer
        QCOMPARE(issueCount("24680"), 2);
        // Cleared so that an empty list after the next visit proves that nothing was printed on
        // the refused card.
        pet.printed.clear();
        visit(older);
        QCOMPARE(messages_->texts, QStringList{QStringLiteral("재 발급되어 사용이 중지된 카드입니다.")});
        QVERIFY(pet.printed.isEmpty());
        // Three sales from four visits: the refused card ended its visit before the sale.
        QCOMPARE(f_->count("Pay"), 3);
    }

    void kbEndToEnd()
    {
        setReader("KB101S");
        test::KbSimulator kb(pty_->deviceEnd());
        auto screen = open();
        CardController* cards = screen->cardController();
        QTRY_COMPARE(last(kb.commands), QByteArray("C14"));
        // No removal is simulated here, unlike the PET visit, since this terminal gives the card
        // back itself after printing. The wait for C14 makes sure that it is ready before the next
        // card goes in.
        const auto visit = [&](const test::SimCard& c) {
            kb.insert(c);
            QTRY_VERIFY(cards->state().CardVerified || !messages_->texts.isEmpty());
            if (!cards->state().CardVerified)
                return;
            Dm->DbGomast->locate(QStringLiteral("Gono"), QStringLiteral("24680"));
            sell(*screen);
            QTRY_VERIFY(!kb.cardIn);
            QTRY_COMPARE(last(kb.commands), QByteArray("C14"));
        };
        visit({});
        const test::SimCard first = kb.card;
        QCOMPARE(first.line, 5);
        QCOMPARE(first.issueCount, 1);
        visit(first);
        QCOMPARE(kb.card.line, 6);
        const test::SimCard older = kb.card;
        visit({});
        QCOMPARE(issueCount("24680"), 2);
        kb.printed.clear();
        visit(older);
        QCOMPARE(messages_->texts, QStringList{QStringLiteral("재 발급되어 사용이 중지된 카드입니다.")});
        QVERIFY(kb.printed.isEmpty());
    }

    void printerEndToEnd()
    {
        setReader("TP3700");
        test::Tp3700Simulator printer(pty_->deviceEnd());
        QVERIFY(printer.opened());
        auto screen = open();
        CardController* cards = screen->cardController();
        // The printer reports its identifier and shows the seller's telephone.
        QTRY_VERIFY(printer.commands.size() >= 2);
        QCOMPARE(printer.commands[0], QByteArray("O"));
        QVERIFY(printer.commands[1].startsWith("C" + WansungToJohab(QStringLiteral("  판매자 전화"))));
        const auto visit = [&](const test::Tp3700Simulator::Card& c) {
            // A card brings its printed lines along from earlier visits, so the expected size is
            // its own count plus one. A blank starts at 0 and ends at 1: issuing it adds no
            // separate entries to this list.
            const int before = c.printed.size();
            printer.insert(c);
            QTRY_VERIFY(cards->state().CardVerified || !messages_->texts.isEmpty());
            if (!cards->state().CardVerified)
                return;
            Dm->DbGomast->locate(QStringLiteral("Gono"), QStringLiteral("24680"));
            sell(*screen);
            QTRY_COMPARE(printer.card.printed.size(), before + 1);
            QTRY_COMPARE(last(printer.commands), QByteArray("X"));
        };
        visit({});
        QCOMPARE(printer.card.number, 24680u);
        QCOMPARE(printer.card.issueDigit, 1);
        // The printer's card stands at 6 after its first sale, where the PET and KB101S cards
        // stand at 5, and moves to 7 with the second.
        QCOMPARE(printer.card.line, 6);
        QVERIFY(printer.card.printed.last().contains(WansungToJohab(QStringLiteral(" 1215 판매"))));
        auto first = printer.card;
        visit(first);
        QCOMPARE(printer.card.line, 7);
        auto older = printer.card;
        visit({});
        QCOMPARE(issueCount("24680"), 2);
        visit(older);
        QCOMPARE(messages_->texts, QStringList{QStringLiteral("재 발급되어 사용이 중지된 카드입니다.")});
        QCOMPARE(printer.badFrames, 0);

        // A printer error is shown with its text and answered by the buzzer.
        printer.send(test::Tp3700Simulator::frame("ed"));
        // The refusal of the old card is still in the list, so the last message is the one
        // compared.
        QTRY_COMPARE(messages_->texts.last(), QStringLiteral("ERROR: 카드 걸림"));
        QTRY_COMPARE(last(printer.commands), QByteArray("F2"));
    }

    // Random bytes from a terminal neither crash the screen nor stop it from reading the next
    // proper card.
    void randomAnswersAreSurvived_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::newRow("PET") << "TW2000";
        QTest::newRow("KB101S") << "KB101S";
        QTest::newRow("magnetic") << "KT2220";
    }
    void randomAnswersAreSurvived()
    {
        QFETCH(QString, reader);
        test::setSetup(*f_, "Reader", reader);
        test::setSetup(*f_, "Port", "COM1");
        FedPort* port = nullptr;
        // The factory hands out the port and keeps its address in the local, through which the
        // test feeds bytes. The check after open() confirms that the screen really asked for a
        // port.
        CardController::setPortFactory([&port] { return port = new FedPort; });
        auto screen = open();
        QVERIFY(port);
        CardController* cards = screen->cardController();
        messages_->answer = false; // no registration of whatever number the noise spells
        // A fixed seed makes every run feed the same bytes, so a failure can be repeated.
        std::mt19937 random(4724);
        // Holds control bytes, the carriage return and the letters and digits of real answers,
        // with 24680 at the end, so that the noise often comes close to a proper frame and gets
        // deeper into the parser than plain random bytes would.
        const QByteArray alphabet = QByteArray("\x02\x03\x05\x06\r" "PN61300030006002140224680", 30);
        int chunks = 0;
        for (; chunks < 3000; ++chunks) {
            // Between 0 and 23 bytes, so empty chunks and frames cut at any place are covered.
            // About three bytes in four come from the alphabet below, and the rest can have any
            // value.
            QByteArray chunk(int(random() % 24), '\0');
            for (char& b : chunk)
                b = random() % 4 ? alphabet.at(int(random() % alphabet.size())) : char(random());
            port->dsrOn = random() % 2;
            port->feed(chunk);
            // Lets timers and queued work run now and then, so that the noise also meets time-outs
            // and delayed steps; doing it after each chunk would slow the loop down.
            if (chunks % 100 == 0)
                QCoreApplication::processEvents();
        }
        // The noise may have spelled a customer's number and so opened a sale dialog, which would
        // stand in the way of the proper card.
        test::closeModals();
        QCOMPARE(chunks, 3000);
        QVERIFY(port->isOpen());
        QCOMPARE(f_->count("Gomast"), 3);
        // A proper card afterwards is read as such.
        QCoreApplication::processEvents();
        if (reader == QLatin1String("KB101S")) {
            cards->UpdateCardAfterTransaction(std::nullopt); // a card the noise made verified goes back
            cards->readAgain();
            QCOMPARE(cards->state().CardStep, 0);
            port->feed("\x02P3000" + card("24680", 0, 3).record() + "\x03");
            port->feed("\x02P1000\x03");
        } else if (reader == QLatin1String("TW2000")) {
            // The slot is shown as empty before reading starts afresh, so that switching the line
            // on below counts as a new card. The acknowledgement and P2000 answer the intake
            // command.
            port->dsrOn = false;
            cards->readAgain();
            port->feed(QByteArray(1, devices::ACK));
            port->feed(test::PetSimulator::frame("P2000"));
            port->dsrOn = true;
            // The change of the DSR line raises no signal in this port, so the test waits until
            // the controller has noticed it. Sending the card's record before step 4 would answer
            // a question not yet asked.
            QTRY_COMPARE(cards->state().CardStep, 4);
            port->feed(QByteArray(1, devices::ACK));
            port->feed(test::PetSimulator::frame("P6100" + card("24680", 0, 3).record()));
        } else {
            // Ends a number the noise may have begun; otherwise 24680 would be added to those
            // leftovers.
            port->feed("\r"); // whatever the noise left in the buffer
            QString current;
            whenModal("FrmSalesInPut", [&current](QWidget* w) {
                current = Dm->DbGomast->text(QStringLiteral("Gono"));
                test::esc(w);
            });
            port->feed("24680\r");
            QCOMPARE(current, QStringLiteral("24680"));
            return;
        }
        QVERIFY(cards->state().CardVerified);
        QVERIFY(!cards->state().NewCard);
        QCOMPARE(cards->state().cardNumber, QStringLiteral("24680"));
        // The line kept here is the next one to write: the card's last line is 3, so it is 4.
        QCOMPARE(cards->state().CardLine, 4);
    }

    // A terminal that stops answering is reset: the next frame after the time-out is the reset
    // (C00 for the PET terminal, C14 for the KB101S), and the message is said once.
    void resetFollowsATimeout_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QByteArray>("reset");
        // The expected bytes differ because the KB101S is brought back by telling it to wait for a
        // card, while the PET terminal gets its reset frame.
        QTest::newRow("PET") << "TW2000" << devices::PetReset();
        QTest::newRow("KB101S") << "KB101S" << devices::KbWaitCard();
    }
    void resetFollowsATimeout()
    {
        QFETCH(QString, reader);
        QFETCH(QByteArray, reset);
        test::setSetup(*f_, "Reader", reader);
        test::setSetup(*f_, "Port", "COM1");
        FedPort* port = nullptr;
        CardController::setPortFactory([&port] { return port = new FedPort; });
        auto screen = open();
        QVERIFY(port);
        CardController* cards = screen->cardController();
        if (reader == QLatin1String("TW2000")) {
            // The intake command waits for its acknowledgement, which never comes.
            QCOMPARE(port->written, devices::PetIntake());
        } else {
            QCOMPARE(port->written, devices::PetReset());
            port->feed("\x02P3000" + card("24680", 0, 3).record() + "\x03");
            port->feed("\x02P1000\x03");
            QVERIFY(cards->state().CardVerified);
            // The write of a sale goes out and is never answered.
            cards->UpdateCardAfterTransaction(
                CommittedTransaction{"2026121500001", "24680", "2026-12-15", QStringLiteral("판매"), 3000, 300});
            QVERIFY(port->written.endsWith(devices::KbWrite("24680", 0, 4)));
        }
        // All bytes past this length were sent by the time-out. Comparing the whole remainder, and
        // not just its end, also catches a second attempt at the write or a repeated reset.
        const QByteArray before = port->written;
        QTRY_COMPARE(messages_->texts, QStringList{QStringLiteral("카드 단말기가 응답하지 않습니다.")});
        QCOMPARE(port->written.mid(before.size()), reset);
        // An unanswered reset is not answered by another, nor said again.
        QTest::qWait(1500);
        QCOMPARE(port->written.mid(before.size()), reset);
        QCOMPARE(messages_->texts.size(), 1);
    }

    void printerWithoutPortSays()
    {
        test::setSetup(*f_, "Reader", "TP3700");
        // With no port to open, the screen says so once while it is being opened, and both
        // terminal buttons are disabled because there is nothing they could talk to.
        test::setSetup(*f_, "Port", "NONE");
        auto screen = open();
        QCOMPARE(messages_->texts, QStringList{QStringLiteral("포트설정을 정확히 하세요")});
        QVERIFY(!child<QToolButton>(screen.get(), "btnRead")->isEnabled());
        QVERIFY(!child<QToolButton>(screen.get(), "btnInit")->isEnabled());
    }
};

// The test class is defined in this source file, so the code moc generates for it is included
// after the class, where the full definition is known. Without that include the test would not
// link.
KELDA_QTEST_MAIN(TestSalesCards)
#include "tst_sales_cards.moc"
