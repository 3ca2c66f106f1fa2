// The start-up step against real stores (the SQLite file and a PostgreSQL database): what a
// first start makes, that later starts change nothing, and how lost tables and indexes come
// back; and the refusal of the file store on a network share.
#include "fixed_clock.h"
#include "platform/file_system.h"
#include "platform/ini_file.h"
#include "store/catalog.h"
#include "store/create_db.h"
#include "store/schema.h"
#include "store/schema_evolution.h"
#include "store/sqlite_direct.h"
#include "store/table_cursor.h"
#include "store_fixture.h"
#include "temp_home.h"
#include "text/text_utils.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace kelda;
using kelda::test::Backend;
using kelda::test::StoreChoice;
using kelda::test::StoreFixture;
using kelda::test::TempHome;

class CreateDb : public kelda::test::BackendTest {};
KELDA_ON_BOTH_STORES(CreateDb);

namespace {

const QString kConn = QStringLiteral("test.create");

struct Connection {
    explicit Connection(const QString& dir) : db(store::open(dir, kConn)) {}
    ~Connection()
    {
        db = QSqlDatabase();
        store::close(kConn);
    }
    QSqlDatabase db;
};

// Every table's columns and indexes and every row, so that "nothing changed" can be compared
// whole.
QByteArray fingerprint(const QString& dataDir)
{
    Connection c(dataDir);
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const TableDef& t : schemaTables()) {
        h.addData((t.name + store::columnNames(c.db, t.name).join(u',') + store::indexNames(c.db, t.name).join(u','))
                      .toUtf8());
        QSqlQuery q = store::exec(c.db, QStringLiteral("SELECT * FROM \"%1\" ORDER BY 1").arg(t.name));
        while (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                h.addData(q.value(i).toString().toUtf8() + '|');
    }
    return h.result();
}

QStringList indexesOf(const QSqlDatabase& db, const QString& table)
{
    return store::indexNames(db, table);
}

// Whether the engine answers the statement through the named index.
bool usesIndex(const QSqlDatabase& db, const QString& sql, const QString& index)
{
    QString plan;
    if (store::engineOf(db) == store::Engine::Postgres) {
        // A small table reads fastest without an index; ask what the server would use otherwise.
        store::exec(db, "SET enable_seqscan = off");
        QSqlQuery q = store::exec(db, "EXPLAIN " + sql);
        while (q.next())
            plan += q.value(0).toString();
        store::exec(db, "SET enable_seqscan = on");
    } else {
        QSqlQuery q = store::exec(db, "EXPLAIN QUERY PLAN " + sql);
        while (q.next())
            plan += q.value(3).toString();
    }
    return plan.contains(index);
}

} // namespace

