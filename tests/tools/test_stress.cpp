// kelda-stress on both stores, run as a user would, and the invariants it checks.
#include "sales/counter_load.h"
#include "store/connection.h"
#include "store_fixture.h"

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace kelda;
using namespace kelda::test;

namespace {

// Both numbers start at -1, which no check in these tests accepts: a run that never started,
// crashed or printed no rate fails its test instead of passing as 0.
struct StressRun {
    int exitCode = -1;
    QString out;
    double perSecond = -1;
};

// Blocks until the tool ends, at most 10 s to start and 180 s to finish. A timeout or failed start
// is recorded without leaving the test, and the caller goes on with the default result. In `out`
// all of standard output comes before all of standard error, so the order between the two is lost.
StressRun stress(const QString& home, const QStringList& extra)
{
    QProcess p;
    p.start(QStringLiteral(KELDA_BINARY_DIR "/kelda-stress"), QStringList{"--home", home} + extra);
    StressRun r;
    if (!p.waitForStarted(10000) || !p.waitForFinished(180000)) {
        ADD_FAILURE() << "kelda-stress did not run: " << p.errorString().toStdString();
        return r;
    }
    // QProcess gives a meaningful exit code only after a normal exit, so a crash is turned into
    // -1.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput()) + QString::fromLocal8Bit(p.readAllStandardError());
    // "초당 12.5건" gives 12.5; without such a text perSecond keeps its -1.
    const QRegularExpressionMatch m = QRegularExpression("초당 ([0-9.]+)건").match(r.out);
    if (m.hasMatch())
        r.perSecond = m.captured(1).toDouble();
    return r;
}

class Stress : public BackendTest {};
KELDA_ON_BOTH_STORES(Stress);

} // namespace

// Several counters on one store: on the file through WAL and its lock, on the server through
// row locks and retried transactions. Every operation lands and the books hold.
TEST_P(Stress, ThreeCountersKeepTheBooks)
{
    StoreFixture f(GetParam(), false);
    const StressRun r = stress(f.home().path(), {"--clients", "3", "--seconds", "2"});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("장부 이상 없음")) << r.out.toStdString();
    EXPECT_GT(r.perSecond, 0) << r.out.toStdString();
    // The first digit must be 1 to 9, so "계산대 1: 57건" counts and "계산대 1: 0건" does not: a counter
    // that did nothing leaves fewer than three matches.
    EXPECT_EQ(r.out.count(QRegularExpression("계산대 \\d: [1-9][0-9]*건")), 3) << r.out.toStdString();

    // The store is opened here only after the tool has ended, and the books are checked again in
    // this process, apart from what the tool said of itself.
    f.openDm();
    EXPECT_TRUE(load::CheckInvariants(f.db(), load::loadProducts()).isEmpty());
    EXPECT_GT(f.count("Pay"), 0);
    EXPECT_GT(store::scalar(f.db(), "SELECT COUNT(*) FROM Sales WHERE SangCode LIKE 'LOAD%'").toInt(), 0);
    EXPECT_EQ(f.count("SalesTmp"), 0) << "no counter's cart is left in the shared work table";
}

TEST_P(Stress, ACounterKilledInTheMiddleOfItsWorkLeavesNoHalfOperation)
{
    StoreFixture f(GetParam(), false);
    const StressRun r = stress(f.home().path(), {"--clients", "3", "--seconds", "3", "--kill", "1"});
    // A killed counter is part of the run, so the tool must still end with 0.
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("계산대 1: 강제 종료함")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("장부 이상 없음")) << r.out.toStdString();
    f.openDm();
    EXPECT_TRUE(load::CheckInvariants(f.db(), load::loadProducts()).isEmpty());
}

