// The Xroshot binding against the stand-in library (tests/fixtures/xroshot_standin), loaded
// from the program home through the same code as the service's own: the codes' texts, the
// connect steps with their log lines, the bytes of a submitted batch, the result callback from
// the library's own thread, and libraries that cannot be used.
#include "messaging/xroshot_gateway.h"
#include "platform/program_home.h"
#include "temp_home.h"
#include "text/cp949.h"
#include "xroshot_standin.h"

#include <QDirIterator>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

using namespace kelda;
using namespace kelda::messaging;
using kelda::test::XroshotStandIn;

namespace {

const QString kId = QStringLiteral("shop01");
const QString kPassword = QStringLiteral("pw-7741!");

} // namespace

TEST(XroshotCodes, CallCodeTexts)
{
    const QList<QPair<int, QString>> cases = {
        {1, "성공(F)"},          {2, "크로샷에 인증 실패(F)"}, {5, "크로샷에 접속 에러(F)"}, {8, "착신자수 초과(F)"},
        {16, "첨부파일 없음(F)"}, {153, "기타 에러(F)"},        {0, "알수 없는 에러(F)"},    {10, "알수 없는 에러(F)"},
        {-1, "알수 없는 에러(F)"},
    };
    for (const auto& [code, text] : cases) EXPECT_EQ(CallCodeText(code), text) << code;
}

TEST(XroshotCodes, ServiceCodeTexts)
{
    const QList<QPair<int, QString>> cases = {
        {0, "(XR)성공"},
        {7, "(XR)크로샷 머니 부족"},
        {17, "(XR)잘못된 비밀번호(BIND)"},
        {20, "(XR)이미 등록되어 있는 가입자"},
        {9, "(XR)알수 없는 에러"},
        {12, "(XR)알수 없는 에러"},
        {15, "(XR)알수 없는 에러"},
        {21, "(XR)알수 없는 에러"},
    };
    for (const auto& [code, text] : cases) EXPECT_EQ(ServiceCodeText(code), text) << code;
}

TEST(XroshotGateway, ConnectsAReadyAccountWithTheLogLines)
{
    test::TempHome home;
    XroshotStandIn standIn;
    standIn.setScenario("user_info=1,0,3032313131,c4ccb4d9,3031303939\nmoney=1,0,2,24,12300\n");
    XroshotGateway gateway;
    ASSERT_TRUE(gateway.load()) << gateway.error().toStdString();
    const auto r = gateway.connectAccount(kId, kPassword);
    EXPECT_EQ(r.outcome, XroshotGateway::Outcome::Ready);
    EXPECT_TRUE(r.message.isEmpty());
    EXPECT_EQ(r.log, (QStringList{"로그인   : (XR)성공", "  크로샷번호   = 02111", "  발송용이름   = 켈다",
                                  "  핸드폰번호   = 01099", "  크로샷번호   = 02111", "  결제방법      = 24",
                                  "  현재잔액      = 12300"}));
    EXPECT_TRUE(gateway.isBound());

    const auto bind = standIn.calls("fn_x_bind");
    ASSERT_EQ(bind.size(), 1);
    EXPECT_EQ(bind[0].args, (QList<QByteArray>{"1", "shop01", "pw-7741!", XroshotDomain().toLatin1(), "1", "1", "0", "0"}));
    const auto money = standIn.calls("fn_x_money_status");
    ASSERT_EQ(money.size(), 1);
    EXPECT_EQ(money[0].arg(2), QByteArray("02111")); // the number the account details gave
    EXPECT_EQ(money[0].arg(3), QByteArray("127.0.0.1"));

    gateway.disconnect();
    const auto unbind = standIn.calls("fn_x_unbind");
    ASSERT_EQ(unbind.size(), 1);
    EXPECT_EQ(unbind[0].args, (QList<QByteArray>{"shop01", "pw-7741!"}));
    EXPECT_FALSE(gateway.isBound());
    EXPECT_TRUE(standIn.calls("fn_x_submit").isEmpty());
}