TEST_P(CreateDb, FirstStartMakesAliasDirectoryTablesIndexesAndTheSettingsRow)
{
    kelda::test::FixedClock clock(QDate(2031, 7, 14));
    TempHome home;
    StoreChoice store(GetParam(), home.path());
    CreateDB();

    const QString dataDir = QDir(home.path()).filePath(QStringLiteral("Data"));
    EXPECT_EQ(AliasDataPath(QStringLiteral("Kelda")), dataDir);
    EXPECT_EQ(IniFile(home.file(QStringLiteral("Kelda.ini"))).readString(QStringLiteral("Alias"), QStringLiteral("Kelda")),
              dataDir);
    EXPECT_TRUE(QFileInfo(dataDir).isDir());
    // The file store lives in the data directory; the server store leaves no file there.
    EXPECT_EQ(QFile::exists(store::databasePath(dataDir)), GetParam() == Backend::Sqlite);

    Connection c(dataDir);
    EXPECT_EQ(store::engineOf(c.db), GetParam() == Backend::Sqlite ? store::Engine::Sqlite : store::Engine::Postgres);
    ASSERT_EQ(schemaTables().size(), 20);
    for (const TableDef& t : schemaTables()) {
        ASSERT_TRUE(store::tableExists(c.db, t.name)) << t.fileName.toStdString();
        QStringList expected;
        for (const IndexDef& ix : t.indexes)
            expected.append(store::sqlIndexName(t, ix));
        expected.sort();
        EXPECT_EQ(indexesOf(c.db, t.name), expected) << t.fileName.toStdString();
        // Fields in the order of the schema, then the initials columns the store keeps; the
        // server keeps names as unquoted SQL names fold, in lower case.
        QStringList wanted;
        for (const FieldDef& field : t.fields)
            wanted.append(field.name);
        for (const InitialsDef& initials : initialsColumnsOf(t))
            wanted.append(initials.column);
        const QStringList columns = store::columnNames(c.db, t.name);
        ASSERT_EQ(columns.size(), wanted.size()) << t.fileName.toStdString();
        for (int i = 0; i < columns.size(); ++i)
            EXPECT_EQ(columns[i], GetParam() == Backend::Sqlite ? wanted[i] : wanted[i].toLower());
    }

    QSqlQuery s = store::exec(c.db, QStringLiteral("SELECT * FROM Setup"));
    ASSERT_TRUE(s.next());
    EXPECT_EQ(s.value("No").toInt(), 1);
    EXPECT_EQ(s.value("Reader").toString(), "KBTYPE");
    EXPECT_EQ(s.value("Port").toString(), "NONE");
    const QList<std::pair<const char*, double>> numbers = {
        {"ReadStart", 1}, {"ReadEnd", 5},     {"CashVIP", 10},    {"CreditVIP", 5},  {"CashGOLD", 10},
        {"CreditGOLD", 5}, {"CashSILVER", 10}, {"CreditSILVER", 5}, {"EventChk", 1}, {"BackupChk", 0}};
    for (const auto& [field, value] : numbers)
        EXPECT_EQ(s.value(field).toDouble(), value) << field;
    EXPECT_EQ(s.value("BackupDate").toString(), QString("2031-07-14")); // the program's today
    EXPECT_EQ(s.value("BackupPath").toString(), QDir(home.path()).filePath("Backup"));
    EXPECT_EQ(s.value("Title").toString(), "");
    EXPECT_FALSE(s.next()) << "exactly one settings row";

    EXPECT_EQ(store::scalar(c.db, "SELECT COUNT(*) FROM User").toInt(), 0);
    EXPECT_EQ(store::scalar(c.db, "SELECT COUNT(*) FROM Damdang").toInt(), 0);
}

TEST_P(CreateDb, AliasInAnotherCaseOrWithBlanksCountsAsExisting)
{
    TempHome home;
    StoreChoice store(GetParam(), home.path());
    const QString custom = QDir(home.path()).filePath(QStringLiteral("Elsewhere"));
    QDir().mkpath(custom);
    QFile ini(home.file(QStringLiteral("Kelda.ini")));
    ASSERT_TRUE(ini.open(QIODevice::Append));
    ini.write(QStringLiteral("[alias]\r\n  kELDA  = %1\r\n").arg(custom).toUtf8());
    ini.close();

    CreateDB();
    EXPECT_EQ(IniFile(ini.fileName()).keys(QStringLiteral("Alias")).size(), 1);
    EXPECT_EQ(AliasDataPath(QStringLiteral("Kelda")), custom);
    EXPECT_EQ(QFile::exists(store::databasePath(custom)), GetParam() == Backend::Sqlite);
    EXPECT_FALSE(QDir(home.path()).exists(QStringLiteral("Data")));
}

TEST_P(CreateDb, SecondStartChangesNothing)
{
    StoreFixture f(GetParam());
    // A customer as the program writes one, its initials with it (a row without them gets them
    // only from the upgrade of an older store).
    f.sql("INSERT INTO Gomast (Gono, gName, gNameCho) VALUES ('00001', '홍길동', 'ㅎㄱㄷ')");
    f.sql("DELETE FROM Setup");
    f.closeDm();
    const QByteArray before = fingerprint(DataDir);
    CreateDB();
    EXPECT_EQ(fingerprint(DataDir), before);
    Connection c(DataDir);
    EXPECT_EQ(store::scalar(c.db, "SELECT COUNT(*) FROM Setup").toInt(), 0)
        << "a deleted settings row never comes back";
}

