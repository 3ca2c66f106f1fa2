// The reports of the analysis screen on a real store: statements with their conditions and
// sort, the period, the column titles, the customer lists handed on, and typed text that stays
// a value whatever it holds.
#include "analysis/query_steps.h"
#include "analysis/recipients.h"
#include "analysis/report_query.h"
#include "store/connection.h"
#include "store/dm.h"
#include "store_fixture.h"
#include "text/initials.h"

#include <gtest/gtest.h>

using namespace kelda;
using namespace kelda::analysis;
using kelda::test::StoreFixture;

class ReportQueryStores : public kelda::test::BackendTest {};
KELDA_ON_BOTH_STORES(ReportQueryStores);

namespace {

void addCustomer(StoreFixture& f, const QString& gono, const QString& name, const QString& level = "실버",
                 const QString& dmyn = "허용", double outpay = 0)
{
    f.sql("INSERT INTO Gomast (Gono, gName, gLevel, Dmyn, Dmto, Outpay, Post1, Juso11, Juso12) "
          "VALUES (?, ?, ?, ?, '자택', ?, '12345', '서울', '1동')",
          {gono, name, level, dmyn, outpay});
}

void addPay(StoreFixture& f, const QString& gono, const QString& date, double sum)
{
    f.sql("INSERT INTO Pay (Gjong, Gono, GDate, SumPay, MiPay) VALUES ('판매', ?, ?, ?, 0)", {gono, date, sum});
}

void addSaleLine(StoreFixture& f, const QString& gono, const QString& date, const QString& name)
{
    f.sql("INSERT INTO Sales (Gjong, Gono, GDate, SangName, Su, SumPay) VALUES ('판매', ?, ?, ?, 1, 1000)",
          {gono, date, name});
}

TMyCollection conditions(std::initializer_list<TMyCollectionItem> items)
{
    TMyCollection c;
    for (const TMyCollectionItem& i : items)
        PutRange(c, i);
    return c;
}

TMyCollectionItem range(int kind, const QString& column, const QString& low, const QString& high)
{
    return MakeRangeItem(columnTitle(kind, column), column, valueKindOf(kind, column), low, high);
}

QStringList column(SqlQuery& q, const QString& field)
{
    QStringList values;
    for (int r = 0; r < q.recordCount(); ++r)
        values.append(q.value(r, field).toString());
    return values;
}

QStringList run(int kind, const TMyCollection& c = {}, const ReportSort& sort = {}, const QString& from = {},
                const QString& to = {}, const QString& field = "gName")
{
    RunReportQuery(*Dm->QrAnalyze, kind, c, sort, from, to);
    return column(*Dm->QrAnalyze, field);
}

} // namespace

TEST_P(ReportQueryStores, CustomerReportWithNoneOneAndTwoConditions)
{
    StoreFixture f(GetParam());
    addCustomer(f, "0001", "가", "VIP", "허용", 500);
    addCustomer(f, "0002", "나", "골드", "허용", 5000);
    addCustomer(f, "0003", "다", "VIP", "거부", 50000);
    const TMyCollectionItem level = range(0, "gLevel", "VIP", "VIP");
    const TMyCollectionItem sales = range(0, "Outpay", "1,000", "100,000");
    struct Case {
        TMyCollection c;
        QStringList names;
        int wheres, ands;
    } cases[] = {
        {{}, {"가", "나", "다"}, 0, 0},
        {conditions({level}), {"가", "다"}, 1, 1},
        {conditions({level, sales}), {"다"}, 1, 3},
    };
    for (const Case& c : cases) {
        const QString sql = reportStatement(0, c.c, {});
        EXPECT_EQ(sql.count(" WHERE "), c.wheres) << sql.toStdString();
        EXPECT_EQ(sql.count(" AND "), c.ands) << sql.toStdString();
        EXPECT_EQ(run(0, c.c), c.names) << sql.toStdString();
    }
}

