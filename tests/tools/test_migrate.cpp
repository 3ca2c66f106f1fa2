// kelda-migrate, run as a user would, between a SQLite store and a database of the PostgreSQL
// test server, and back.
#include "sales/transactions.h"
#include "store/catalog.h"
#include "store/migrate.h"
#include "store/name_search.h"
#include "store/schema.h"
#include "store_fixture.h"

#include <QDir>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kelda;
using namespace kelda::test;

namespace {

// exitCode stays -1 when the tool did not start, finish in time or end normally, a value apart
// from the 0, 1 and 2 the tests expect.
struct ToolRun {
    int exitCode = -1;
    QString out, err;
};

// A tool that does not start within 10 seconds or finish within 120 is recorded with ADD_FAILURE,
// because the fatal ASSERT macros cannot be used in a function that returns a value. The caller
// goes on with exitCode -1.
ToolRun migrate(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(KELDA_BINARY_DIR "/kelda-migrate"), args);
    ToolRun r;
    if (!p.waitForStarted(10000) || !p.waitForFinished(120000)) {
        ADD_FAILURE() << "kelda-migrate did not run: " << p.errorString().toStdString();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// A database of its own on the test server, dropped at the end.
struct ServerDb {
    // home must be declared before choice: members are initialised in that order, and choice is
    // made from home's path.
    QTemporaryDir home;
    StoreChoice choice{Backend::Postgres, home.path()};
    // Names the same database as where(), in the form given on the command line. It leaves out the
    // password, since parseStoreAddress() throws on one.
    QString url() const
    {
        const TestServer s = testServer();
        return QStringLiteral("postgres://%1@%2:%3/%4").arg(s.user, s.host).arg(s.port).arg(choice.databaseName());
    }
    store::Location where() const
    {
        const TestServer s = testServer();
        store::Location w;
        w.engine = store::Engine::Postgres;
        w.host = s.host;
        w.port = s.port;
        w.user = s.user;
        w.database = choice.databaseName();
        return w;
    }
};

// A connection that lives as long as the object.
struct Open {
    QString name;
    QSqlDatabase db;
    Open(const QString& dataDir, const store::Location& where, const QString& connection)
        : name(connection), db(store::open(dataDir, connection, where))
    {
    }
    ~Open()
    {
        // The handle is let go before the connection is closed by name, as Qt wants no
        // QSqlDatabase left on a connection that is removed. Declare a QSqlQuery after its Open
        // object, so that it is destroyed first.
        db = QSqlDatabase();
        store::close(name);
    }
};

// Keeps apart what plain text would blur: NULL is not an empty string, bytes become hex, and 17
// digits bring a double back exactly. The picture from fillShop() gives x0001ff706963, its zero
// byte included.
QString show(const QVariant& v)
{
    if (v.isNull())
        return QStringLiteral("<null>");
    if (v.typeId() == QMetaType::QByteArray)
        return QStringLiteral("x") + QString::fromLatin1(v.toByteArray().toHex());
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 17);
    return v.toString();
}

// Every row of every table, field by field in the schema's order, as comparable text; field
// values are read as each engine gives them and shown by the field's type.
std::map<QString, QStringList> dump(const QSqlDatabase& db)
{
    std::map<QString, QStringList> out;
    for (const TableDef& t : schemaTables()) {
        // expectSameStore() compares row by position, so both engines have to return the rows in
        // row key order.
        QSqlQuery q = store::exec(db, QStringLiteral("SELECT * FROM %1 ORDER BY \"%2\"").arg(store::sharedTable(db, t), t.rowKey()));
        // Indexing the map makes an entry even for a table without rows, so the map's size is the
        // number of tables.
        QStringList& rows = out[t.name];
        while (q.next()) {
            QStringList fields;
            for (const FieldDef& f : t.fields) {
                QVariant v = q.value(f.name); // found in any case, as the server folds names
                // The drivers may return one value in different types, so it is converted by the
                // schema's field type: a boolean true and a stored 1 both show as 1. NULL is left
                // alone, as toLongLong() would turn it into 0 and hide a lost NULL.
                if (!v.isNull() && f.type == FieldType::Float)
                    v = v.toDouble();
                else if (!v.isNull() && (f.type == FieldType::Integer || f.type == FieldType::AutoInc || f.type == FieldType::Boolean))
                    v = v.toLongLong();
                else if (!v.isNull() && (f.type == FieldType::Blob || f.type == FieldType::Graphic))
                    v = v.toByteArray();
                fields.append(f.name + u'=' + show(v));
            }
            rows.append(fields.join(u'|'));
        }
    }
    return out;
}

// The fixed count keeps two empty dumps from passing as equal, and has to follow when the schema
// gains a table. A failed ASSERT leaves only this function; the calling test goes on.
void expectSameStore(const std::map<QString, QStringList>& a, const std::map<QString, QStringList>& b)
{
    ASSERT_EQ(a.size(), 20u);
    ASSERT_EQ(b.size(), 20u);
    for (const auto& [table, rows] : a) {
        const QStringList& other = b.at(table);
        ASSERT_EQ(rows.size(), other.size()) << table.toStdString();
        for (qsizetype i = 0; i < rows.size(); ++i)
            EXPECT_EQ(rows[i].toStdString(), other[i].toStdString()) << table.toStdString();
    }
}

// A small shop: three customers (the last one deleted again, so the counter stands above the
// highest number), two products with stock, a sale of two lines with points in fractions, a
// return, a receivable payment, a day memo as bytes and a label picture with a zero byte.
void fillShop(StoreFixture& f)
{
    // The syllable 똠 is not among the 2,350 of KS X 1001, so a conversion limited to that set
    // would damage the names.
    for (int c = 1; c <= 3; ++c)
        f.sql("INSERT INTO Gomast (Gono, gName, gLevel, Outpay, MiPay, BonusJanPay, Incount) VALUES (?, ?, 'VIP', 0, 0, 0, 0)",
              {QString::asprintf("%05d", c), QStringLiteral("손님%1 똠").arg(c)});
    f.sql("DELETE FROM Gomast WHERE Gono = '00003'");
    f.sql("INSERT INTO Sangpum (SangCode, SangName, Danga, InPay, Jaego) VALUES ('A1', '우유', 1234.5, 800, 40)");
    f.sql("INSERT INTO Sangpum (SangCode, SangName, Danga, InPay, Jaego) VALUES ('B2', '빵', 2000, 1200, NULL)");
    f.sql("INSERT INTO Scedule (SDate, Memo) VALUES ('2026-03-01', ?)", {QByteArray("\xEB\xA9\x94\xEB\xAA\xA8 memo")});
    // The length 6 is given because QByteArray would otherwise stop at the leading zero byte and
    // be empty.
    f.sql("INSERT INTO Barcode (Barcode, Danga, SangpumName, pic) VALUES ('880', '1000', '우유', ?)",
          {QByteArray("\x00\x01\xFFpic", 6)});
    // The rows above went in by plain SQL. Reopening lets the data module start from them, and dm
    // is taken only after that.
    f.closeDm();
    f.openDm();
    TDm& dm = f.dm();
    ASSERT_TRUE(dm.DbGomast->locate("Gono", "00001"));
    // Each call replaces the whole cart, so the return below holds only its own line. SumPay is
    // price times quantity: for A1, 1234.5 * 2 = 2469.
    auto cart = [&](const QList<std::tuple<QString, double, double>>& lines) {
        store::exec(dm.database, "DELETE FROM SalesTmp");
        for (const auto& [code, su, danga] : lines)
            store::exec(dm.database,
                        "INSERT INTO SalesTmp (SangCode, BarCode, SangName, InPay, Danga, Su, DcPay, SumPay) "
                        "VALUES (?, '', ?, 800, ?, ?, 0, ?)",
                        {code, code == "A1" ? "우유" : "빵", danga, su, danga * su});
    };
    cart({{"A1", 2, 1234.5}, {"B2", 1, 2000}});
    SaleFigures sale;
    // The total is the cart's 2469 + 2000 = 4469, and cash, card and receivable add up to it: 1237
    // + 2000 + 1232. A change to one figure has to be carried through to the others.
    sale.total = 4469;
    sale.cash = 1237;
    sale.card = 2000;
    sale.receivable = 1232;
    const QString gono = dm.DbGomast->text("Gono");
    CommitSale(dm, {gono, "2026-03-02", ReadCart(dm.database), sale});
    cart({{"B2", 1, 2000}});
    SaleFigures back;
    back.total = back.cash = 2000;
    CommitReturn(dm, {gono, "2026-03-03", ReadCart(dm.database), back});
    store::exec(dm.database, "DELETE FROM SalesTmp");
    CommitReceivablePayment(dm, {gono, "2026-03-04", 1000, 0, 0, "입금", ""});
}

} // namespace

