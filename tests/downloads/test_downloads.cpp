// Downloads from a real HTTP server on 127.0.0.1: the request, the file put in place only when
// complete, redirects and errors; the display arithmetic and log lines; signatures; the
// postal-code table replacement on a real store; the program update's information file and
// verified installation.
#include "download_test_support.h"
#include "customers/customer_search.h"
#include "customers/postal.h"
#include "downloads/download.h"
#include "downloads/postal_table.h"
#include "downloads/program_update.h"
#include "downloads/signature.h"
#include "store/catalog.h"
#include "store/create_db.h"
#include "store/schema_evolution.h"
#include "store/settings.h"
#include "store_fixture.h"
#include "temp_home.h"
#include "text/cp949.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <functional>

using namespace kelda;
using namespace kelda::downloads;
using kelda::test::DownloadServer;
using kelda::test::readAll;

namespace {

QByteArray pattern(int size)
{
    QByteArray b(size, 0);
    for (int i = 0; i < size; ++i)
        b[i] = static_cast<char>((i * 31 + i / 7) & 0xff);
    return b;
}

// What a transfer reported.
struct Recorded {
    QStringList status;
    QByteArray sent, received;
    QList<qint64> begun, progress;
    int ended = 0;
    TransferEvents events()
    {
        TransferEvents e;
        e.status = [this](const QString& s) { status << s; };
        e.sent = [this](const QByteArray& d) { sent += d; };
        e.received = [this](const QByteArray& d) { received += d; };
        e.begun = [this](qint64 n) { begun << n; };
        e.progress = [this](qint64 n) { progress << n; };
        e.ended = [this] { ++ended; };
        return e;
    }
};

// The files in a folder, so a test sees that nothing was left behind.
QStringList filesIn(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

// ---- the display ----------------------------------------------------------------------------

TEST(TransferMeter, SpeedAndRemainingTime)
{
    struct Case {
        qint64 expected, bytes, elapsedMs;
        bool upload;
        QString text;
    };
    const QList<Case> cases = {
        {2048 * 1024, 1024 * 1024, 16000, false, "Download Speed 64.00 KB/s; 남은 시간 :  0: 0:16"},
        {2048 * 1024, 0, 16000, false, "Download Speed 0.00 KB/s; "},      // nothing yet: no time
        {2048 * 1024, 4096, 0, false, "Download Speed 0.00 KB/s; "},       // no time elapsed
        {0, 1024 * 1024, 16000, false, "Download Speed 64.00 KB/s; "},     // no length: no time either
        {1024, 2048, 1000, false, "Download Speed 2.00 KB/s; "},              // more than announced
        {400LL * 1024 * 1024, 1024 * 1024, 1000, false, "Download Speed 1024.00 KB/s; 남은 시간 :  0: 6:39"},
        {1000LL * 1024 * 1024, 1024, 2500, false, "Download Speed 0.40 KB/s; 남은 시간 :  1: 8:13"}, // 2559997 s mod 65536
        {2048 * 1024, 1024 * 1024, 16000, true, "Uploade Speed 64.00 KB/s; 남은 시간 :  0: 0:16"},
    };
    for (const Case& c : cases) {
        TransferMeter m;
        m.begin(c.expected);
        EXPECT_EQ(m.report(c.bytes, c.elapsedMs, c.upload), c.text) << c.text.toStdString();
    }
    TransferMeter m;
    m.begin(2048 * 1024);
    m.report(1024 * 1024, 16000);
    EXPECT_DOUBLE_EQ(m.speed(), 64.0);
    m.end();
    EXPECT_EQ(m.speed(), 0.0);
    m.begin(-1);
    EXPECT_EQ(m.expected(), 0);
}

TEST(TransferLog, LinesCutAtCarriageReturnsWithTheirPrefixAndColour)
{
    EXPECT_EQ(LogLines("GET /a HTTP/1.1\r\nHost: x\r\n\r\n", true),
              (QStringList{"->> GET /a HTTP/1.1", "->> Host: x", "->> "}));
    EXPECT_EQ(LogLines("one\rtwo\r\rthree", false), (QStringList{"<<- one", "<<- two", "<<- ", "<<- three"}));
    EXPECT_EQ(LogLines(QByteArray("\x01\xff" "ab\nc", 6), false), QStringList{"<<- ..ab.c"});
    EXPECT_EQ(LogLines(QByteArray(500, 'x'), false).first().size(), 4 + 200);
    EXPECT_TRUE(LogLines({}, true).isEmpty());
    struct Case {
        QString line;
        bool red;
    };
    for (const Case& c : QList<Case>{{"->> GET", true}, {"<<- 200 OK", false}, {">> at the start", false},
                                     {"<<- a >> b", true}, {"Connected", false}})
        EXPECT_EQ(IsRedLogLine(c.line), c.red) << c.line.toStdString();
}

// ---- the transfer -----------------------------------------------------------------------

TEST(DownloadToFile, AWholeFileWithTheRequestTheServerExpects)
{
    DownloadServer server;
    const QByteArray content = pattern(300 * 1024);
    server.serve("/help/kelda.chm", content);
    test::TempHome home;
    const QString target = home.file("kelda.chm");
    Recorded r;
    const DownloadResult result = DownloadToFile(server.url("/help/kelda.chm"), target, r.events());
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(readAll(target), content);
    EXPECT_EQ(r.begun, QList<qint64>{content.size()});
    ASSERT_FALSE(r.progress.isEmpty());
    EXPECT_EQ(r.progress.last(), content.size());
    EXPECT_EQ(r.ended, 1);
    EXPECT_TRUE(r.sent.startsWith("GET /help/kelda.chm HTTP/1.1\r\n"));
    EXPECT_TRUE(r.received.startsWith("HTTP/1.0 200 OK\r\n"));
    EXPECT_FALSE(r.status.filter("Connected").isEmpty()) << r.status.join(" | ").toStdString();
    EXPECT_EQ(filesIn(home.path()), QStringList{"kelda.chm"}) << "no part file is left";

    // The headers the maker's server was written for.
    QByteArray headers;
    ASSERT_TRUE(FetchBytes(server.url("/headers"), kPageLimit, headers).ok);
    for (const char* line : {"Accept: text/html, */*", "Content-Type: text/html", "User-Agent: Mozilla/3.0 (compatible; Indy Library)"})
        EXPECT_TRUE(headers.contains(line)) << line << "\n" << headers.toStdString();
}

// Every failure leaves the target as it was and no part file behind.
TEST(DownloadToFile, AFailedTransferNeverTouchesTheTarget)
{
    DownloadServer server;
    server.serve("/zipcode/Zipcode.csv", pattern(200 * 1024));
    server.behave("/zipcode/Zipcode.csv", "302", "http://127.0.0.1:9/elsewhere");
    server.serve("/cut/file", pattern(256 * 1024));
    server.behave("/cut/file", "cut");
    struct Case {
        QString path;
        QString errorHas;
    };
    const QList<Case> cases = {
        {"/zipcode/Zipcode.csv", "HTTP/1.0 302 Found"}, // redirects are not followed
        {"/help/missing.chm", "404"},
        {"/cut/file", ""},                              // the server closed halfway
    };
    for (const Case& c : cases) {
        test::TempHome home;
        const QString target = home.file("target.bin");
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the old file");
        f.close();
        Recorded r;
        const DownloadResult result = DownloadToFile(server.url(c.path), target, r.events());
        EXPECT_FALSE(result.ok) << c.path.toStdString();
        EXPECT_FALSE(result.error.isEmpty());
        EXPECT_TRUE(result.error.contains(c.errorHas)) << result.error.toStdString();
        EXPECT_EQ(readAll(target), "the old file") << c.path.toStdString();
        EXPECT_EQ(filesIn(home.path()), QStringList{"target.bin"}) << c.path.toStdString();
    }
    // Nothing listens: the transfer fails with libcurl's text.
    test::TempHome home;
    const DownloadResult refused = DownloadToFile("http://127.0.0.1:9/x", home.file("x"));
    EXPECT_FALSE(refused.ok);
    EXPECT_FALSE(QFile::exists(home.file("x")));
}

// HTTPS is spoken, and a certificate no authority vouches for ends the transfer.
TEST(DownloadToFile, AnUnverifiedCertificateIsRefused)
{
    DownloadServer server(true);
    server.serve("/help/kelda.chm", "help");
    test::TempHome home;
    const QString target = home.file("kelda.chm");
    Recorded r;
    const DownloadResult result = DownloadToFile(server.url("/help/kelda.chm"), target, r.events());
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.contains("certificate", Qt::CaseInsensitive)) << result.error.toStdString();
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_FALSE(r.status.filter("TLS", Qt::CaseInsensitive).isEmpty()) << r.status.join(" | ").toStdString();
}

TEST(DownloadToFile, WithoutALengthTheExpectedSizeIsZeroAndTheFileComplete)
{
    DownloadServer server;
    const QByteArray content = pattern(100 * 1024);
    server.serve("/upfile/nolength", content);
    server.behave("/upfile/nolength", "nolength");
    test::TempHome home;
    Recorded r;
    ASSERT_TRUE(DownloadToFile(server.url("/upfile/nolength"), home.file("f"), r.events()).ok);
    EXPECT_EQ(r.begun, QList<qint64>{0});
    EXPECT_EQ(readAll(home.file("f")), content);
}

TEST(DownloadToFile, AStopEndsTheTransferAsFailed)
{
    DownloadServer server;
    server.serve("/slow", pattern(64 * 1024));
    server.behave("/slow", "slow", "300");
    test::TempHome home;
    std::atomic_bool stop{false};
    TransferEvents e;
    e.progress = [&](qint64 n) {
        if (n > 0)
            stop = true; // the user closes the dialog once data arrives
    };
    const DownloadResult result = DownloadToFile(server.url("/slow"), home.file("f"), e, {}, &stop);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(filesIn(home.path()).isEmpty());
}

// ---- the maker's signed list and the limits -----------------------------------------------

// A file of the maker is kept only when the signed list speaks for it: its name, its size and
// SHA-256, a version not lower than the one installed.
TEST(SignedList, OnlyTheMakersUntouchedFileIsKept)
{
    DownloadServer server;
    const test::SigningKey maker;
    const test::SigningKey stranger;
    const QByteArray program = pattern(50 * 1024);
    maker.serveSigned(server, "/upfile/keldutil", program, 3);
    test::TempHome home;
    test::pointAt(home.path(), server, maker.publicKey);

    const QString target = home.file("keldutil");
    const DownloadResult good = DownloadMakersFile("keldutil", target);
    ASSERT_TRUE(good.ok) << good.error.toStdString();
    EXPECT_EQ(readAll(target), program);
    EXPECT_EQ(settings::installedVersion("keldutil"), 3);

    QByteArray tampered = program;
    tampered[100] = static_cast<char>(tampered[100] ^ 1);
    const QByteArray older = pattern(40 * 1024);
    struct Case {
        const char* what;
        std::function<void()> serve;
        QString errorHas;
    };
    const QList<Case> cases = {
        {"one byte changed", [&] { server.serve("/upfile/keldutil", tampered); }, "서명된 목록"},
        {"a longer file", [&] { server.serve("/upfile/keldutil", program + "more"); }, "허용된 크기"},
        {"the list signed by another key",
         [&] {
             maker.list("keldutil", tampered, 4);
             server.serve("/update/kelda.inf", maker.listText());
             server.serve("/update/kelda.inf.sig", stranger.sign(maker.listText()).toBase64());
             server.serve("/upfile/keldutil", tampered);
         },
         "서명"},
        {"a list signature that is not one",
         [&] {
             maker.publish(server);
             server.serve("/update/kelda.inf.sig", "not a signature");
         },
         "서명"},
        {"a list changed after signing",
         [&] {
             maker.list("keldutil", tampered, 4);
             const QByteArray signedText = maker.listText();
             maker.list("keldutil", older, 9);
             server.serve("/update/kelda.inf", maker.listText());
             server.serve("/update/kelda.inf.sig", maker.sign(signedText).toBase64());
         },
         "서명"},
        {"an older signed version", [&] { maker.serveSigned(server, "/upfile/keldutil", older, 2); }, "새 버전이 아닙니다"},
        {"a file the list does not name",
         [&] {
             maker.entries.clear();
             maker.publish(server);
             server.serve("/upfile/keldutil", program);
         },
         "목록에 [keldutil]"},
    };
    for (const Case& c : cases) {
        c.serve();
        const DownloadResult r = DownloadMakersFile("keldutil", target);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_TRUE(r.error.contains(c.errorHas)) << c.what << ": " << r.error.toStdString();
        EXPECT_EQ(readAll(target), program) << c.what << ": the verified file stays";
        EXPECT_EQ(filesIn(home.path()), (QStringList{"Kelda.ini", "keldutil"})) << c.what;
        EXPECT_EQ(settings::installedVersion("keldutil"), 3) << c.what;
    }
    // Without a signature on the server nothing is taken.
    maker.serveSigned(server, "/upfile/keldutil", program, 3);
    server.remove("/update/kelda.inf.sig");
    const DownloadResult unsigned_ = DownloadMakersFile("keldutil", target);
    EXPECT_FALSE(unsigned_.ok);
    EXPECT_TRUE(unsigned_.error.contains("404")) << unsigned_.error.toStdString();
    // An installation without the maker's key accepts nothing.
    EXPECT_TRUE(VerifySignature(program, maker.sign(program), {}).contains("키"));
    EXPECT_TRUE(VerifySignature(program, maker.sign(program), maker.publicKey).isEmpty());
}

// What stays in memory has a limit fitting its kind; a file a limit from its declared size.
// Whatever a server sends beyond it ends the transfer, announced or not.
TEST(Limits, NoTransferTakesMoreThanItsKindAllows)
{
    DownloadServer server;
    const QByteArray big = pattern(3 * 1024 * 1024);
    server.serve("/update/kelda.inf", big);
    server.serve("/nolength/kelda.inf", big);
    server.behave("/nolength/kelda.inf", "nolength");
    struct Case {
        QString path;
        qint64 limit;
    };
    for (const Case& c : QList<Case>{{"/update/kelda.inf", kInfoLimit},
                                     {"/nolength/kelda.inf", kInfoLimit},
                                     {"/update/kelda.inf", kSignatureLimit},
                                     {"/nolength/kelda.inf", 2 * 1024 * 1024}}) {
        QByteArray body;
        const DownloadResult r = FetchBytes(server.url(c.path), c.limit, body);
        EXPECT_FALSE(r.ok) << c.path.toStdString();
        EXPECT_TRUE(r.tooLarge) << c.path.toStdString() << ": " << r.error.toStdString();
        EXPECT_LE(body.size(), c.limit) << c.path.toStdString();
    }
    QByteArray page;
    EXPECT_TRUE(FetchBytes(server.url("/update/kelda.inf"), kPageLimit, page).ok);
    EXPECT_EQ(page, big);

    test::TempHome home;
    const QString target = home.file("target.bin");
    for (const QString& path : {QStringLiteral("/update/kelda.inf"), QStringLiteral("/nolength/kelda.inf")}) {
        const DownloadResult r = DownloadToFile(server.url(path), target, {}, {}, nullptr, big.size() - 1);
        EXPECT_FALSE(r.ok) << path.toStdString();
        EXPECT_TRUE(r.tooLarge) << path.toStdString();
        EXPECT_TRUE(filesIn(home.path()).isEmpty()) << path.toStdString();
    }
    EXPECT_TRUE(DownloadToFile(server.url("/update/kelda.inf"), target, {}, {}, nullptr, big.size()).ok);
    EXPECT_EQ(readAll(target), big);

    // The start-up check reads the information file within its limit.
    test::pointAt(home.path(), server);
    QString why;
    EXPECT_FALSE(FetchUpdateInfo("kelda", &why));
    EXPECT_TRUE(why.contains("허용된 크기")) << why.toStdString();
}

TEST(Signature, KeysAsRawHexOrBase64)
{
    const QByteArray raw = pattern(32);
    EXPECT_EQ(DecodeKeyMaterial(raw, 32), raw);
    EXPECT_EQ(DecodeKeyMaterial(raw.toHex() + "\n", 32), raw);
    EXPECT_EQ(DecodeKeyMaterial(raw.toBase64(), 32), raw);
    EXPECT_TRUE(DecodeKeyMaterial(raw.toHex().left(62), 32).isEmpty());
    EXPECT_TRUE(DecodeKeyMaterial("zz" + raw.toHex().mid(2), 32).isEmpty());
}

// ---- the postal-code table ------------------------------------------------------------------

TEST(PostalTable, TheSampleInUtf8AndCp949)
{
    const QByteArray utf8 = test::samplePostalCsv();
    const PostalTable a = ParsePostalTable(utf8);
    EXPECT_EQ(a.columns, (QStringList{"Zipcode", "Sido", "Gugun", "Dong", "Ri", "Bunji", "iland", "abulk", "Doro"}));
    ASSERT_EQ(a.rows.size(), 15);
    EXPECT_EQ(a.rows[3][7], QStringLiteral("서울역(KTX, 공항철도)")) << "a quoted field keeps its comma";
    EXPECT_EQ(a.rows[2], (QStringList{"04524", "서울", "중구", "태평로1가", "", "31", "", "서울특별시청", "세종대로 110"}));
    const PostalTable b = ParsePostalTable(cp949::encode(QString::fromUtf8(utf8)));
    EXPECT_EQ(b.rows, a.rows);
    EXPECT_EQ(ParsePostalTable("\xEF\xBB\xBF" "dong,ZIPCODE\r\n역삼동,06234\r\n").rows, (QList<QStringList>{{"역삼동", "06234"}}));
}

TEST(PostalTable, AFileThatIsNotATableIsRefused)
{
    const QList<QByteArray> broken = {
        "",                                                   // empty
        "Zipcode,Dong\n",                                     // no rows
        "Zipcode,Dong,Price\n03048,세종로,1\n",                 // a column the table has not
        "Zipcode,Sido\n03048,서울\n",                          // no Dong
        "Zipcode,Dong,Dong\n03048,a,b\n",                      // a column twice
        "Zipcode,Dong\n03048,세종로,1\n",                       // a row too long
        "Zipcode,Dong\n135080,역삼동\n",                        // the old six digits
        "Zipcode,Dong\n0304A,세종로\n",                         // not digits
        "Zipcode,Dong\n03048,\"세종로\n",                       // cut inside quotes
        "Zipcode,Dong\n03048," + QString(13, QChar(u'가')).toUtf8() + "\n", // 26 bytes in 25
        "<html><body>404 Not Found</body></html>\n",           // an error page
    };
    for (const QByteArray& file : broken)
        EXPECT_THROW(ParsePostalTable(file), StoreError) << file.toStdString();
}

class PostalStore : public test::BackendTest {};
KELDA_ON_BOTH_STORES(PostalStore);

TEST_P(PostalStore, ADownloadReplacesTheRowsAndTheIndexesWork)
{
    test::StoreFixture f(GetParam());
    f.sql("INSERT INTO Zipcode (Zipcode, Sido, Gugun, Dong) VALUES ('135080', '서울', '강남구', '역삼동')");
    DownloadServer server;
    server.serve("/zipcode/Zipcode.csv", test::samplePostalCsv());
    test::pointAt(f.home().path(), server);
    const QString file = f.home().file("Zipcode.csv");
    ASSERT_TRUE(DownloadToFile(ServerUrl("/zipcode/Zipcode.csv"), file).ok);
    QList<qlonglong> reported;
    EXPECT_EQ(ReplacePostalTableFromFile(f.db(), file, [&](qlonglong n) { reported << n; }), 15);
    EXPECT_EQ(reported.last(), 15);
    EXPECT_EQ(f.count("Zipcode"), 15);
    EXPECT_EQ(store::scalar(f.db(), "SELECT COUNT(*) FROM Zipcode WHERE Dong = '역삼동'").toInt(), 0);
    EXPECT_EQ(store::indexNames(f.db(), "Zipcode"), QStringList{"Zipcode_Idong"});
    // The index serves the look-up by dong.
    if (GetParam() == test::Backend::Sqlite) {
        QSqlQuery plan = store::exec(f.db(), "EXPLAIN QUERY PLAN SELECT Num FROM Zipcode WHERE Dong = '삼성동'");
        QString detail;
        while (plan.next())
            detail += plan.value(3).toString();
        EXPECT_TRUE(detail.contains("Zipcode_Idong")) << detail.toStdString();
    }
    // The customer dialog's look-up finds a road name and a dong alike.
    struct Case {
        QString typed;
        QStringList codes;
    };
    for (const Case& c : QList<Case>{{"삼성동", {"06090", "06164"}}, {"세종대로", {"04524"}}, {"학동로", {"06090"}},
                                     {"세종로", {"03045", "03048"}}, {"없는길", {}}}) {
        QSqlQuery q = store::exec(f.db(), PostalSearchSql(), QVariantMap{{":P0", ContainsPattern(c.typed)}});
        QStringList codes;
        while (q.next())
            codes << q.value(0).toString();
        codes.sort();
        EXPECT_EQ(codes, c.codes) << c.typed.toStdString();
    }
    QSqlQuery row = store::exec(f.db(), PostalSearchSql(), QVariantMap{{":P0", ContainsPattern("한강대로")}});
    ASSERT_TRUE(row.next());
    const PostalAddress a = AddressFromPostalRow(row.record());
    EXPECT_EQ(a.postCode, "04320");
    EXPECT_EQ(a.firstLine, QStringLiteral("서울 용산구 한강대로 405"));
    EXPECT_EQ(a.secondLine, QStringLiteral("서울역(KTX, 공항철도)"));

    // A broken file afterwards leaves the new rows as they are.
    QFile broken(file);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("Zipcode,Dong\n03048,세종로\n1234,틀린줄\n");
    broken.close();
    EXPECT_THROW(ReplacePostalTableFromFile(f.db(), file), StoreError);
    EXPECT_EQ(f.count("Zipcode"), 15);
}

TEST_P(PostalStore, AnOlderStoreGainsTheRoadNameField)
{
    test::StoreFixture f(GetParam());
    // A table as stores made before the road-name field had it.
    TableDef older = *findTable("Zipcode");
    ASSERT_EQ(older.fields.takeLast().name, "Doro");
    f.sql("DROP TABLE Zipcode");
    f.sql(store::createTableSql(older, store::engineOf(f.db())));
    f.sql("INSERT INTO Zipcode (Zipcode, Dong) VALUES ('135080', '역삼동')");
    store::setSchemaVersion(f.db(), 0); // such a store recorded no version
    CreateMissingTables(f.db());
    EXPECT_EQ(store::columnNames(f.db(), "Zipcode").last().toLower(), "doro"); // the server keeps names in lower case
    EXPECT_EQ(store::scalar(f.db(), "SELECT Doro FROM Zipcode").toString(), QString(""));
    EXPECT_EQ(store::scalar(f.db(), "SELECT Dong FROM Zipcode").toString(), QStringLiteral("역삼동"));
}

// ---- the program update ---------------------------------------------------------------------

TEST(ProgramUpdate, TheInformationFile)
{
    struct Name {
        QString program, info;
    };
    for (const Name& n : QList<Name>{{"Kelda.exe", "kelda.inf"}, {"kelda", "kelda.inf"}, {"Kelda.EXE", "kelda.exe.inf"}})
        EXPECT_EQ(InfoFileName(n.program), n.info) << n.program.toStdString();

    const QByteArray sha(64, 'a');
    const auto info = ParseUpdateInfo("; the maker's update\n[Update]\nVersion = 5\nMessage=\\r\\n[업데이트 내용]\\r\\n\n"
                                      "Files=kelda, keldutil,../evil,/etc/passwd\n[Other]\nVersion=9\n"
                                      "[Files]\nkelda = 5, 1200, " + sha + "\nkeldutil=3,10,"
                                      + sha.toUpper() + "\n../evil=5,1," + sha + "\nshort=5,1,abcd\nnoversion=x,1," + sha
                                      + "\nnegative=5,-1," + sha + "\n");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->version, 5);
    EXPECT_EQ(info->message, QStringLiteral("\r\n[업데이트 내용]\r\n"));
    EXPECT_EQ(info->files, (QStringList{"kelda", "keldutil"})) << "a listed file lands beside the program only";
    EXPECT_EQ(info->entries.keys(), (QStringList{"kelda", "keldutil"}));
    EXPECT_EQ(info->entries["kelda"].version, 5);
    EXPECT_EQ(info->entries["kelda"].size, 1200);
    EXPECT_EQ(info->entries["keldutil"].sha256, QByteArray::fromHex(sha));
    EXPECT_TRUE(IsNewer(*info));
    EXPECT_FALSE(IsNewer(*ParseUpdateInfo("[Update]\nVersion=4\n")));
    EXPECT_FALSE(ParseUpdateInfo("[Update]\nVersion=five\n"));
    EXPECT_FALSE(ParseUpdateInfo("<html>404</html>"));
}

