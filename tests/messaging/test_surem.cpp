// The Surem binding loaded from the program home and driven against the stand-in library, which
// records every call with the bytes it received; the messages built from one text; the request
// loop with its counters, reconnects and break-offs.
#include "messaging/surem.h"
#include "messaging/surem_messages.h"
#include "messaging/surem_run.h"
#include "surem_standin.h"
#include "temp_home.h"
#include "text/cp949.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace kelda;
using namespace kelda::messaging;
using kelda::test::SuremStandIn;

namespace {

QByteArray cp(const QString& text)
{
    return cp949::encode(text);
}

class SuremLibraryTest : public ::testing::Test {
protected:
    test::TempHome home;
};

TEST(SuremErrorText, KnownAndUnknownCodes)
{
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {-3, "잘못된 패킷 사이즈 수신"}, {-1, "접속 실패"},        {0, "전화번호 중복"},
        {11, "전화번호 이상"},          {67, "잔액부족"},         {82, "\"700\",\"800\" 금지업체"},
        {88, "데이터 포맷 오류, 비밀번호 맞지 않음 ,기타 오류"},     {1, "알수 없는 오류"},
        {79, "알수 없는 오류"},         {-4, "알수 없는 오류"},   {99, "알수 없는 오류"},
    };
    for (const auto& c : cases) EXPECT_EQ(SuremErrorText(c.code), QString::fromUtf8(c.text)) << c.code;
    EXPECT_TRUE(SuremAccepted(1));
    EXPECT_TRUE(SuremAccepted(79));
    EXPECT_FALSE(SuremAccepted(0));
}

TEST(SuremAffordable, RoundsTheQuotient)
{
    EXPECT_EQ(SuremAffordable(180, 20), 9);
    EXPECT_EQ(SuremAffordable(190, 20), 10); // 9.5 rounds up
    EXPECT_EQ(SuremAffordable(185, 20), 9);
    EXPECT_EQ(SuremAffordable(100, 0), 0);
}

TEST_F(SuremLibraryTest, MissingFileIsReportedWithoutLoading)
{
    SuremLibrary lib;
    QString message;
    EXPECT_FALSE(LoadSuremLibrary(lib, &message));
    EXPECT_FALSE(lib.loaded());
    EXPECT_TRUE(message.contains(SuremLibraryFileName())) << message.toStdString();
    EXPECT_EQ(lib.cashCheck(QStringLiteral("shop")).code, -1); // no call into nothing
}