TEST(Migrate, CopiesEveryFieldToTheServerAndBackAndKeepsNumbersAhead)
{
    StoreFixture f(Backend::Sqlite);
    fillShop(f);
    // Pay has one row each for the sale, the return and the payment; Sales has two lines from the
    // sale and one from the return.
    ASSERT_EQ(f.count("Pay"), 3);
    ASSERT_EQ(f.count("Sales"), 3);

    // The old counter's backup folder travels in the settings row; the tool says so.
    f.sql("UPDATE Setup SET BackupPath = '/home/counter1/Kelda/Backup'");
    const std::map<QString, QStringList> original = dump(f.db());

    ServerDb server;
    const ToolRun there = migrate({f.home().file("Data"), server.url()});
    ASSERT_EQ(there.exitCode, 0) << there.err.toStdString();
    EXPECT_TRUE(there.out.contains("Gomast") && there.out.contains("2행")) << there.out.toStdString();
    EXPECT_TRUE(there.out.contains("백업경로 /home/counter1/Kelda/Backup도 함께 옮겼습니다")) << there.out.toStdString();
    {
        Open pg(QString(), server.where(), "migrate.pg");
        expectSameStore(original, dump(pg.db));
        // The copied customers are found by their initials on the server at once.
        const store::Condition byInitials = store::nameCondition(pg.db, QStringLiteral("ㅅㄴ"), "gName", "gNameCho");
        QSqlQuery found = store::exec(pg.db, "SELECT COUNT(*) FROM Gomast WHERE " + byInitials.sql, byInitials.binds);
        ASSERT_TRUE(found.next());
        EXPECT_EQ(found.value(0).toInt(), 2);
        const TableDef* gomast = findTable("Gomast");
        EXPECT_EQ(store::lastNumber(pg.db, *gomast), 3) << "the deleted customer's number is not given again";
        // The insert draws 4 from the counter. Deleting the row makes the data equal to the
        // original again for the last comparison, but does not turn the counter back.
        store::exec(pg.db, "INSERT INTO Gomast (Gono) VALUES ('00009')");
        EXPECT_EQ(store::scalar(pg.db, "SELECT Num FROM Gomast WHERE Gono = '00009'").toInt(), 4);
        store::exec(pg.db, "DELETE FROM Gomast WHERE Gono = '00009'");
    }

    QTemporaryDir back;
    const ToolRun home = migrate({server.url(), back.path()});
    ASSERT_EQ(home.exitCode, 0) << home.err.toStdString();
    Open lite(back.path(), store::Location{}, "migrate.back");
    // The server's counter had given out 4 meanwhile; the file's counter follows it.
    EXPECT_EQ(store::lastNumber(lite.db, *findTable("Gomast")), 4);
    // The counter now stands at 4 against 3 in the source, which does not upset this comparison of
    // table rows.
    expectSameStore(original, dump(lite.db));
}