TEST_P(ReportQueryStores, SafetyStockReportListsOnlyProductsStrictlyBelow)
{
    StoreFixture f(GetParam());
    f.sql("INSERT INTO Company (Code, Sangho) VALUES ('0001', '가나상사')");
    for (const auto& [code, stock] : {std::pair{"A", 4}, {"B", 5}, {"C", 6}})
        f.sql("INSERT INTO Sangpum (ComCode, SangCode, SangName, Jaego, SafeJaego) VALUES ('0001', ?, ?, ?, 5)",
              {code, code, stock});
    // Without a known supplier a product is in neither product report.
    f.sql("INSERT INTO Sangpum (ComCode, SangCode, SangName, Jaego, SafeJaego) VALUES ('0009', 'D', 'D', 0, 5)");
    EXPECT_EQ(run(6, {}, {}, {}, {}, "SangCode"), QStringList{"A"});
    EXPECT_EQ(run(5, {}, {"SangCode", "ASC"}, {}, {}, "SangCode"), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(Dm->QrAnalyze->model()->headerData(8, Qt::Horizontal).toString(), QStringLiteral("매입처"));
}

TEST_P(ReportQueryStores, PeriodReportsOneCustomerThreeTimesAndOneRecipient)
{
    StoreFixture f(GetParam());
    addCustomer(f, "0001", "가");
    addCustomer(f, "0002", "나", "실버", "거부");
    for (const char* day : {"2024-03-01", "2024-03-15", "2024-03-31"}) {
        addPay(f, "0001", day, 1000);
        addSaleLine(f, "0001", day, "비누");
    }
    addPay(f, "0001", "2024-04-01", 1000);
    addPay(f, "0002", "2024-03-10", 1000);
    addSaleLine(f, "0002", "2024-03-10", "치약");
    for (int kind : {1, 2}) {
        EXPECT_EQ(run(kind, {}, {}, "2024-03-01", "2024-03-31").size(), 4) << kind;
        EXPECT_EQ(CountReportRows(f.db(), kind, {}, "2024-03-01", "2024-03-31"), 4) << kind;
        EXPECT_EQ(CountReportRows(f.db(), kind, conditions({range(kind, "gName", "나", "나")}), "2024-03-01",
                                  "2024-03-31"),
                  1)
            << kind;
        EXPECT_TRUE(run(kind, {}, {}, "2024-03-31", "2024-03-01").isEmpty()) << "start after end";
        ASSERT_TRUE(BuildRecipientList(*Dm->DmQuery, kind, {}, "Gono", "2024-03-01", "2024-03-31"));
        EXPECT_EQ(column(*Dm->DmQuery, "gName"), QStringList{"가"}) << kind;
    }
    // Sorting a joined report by the customer number, which both tables have.
    for (int kind : {1, 2})
        EXPECT_EQ(run(kind, {}, {"Gono", "DESC"}, "2024-03-01", "2024-03-31", "Gono"),
                  (QStringList{"0002", "0001", "0001", "0001"}));
    RunReportQuery(*Dm->QrAnalyze, 1, {}, {}, "2024-03-01", "2024-03-31");
    EXPECT_EQ(Dm->QrAnalyze->model()->headerData(10, Qt::Horizontal).toString(), QStringLiteral("미수"));
    EXPECT_EQ(Dm->QrAnalyze->model()->headerData(16, Qt::Horizontal).toString(), QStringLiteral("성명"));
}

TEST_P(ReportQueryStores, RefusingCustomerIsReportedButNeverARecipient)
{
    StoreFixture f(GetParam());
    addCustomer(f, "0001", "가", "VIP");
    addCustomer(f, "0002", "나", "VIP", "거부");
    addCustomer(f, "0003", "다", "골드");
    EXPECT_EQ(run(0), (QStringList{"가", "나", "다"}));
    ASSERT_TRUE(BuildRecipientList(*Dm->DmQuery, 0, {}, "gono", {}, {}));
    EXPECT_EQ(column(*Dm->DmQuery, "gName"), (QStringList{"가", "다"}));
    // The report's conditions narrow the list: VIP only.
    ASSERT_TRUE(BuildRecipientList(*Dm->DmQuery, 0, conditions({range(0, "gLevel", "VIP", "VIP")}), "Gono", {}, {}));
    const QList<Recipient> r = ReadRecipients(*Dm->DmQuery);
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0].gono, "0001");
    EXPECT_EQ(r[0].juso11, QStringLiteral("서울"));
    EXPECT_EQ(r[0].dmto, QStringLiteral("자택"));
}