// The upgrade of an older store runs once and records the version; a start on a store of this
// version reads no rows, so a row an upgrade would complete (a name without its initials,
// written by SQL that left them out) stays as it is until the store is older again.
TEST_P(CreateDb, TheUpgradeRunsOnceAndAnOrdinaryStartLeavesTheRowsAlone)
{
    StoreFixture f(GetParam());
    EXPECT_EQ(store::schemaVersion(f.db()), store::kSchemaVersion) << "a new store records its version";
    f.sql("INSERT INTO Gomast (Gono, gName) VALUES ('00001', '홍길동')");
    f.closeDm();
    CreateDB();
    {
        Connection c(DataDir);
        EXPECT_TRUE(store::scalar(c.db, "SELECT gNameCho FROM Gomast").isNull()) << "an ordinary start read the customers";
        EXPECT_EQ(store::schemaVersion(c.db), store::kSchemaVersion);
        store::setSchemaVersion(c.db, 0); // as a store of a version before it was recorded
    }
    CreateDB();
    {
        Connection c(DataDir);
        EXPECT_EQ(store::scalar(c.db, "SELECT gNameCho FROM Gomast").toString(), QStringLiteral("ㅎㄱㄷ"));
        EXPECT_EQ(store::schemaVersion(c.db), store::kSchemaVersion);
        // A store of a later version is not taken back to this one.
        store::setSchemaVersion(c.db, store::kSchemaVersion + 1);
    }
    CreateDB();
    Connection c(DataDir);
    EXPECT_EQ(store::schemaVersion(c.db), store::kSchemaVersion + 1);
}

// Every statement an ordinary start runs on the file store is a look into the catalog or the
// version: none reads a table of the shop, however many rows it holds.
TEST(CreateDb, AnOrdinaryStartOfTheFileStoreLooksOnlyAtTheCatalog)
{
    StoreFixture f;
    for (int i = 0; i < 20; ++i)
        f.sql("INSERT INTO Gomast (Gono, gName) VALUES (?, '홍길동')", {QString::number(i)});
    f.closeDm();
    Connection c(DataDir);
    sqlite3* handle = store::sqliteHandle(c.db);
    ASSERT_NE(handle, nullptr);
    QStringList statements;
    sqlite3_trace_v2(
        handle, SQLITE_TRACE_STMT,
        [](unsigned, void* context, void*, void* text) {
            static_cast<QStringList*>(context)->append(QString::fromUtf8(static_cast<const char*>(text)));
            return 0;
        },
        &statements);
    CreateMissingTables(c.db);
    sqlite3_trace_v2(handle, 0, nullptr, nullptr);
    ASSERT_FALSE(statements.isEmpty());
    for (const QString& s : statements)
        EXPECT_TRUE(s.contains("sqlite_master") || s.trimmed().startsWith("PRAGMA user_version")) << s.toStdString();
}

TEST_P(CreateDb, DroppedTableComesBackEmptyWithItsIndexesOthersKeepRows)
{
    StoreFixture f(GetParam());
    f.sql("INSERT INTO Zipcode (Zipcode, Dong) VALUES ('123456', '역삼동')");
    f.sql("INSERT INTO Sangpum (SangCode, SangName) VALUES ('000100001', '우유')");
    f.sql("DROP TABLE Zipcode");
    f.closeDm();

    CreateDB();
    Connection c(DataDir);
    EXPECT_TRUE(store::tableExists(c.db, "Zipcode"));
    EXPECT_EQ(store::scalar(c.db, "SELECT COUNT(*) FROM Zipcode").toInt(), 0);
    EXPECT_EQ(indexesOf(c.db, "Zipcode"), QStringList{"Zipcode_Idong"});
    EXPECT_EQ(store::scalar(c.db, "SELECT SangName FROM Sangpum").toString(), "우유");
}