TEST(Migrate, RefusesATargetWithDataUnlessToldToReplaceIt)
{
    StoreFixture f(Backend::Sqlite);
    fillShop(f);
    ServerDb server;
    ASSERT_EQ(migrate({f.home().file("Data"), server.url()}).exitCode, 0);

    // Makes the source differ from the copy: had the refused run added this customer, the server
    // would hold three rather than two.
    f.sql("INSERT INTO Gomast (Gono, gName) VALUES ('00007', '새 손님')");
    const ToolRun refused = migrate({f.home().file("Data"), server.url()});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains("대상에 이미 자료가 있습니다")) << refused.err.toStdString();
    {
        Open pg(QString(), server.where(), "migrate.pg");
        EXPECT_EQ(store::scalar(pg.db, "SELECT COUNT(*) FROM Gomast").toInt(), 2) << "the target is unchanged";
    }

    const ToolRun replaced = migrate({"--replace", f.home().file("Data"), server.url()});
    ASSERT_EQ(replaced.exitCode, 0) << replaced.err.toStdString();
    Open pg(QString(), server.where(), "migrate.pg");
    // The source is dumped afresh because it now has the new customer. Rows left over from the
    // first copy would show as a different row count.
    expectSameStore(dump(f.db()), dump(pg.db));
}