TEST_P(ReportQueryStores, OtherKindsBuildNoRecipientsAndKeepTheLastList)
{
    StoreFixture f(GetParam());
    addCustomer(f, "0001", "가");
    ASSERT_TRUE(BuildRecipientList(*Dm->DmQuery, 0, {}, "Gono", {}, {}));
    for (int kind = 3; kind < kReportKinds; ++kind)
        EXPECT_FALSE(BuildRecipientList(*Dm->DmQuery, kind, {}, "Gono", "2024-01-01", "2024-12-31"));
    EXPECT_EQ(column(*Dm->DmQuery, "Gono"), QStringList{"0001"});
}

TEST_P(ReportQueryStores, SortByNameDescending)
{
    StoreFixture f(GetParam());
    addCustomer(f, "0001", "나");
    addCustomer(f, "0002", "가");
    addCustomer(f, "0003", "다");
    const ReportSort sort{"gName", "DESC"};
    EXPECT_TRUE(reportStatement(0, {}, sort).endsWith(" ORDER BY gName DESC"));
    EXPECT_EQ(run(0, {}, sort), (QStringList{"다", "나", "가"}));
    // The conditions come before the sort.
    const QString sql = reportStatement(0, conditions({range(0, "gLevel", "A", "Z")}), sort);
    EXPECT_LT(sql.indexOf(" WHERE "), sql.indexOf(" ORDER BY "));
}

TEST_P(ReportQueryStores, TextRangeFromKimToKimHih)
{
    StoreFixture f(GetParam());
    const QStringList names{"가나", "김", "김철수", "김힣", "김힣가", "나"};
    for (int i = 0; i < names.size(); ++i)
        addCustomer(f, QString::number(i + 1).rightJustified(4, '0'), names[i]);
    EXPECT_EQ(run(0, conditions({range(0, "gName", QStringLiteral("김"), QStringLiteral("김힣"))})),
              (QStringList{"김", "김철수", "김힣"}));
}