namespace {

// An installed program beside an installed Xroshot library, and the maker's update of both.
struct UpdateRig {
    DownloadServer server;
    test::SigningKey maker;
    test::TempHome home;
    QString program = test::installProgram(home.path());
    QString dir = QFileInfo(program).absolutePath();
    QString library = dir + "/x_msggate_r.so";
    QByteArray nextProgram = pattern(80 * 1024);
    QByteArray nextLibrary = pattern(30 * 1024).toBase64();

    UpdateRig()
    {
        test::pointAt(home.path(), server, maker.publicKey);
        QFile f(library);
        f.open(QIODevice::WriteOnly);
        f.write("installed library");
        f.close();
        settings::setInstalledVersion("x_msggate_r.so", 2);
        maker.update = "[Update]\nVersion=5\nFiles=x_msggate_r.so,kelda\n";
        maker.serveSigned(server, "/upfile/x_msggate_r.so", nextLibrary, 3);
        maker.serveSigned(server, "/upfile/kelda", nextProgram, 5);
    }
    DownloadResult install()
    {
        QString why;
        const auto info = FetchUpdateInfo("kelda", &why);
        if (!info) {
            DownloadResult r;
            r.error = why;
            return r;
        }
        return InstallUpdate(program, *info);
    }
    bool untouched()
    {
        return readAll(program) == "installed version" && readAll(library) == "installed library"
               && settings::installedVersion("x_msggate_r.so") == 2 && filesIn(dir) == QStringList({"kelda", "x_msggate_r.so"});
    }
};

} // namespace