TEST(Migrate, ARowTheTargetCannotTakeLeavesTheTargetAsItWas)
{
    StoreFixture f(Backend::Sqlite);
    fillShop(f);
    // The file does not enforce widths; the server's VARCHAR(40) does.
    f.sql("INSERT INTO Zipcode (Zipcode, Sido, Gugun, Dong) VALUES ('12345', '서울', '종로구', ?)", {QString(60, u'x')});
    ServerDb server;
    const ToolRun r = migrate({f.home().file("Data"), server.url()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("too long")) << r.err.toStdString();
    Open pg(QString(), server.where(), "migrate.pg");
    // Undoing the rows alone would not be enough here. PostgreSQL can roll back CREATE TABLE
    // inside a transaction, so the tables can go together with the rows.
    for (const TableDef& t : schemaTables())
        EXPECT_FALSE(store::tableExists(pg.db, t.name)) << t.name.toStdString() << ": not even the tables stay";
}

TEST(Migrate, AddressesAndArguments)
{
    const store::StoreAddress pg = store::parseStoreAddress("postgres://shop@10.0.0.5:6543/kelda_main");
    EXPECT_EQ(pg.where.engine, store::Engine::Postgres);
    EXPECT_EQ(pg.where.host, "10.0.0.5");
    EXPECT_EQ(pg.where.port, 6543);
    EXPECT_EQ(pg.where.user, "shop");
    EXPECT_EQ(pg.where.database, "kelda_main");
    // Without a port the PostgreSQL default applies, and the user may be left out too.
    EXPECT_EQ(store::parseStoreAddress("postgres://db.local/k").where.port, 5432);
    EXPECT_THROW(store::parseStoreAddress("postgres://u:secret@h/k"), StoreError) << "no password on a command line";
    EXPECT_THROW(store::parseStoreAddress("postgres://h/"), StoreError);
    // A path to the database file is cut back to its folder, which is the form the other tests
    // pass.
    const store::StoreAddress file = store::parseStoreAddress("/srv/shop/Data/Kelda.db");
    EXPECT_EQ(file.where.engine, store::Engine::Sqlite);
    EXPECT_EQ(file.dataDir, "/srv/shop/Data");

    // Wrong usage ends with 2, while a copy that is refused or fails ends with 1.
    EXPECT_EQ(migrate({"only-one"}).exitCode, 2);
    QTemporaryDir empty;
    const ToolRun none = migrate({empty.path(), QDir(empty.path()).filePath("copy")});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_TRUE(none.err.contains("자료가 없습니다")) << none.err.toStdString();
}