TEST_F(SuremLibraryTest, AFileThatIsNoLibraryIsRefused)
{
    QFile f(SuremLibraryPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("MZ this is not a shared library\n");
    f.close();
    SuremLibrary lib;
    QString message;
    EXPECT_FALSE(LoadSuremLibrary(lib, &message));
    EXPECT_FALSE(lib.loaded());
    EXPECT_TRUE(message.startsWith(SuremLibraryFileName() + QStringLiteral(" 파일을 읽을 수 없습니다."))) << message.toStdString();
}

TEST_F(SuremLibraryTest, AMissingEntryPointIsNamed)
{
    SuremStandIn standIn(home.path(), true);
    ASSERT_TRUE(standIn.ok());
    SuremLibrary lib;
    QString message;
    EXPECT_FALSE(LoadSuremLibrary(lib, &message));
    EXPECT_FALSE(lib.loaded());
    EXPECT_EQ(message, SuremLibraryFileName() + QStringLiteral(" 파일에 SMSUnitSend 기능이 없습니다."));
}

TEST_F(SuremLibraryTest, CallsCarryCp949BytesInTheServiceOrder)
{
    SuremStandIn standIn(home.path());
    ASSERT_TRUE(standIn.ok());
    standIn.setScenario("balance 1000\nprice 20\nsender " + cp(QStringLiteral("켈다상점")) +
                        "\nphone1 02\nphone2 123\nphone3 4567\n");
    SuremLibrary lib;
    QString message;
    ASSERT_TRUE(LoadSuremLibrary(lib, &message)) << message.toStdString();

    const SuremBalance balance = lib.cashCheck(QStringLiteral("shop1"));
    EXPECT_EQ(balance.code, 1);
    EXPECT_EQ(balance.balance, 1000);
    EXPECT_EQ(balance.unitPrice, 20);

    const SuremLogin login = lib.login(QStringLiteral("shop1"), QStringLiteral("pw"));
    EXPECT_EQ(login.code, 1);
    EXPECT_EQ(login.senderName, QStringLiteral("켈다상점"));
    EXPECT_EQ(login.phone1 + login.phone2 + login.phone3, QStringLiteral("021234567"));

    int handle = 0;
    ASSERT_EQ(lib.connect(&handle), 0);
    int left = 0;
    const SuremSender sender{QStringLiteral("shop1"), QStringLiteral("켈다"), "02", "123", "4567"};
    const SuremRecipient to{QStringLiteral("김똠"), "010", "1234", "5678"};
    EXPECT_EQ(lib.send(handle, {3, 1, 2}, sender, to, QStringLiteral("똠 안녕하세요"), "20261216", "103000", &left), 1);
    EXPECT_EQ(left, 980);
    EXPECT_EQ(lib.close(handle), 0);
    EXPECT_EQ(lib.unitSend(sender, to, QStringLiteral("한 통")), 1);

    EXPECT_EQ(standIn.entries(), (QStringList{"UserCashCheck", "UserLogin", "SMSConnect", "SMSSend", "SMSClose", "SMSUnitSend"}));
    const auto cash = standIn.calls("UserCashCheck").value(0);
    EXPECT_EQ(cash.text(0), "shop1");
    EXPECT_EQ(cash.text(1), "KM-R4T-QB");
    EXPECT_EQ(cash.number(2), 0);

    const auto send = standIn.calls("SMSSend").value(0);
    ASSERT_EQ(send.args.size(), 18);
    EXPECT_EQ(send.number(0), handle);
    EXPECT_EQ(send.number(1), 3);
    EXPECT_EQ(send.number(2), 1);
    EXPECT_EQ(send.number(3), 2);
    const QList<QByteArray> texts = {"shop1", cp(QStringLiteral("켈다")), "KM-R4T-QB", cp(QStringLiteral("타빅시스템")),
                                     "010", "1234", "5678", cp(QStringLiteral("김똠")), "02", "123", "4567",
                                     cp(QStringLiteral("똠 안녕하세요")), "20261216", "103000"};
    for (int i = 0; i < texts.size(); ++i) EXPECT_EQ(send.text(4 + i), texts[i]) << "argument " << 4 + i;
    // 똠 is outside EUC-KR: the extended CP949 code, not a replacement.
    EXPECT_TRUE(send.text(15).startsWith(QByteArray::fromHex("8c63")));

    const auto unit = standIn.calls("SMSUnitSend").value(0);
    ASSERT_EQ(unit.args.size(), 15);
    const QList<QByteArray> unitTexts = {"shop1", cp(QStringLiteral("켈다")), "KM-R4T-QB", cp(QStringLiteral("타빅시스템")),
                                         "02", "123", "4567", cp(QStringLiteral("김똠")), "010", "1234", "5678",
                                         cp(QStringLiteral("한 통")), "00000000", "000000"};
    for (int i = 0; i < unitTexts.size(); ++i) EXPECT_EQ(unit.text(i), unitTexts[i]) << "argument " << i;
    EXPECT_EQ(unit.number(14), 1);
}

// ---- messages ----------------------------------------------------------------------------

analysis::Recipient customer(const QString& name, const QString& phone, const QString& birthday = {},
                             const QString& marry = {})
{
    analysis::Recipient r;
    r.gName = name;
    r.handPhone = phone;
    r.ybirthday = birthday;
    r.ymarryday = marry;
    return r;
}

TEST(SuremRows, NamesNumbersAndDaysFromTheHandedCustomers)
{
    const QList<SuremRow> rows = SuremRowsFromRecipients({
        customer(QStringLiteral("  김철수 "), QStringLiteral("010-1234-5678"), "1980-03-07", "2005-10-21"),
        customer(QStringLiteral("   "), QStringLiteral("02 123 4567"), "    -  -  ", QString()),
        customer(QStringLiteral("박"), QStringLiteral("010-12-3456")), // exchange of two digits
        customer(QStringLiteral("최"), QStringLiteral("abc")),
        customer(QStringLiteral("정"), QStringLiteral("0130-123-4567")),
    });
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].num, 1);
    EXPECT_TRUE(rows[0].checked);
    EXPECT_EQ(rows[0].name, QStringLiteral("김철수"));
    EXPECT_EQ(QStringList({rows[0].phone1, rows[0].phone2, rows[0].phone3}), (QStringList{"010", "1234", "5678"}));
    EXPECT_EQ(rows[0].birthday, QStringLiteral("03월07일"));
    EXPECT_EQ(rows[0].anniversary, QStringLiteral("10월21일"));
    EXPECT_EQ(rows[0].result, QStringLiteral("준비"));
    EXPECT_EQ(rows[1].num, 2);
    EXPECT_EQ(rows[1].name, QStringLiteral("고객"));
    EXPECT_EQ(QStringList({rows[1].phone1, rows[1].phone2, rows[1].phone3}), (QStringList{"02", "123", "4567"}));
    EXPECT_TRUE(rows[1].birthday.isEmpty());
    EXPECT_EQ(rows[2].name, QStringLiteral("정"));
    EXPECT_EQ(rows[2].phone1, QStringLiteral("0130"));
}

