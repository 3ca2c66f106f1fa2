// The recipients of the Xroshot screen, their batches, the send time, and the send run against
// the stand-in library: retries, give-ups, results counted per batch, stop.
#include "messaging/xroshot_batches.h"
#include "temp_home.h"
#include "text/cp949.h"
#include "xroshot_standin.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace kelda;
using namespace kelda::messaging;
using kelda::test::XroshotStandIn;

namespace {

QList<XroshotRow> rows(int n, const QString& name = QStringLiteral("김"))
{
    QList<XroshotRow> out;
    for (int i = 0; i < n; ++i) out << XroshotRow{name, QStringLiteral("010%1").arg(i, 8, 10, QLatin1Char('0')), {}};
    return out;
}

QList<int> counts(const Batches& b)
{
    QList<int> out;
    for (const SendList& s : b.lists) out << s.count;
    return out;
}

} // namespace

TEST(XroshotRecipients, NamesAndNumbersAreCleaned)
{
    const QList<XroshotRow> got = ReadXroshotRecipients({
        test::smsCustomer(QStringLiteral("홍 길:동;"), QStringLiteral("010-1234-5678")),
        test::smsCustomer(QStringLiteral("   "), {}, QStringLiteral("02-123-4567")),
        test::smsCustomer(QStringLiteral("이서울"), QStringLiteral("02-1234-5678"), QStringLiteral("1234-5678")),
        test::smsCustomer(QStringLiteral("박팔자"), {}, QStringLiteral("0212-3456")),
        test::smsCustomer(QStringLiteral("최문자"), QStringLiteral("공일공-abc"), QStringLiteral("031x555x1234")),
        test::smsCustomer(QStringLiteral("정"), QStringLiteral("011 234 5678"), QStringLiteral("051-234-5678")),
    });
    ASSERT_EQ(got.size(), 4);
    EXPECT_EQ(got[0].name, QStringLiteral("홍길동"));
    EXPECT_EQ(got[0].mobile, QStringLiteral("01012345678"));
    EXPECT_EQ(got[0].other, QString());
    EXPECT_EQ(got[1].name, QStringLiteral("성명없음"));
    EXPECT_EQ(got[1].mobile, QString());
    EXPECT_EQ(got[1].other, QStringLiteral("021234567"));
    // letters are dropped, the digits that remain decide
    EXPECT_EQ(got[2].name, QStringLiteral("최문자"));
    EXPECT_EQ(got[2].mobile, QString());
    EXPECT_EQ(got[2].other, QStringLiteral("0315551234"));
    EXPECT_EQ(got[3].mobile, QStringLiteral("0112345678"));
    EXPECT_EQ(got[3].other, QStringLiteral("0512345678"));
}

TEST(XroshotBatches, AHundredAndThreeThousandThreeHundredBytesABatch)
{
    Batches b = BuildBatches(rows(250), BatchMode::Sms);
    EXPECT_EQ(counts(b), (QList<int>{100, 100, 50}));
    EXPECT_EQ(b.total, 250);
    EXPECT_FALSE(b.overflow);
    EXPECT_TRUE(b.lists[2].text.startsWith(QStringLiteral("김:01000000200;김:01000000201;")));

    // 20 syllables + ":" + 11 digits + ";" = 53 bytes an entry: 62 fit into 3300 bytes.
    b = BuildBatches(rows(130, QString(20, QChar(u'가'))), BatchMode::Sms);
    EXPECT_EQ(counts(b), (QList<int>{62, 62, 6}));
    for (const SendList& s : b.lists) EXPECT_LE(cp949::byteLength(s.text), 3300);

    b = BuildBatches(rows(10000), BatchMode::Sms);
    EXPECT_EQ(b.count(), 100);
    EXPECT_FALSE(b.overflow);
    b = BuildBatches(rows(10001), BatchMode::Sms);
    EXPECT_TRUE(b.overflow);
    EXPECT_EQ(b.count(), 0);

    QList<XroshotRow> some = rows(3);
    some[1].checked = false;
    b = BuildBatches(some, BatchMode::Sms);
    EXPECT_EQ(b.total, 2);
    EXPECT_EQ(b.lists[0].text, QStringLiteral("김:01000000000;김:01000000002;"));
    for (XroshotRow& r : some) r.checked = false;
    b = BuildBatches(some, BatchMode::Sms);
    EXPECT_EQ(b.total, 0);
    EXPECT_EQ(b.count(), 0);
}