TEST(XroshotGateway, ConnectOutcomes)
{
    struct Case {
        QByteArray scenario;
        XroshotGateway::Outcome outcome;
        QString message;
        QStringList log;
        int userInfoCalls;
    };
    using O = XroshotGateway::Outcome;
    // The stand-in's account details, logged once the account's information has come.
    const QString loggedIn = QStringLiteral("로그인   : (XR)성공");
    const QStringList account = {loggedIn, "  크로샷번호   = 0212345678", "  발송용이름   = KELDA", "  핸드폰번호   = 01012345678"};
    const auto money = [&](const char* method) {
        return account + QStringList{"  크로샷번호   = 0212345678", QStringLiteral("  결제방법      = ") + method,
                                     "  현재잔액      = 500"};
    };
    const QList<Case> cases = {
        // A wrong password: the log line only, no box.
        {"bind=1,17\n", O::Refused, {}, {"로그인   : (XR)잘못된 비밀번호(BIND)"}, 0},
        {"bind=5,0\n", O::BindFailed, "로그인 : 크로샷에 접속 에러(F)", {"로그인 : 크로샷에 접속 에러(F)"}, 0},
        {"bind=0,0\n", O::BindFailed, "로그인 : 알수 없는 에러(F)", {"로그인 : 알수 없는 에러(F)"}, 0},
        // Payment method 22 may not send.
        {"money=1,0,2,22,500\n", O::NotPayable, "전화요금 합산 청구 등록 후 이용하세요", money("22"), 1},
        {"money=1,0,1,23,500\n", O::NotPayable, "전화요금 합산 청구 등록 후 이용하세요", money("23"), 1},
        {"money=1,0,2,25,500\n", O::Ready, {}, money("25"), 1},
        {"user_info=3,0\n", O::Bound, {}, {loggedIn, loggedIn}, 1},
        // A failed balance call says the login line again; a refused one ends without a line.
        {"money=6,0\n", O::Bound, {}, account + QStringList{loggedIn}, 1},
        {"money=1,7\n", O::Bound, {}, account, 1},
    };
    for (const Case& c : cases) {
        test::TempHome home;
        XroshotStandIn standIn;
        standIn.setScenario(c.scenario);
        XroshotGateway gateway;
        ASSERT_TRUE(gateway.load());
        const auto r = gateway.connectAccount(kId, kPassword);
        EXPECT_EQ(r.outcome, c.outcome) << c.scenario.constData();
        EXPECT_EQ(r.message, c.message) << c.scenario.constData();
        EXPECT_EQ(r.log, c.log) << c.scenario.constData();
        EXPECT_EQ(standIn.calls("fn_x_user_info").size(), c.userInfoCalls) << c.scenario.constData();
        EXPECT_EQ(gateway.isBound(), r.bound());
    }
}

TEST(XroshotGateway, SubmitsKoreanTextAsCp949Bytes)
{
    test::TempHome home;
    XroshotStandIn standIn;
    standIn.setScenario("result=none\n");
    XroshotGateway gateway;
    ASSERT_TRUE(gateway.load());
    ASSERT_TRUE(gateway.connectAccount(kId, kPassword).canSend());

    XroshotGateway::Batch batch;
    batch.kind = XroshotGateway::Kind::Sms;
    batch.number = 3;
    batch.subject = QStringLiteral("가을 세일");
    batch.sendTime = QStringLiteral("20261216093000");
    batch.callback = QStringLiteral("0212345678");
    batch.count = 2;
    batch.recipients = QStringLiteral("홍길동:01012345678;똠이:01098765432;");
    batch.text = QStringLiteral("똠방 고객님 ♥");
    EXPECT_EQ(gateway.submit(batch), 1);

    const auto calls = standIn.calls("fn_x_submit_2");
    ASSERT_EQ(calls.size(), 1);
    const test::StandInCall& c = calls[0];
    ASSERT_EQ(c.args.size(), 18);
    EXPECT_EQ(c.number(0), 1);
    EXPECT_EQ(c.number(1), 1);
    EXPECT_EQ(c.number(2), 1);
    EXPECT_EQ(c.arg(3), QByteArray("shop01"));
    EXPECT_EQ(c.arg(5), XroshotFixedNumber().toLatin1());
    EXPECT_EQ(c.arg(6), QByteArray("127.0.0.1"));
    EXPECT_EQ(c.number(7), 3);
    EXPECT_EQ(c.arg(8), QByteArray::fromHex("b0a1c0bb20bcbcc0cf"));
    EXPECT_EQ(c.arg(9), QByteArray("20261216093000"));
    EXPECT_EQ(c.arg(10), QByteArray("0212345678"));
    EXPECT_EQ(c.number(11), 0);
    EXPECT_EQ(c.number(12), 2);
    // 홍길동 C8AB B1E6 B5BF, 똠 8C63 (outside EUC-KR), 이 C0CC
    EXPECT_EQ(c.arg(13), QByteArray::fromHex("c8abb1e6b5bf") + ":01012345678;" + QByteArray::fromHex("8c63c0cc") +
                             ":01098765432;");
    EXPECT_EQ(c.arg(14), QByteArray::fromHex("8c63b9e620b0edb0b4b4d420a2be"));
    EXPECT_EQ(c.arg(15), QByteArray());
    EXPECT_EQ(c.number(16), 0);
    EXPECT_EQ(c.arg(17), QByteArray());

    batch.kind = XroshotGateway::Kind::Voice;
    batch.answerCount = 3;
    EXPECT_EQ(gateway.submit(batch), 1);
    const test::StandInCall voice = standIn.calls("fn_x_submit_2").last();
    EXPECT_EQ(voice.number(0), 2);
    EXPECT_EQ(voice.number(11), 3);
    EXPECT_EQ(voice.arg(14), QByteArray());
    EXPECT_EQ(voice.arg(15), cp949::encode(batch.text));
}