TEST_P(CreateDb, LostIndexesAreRebuiltWithoutTouchingRows)
{
    StoreFixture f(GetParam());
    for (int i = 0; i < 50; ++i)
        f.sql("INSERT INTO Sangpum (SangCode, BarCode, SangName, Jaego) VALUES (?, ?, ?, ?)",
              {QString::asprintf("0001%05d", i), QString::number(8800000000000LL + i), QStringLiteral("상품%1").arg(i), i});
    for (const char* ix : {"iSangCode", "iBarCode", "iSangName"})
        f.sql(QStringLiteral("DROP INDEX \"Sangpum_%1\"").arg(QLatin1String(ix)));
    f.closeDm();
    const QByteArray rowsBefore = [] {
        Connection c(DataDir);
        QCryptographicHash h(QCryptographicHash::Sha256);
        QSqlQuery q = store::exec(c.db, "SELECT * FROM Sangpum ORDER BY Num");
        while (q.next())
            for (int i = 0; i < 11; ++i)
                h.addData(q.value(i).toString().toUtf8() + '|');
        return h.result();
    }();

    CreateDB();
    Connection c(DataDir);
    EXPECT_EQ(indexesOf(c.db, "Sangpum"), (QStringList{"Sangpum_iBarCode", "Sangpum_iSangCode", "Sangpum_iSangName"}));
    QCryptographicHash h(QCryptographicHash::Sha256);
    QSqlQuery q = store::exec(c.db, "SELECT * FROM Sangpum ORDER BY Num");
    while (q.next())
        for (int i = 0; i < 11; ++i)
            h.addData(q.value(i).toString().toUtf8() + '|');
    EXPECT_EQ(h.result(), rowsBefore);
    // The rebuilt index is the one lookups use.
    EXPECT_TRUE(usesIndex(c.db, "SELECT * FROM Sangpum WHERE BarCode = '8800000000007'", "Sangpum_iBarCode"));
    EXPECT_FALSE(usesIndex(c.db, "SELECT * FROM Sangpum WHERE InPay = 7", "Sangpum_iBarCode"));
}

namespace {

const QString kSevenSyllables = QStringLiteral("남궁가나다라마"); // fourteen bytes

// A consultation written as the consultation dialog writes it, through the data module.
QVariant addConsultation(TDm& dm, const QString& gono, const QString& staff)
{
    TableCursor& c = *dm.DbYeyak;
    c.append();
    c.setValue("Gono", gono);
    c.setValue("Damdang", staff);
    c.post();
    return c.currentKey();
}

QString declaredType(const QSqlDatabase& db, const QString& table, const QString& column)
{
    QSqlQuery q = store::exec(db, QStringLiteral("PRAGMA table_info(\"%1\")").arg(table));
    while (q.next())
        if (q.value(1).toString() == column)
            return q.value(2).toString();
    return {};
}

} // namespace

TEST(CreateDb, AConsultationTakesAStaffNameOfFullWidth)
{
    EXPECT_EQ(findTable("Yeyak")->field("Damdang")->width, findTable("Damdang")->field("dName")->width);
    kelda::test::StoreFixture f;
    EXPECT_EQ(declaredType(f.db(), "Yeyak", "Damdang"), "VARCHAR(20)");
    addConsultation(f.dm(), "00001", kSevenSyllables);
    EXPECT_EQ(store::scalar(f.db(), "SELECT Damdang FROM Yeyak").toString(), kSevenSyllables);
    // The staff name's own limit still holds.
    EXPECT_THROW(addConsultation(f.dm(), "00001", QString(11, u'가')), StoreError);
    f.dm().DbYeyak->cancel();
    EXPECT_EQ(f.count("Yeyak"), 1);
}

TEST(CreateDb, AnOlderStoreWidensTheConsultantInPlace)
{
    kelda::test::StoreFixture f;
    f.closeDm();
    // The consultations as an older start-up made them: the staff field ten bytes wide.
    {
        Connection old(DataDir);
        const auto sql = [&](const char* statement) { store::exec(old.db, QString::fromUtf8(statement)); };
        sql("DROP TABLE Yeyak");
        sql("CREATE TABLE \"Yeyak\" (\"Num\" INTEGER PRIMARY KEY AUTOINCREMENT, \"Gono\" VARCHAR(10), \"GDate\" VARCHAR(10), "
            "\"Damdang\" VARCHAR(10), \"YDate\" VARCHAR(10), \"Bigo\" VARCHAR(255))");
        sql("CREATE INDEX \"Yeyak_iGono\" ON \"Yeyak\" (\"Gono\")");
        sql("INSERT INTO Yeyak (Gono, GDate, Damdang, YDate, Bigo) VALUES "
            "('00001', '2024-01-02', '김상담', '2024-02-03', '첫 상담'), ('00002', '2024-03-04', '', '', ''), "
            "('00003', '2024-05-06', '박상담', '', '지운 상담')");
        sql("DELETE FROM Yeyak WHERE Num = 3");
        sql("INSERT INTO Gomast (Gono, gName) VALUES ('00001', '홍길동')");
        store::setSchemaVersion(old.db, 0); // made before the store recorded its version
    }

    CreateDB();
    {
        Connection c(DataDir);
        EXPECT_EQ(declaredType(c.db, "Yeyak", "Damdang"), "VARCHAR(20)");
        EXPECT_EQ(indexesOf(c.db, "Yeyak"), QStringList{"Yeyak_iGono"});
        QStringList rows;
        QSqlQuery q = store::exec(c.db, "SELECT Num, Gono, GDate, Damdang, YDate, Bigo FROM Yeyak ORDER BY Num");
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < 6; ++i)
                row.append(q.value(i).toString());
            rows.append(row.join(u'|'));
        }
        EXPECT_EQ(rows, (QStringList{QStringLiteral("1|00001|2024-01-02|김상담|2024-02-03|첫 상담"), "2|00002|2024-03-04|||"}));
        EXPECT_EQ(store::scalar(c.db, "SELECT gName FROM Gomast").toString(), QStringLiteral("홍길동"));
    }
    // A later start finds nothing to widen.
    const QByteArray widened = fingerprint(DataDir);
    CreateDB();
    EXPECT_EQ(fingerprint(DataDir), widened);

    f.openDm();
    // A number once given out is never given again, and the long name fits.
    EXPECT_EQ(addConsultation(f.dm(), "00001", kSevenSyllables).toLongLong(), 4);
    EXPECT_EQ(store::scalar(f.db(), "SELECT Damdang FROM Yeyak WHERE Num = 4").toString(), kSevenSyllables);
}