// The signature speaks for a file under its name at its version: anything else the server
// offers as the program is refused before a single installed file is touched.
TEST(ProgramUpdate, OnlyWhatTheSignedListSpeaksForIsInstalled)
{
    const test::SigningKey stranger;
    const QByteArray utility("#!/bin/sh\necho the maker's utility\n");
    struct Case {
        const char* what;
        std::function<void(UpdateRig&)> serve;
        QString errorHas;
    };
    const QList<Case> cases = {
        {"the utility's signed bytes served as the program",
         [&](UpdateRig& r) {
             r.maker.serveSigned(r.server, "/upfile/keldutil", utility, 3);
             r.server.serve("/upfile/kelda", utility);
             r.server.serve("/upfile/kelda.sig", r.maker.sign(utility).toBase64()); // as once published
         },
         "서명된 목록"},
        {"an older signed program", [&](UpdateRig& r) { r.maker.serveSigned(r.server, "/upfile/kelda", pattern(1000), 4); },
         "새 버전이 아닙니다"},
        {"an older signed library",
         [&](UpdateRig& r) { r.maker.serveSigned(r.server, "/upfile/x_msggate_r.so", "old library", 1); }, "새 버전이 아닙니다"},
        {"a list with a bad signature",
         [&](UpdateRig& r) { r.server.serve("/update/kelda.inf.sig", stranger.sign(r.maker.listText()).toBase64()); }, "서명"},
        {"a program the list does not name",
         [&](UpdateRig& r) {
             r.maker.entries.remove("kelda");
             r.maker.publish(r.server);
         },
         "목록에 [kelda]"},
        {"a tampered program after a good library",
         [&](UpdateRig& r) { r.server.serve("/upfile/kelda", r.nextProgram + "X"); }, "허용된 크기"},
    };
    for (const Case& c : cases) {
        UpdateRig rig;
        c.serve(rig);
        const DownloadResult r = rig.install();
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_TRUE(r.error.contains(c.errorHas)) << c.what << ": " << r.error.toStdString();
        EXPECT_TRUE(rig.untouched()) << c.what << ": " << filesIn(rig.dir).join(' ').toStdString();
    }
}