TEST(XroshotBatches, NumberByMode)
{
    const QList<XroshotRow> list = {
        {QStringLiteral("갑"), QStringLiteral("01011112222"), QStringLiteral("0211112222")},
        {QStringLiteral("을"), {}, QStringLiteral("0313334444")},
        {QStringLiteral("병"), QStringLiteral("01055556666"), {}},
    };
    EXPECT_EQ(BuildBatches(list, BatchMode::Sms).lists[0].text, QStringLiteral("갑:01011112222;병:01055556666;"));
    EXPECT_EQ(BuildBatches(list, BatchMode::Tts, VoiceNumber::Phone).lists[0].text,
              QStringLiteral("갑:0211112222;을:0313334444;병:01055556666;"));
    // "이동전화" chosen: a recipient without a mobile number gets the call on the other number
    EXPECT_EQ(BuildBatches(list, BatchMode::Tts, VoiceNumber::Mobile).lists[0].text,
              QStringLiteral("갑:01011112222;을:0313334444;병:01055556666;"));
}

TEST(XroshotSendTime, ReservationsAndThePast)
{
    const QDateTime now(QDate(2026, 12, 16), QTime(10, 30, 0));
    EXPECT_EQ(SendTimeText(false, {}, {}, {}, now), QStringLiteral("20261216103419"));
    EXPECT_EQ(SendTimeText(true, QDate(2026, 12, 17), QStringLiteral("09"), QStringLiteral("40"), now),
              QStringLiteral("20261217094000"));
    const QString thisMinute = SendTimeText(true, QDate(2026, 12, 16), QStringLiteral("10"), QStringLiteral("30"), now);
    EXPECT_FALSE(IsPastSendTime(thisMinute, now));
    EXPECT_TRUE(IsPastSendTime(thisMinute, now.addSecs(1)));
    EXPECT_TRUE(IsPastSendTime(SendTimeText(true, QDate(2026, 12, 16), QStringLiteral("09"), QStringLiteral("50"), now), now));
    EXPECT_EQ(ReservationHour(now), QStringLiteral("11"));
    EXPECT_EQ(ReservationHour(QDateTime(QDate(2026, 12, 16), QTime(23, 0))), QStringLiteral("00"));
}

namespace {

struct RunRig {
    test::TempHome home;
    XroshotStandIn standIn;
    XroshotGateway gateway;
    XroshotRun run{gateway};

    explicit RunRig(const QByteArray& scenario)
    {
        standIn.setScenario(scenario);
        EXPECT_TRUE(gateway.load());
        EXPECT_TRUE(gateway.connectAccount(QStringLiteral("shop01"), QStringLiteral("pw")).canSend());
        run.setPause(0);
    }

    // Runs to the end and waits for the results of every accepted batch.
    void runAll(const Batches& batches, int results)
    {
        XroshotGateway::Batch b;
        b.subject = QStringLiteral("제목");
        b.text = QStringLiteral("안녕하세요");
        QSignalSpy finished(&run, &XroshotRun::finished);
        run.start(batches, b);
        EXPECT_TRUE(finished.wait(10000));
        QSignalSpy counted(&run, &XroshotRun::countsChanged);
        while (resultLines() < results && counted.wait(5000)) {}
    }

    int resultLines() const { return int(run.log().filter(QStringLiteral("전송결과 : ")).size()); }
};

} // namespace

