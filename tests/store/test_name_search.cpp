// Finding names by initial consonants on a real store: the initials column kept by every post
// of a name, computed at start for rows that have none, and the search condition on both
// engines, with the typed text bound and its wildcards literal.
#include "store/catalog.h"
#include "store/create_db.h"
#include "store/dm.h"
#include "store/name_search.h"
#include "store/schema_evolution.h"
#include "store_fixture.h"

#include <gtest/gtest.h>

using namespace kelda;
using kelda::test::StoreFixture;

namespace {

class NameSearch : public kelda::test::BackendTest {};
KELDA_ON_BOTH_STORES(NameSearch);

void addCustomer(TableCursor& c, const QString& gono, const QString& name)
{
    c.append();
    c.setValue(QStringLiteral("Gono"), gono);
    c.setValue(QStringLiteral("gName"), name);
    c.post();
}

QStringList customersMatching(StoreFixture& f, const QString& typed)
{
    const store::Condition c = store::nameCondition(f.db(), typed, QStringLiteral("gName"), QStringLiteral("gNameCho"));
    QSqlQuery q = store::exec(f.db(), QStringLiteral("SELECT gName FROM Gomast WHERE %1 ORDER BY Num").arg(c.sql), c.binds);
    QStringList names;
    while (q.next())
        names.append(q.value(0).toString());
    return names;
}

QString initialsOf(StoreFixture& f, const QString& gono)
{
    return store::scalar(f.db(), QStringLiteral("SELECT gNameCho FROM Gomast WHERE Gono = ?"), {gono}).toString();
}

} // namespace