// The server keeps declared widths: a consultations table made by an older start-up has its
// staff field widened in place, rows kept. (The file store rebuilds the table; see above.)
TEST(CreateDb, AnOlderServerTableWidensTheConsultantInPlace)
{
    kelda::test::StoreFixture f(kelda::test::Backend::Postgres);
    addConsultation(f.dm(), "00001", QStringLiteral("김상담"));
    f.closeDm();
    const auto declaredWidth = [](const QSqlDatabase& db) {
        return store::scalar(db, "SELECT character_maximum_length FROM information_schema.columns "
                                 "WHERE table_schema = current_schema() AND table_name = 'yeyak' AND column_name = 'damdang'")
            .toInt();
    };
    {
        Connection old(DataDir);
        store::exec(old.db, "ALTER TABLE Yeyak ALTER COLUMN Damdang TYPE VARCHAR(10)");
        store::setSchemaVersion(old.db, 0);
        ASSERT_EQ(declaredWidth(old.db), 10);
    }
    CreateDB();
    {
        Connection c(DataDir);
        EXPECT_EQ(declaredWidth(c.db), 20);
        EXPECT_EQ(store::scalar(c.db, "SELECT Damdang FROM Yeyak").toString(), QStringLiteral("김상담"));
    }
    f.openDm();
    addConsultation(f.dm(), "00001", kSevenSyllables);
    EXPECT_EQ(f.count("Yeyak"), 2);
}

TEST(CreateDb, AnOlderTableOfAnotherShapeIsLeftAsItIs)
{
    kelda::test::StoreFixture f;
    f.closeDm();
    // Fields the schema does not know: the start-up keeps its hands off the table.
    {
        Connection old(DataDir);
        store::exec(old.db, "DROP TABLE Yeyak");
        store::exec(old.db, "CREATE TABLE \"Yeyak\" (\"Num\" INTEGER PRIMARY KEY AUTOINCREMENT, \"Gono\" VARCHAR(10), "
                            "\"GDate\" VARCHAR(10), \"Damdang\" VARCHAR(10), \"YDate\" VARCHAR(10), \"Bigo\" VARCHAR(255), "
                            "\"Extra\" VARCHAR(5))");
        store::exec(old.db, "INSERT INTO Yeyak (Gono, Damdang, Extra) VALUES ('00001', '김상담', 'x')");
        store::setSchemaVersion(old.db, 0);
    }
    CreateDB();
    Connection c(DataDir);
    EXPECT_EQ(declaredType(c.db, "Yeyak", "Damdang"), "VARCHAR(10)");
    EXPECT_EQ(store::scalar(c.db, "SELECT Extra FROM Yeyak").toString(), "x");
}

