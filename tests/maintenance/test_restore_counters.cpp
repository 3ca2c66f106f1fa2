// A restore while other counters work on the same store: what the restore question is told,
// the transaction codes after it, and a second counter selling through a restore of the server
// store, on connections of their own.
#include "maintenance/backup.h"
#include "maintenance/restore_fence.h"
#include "maintenance/server_dump.h"
#include "../fixtures/one_line_sale.h"
#include "store/create_db.h"
#include "store/transaction.h"
#include "store_fixture.h"
#include "text/clock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace kelda;
using namespace kelda::maintenance;
using namespace kelda::test;

namespace {

const QString kDay = QStringLiteral("2026-12-15");

QString sellOne(TDm& dm)
{
    return sellOneLine(dm, kDay);
}

struct Shop {
    explicit Shop(Backend backend) : s(backend)
    {
        setClock(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
        s.sql(QStringLiteral("INSERT INTO Gomast (Gono, gName, gLevel) VALUES ('00001', '김하나', '실버')"));
        s.dm().DbGomast->refresh();
        EXPECT_TRUE(s.dm().DbGomast->locate(QStringLiteral("Gono"), QStringLiteral("00001")));
    }
    ~Shop() { setClock({}); }

    QString archive(const QString& prefix = {})
    {
        return MakeBackupArchive({DataDir, s.home().file(QStringLiteral("Backup")), prefix, Now(), {}}).archivePath;
    }
    // A restore as the restore screen runs it: the fence from before the safety archive, the
    // data module out of the way while the data is swapped.
    void restore(const QString& archivePath)
    {
        const store::Location where = store::configuredLocation();
        RestoreFence fence(DataDir, where);
        setClock(Now().addSecs(1));
        archive(QStringLiteral("Auto_"));
        RestoreArchive(archivePath, DataDir,
                       {[this] { s.closeDm(); },
                        [this, &fence] {
                            fence.restored();
                            s.openDm();
                        },
                        where});
        EXPECT_TRUE(s.dm().DbGomast->locate(QStringLiteral("Gono"), QStringLiteral("00001")));
    }
    QStringList codes()
    {
        QStringList out;
        QSqlQuery q = s.sql(QStringLiteral("SELECT SalesCode FROM Pay ORDER BY Num"));
        while (q.next())
            out.append(q.value(0).toString());
        return out;
    }

    StoreFixture s;
};

class RestoreCounters : public BackendTest {};
KELDA_ON_BOTH_STORES(RestoreCounters);

// Sales made after the archive are lost by the restore; the question says how many and of
// which days, and their codes are not handed out a second time.
TEST_P(RestoreCounters, TheQuestionCountsWhatIsLostAndNoCodeIsGivenTwice)
{
    Shop shop(GetParam());
    EXPECT_EQ(sellOne(shop.s.dm()), QStringLiteral("2026121500001"));
    EXPECT_EQ(sellOne(shop.s.dm()), QStringLiteral("2026121500002"));
    const QString archive = shop.archive();
    QStringList lost;
    for (int i = 0; i < 3; ++i)
        lost.append(sellOne(shop.s.dm()));
    EXPECT_EQ(lost.last(), QStringLiteral("2026121500005"));

    const RestoreOutlook outlook = LookAtRestore(archive, DataDir, store::configuredLocation());
    EXPECT_EQ(outlook.newerTransactions, 3);
    EXPECT_EQ(outlook.firstDate, kDay);
    EXPECT_EQ(outlook.lastDate, kDay);
    EXPECT_TRUE(outlook.otherCounters.isEmpty()) << outlook.otherCounters.join(", ").toStdString();
    const QString text = RestoreOutlookText(outlook);
    EXPECT_TRUE(text.contains(QStringLiteral("이 압축 파일보다 나중의 거래 3건(2026-12-15)이 복구하면 없어집니다.")))
        << text.toStdString();
    EXPECT_EQ(text.contains(QStringLiteral("다른 계산대에서는")), GetParam() == Backend::Postgres) << text.toStdString();

    shop.restore(archive);
    EXPECT_EQ(shop.codes(), QStringList({QStringLiteral("2026121500001"), QStringLiteral("2026121500002")}));
    // The receipts of the lost sales keep their numbers to themselves.
    EXPECT_EQ(sellOne(shop.s.dm()), QStringLiteral("2026121500006"));
    EXPECT_EQ(RestoreOutlookText(LookAtRestore(archive, DataDir, store::configuredLocation())).contains(QStringLiteral("거래 1건")),
              true);
}

// A second counter on the server: named before the question, held off while the restore runs,
// and selling on afterwards with codes never given before; every sale it was told was done is
// in the safety archive or in the restored store.
TEST(RestoreFence, ASecondCounterSellsThroughARestoreOfTheServer)
{
    Shop shop(Backend::Postgres);
    sellOne(shop.s.dm());
    const QString archive = shop.archive();

    QProcess counter;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KELDA_HOME"), shop.s.home().path());
    counter.setProcessEnvironment(env);
    counter.start(QStringLiteral(KELDA_FIXTURE_BIN_DIR "/sell-loop"), {QStringLiteral("00001"), QStringLiteral("60")});
    ASSERT_TRUE(counter.waitForStarted(10000));
    QStringList lines;
    const auto readUntil = [&](const std::function<bool()>& enough) {
        QElapsedTimer t;
        t.start();
        while (!enough() && t.elapsed() < 60000 && counter.state() == QProcess::Running) {
            counter.waitForReadyRead(100);
            while (counter.canReadLine())
                lines.append(QString::fromUtf8(counter.readLine()).trimmed());
        }
        return enough();
    };
    const auto sold = [&] { return lines.filter(QRegularExpression(QStringLiteral("^sold "))).size(); };
    ASSERT_TRUE(readUntil([&] { return sold() >= 5; })) << lines.join('\n').toStdString();

    // The question names the other counter, by machine.
    const RestoreOutlook outlook = LookAtRestore(archive, DataDir, store::configuredLocation());
    ASSERT_EQ(outlook.otherCounters.size(), 1) << outlook.otherCounters.join(", ").toStdString();
    EXPECT_TRUE(outlook.otherCounters.first().startsWith(QSysInfo::machineHostName())) << outlook.otherCounters.first().toStdString();
    EXPECT_GE(outlook.newerTransactions, 5);

    const int soldBefore = sold();
    shop.restore(archive);
    ASSERT_TRUE(readUntil([&] { return sold() >= soldBefore + 5; })) << lines.join('\n').toStdString();
    counter.kill();
    counter.waitForFinished(10000);
    while (counter.canReadLine())
        lines.append(QString::fromUtf8(counter.readLine()).trimmed());

    QStringList codes;
    int refused = 0;
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1String("sold ")))
            codes.append(line.mid(5));
        else if (line.startsWith(QLatin1String("refused "))) {
            ++refused;
            EXPECT_EQ(line.mid(8), store::restoreRunningMessage().replace(QLatin1Char('\r'), QLatin1Char(' ')));
        }
    }
    EXPECT_GT(refused, 0) << "the second counter was not held off";
    EXPECT_EQ(QSet<QString>(codes.begin(), codes.end()).size(), codes.size()) << "a code given twice: "
                                                                              << codes.join(' ').toStdString();

    // Nothing the second counter sold fell between the safety archive and the restored data.
    const QStringList safeties = QDir(shop.s.home().file(QStringLiteral("Backup"))).entryList({QStringLiteral("Auto_*.zip")});
    ASSERT_EQ(safeties.size(), 1);
    QTemporaryDir unpacked;
    ExtractArchive(QDir(shop.s.home().file(QStringLiteral("Backup"))).filePath(safeties.first()), unpacked.path());
    QSet<QString> kept;
    ReadServerDumpRows(QDir(unpacked.path()).filePath(serverDumpName()), QStringLiteral("Pay"), {QStringLiteral("SalesCode")},
                       [&](const QStringList& row) { kept.insert(row.first()); });
    for (const QString& code : shop.codes())
        kept.insert(code);
    for (const QString& code : codes)
        EXPECT_TRUE(kept.contains(code)) << code.toStdString() << " is in neither the safety archive nor the store";
}