SuremRow row(int num, const QString& name, const QString& p1, const QString& p2, const QString& p3,
             const QString& birthday = {}, bool checked = true)
{
    SuremRow r;
    r.num = num;
    r.name = name;
    r.phone1 = p1;
    r.phone2 = p2;
    r.phone3 = p3;
    r.birthday = birthday;
    r.checked = checked;
    return r;
}

TEST(BuildSuremMessages, PersonalisesAndDropsRepeatedNumbers)
{
    const QList<SuremRow> rows = {
        row(1, QStringLiteral("김철수"), "010", "1111", "2222", QStringLiteral("03월07일")),
        row(2, QStringLiteral("고객"), "010", "3333", "4444"),
        row(3, QStringLiteral("이영희"), "010", "1111", "2222"),          // same number as row 1
        row(4, QStringLiteral("박"), "010", "5555", "6666", {}, false),    // not checked
        row(5, QStringLiteral("가나다라마바사아"), "011", "777", "8888"), // name longer than 10 bytes
    };
    const SuremBuild build = BuildSuremMessages(QStringLiteral("{{성명}}님 {{생일}} {{성명}}"), rows);
    EXPECT_TRUE(build.refusal.isEmpty());
    ASSERT_EQ(build.records.size(), 3);
    EXPECT_EQ(build.records[0].num, 0);
    EXPECT_EQ(build.records[0].message, QStringLiteral("김철수님 03월07일 김철수"));
    EXPECT_EQ(build.records[0].phone, QStringLiteral("01011112222"));
    EXPECT_EQ(build.records[1].message, QStringLiteral("고객님  고객"));
    EXPECT_EQ(build.records[1].custName, QStringLiteral("고객"));
    EXPECT_EQ(build.records[2].num, 4);
    EXPECT_EQ(build.records[2].custName, QStringLiteral("가나다라마"));
    EXPECT_EQ(build.records[2].hp2, QStringLiteral("777"));
}