TEST_P(CreateDb, DataDirectoryThatCannotBeMadeEndsWithItsMessage)
{
    TempHome home;
    StoreChoice store(GetParam(), home.path());
    // The alias points below a file: the directory cannot be created.
    QFile blocker(home.file(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    IniFile(home.file(QStringLiteral("Kelda.ini")))
        .writeString(QStringLiteral("Alias"), QStringLiteral("Kelda"), home.file(QStringLiteral("blocker/Data")));
    try {
        CreateDB();
        FAIL() << "CreateDB should have failed";
    } catch (const StartupError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("데이터 경로를 만들 수 없습니다."));
    }
}

TEST(CreateDb, TableNamesMatchWithoutRegardToCaseOrExtension)
{
    for (const char* name : {"GoMast.DB", "gomast", "Gomast.db", "\"Gomast.DB\""})
        EXPECT_EQ(findTable(QString::fromLatin1(name)), findTable(QStringLiteral("Gomast"))) << name;
    EXPECT_EQ(findTable("GAEJUNG.DB")->name, "GaeJung");
    EXPECT_EQ(findTable("Account.Db")->name, "Account");
    EXPECT_EQ(findTable("Nothing.DB"), nullptr);
}

TEST(CreateDb, NetworkFileSystemsAreToldFromLocalOnes)
{
    struct Case {
        qint64 type;
        const char* name; // empty: local
    };
    const Case cases[] = {
        {0x6969, "NFS"},       {0x517B, "SMB"},   {0xFF534D42, "CIFS"}, {0xFE534D42, "SMB2"},
        {0x5346414F, "AFS"},   {0x01021997, "9P"}, {0x00C36400, "Ceph"},
        {0xEF53, ""} /* ext4 */, {0x01021994, ""} /* tmpfs */, {0x9123683E, ""} /* btrfs */,
        {0x58465342, ""} /* xfs */, {0x794C7630, ""} /* overlay */, {0x4D44, ""} /* vfat */,
    };
    for (const Case& c : cases)
        EXPECT_EQ(networkFileSystemName(c.type), QString::fromLatin1(c.name)) << std::hex << c.type;
    for (const char* name : {"nfs", "nfs4", "cifs", "smb3", "smbfs", "9p", "fuse.sshfs"})
        EXPECT_FALSE(networkFileSystemNameOf(QString::fromLatin1(name)).isEmpty()) << name;
    for (const char* name : {"ext4", "xfs", "btrfs", "tmpfs", "overlay", "vfat", "ntfs", ""})
        EXPECT_TRUE(networkFileSystemNameOf(QString::fromLatin1(name)).isEmpty()) << name;
    // The temporary folder of the tests is on a local disk.
    TempHome home;
    EXPECT_EQ(networkFileSystemOf(home.path()), QString());
}

TEST(CreateDb, RefusalOfANetworkShareNamesServerMode)
{
    const QString text = NetworkShareRefusal(QStringLiteral("/mnt/shop/Data"), QStringLiteral("NFS"));
    EXPECT_TRUE(text.contains(QStringLiteral("NFS")));
    EXPECT_TRUE(text.contains(QDir::toNativeSeparators(QStringLiteral("/mnt/shop/Data")))); // as the system writes paths
    EXPECT_TRUE(text.contains(QStringLiteral("서버 모드")));
    EXPECT_TRUE(text.contains(QStringLiteral("Driver=postgres")));
}

TEST(CreateDb, UnknownStoreDriverEndsTheStartWithItsMessage)
{
    TempHome home;
    IniFile(home.file(QStringLiteral("Kelda.ini"))).writeString(QStringLiteral("Store"), QStringLiteral("Driver"), "oracle");
    try {
        CreateDB();
        FAIL() << "CreateDB should have refused the driver";
    } catch (const StartupError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("oracle"))) << e.message().toStdString();
    }
}

#ifdef KELDA_NO_SERVER_STORE
// A build without the server store (the Windows one: its Qt has no PostgreSQL driver) says so
// plainly when Kelda.ini asks for the server, instead of naming a missing driver.
TEST(CreateDb, ABuildWithoutTheServerStoreRefusesItPlainly)
{
    TempHome home;
    IniFile(home.file(QStringLiteral("Kelda.ini"))).writeString(QStringLiteral("Store"), QStringLiteral("Driver"), "postgres");
    try {
        CreateDB();
        FAIL() << "CreateDB should have refused the server store";
    } catch (const StartupError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("PostgreSQL 서버 저장소를 쓸 수 없습니다"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("Driver=postgres"))) << e.message().toStdString();
    }
}
#endif