// Every file comes in and is checked first; then all are replaced, each old one kept in
// "backup/"; a failure while replacing puts every one back.
TEST(ProgramUpdate, AllFilesOrNone)
{
    {
        UpdateRig rig;
        const DownloadResult done = rig.install();
        ASSERT_TRUE(done.ok) << done.error.toStdString();
        EXPECT_EQ(readAll(rig.program), rig.nextProgram);
        EXPECT_EQ(readAll(rig.library), rig.nextLibrary);
        EXPECT_EQ(readAll(rig.dir + "/backup/kelda"), "installed version");
        EXPECT_EQ(readAll(rig.dir + "/backup/x_msggate_r.so"), "installed library");
        EXPECT_TRUE(QFile::permissions(rig.program) & QFile::ExeOwner);
        EXPECT_EQ(settings::installedVersion("x_msggate_r.so"), 3);
        EXPECT_EQ(filesIn(rig.dir), (QStringList{"kelda", "x_msggate_r.so"}));
    }
    {
        // The program's copy cannot go to "backup/" after the library was replaced.
        UpdateRig rig;
        ASSERT_TRUE(QDir().mkpath(rig.dir + "/backup/kelda/in-the-way"));
        const DownloadResult r = rig.install();
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.contains("되돌렸습니다")) << r.error.toStdString();
        EXPECT_TRUE(rig.untouched()) << filesIn(rig.dir).join(' ').toStdString();
    }
}