TEST_P(NameSearch, TypedTextFindsCustomersByInitialsOrContents)
{
    StoreFixture f(GetParam());
    const QStringList names = {QStringLiteral("김민수"),   QStringLiteral("김민서"), QStringLiteral("강미숙"),
                               QStringLiteral("꽃님"),     QStringLiteral("이수민"), QStringLiteral("Kim민수2"),
                               QStringLiteral("100%_할인"), QStringLiteral("1000할인"), QStringLiteral("별*하나")};
    for (int i = 0; i < names.size(); ++i)
        addCustomer(*f.dm().DbGomast, QString::number(i + 1), names[i]);

    const struct {
        const char16_t* typed;
        QStringList found;
    } cases[] = {
        {u"ㄱㅁㅅ", {QStringLiteral("김민수"), QStringLiteral("김민서"), QStringLiteral("강미숙")}},
        {u"ㄱㅁ", {QStringLiteral("김민수"), QStringLiteral("김민서"), QStringLiteral("강미숙")}},
        {u"김ㅁㅅ", {QStringLiteral("김민수"), QStringLiteral("김민서")}},
        {u"ㄱ민", {QStringLiteral("김민수"), QStringLiteral("김민서")}},
        {u"ㄲ", {QStringLiteral("꽃님")}},
        {u"ㅁㅅ2", {QStringLiteral("Kim민수2")}},
        {u"iMㅁ", {QStringLiteral("Kim민수2")}},
        {u"민", {QStringLiteral("김민수"), QStringLiteral("김민서"), QStringLiteral("이수민"), QStringLiteral("Kim민수2")}},
        {u"KIM", {QStringLiteral("Kim민수2")}}, // no jamo: the contains search of old, case aside
        // Wildcards and pattern characters of either engine are the characters themselves.
        {u"%ㅎ", {}}, // taken as a wildcard it would find both 할인 names
        {u"_ㅎ", {QStringLiteral("100%_할인")}},
        {u"%_할ㅇ", {QStringLiteral("100%_할인")}},
        {u"*ㅎ", {QStringLiteral("별*하나")}},
        {u"?ㅎ", {}},
        {u".ㅎ", {}},
        {u"[ㅎ", {}},
        {u"'ㅎ", {}},
        {u"ㄱㅁㅅㅇ", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(customersMatching(f, QString::fromUtf16(c.typed)), c.found) << QString::fromUtf16(c.typed).toStdString();
}

TEST_P(NameSearch, PostingANameKeepsItsInitials)
{
    StoreFixture f(GetParam());
    TableCursor& c = *f.dm().DbGomast;
    addCustomer(c, "1", QStringLiteral("김민수"));
    EXPECT_EQ(initialsOf(f, "1"), QStringLiteral("ㄱㅁㅅ"));

    // A change of another field leaves them; a new name brings new ones.
    ASSERT_TRUE(c.locate(QStringLiteral("Gono"), "1"));
    c.edit();
    c.setValue(QStringLiteral("Tel1"), "02-555-1234");
    c.post();
    EXPECT_EQ(initialsOf(f, "1"), QStringLiteral("ㄱㅁㅅ"));
    c.edit();
    c.setValue(QStringLiteral("gName"), QStringLiteral("박지성"));
    c.post();
    EXPECT_EQ(initialsOf(f, "1"), QStringLiteral("ㅂㅈㅅ"));
    EXPECT_EQ(customersMatching(f, QStringLiteral("ㅂㅈ")), QStringList{QStringLiteral("박지성")});
    EXPECT_EQ(customersMatching(f, QStringLiteral("ㄱㅁ")), QStringList{});

    // Products the same way.
    TableCursor& p = *f.dm().DbSangpum;
    p.append();
    p.setValue(QStringLiteral("SangCode"), "000100001");
    p.setValue(QStringLiteral("SangName"), QStringLiteral("녹차 Tea"));
    p.post();
    EXPECT_EQ(store::scalar(f.db(), QStringLiteral("SELECT SangNameCho FROM Sangpum")).toString(), QStringLiteral("ㄴㅊ tea"));
}

TEST_P(NameSearch, StartUpComputesInitialsThatAreMissing)
{
    StoreFixture f(GetParam());
    const QSqlDatabase db = f.db();
    // Rows written by SQL that leaves the column out, and a store of an older version that has
    // no column at all.
    store::exec(db, QStringLiteral("INSERT INTO Gomast (Gono, gName) VALUES ('1', '김민수'), ('2', '김민수'), ('3', NULL)"));
    store::exec(db, QStringLiteral("INSERT INTO Sangpum (SangCode, SangName) VALUES ('000100001', '녹차')"));
    store::exec(db, QStringLiteral("ALTER TABLE Sangpum DROP COLUMN SangNameCho"));
    addCustomer(*f.dm().DbGomast, "4", QStringLiteral("꽃님"));
    store::exec(db, QStringLiteral("UPDATE Gomast SET gNameCho = 'ㅋ' WHERE Gono = '4'")); // there: not touched
    store::setSchemaVersion(db, 0); // the version such a store had: the next start upgrades it

    CreateMissingTables(db);
    EXPECT_EQ(initialsOf(f, "1"), QStringLiteral("ㄱㅁㅅ"));
    EXPECT_EQ(initialsOf(f, "2"), QStringLiteral("ㄱㅁㅅ"));
    EXPECT_EQ(store::scalar(db, QStringLiteral("SELECT gNameCho FROM Gomast WHERE Gono = '3'")), QVariant(QString("")));
    EXPECT_EQ(initialsOf(f, "4"), QStringLiteral("ㅋ"));
    EXPECT_EQ(store::scalar(db, QStringLiteral("SELECT SangNameCho FROM Sangpum")).toString(), QStringLiteral("ㄴㅊ"));
    // A second start finds nothing to do.
    CreateMissingTables(db);
    EXPECT_EQ(store::scalar(db, QStringLiteral("SELECT COUNT(*) FROM Gomast WHERE gNameCho IS NULL")).toInt(), 0);
}

// The file store widens a field by rebuilding the table from the schema's fields: the initials
// column it keeps after them does not stop that, and is there again afterwards.
TEST(NameSearchFile, AWidenedTableGetsItsInitialsBack)
{
    StoreFixture f(kelda::test::Backend::Sqlite);
    f.closeDm();
    const QString connection = QStringLiteral("widen");
    {
        const QSqlDatabase db = store::open(DataDir, connection);
        TableDef narrow = *findTable(QStringLiteral("Gomast"));
        narrow.fields[narrow.fieldIndex(QStringLiteral("DamdangName"))].width = 10;
        store::exec(db, QStringLiteral("DROP TABLE Gomast"));
        store::exec(db, store::createTableSql(narrow));
        store::exec(db, QStringLiteral("ALTER TABLE Gomast ADD COLUMN gNameCho VARCHAR(20)"));
        store::exec(db, QStringLiteral("INSERT INTO Gomast (Gono, gName, gNameCho) VALUES ('1', '김민수', 'ㄱㅁㅅ')"));
        store::setSchemaVersion(db, 0);

        CreateMissingTables(db);
        QString declared;
        QSqlQuery q = store::exec(db, QStringLiteral("PRAGMA table_info(Gomast)"));
        while (q.next())
            if (q.value(1).toString() == QLatin1String("DamdangName"))
                declared = q.value(2).toString();
        EXPECT_EQ(declared, QStringLiteral("VARCHAR(20)"));
        EXPECT_EQ(store::columnNames(db, QStringLiteral("Gomast")).last(), QStringLiteral("gNameCho"));
        EXPECT_EQ(store::scalar(db, QStringLiteral("SELECT gName || '/' || gNameCho FROM Gomast")).toString(),
                  QStringLiteral("김민수/ㄱㅁㅅ"));
    }
    store::close(connection);
}