TEST(BuildSuremMessages, LimitsAndUnrepresentableCharacters)
{
    const QString x78(78, 'x');
    const struct {
        const char* label;
        QString text;
        QString name;
        QString refusal; // empty: accepted
    } cases[] = {
        {"80 bytes", x78.left(76) + QStringLiteral("{{성명}}"), QStringLiteral("가나"), {}},
        {"81 bytes personalised", x78.left(77) + QStringLiteral("{{성명}}"), QStringLiteral("가나"),
         QStringLiteral("[2] 번 고객 메세지 길이 초과 ")},
        {"80 bytes with 똠", x78 + QStringLiteral("똠"), QStringLiteral("a"), {}},
        {"emoji", QStringLiteral("안녕 \U0001F600"), QStringLiteral("a"),
         QStringLiteral("[1] 번 고객 메세지에 보낼 수 없는 문자가 있습니다.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Row 1 is short; row 2 carries the name under test, so an 81-byte second row stops the first too.
        const QList<SuremRow> rows = {row(1, QStringLiteral("a"), "010", "1", "2"),
                                      row(2, c.name, "010", "3", "4")};
        const SuremBuild build = BuildSuremMessages(c.text, rows);
        EXPECT_EQ(build.refusal, c.refusal);
        EXPECT_EQ(build.records.size(), c.refusal.isEmpty() ? 2 : 0);
        for (const SuremOutgoing& o : build.records) {
            EXPECT_LE(cp949::byteLength(o.message), 80);
        }
    }
}

// ---- the request loop --------------------------------------------------------------------

struct Log {
    QStringList shown;
    QStringList asked;
    QList<QPair<int, bool>> done;
    QList<QPair<int, int>> progress;
};

class SuremRunTest : public SuremLibraryTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(standIn.ok());
    }

    SuremRequest request(int count)
    {
        SuremRequest r;
        r.sender = {QStringLiteral("shop1"), QStringLiteral("켈다"), "02", "123", "4567"};
        r.sendDate = "20261216";
        r.sendTime = "103000";
        for (int i = 0; i < count; ++i) {
            SuremOutgoing o;
            o.num = i;
            o.custName = QStringLiteral("고객%1").arg(i + 1);
            o.hp1 = "010";
            o.hp2 = "1000";
            o.hp3 = QStringLiteral("%1").arg(i + 1, 4, 10, QChar('0'));
            o.message = QStringLiteral("안내 %1").arg(i + 1);
            r.records << o;
        }
        return r;
    }

    SuremRunResult run(const SuremRequest& r, bool answer)
    {
        SuremLibrary lib;
        QString message;
        if (!LoadSuremLibrary(lib, &message)) return {};
        SuremHooks hooks;
        hooks.askContinue = [&](const QString& text) {
            log.asked << text;
            return answer;
        };
        hooks.showError = [&](const QString& caption, const QString& text) { log.shown << caption + '|' + text; };
        hooks.recordDone = [&](int i, bool ok) { log.done << qMakePair(i, ok); };
        hooks.progress = [&](int sent, int pos) { log.progress << qMakePair(sent, pos); };
        return RunSuremRequest(lib, r, hooks);
    }

    SuremStandIn standIn{home.path()};
    Log log;
};

TEST_F(SuremRunTest, AllAcceptedOnOneConnection)
{
    standIn.setScenario("balance 1000\nprice 20\n");
    const SuremRunResult result = run(request(3), true);
    EXPECT_EQ(result.end, SuremRunEnd::Completed);
    EXPECT_EQ(result.balance, 940);
    EXPECT_EQ(standIn.entries(), (QStringList{"SMSConnect", "SMSSend", "SMSSend", "SMSSend", "SMSClose"}));
    const auto sends = standIn.calls("SMSSend");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sends[i].number(1), 3);
        EXPECT_EQ(sends[i].number(2), i + 1);
        EXPECT_EQ(sends[i].number(3), i + 1);
        EXPECT_EQ(sends[i].text(15), cp(QStringLiteral("안내 %1").arg(i + 1)));
    }
    EXPECT_EQ(log.progress, (QList<QPair<int, int>>{{1, 1}, {2, 2}, {3, 3}}));
    EXPECT_TRUE(log.shown.isEmpty());
}