// A restore does not start while another counter's operation runs; it waits for it, and says
// so when the wait is too long. Nothing changes then.
TEST(RestoreFence, WaitsForAnOperationThatRunsAndGivesUpInTime)
{
    Shop shop(Backend::Postgres);
    const QString name = QStringLiteral("busy counter");
    {
        const QSqlDatabase other = store::open(DataDir, name);
        Transaction running(other); // holds the lock shared until it ends
        try {
            RestoreFence fence(DataDir, store::configuredLocation(), 1);
            ADD_FAILURE() << "the fence went up while an operation ran";
        } catch (const ArchiveError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("1초 안에 끝나지 않아"))) << e.message().toStdString();
        }
    }
    store::close(name);
    // Once it ended the fence goes up, and the other counter's next operation is refused.
    RestoreFence fence(DataDir, store::configuredLocation(), 1);
    {
        const QSqlDatabase other = store::open(DataDir, name);
        try {
            Transaction refused(other);
            ADD_FAILURE() << "an operation ran beside the restore";
        } catch (const StoreError& e) {
            EXPECT_EQ(e.message(), store::restoreRunningMessage());
        }
    }
    store::close(name);
    fence.restored();
    // And after the restore it runs again.
    EXPECT_EQ(sellOne(shop.s.dm()), QStringLiteral("2026121500001"));
}

} // namespace