// A name range given by initial consonants runs over the initials the store keeps, the high
// bound taking every name that begins with it; a bound with a syllable stays a plain range.
TEST_P(ReportQueryStores, NameRangeByInitialConsonants)
{
    StoreFixture f(GetParam());
    const QStringList names{"강미숙", "김민서", "김민수", "김수민", "꽃님", "나영", "도윤", "Kim"};
    for (int i = 0; i < names.size(); ++i)
        f.sql("INSERT INTO Gomast (Gono, gName, gNameCho, gLevel, Dmyn, Dmto) VALUES (?, ?, ?, '실버', '허용', '자택')",
              {QString::number(i + 1).rightJustified(4, '0'), names[i], NameInitials(names[i])});
    const struct {
        const char* low;
        const char* high;
        QStringList want;
    } cases[] = {
        {"ㄱㅁ", "ㄱㅁ", {"강미숙", "김민서", "김민수"}},
        {"ㄱㅅ", "ㄱㅅ", {"김수민"}},
        {"ㄱ", "ㄱ", {"강미숙", "김민서", "김민수", "김수민"}},
        {"ㄱ", "ㄴ", {"강미숙", "김민서", "김민수", "김수민", "꽃님", "나영"}},
        {"ㄲ", "ㄲ", {"꽃님"}},
        // A syllable in a bound: the names themselves are compared, as before.
        {"ㄱ", "김힣", {"강미숙", "김민서", "김민수", "김수민"}},
        {"김", "김힣", {"김민서", "김민수", "김수민"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(0, conditions({range(0, "gName", QString::fromUtf8(c.low), QString::fromUtf8(c.high))})), c.want)
            << c.low << " " << c.high;
}

TEST_P(ReportQueryStores, TypedTextIsOnlyEverAValue)
{
    StoreFixture f(GetParam());
    const QStringList names{"a'b", "a%b", "a_b", "a;b", "a--b", "axb", "\"q\""};
    for (int i = 0; i < names.size(); ++i)
        addCustomer(f, QString::number(i + 1).rightJustified(4, '0'), names[i]);
    for (const QString& n : names + QStringList{"' OR '1'='1", "x'); DELETE FROM Gomast; --"}) {
        const TMyCollection c = conditions({range(0, "gName", n, n)});
        EXPECT_FALSE(reportStatement(0, c, {}).contains(n)) << n.toStdString();
        EXPECT_EQ(run(0, c), names.contains(n) ? QStringList{n} : QStringList{}) << n.toStdString();
        ASSERT_TRUE(BuildRecipientList(*Dm->DmQuery, 0, c, "Gono", {}, {}));
        EXPECT_EQ(column(*Dm->DmQuery, "gName"), names.contains(n) ? QStringList{n} : QStringList{});
    }
    EXPECT_EQ(f.count("Gomast"), names.size());
}

TEST_P(ReportQueryStores, ColumnsOutsideTheReportAndBadBoundsFail)
{
    StoreFixture f(GetParam());
    addCustomer(f, "0001", "가");
    TMyCollection onForeign;
    onForeign.Add("x", {"gName) OR (1=1", ValueKind::Text, "a", "b"}, "");
    EXPECT_THROW(run(0, onForeign), StoreError);
    EXPECT_THROW(run(0, {}, {"Passwd", "ASC"}), StoreError);
    EXPECT_THROW(run(0, {}, {"gName", "DESC; DROP TABLE Gomast"}), StoreError);
    EXPECT_THROW(BuildRecipientList(*Dm->DmQuery, 0, {}, "Memo", {}, {}), StoreError);
    // A numeric bound with no digit in it fails every run until it is replaced.
    TMyCollection noDigit = conditions({range(0, "Outpay", "abc", "100")});
    EXPECT_TRUE(noDigit.Item(0).Filter.low.isEmpty());
    EXPECT_THROW(run(0, noDigit), StoreError);
    EXPECT_THROW(run(0, noDigit), StoreError);
    PutRange(noDigit, range(0, "Outpay", "0", "100"));
    EXPECT_EQ(run(0, noDigit), QStringList{"가"});
    EXPECT_EQ(f.count("Gomast"), 1);
}

// In the joined reports a condition on a column that both tables have ("미수" is the
// transaction's MiPay beside the customer's; the customer number) is on the report's own
// column; every column of every report takes a condition, and the customer lists handed on
// take the same conditions.
TEST_P(ReportQueryStores, ConditionsOnColumnsBothJoinedTablesHave)
{
    StoreFixture f(GetParam());
    addCustomer(f, "0001", "가");
    addCustomer(f, "0002", "나");
    f.sql("UPDATE Gomast SET MiPay = 700");
    f.sql("INSERT INTO Pay (Gjong, Gono, GDate, SumPay, MiPay) VALUES ('판매', '0001', '2024-03-02', 5000, 500)");
    f.sql("INSERT INTO Pay (Gjong, Gono, GDate, SumPay, MiPay) VALUES ('판매', '0002', '2024-03-03', 3000, 0)");
    addSaleLine(f, "0001", "2024-03-02", "비누");
    addSaleLine(f, "0002", "2024-03-03", "치약");
    const QString from = "2024-03-01", to = "2024-03-31";

    const TMyCollection owing = conditions({range(1, "MiPay", "100", "1,000")});
    EXPECT_EQ(owing.Item(0).Name, QStringLiteral("미수"));
    EXPECT_EQ(run(1, owing, {}, from, to), QStringList{"가"});
    EXPECT_EQ(CountReportRows(f.db(), 1, owing, from, to), 1);
    ASSERT_TRUE(BuildRecipientList(*Dm->DmQuery, 1, owing, "Gono", from, to));
    EXPECT_EQ(column(*Dm->DmQuery, "gName"), QStringList{"가"});
    for (int kind : {1, 2}) {
        const TMyCollection second = conditions({range(kind, "Gono", "0002", "0002")});
        EXPECT_EQ(run(kind, second, {}, from, to), QStringList{"나"}) << kind;
        ASSERT_TRUE(BuildRecipientList(*Dm->DmQuery, kind, second, "Gono", from, to)) << kind;
        EXPECT_EQ(column(*Dm->DmQuery, "gName"), QStringList{"나"}) << kind;
    }

    for (int kind = 0; kind < kReportKinds; ++kind) {
        for (const ReportColumn& c : reportKind(kind).columns) {
            const bool numeric = valueKindOf(kind, c.name) == ValueKind::Numeric;
            const TMyCollection one =
                conditions({range(kind, c.name, numeric ? "0" : "", numeric ? "99999999" : QStringLiteral("힣힣"))});
            EXPECT_NO_THROW(run(kind, one, {}, from, to, c.name)) << kind << " " << c.name.toStdString();
            EXPECT_NO_THROW(CountReportRows(f.db(), kind, one, from, to)) << kind << " " << c.name.toStdString();
        }
    }
}

TEST(ConditionList, BoundsLabelsAndReplacement)
{
    struct Case {
        ValueKind kind;
        QString low, high, wantLow, wantHigh;
    } cases[] = {
        {ValueKind::Numeric, "1,000", "50,000", "1000", "50000"},
        {ValueKind::Numeric, "-1.5", " 2 0 ", "15", "20"},
        {ValueKind::Numeric, "abc", "", "", ""},
        {ValueKind::Text, "  김 ", "김힣  ", "김", "김힣"},
        {ValueKind::Text, "-1.5", "a b", "-1.5", "a b"},
    };
    for (const Case& c : cases) {
        const TMyCollectionItem item = MakeRangeItem("매출합계", "OutPay", c.kind, c.low, c.high);
        EXPECT_EQ(item.Filter.low, c.wantLow);
        EXPECT_EQ(item.Filter.high, c.wantHigh);
        EXPECT_EQ(item.FilterLabel, "(\"" + c.wantLow + " <= 조건 <= " + c.wantHigh + "\")");
    }
    TMyCollection list;
    PutRange(list, MakeRangeItem("매출합계", "OutPay", ValueKind::Numeric, "1,000", "50,000"));
    PutRange(list, MakeRangeItem("등급", "gLevel", ValueKind::Text, "VIP", "VIP"));
    PutRange(list, MakeRangeItem("매출합계", "OutPay", ValueKind::Numeric, "2,000", "3,000"));
    EXPECT_EQ(list.Lines(), (QStringList{"등급  :  (\"VIP <= 조건 <= VIP\")",
                                         "매출합계  :  (\"2000 <= 조건 <= 3000\")"}));
    EXPECT_EQ(list.IndexOf("매출합계"), 1);
    EXPECT_EQ(list.IndexOf("매출"), -1);
    list.Delete("등급");
    EXPECT_EQ(list.Count(), 1);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST_P(ReportQueryStores, EveryReportRunsOnAnEmptyStoreWithItsTitles)
{
    StoreFixture f(GetParam());
    const QList<QPair<QString, QString>> firstTitles{{"Gono", "고객번호"}, {"Gono", "고객번호"}, {"Gono", "고객번호"},
                                                     {"Code", "코드"},     {"GJong", "구분"},    {"SangCode", "코드"},
                                                     {"SangCode", "코드"}, {"Gono", "고객번호"}};
    for (int kind = 0; kind < kReportKinds; ++kind) {
        RunReportQuery(*Dm->QrAnalyze, kind, {}, {}, "2024-01-01", "2024-12-31");
        EXPECT_EQ(Dm->QrAnalyze->recordCount(), 0);
        const QueryModel& m = *Dm->QrAnalyze->model();
        EXPECT_EQ(m.columnCount(), reportKind(kind).columns.size()) << kind;
        EXPECT_EQ(m.headerData(0, Qt::Horizontal).toString(), firstTitles[kind].second) << kind;
        EXPECT_EQ(reportKind(kind).columns.first().name, firstTitles[kind].first) << kind;
    }
    EXPECT_EQ(reportListTexts().size(), kReportKinds);
    EXPECT_EQ(valueKindOf(0, "Outpay"), ValueKind::Numeric);
    EXPECT_EQ(valueKindOf(0, "Nai"), ValueKind::Numeric);
    EXPECT_EQ(valueKindOf(0, "gName"), ValueKind::Text);
    EXPECT_EQ(valueKindOf(4, "Sangho"), ValueKind::Text);
    EXPECT_EQ(valueKindOf(2, "Su"), ValueKind::Numeric);
}

TEST(QuerySteps, LongStatementCallsBackAndStopsWhenAsked)
{
    StoreFixture f;
    const QString counting = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200000) "
                             "SELECT COUNT(*) FROM n";
    int calls = 0;
    {
        analysis::QuerySteps steps(f.db(), [&] { return ++calls > 0; }, 1000);
        EXPECT_EQ(store::scalar(f.db(), counting).toInt(), 200000);
        EXPECT_FALSE(steps.stopped());
    }
    EXPECT_GT(calls, 10);
    {
        analysis::QuerySteps steps(f.db(), [&] { return false; }, 1000);
        EXPECT_THROW(store::scalar(f.db(), counting), StoreError);
        EXPECT_TRUE(steps.stopped());
    }
    // Gone with its owner: the connection runs on undisturbed.
    EXPECT_EQ(store::scalar(f.db(), counting).toInt(), 200000);
}