TEST_F(SuremRunTest, ARefusedNumberWithYesGoesOnOverANewConnection)
{
    standIn.setScenario("balance 1000\nprice 20\nSMSSend 1 11 1 1\n");
    const SuremRunResult result = run(request(4), true);
    EXPECT_EQ(result.end, SuremRunEnd::Completed);
    EXPECT_EQ(log.asked, QStringList{QStringLiteral("전화번호 이상\r\r계속 진행 할까요?")});
    EXPECT_EQ(log.done, (QList<QPair<int, bool>>{{0, true}, {1, false}, {2, true}, {3, true}}));
    EXPECT_EQ(standIn.entries(), (QStringList{"SMSConnect", "SMSSend", "SMSSend", "SMSClose", "SMSConnect",
                                              "SMSSend", "SMSSend", "SMSClose"}));
    const auto sends = standIn.calls("SMSSend");
    const auto handles = standIn.calls("SMSClose");
    // count for the connection, number within it, number within the request
    const QList<QList<int>> counters = {{4, 1, 1}, {4, 2, 2}, {2, 1, 3}, {2, 2, 4}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ((QList<int>{sends[i].number(1), sends[i].number(2), sends[i].number(3)}), counters[i]) << i;
    EXPECT_NE(sends[2].number(0), sends[0].number(0)); // a new handle
    EXPECT_EQ(handles[0].number(0), sends[0].number(0));
    EXPECT_EQ(log.progress, (QList<QPair<int, int>>{{1, 1}, {3, 3}, {4, 4}}));
    EXPECT_EQ(result.balance, 940);
}

TEST_F(SuremRunTest, NoBreaksOffAndOtherCodesStopWithTheirText)
{
    standIn.setScenario("balance 1000\nprice 20\nSMSSend 78\n");
    EXPECT_EQ(run(request(3), false).end, SuremRunEnd::BrokenOff);
    EXPECT_EQ(standIn.entries(), (QStringList{"SMSConnect", "SMSSend", "SMSClose"}));
    EXPECT_EQ(log.done, (QList<QPair<int, bool>>{{0, false}}));

    standIn.clearCalls();
    log = {};
    standIn.setScenario("balance 1000\nprice 20\nSMSSend 1 67\n");
    EXPECT_EQ(run(request(3), true).end, SuremRunEnd::BrokenOff);
    EXPECT_TRUE(log.asked.isEmpty());
    EXPECT_EQ(log.shown, QStringList{QStringLiteral("진행 중단|잔액부족")});
    EXPECT_EQ(standIn.entries(), (QStringList{"SMSConnect", "SMSSend", "SMSSend", "SMSClose"}));
}

TEST_F(SuremRunTest, ConnectFailuresEndTheRequest)
{
    standIn.setScenario("SMSConnect 21\n");
    EXPECT_EQ(run(request(2), true).end, SuremRunEnd::Failed);
    EXPECT_EQ(log.shown, QStringList{QStringLiteral("|서버 접속 실패")});
    EXPECT_EQ(standIn.entries(), QStringList{"SMSConnect"});

    standIn.clearCalls();
    log = {};
    standIn.setScenario("SMSConnect 0 -1\nSMSSend 0\n");
    EXPECT_EQ(run(request(3), true).end, SuremRunEnd::ConnectionLost);
    EXPECT_EQ(log.shown, QStringList{QStringLiteral("|접속 실패")});
    // ended at once: no further message, no closing of the failed connection
    EXPECT_EQ(standIn.entries(), (QStringList{"SMSConnect", "SMSSend", "SMSClose", "SMSConnect"}));
}

} // namespace