TEST(XroshotGateway, ResultsArriveOnTheInterfaceThread)
{
    test::TempHome home;
    XroshotStandIn standIn;
    standIn.setScenario("result=0,2000\nresult.2=12,0\n");
    XroshotGateway gateway;
    ASSERT_TRUE(gateway.load());
    ASSERT_TRUE(gateway.connectAccount(kId, kPassword).canSend());
    QList<QThread*> threads;
    QObject::connect(&gateway, &XroshotGateway::submitResult, [&threads] { threads << QThread::currentThread(); });
    QSignalSpy results(&gateway, &XroshotGateway::submitResult);
    XroshotGateway::Batch batch;
    batch.count = 1;
    batch.recipients = QStringLiteral("a:01011112222;");
    batch.text = QStringLiteral("x");
    batch.number = 1;
    gateway.submit(batch);
    batch.number = 2;
    gateway.submit(batch);
    while (results.size() < 2 && results.wait(5000)) {}
    ASSERT_EQ(results.size(), 2);
    QList<QList<int>> got;
    for (const auto& r : results) got << QList<int>{r[0].toInt(), r[1].toInt(), r[2].toInt()};
    std::sort(got.begin(), got.end(), [](const QList<int>& a, const QList<int>& b) { return a[1] < b[1]; });
    EXPECT_EQ(got, (QList<QList<int>>{{0, 1, 2000}, {12, 2, 0}}));
    for (QThread* t : threads) EXPECT_EQ(t, QThread::currentThread());
}

TEST(XroshotGateway, UnusableLibrariesAreRefusedWithAReason)
{
    {
        test::TempHome home;
        XroshotGateway gateway;
        EXPECT_FALSE(gateway.load());
        EXPECT_TRUE(gateway.error().contains(GatewayFileName()));
        EXPECT_FALSE(gateway.isLoaded());
    }
    {
        test::TempHome home;
        XroshotStandIn standIn(KELDA_XROSHOT_STANDIN_PARTIAL);
        XroshotGateway gateway;
        EXPECT_FALSE(gateway.load());
        EXPECT_TRUE(gateway.error().contains(QStringLiteral("fn_x_user_info"))) << gateway.error().toStdString();
        EXPECT_FALSE(gateway.isLoaded());
        EXPECT_EQ(gateway.connectAccount(kId, kPassword).outcome, XroshotGateway::Outcome::BindFailed);
        EXPECT_TRUE(standIn.calls().isEmpty());
    }
    {
        test::TempHome home;
        QFile f(homeFile(GatewayFileName()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is not a library\n");
        f.close();
        XroshotGateway gateway;
        EXPECT_FALSE(gateway.load());
        EXPECT_FALSE(gateway.error().isEmpty());
        EXPECT_FALSE(gateway.isLoaded());
    }
}

TEST(XroshotGateway, ThePasswordNeverReachesTheProgramHome)
{
    test::TempHome home;
    {
        XroshotStandIn standIn;
        XroshotGateway gateway;
        ASSERT_TRUE(gateway.load());
        ASSERT_TRUE(gateway.connectAccount(kId, kPassword).canSend());
        // Closing the gateway unbinds with the password it kept.
    }
    QDirIterator it(home.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_FALSE(f.readAll().contains(kPassword.toLatin1())) << f.fileName().toStdString();
    }
}