TEST(XroshotRun, CountsTheResultsOfEveryBatch)
{
    RunRig rig("result=0,2000\nresult.2=12,0\nresult.3=0,123456\n");
    rig.runAll(BuildBatches(rows(250), BatchMode::Sms), 3);
    EXPECT_EQ(rig.run.successCount(), 150);
    EXPECT_EQ(rig.run.failureCount(), 100);
    EXPECT_EQ(rig.run.failedList().size(), 1);
    EXPECT_TRUE(rig.run.failedList()[0].startsWith(QStringLiteral("김:01000000100;")));
    EXPECT_TRUE(rig.run.log().contains(QStringLiteral("전송결과 : (XR)알수 없는 에러")));
    EXPECT_TRUE(rig.run.log().contains(QStringLiteral("  발송회차 = 003  부과요금 = 123,456")));
    const auto calls = rig.standIn.calls("fn_x_submit_2");
    ASSERT_EQ(calls.size(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(calls[i].number(7), i + 1);
    EXPECT_EQ(calls[2].number(12), 50);
}

TEST(XroshotRun, RetriesAndGivesUpAfterTheFourthFailure)
{
    // Batch 1 fails twice and passes; batch 2 fails until its retries are used up (the count
    // carries the two failures of batch 1); batch 3 passes.
    RunRig rig("submit=3,3,1,3,3,1\n");
    rig.runAll(BuildBatches(rows(250), BatchMode::Sms), 2);
    const auto calls = rig.standIn.calls("fn_x_submit_2");
    QList<int> numbers;
    for (const auto& c : calls) numbers << c.number(7);
    EXPECT_EQ(numbers, (QList<int>{1, 1, 1, 2, 2, 3}));
    EXPECT_EQ(rig.run.log().filter(QStringLiteral("발송 [")),
              (QStringList{"발송 [1] : 크로샷 데이타 전송 에러(F)", "발송 [1] : 크로샷 데이타 전송 에러(F)",
                           "발송 [2] : 크로샷 데이타 전송 에러(F)", "발송 [2] : 크로샷 데이타 전송 에러(F)"}));
    EXPECT_EQ(rig.run.successCount(), 150);
}

TEST(XroshotRun, StopEndsTheRunBeforeTheNextBatch)
{
    RunRig rig("result=none\n");
    rig.run.setPause(60000);
    XroshotGateway::Batch b;
    b.text = QStringLiteral("x");
    QSignalSpy progress(&rig.run, &XroshotRun::progress);
    rig.run.start(BuildBatches(rows(300), BatchMode::Sms), b);
    ASSERT_TRUE(progress.wait(5000));
    EXPECT_TRUE(rig.run.running());
    rig.run.stop();
    EXPECT_FALSE(rig.run.running());
    EXPECT_TRUE(rig.run.stopped());
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.standIn.calls("fn_x_submit_2").size(), 1);
}

// The SMS run and the voice run of one opening share the run and both number their batches from
// 1. An answer to the first run that comes in while the second runs, after the second run's own
// answer, is logged and dropped: it never counts against the second run's recipients. The
// stand-in's callback thread holds the late answer back as a slow service would.
TEST(XroshotRun, ALateResultOfTheLastRunDoesNotCountInTheNext)
{
    struct Case {
        const char* what;
        QByteArray firstRun;  // the scenario while the first run submits
        QByteArray secondRun; // while the second one does
        int success, failure;
    };
    const QList<Case> cases = {
        {"failure of the first run, success of the second", "result.1=6,0,800\n", "result=0,60\n", 3, 0},
        {"success of the first run, failure of the second", "result.1=0,60,800\n", "result=6,0\n", 0, 3},
    };
    for (const Case& c : cases) {
        RunRig rig(c.firstRun);
        rig.runAll(BuildBatches(rows(3), BatchMode::Sms), 0);
        EXPECT_EQ(rig.run.successCount() + rig.run.failureCount(), 0) << c.what << ": the answer is still to come";

        rig.standIn.setScenario(c.secondRun);
        XroshotGateway::Batch voice;
        voice.kind = XroshotGateway::Kind::Voice;
        voice.text = QStringLiteral("음성 안내");
        QSignalSpy finished(&rig.run, &XroshotRun::finished);
        rig.run.start(BuildBatches(rows(3), BatchMode::Tts, VoiceNumber::Mobile), voice);
        ASSERT_TRUE(finished.wait(10000)) << c.what;
        // Both answers arrive: the second run's own at once, the first run's late one after it.
        QSignalSpy logged(&rig.run, &XroshotRun::logged);
        while (rig.run.log().filter(QStringLiteral("이전 발송의 결과")).isEmpty() && logged.wait(5000)) {}

        EXPECT_EQ(rig.run.successCount(), c.success) << c.what;
        EXPECT_EQ(rig.run.failureCount(), c.failure) << c.what;
        EXPECT_EQ(rig.run.failedList().size(), c.failure ? 1 : 0) << c.what;
        EXPECT_EQ(rig.run.log().filter(QStringLiteral("전송결과 : ")).size(), 1) << c.what;
        EXPECT_EQ(rig.run.log().filter(QStringLiteral("이전 발송의 결과 : [1] ")).size(), 1)
            << c.what << "\n" << rig.run.log().join('\n').toStdString();
        const auto calls = rig.standIn.calls("fn_x_submit_2");
        ASSERT_EQ(calls.size(), 2);
        EXPECT_EQ(calls[0].number(0), 1);
        EXPECT_EQ(calls[1].number(0), 2);
        EXPECT_EQ(calls[1].number(7), 1) << "the voice run numbers its batches from 1 as well";
    }
}