// Each break of the books that the tool must find, made by hand in a store that holds.
TEST_P(Stress, EveryKindOfBreakIsFound)
{
    // Each statement changes one side of a pair that must agree: MiPay + 1, for one, leaves the
    // customer's ledger as it was. `found` is the piece of the report that names that break.
    const struct {
        const char* what;
        const char* sql;
        const char* found;
    } cases[] = {
        {"a total beside its ledger", "UPDATE Gomast SET MiPay = MiPay + 1 WHERE Gono = '99001'", "고객 99001: 미수금액"},
        {"points beside their ledger", "UPDATE Gomast SET BonusJanPay = BonusJanPay - 5 WHERE Gono = '99002'",
         "고객 99002: 적립금액"},
        {"stock beside its moves", "UPDATE Sangpum SET Jaego = Jaego - 1 WHERE SangCode = 'LOAD03'", "상품 LOAD03"},
        {"a line without its transaction", "DELETE FROM Pay WHERE Num = (SELECT MIN(Num) FROM Pay WHERE Gjong = '판매')",
         "거래 없는 판매 내역 줄"},
        {"a code used twice", "UPDATE Pay SET SalesCode = (SELECT MIN(SalesCode) FROM Pay) WHERE Gjong = '입금'",
         "두 번 쓰인 거래 코드"},
        {"a counter behind its codes", "UPDATE SalesCode SET Cnt = 1", "그날 번호를 넘은 거래 코드"},
    };
    // The tool is run for the first case only, once per store; the other cases stop at
    // CheckInvariants.
    bool toolAsked = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A store that holds, with sales and payments in it: one counter in this process.
        StoreFixture f(GetParam());
        load::PrepareLoadSet(f.db(), "2026-12-15");
        f.closeDm();
        f.openDm();
        load::Counter counter(f.dm(), 7);
        auto count = [&](const char* kind) {
            return store::scalar(f.db(), "SELECT COUNT(*) FROM Pay WHERE Gjong = ?", {QString::fromUtf8(kind)}).toInt();
        };
        // Goes on past 30 operations until there is both a sale and a payment, because the
        // statements on '판매' and '입금' rows would otherwise change nothing. The limit of 1000 ends
        // a run that never gets there, and the asserts below then report it.
        for (int i = 0; i < 1000 && (counter.operations() < 30 || count("판매") == 0 || count("입금") == 0); ++i)
            counter.runOne("2026-12-15");
        ASSERT_GT(count("판매"), 0);
        ASSERT_GT(count("입금"), 0);
        // The books must hold before the break, so that whatever is found afterwards comes from
        // c.sql.
        ASSERT_TRUE(load::CheckInvariants(f.db(), load::loadProducts()).isEmpty());
        f.sql(c.sql);
        const QStringList breaks = load::CheckInvariants(f.db(), load::loadProducts());
        ASSERT_FALSE(breaks.isEmpty());
        // Looks for the expected text anywhere in the report, since one statement may upset more
        // than one check.
        EXPECT_TRUE(breaks.join('\n').contains(c.found)) << breaks.join('\n').toStdString();
        f.closeDm();
        if (toolAsked)
            continue;
        toolAsked = true;
        // The tool reports it after its own run and fails.
        const StressRun r = stress(f.home().path(), {"--clients", "1", "--seconds", "0.3"});
        EXPECT_EQ(r.exitCode, 1) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains("장부 어긋남")) << r.out.toStdString();
    }
}

TEST(StressArguments, WrongUseIsRefused)
{
    // In turn: no --seconds, a count that is not a number, and --kill 2 with two clients. Exit
    // code 2 keeps wrong use apart from the 1 of broken books.
    for (const QStringList& args : {QStringList{"--clients", "2"}, QStringList{"--clients", "x", "--seconds", "1"},
                                    QStringList{"--clients", "2", "--seconds", "1", "--kill", "2"}}) {
        QProcess p;
        p.start(QStringLiteral(KELDA_BINARY_DIR "/kelda-stress"), args);
        // Also false when the program could not start, so a missing binary stops the test before
        // its exit code is read.
        ASSERT_TRUE(p.waitForFinished(20000));
        EXPECT_EQ(p.exitCode(), 2) << args.join(' ').toStdString();
    }
}
