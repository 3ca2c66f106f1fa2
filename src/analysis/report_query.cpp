#include "analysis/report_query.h"

#include "store/connection.h"
#include "store/name_search.h"
#include "store/schema.h"
#include "store/sql_query.h"
#include "text/initials.h"

#include <QHash>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace kelda::analysis {

namespace {

// The columns of a fixed select list, with the table each comes from: "P.Gono" is Pay's,
// a bare name belongs to the only table of the statement.
QList<ReportColumn> columnsOf(const QString& statement, const QHash<QString, QString>& aliases)
{
    static const QRegularExpression list(QStringLiteral("^\\s*select\\s+(?:distinct\\s+)?(.*?)\\s+from\\s"),
                                         QRegularExpression::CaseInsensitiveOption
                                             | QRegularExpression::DotMatchesEverythingOption);
    const QString names = list.match(statement).captured(1);
    QList<ReportColumn> columns;
    for (QString name : names.split(u',')) {
        name = name.trimmed();
        const QString expression = name;
        QString table = aliases.value(QString());
        const int dot = name.indexOf(u'.');
        if (dot >= 0) {
            table = aliases.value(name.left(dot).toUpper());
            name = name.mid(dot + 1);
        }
        columns.append({name, table, expression});
    }
    return columns;
}

ReportKind kindOf(const char* listText, const char* statement, bool period, bool ownWhere,
                  const QHash<QString, QString>& aliases)
{
    ReportKind k;
    k.listText = QString::fromUtf8(listText);
    k.statement = QString::fromUtf8(statement);
    k.period = period;
    k.ownWhere = ownWhere;
    k.columns = columnsOf(k.statement, aliases);
    return k;
}

const QList<ReportKind>& kinds()
{
    static const QList<ReportKind> all = [] {
        const QHash<QString, QString> payGomast{{"P", "Pay"}, {"G", "Gomast"}};
        const QHash<QString, QString> salesGomast{{"S", "Sales"}, {"G", "Gomast"}};
        const QHash<QString, QString> stockCompany{{"S", "SangInOut"}, {"C", "Company"}};
        const QHash<QString, QString> productCompany{{"S", "Sangpum"}, {"C", "Company"}};
        const QHash<QString, QString> yeyakGomast{{"Y", "Yeyak"}, {"G", "Gomast"}};
        QList<ReportKind> k;
        k.append(kindOf("고객 등록 현황",
                        "Select Gono,gName,gLevel,birthday,YbirthDay,YMarryDay,Sex,Nai,Post1,Juso11,Juso12,Tel1,"
                        "HandPhone,Company,Buseo,Jikwi,Post2,Juso21,Juso22,Tel2,Fax,Chuimi,IssueCnt,Incount,Outpay,"
                        "MiPay,BonusJanPay,FirstDate,LastDate,Dmyn,Dmto,DamdangName,Email from  Gomast",
                        false, false, {{QString(), "Gomast"}}));
        k.append(kindOf("기간 거래 현황",
                        "Select P.Gono, P.Gjong, P.GDate, P.Gweek, P.Gtime, P.InSumPay,P.SumPay, P.DcPay, "
                        "P.CashPay, P.CreditPay, P.MiPay, P.UsePoint,P.BonusPoint, P.NetPay, P.Bigo, P.CardSa,"
                        "G.gName, G.Tel1, G.HandPhone, G.Email, G.Post1, G.Juso11, G.Juso12,G.Post2, G.Juso21, "
                        "G.Juso22, G.Dmyn, G.Dmto from Pay P, Gomast G Where (P.Gdate >= :sDate) and "
                        "(P.GDate <= :eDate) and (P.gono = G.Gono)",
                        true, true, payGomast));
        k.append(kindOf("기간 거래 원장",
                        "Select S.Gono, S.Gdate, S.Gweek, S.Gtime, S.Gjong, S.Barcode,S.SangName, S.Inpay, "
                        "S.Danga, S.Su, S.DcPay, S.Sumpay,G.gName, G.Tel1, G.HandPhone, G.Email, G.Post1, "
                        "G.Juso11, G.Juso12,G.Post2, G.Juso21, G.Juso22, G.Dmyn, G.Dmto from Sales S, Gomast G "
                        "Where (S.Gdate >= :sDate) and (S.GDate <= :eDate) and (S.gono = G.Gono)",
                        true, true, salesGomast));
        k.append(kindOf("거래처 현황",
                        "Select  Code, Sangho, SaNo, Uptae, Jongmok, CeoName, Post, Juso1, Juso2,Damdang, Tel, "
                        "Fax, Hp, Bank, OnlineNo, OnlineName FROM  Company",
                        false, false, {{QString(), "Company"}}));
        k.append(kindOf("기간 입고 현황",
                        "Select S.GJong, S.GDate, S.GWeek, S.GTime, S.Barcode, S.SangName, S.Danga, S.Su, "
                        "S.OutPay,C.Sangho from SangInOut S, Company C Where (S.Gdate >= :sDate) and "
                        "(S.GDate <= :eDate) and (S.ComCode = C.Code)",
                        true, true, stockCompany));
        const char* products = "Select S.SangCode, S.BarCode, S.SangName, S.InPay, S.Danga, S.DcRate,S.Jaego, "
                               "S.SafeJaego, C.Sangho from Sangpum S, Company C Where (S.ComCode = C.Code)";
        k.append(kindOf("상품 등록 현황", products, false, true, productCompany));
        k.append(kindOf("안전 재고 미달 상품",
                        (QByteArray(products) + " and (S.Jaego < S.SafeJaego)").constData(), false, true,
                        productCompany));
        k.append(kindOf("기간 예약 내역",
                        "Select y.Gono, y.GDate, y.yDate, y.Damdang, y.bigo,G.gName, G.Tel1, G.HandPhone, "
                        "G.Email, G.Post1, G.Juso11, G.Juso12,G.Post2, G.Juso21, G.Juso22, G.Dmyn, G.Dmto from "
                        "Yeyak y, Gomast G Where (y.ydate >= :sDate) and (y.yDate <= :eDate) and "
                        "(y.gono = G.Gono)",
                        true, true, yeyakGomast));
        return k;
    }();
    return all;
}

using Titles = QHash<QString, QString>; // lower-case column name -> title

Titles titles(std::initializer_list<std::pair<const char*, const char*>> pairs, const Titles& more = {})
{
    Titles t = more;
    for (const auto& [name, title] : pairs)
        t.insert(QString::fromLatin1(name).toLower(), QString::fromUtf8(title));
    return t;
}

const Titles& titlesOf(int kind)
{
    static const QList<Titles> sets = [] {
        const Titles contact = titles({{"gName", "성명"}, {"Tel1", "자택전화"}, {"HandPhone", "이동전화"},
                                       {"Email", "이메일"}, {"Post1", "자택우편"}, {"Juso11", "자택주소1"},
                                       {"Juso12", "자택주소2"}, {"Post2", "직장우편"}, {"Juso21", "직장주소1"},
                                       {"Juso22", "직장주소2"}, {"Dmyn", "발송"}, {"Dmto", "발송처"}});
        const Titles customer = titles(
            {{"Gono", "고객번호"},    {"gLevel", "등급"},      {"Tel2", "직장전화"},    {"IssueCnt", "발급횟수"},
             {"Incount", "방문횟수"}, {"OutPay", "매출합계"},  {"MiPay", "미수금액"},   {"BonusJanPay", "적립금액"},
             {"Sex", "성별"},         {"Nai", "나이"},         {"birthday", "생일월일"}, {"yBirthday", "금년생일"},
             {"yMarryday", "금년기념"}, {"FirstDate", "등록일"}, {"LastDate", "최종방문"}, {"DamdangName", "담당자"},
             {"Company", "직장"},     {"Buseo", "부서"},       {"Jikwi", "직위"},       {"Fax", "팩스"},
             {"Chuimi", "취미"}},
            contact);
        const Titles transaction = titles(
            {{"Gono", "고객번호"}, {"GDate", "거래일"},    {"GWeek", "요일"},   {"GTime", "시간"},
             {"Gjong", "구분"},    {"InSumPay", "원가합계"}, {"SumPay", "판매합계"}, {"DcPay", "할인금액"},
             {"CashPay", "현금"},  {"CreditPay", "카드"},  {"MiPay", "미수"},   {"UsePoint", "적립사용"},
             {"BonusPoint", "적립금"}, {"NetPay", "순이익"}, {"Bigo", "비고"},  {"CardSa", "카드사"}},
            contact);
        const Titles saleLine = titles({{"Gono", "고객번호"}, {"GDate", "거래일"}, {"GWeek", "요일"},
                                        {"GTime", "시간"}, {"Gjong", "구분"}, {"Barcode", "바코드"},
                                        {"SangName", "상품명"}, {"InPay", "입고가"}, {"Danga", "판매가"},
                                        {"Su", "수량"}, {"DcPay", "할인액"}, {"SumPay", "합계금액"}},
                                       contact);
        const Titles supplier = titles({{"Code", "코드"}, {"Sangho", "상호"}, {"SaNo", "사업자번호"},
                                        {"Uptae", "업태"}, {"Jongmok", "종목"}, {"CeoName", "대표"},
                                        {"Post", "우편번호"}, {"Juso1", "주소1"}, {"Juso2", "주소2"},
                                        {"Damdang", "담당자"}, {"Tel", "전화번호"}, {"Fax", "팩스"},
                                        {"Hp", "이동전화"}, {"Bank", "거래은행"}, {"OnlineNo", "계좌번호"},
                                        {"OnlineName", "예금주"}});
        const Titles product = titles({{"SangCode", "코드"}, {"BarCode", "바코드"}, {"SangName", "상품명"},
                                       {"InPay", "입고가"}, {"Danga", "판매가"}, {"DcRate", "할인율"},
                                       {"Jaego", "재고"}, {"SafeJaego", "안전재고"}, {"Sangho", "매입처"}});
        const Titles movement = titles({{"GDate", "거래일"}, {"GWeek", "요일"}, {"GTime", "시간"},
                                        {"Gjong", "구분"}, {"Barcode", "바코드"}, {"SangName", "상품명"},
                                        {"Danga", "입고가"}, {"Su", "수량"}, {"OutPay", "합계금액"},
                                        {"Sangho", "매입처"}});
        const Titles consultation = titles({{"Gono", "고객번호"}, {"GDate", "상담일"}, {"yDate", "예약일"},
                                            {"Damdang", "상담자"}, {"bigo", "내용"}},
                                           contact);
        return QList<Titles>{customer, transaction, saleLine, supplier, movement, product, product, consultation};
    }();
    return sets.at(kind);
}

void checkKind(int kind)
{
    if (kind < 0 || kind >= kReportKinds)
        throw StoreError(QStringLiteral("알 수 없는 보고서입니다: %1").arg(kind));
}

// The column as the report names it; a name the report does not have never reaches SQL.
QString knownColumn(int kind, const QString& name)
{
    const ReportColumn* c = reportColumn(kind, name);
    if (!c)
        throw StoreError(QStringLiteral("\"%1\" 항목은 이 보고서에 없습니다.").arg(name));
    return c->name;
}

struct Bound {
    QString sql;
    QVariantMap params;
};

// Text made of initial consonants only ("ㄱㅁ"): a bound on a name given that way is a bound
// on the name's initials.
bool initialsOnly(const QString& text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return IsInitialConsonant(c); });
}

// The conditions, each "(column >= :Ln) AND (column <= :Hn)", joined by the given words. A range
// on a name whose both bounds are initial consonants ("ㄱ" to "ㄴ") runs over the initials the
// store keeps beside the name, the high bound taking every name whose initials begin with it.
Bound conditionsSql(int kind, const TMyCollection& conditions, bool startWithWhere)
{
    Bound b;
    for (int i = 0; i < conditions.Count(); ++i) {
        const TMyCollectionItem& item = conditions.Item(i);
        const RangeFilter& f = item.Filter;
        knownColumn(kind, f.column);
        const ReportColumn* reportCol = reportColumn(kind, f.column);
        // As the select list writes it ("P.MiPay"): in the joined reports a bare name that both
        // tables have is ambiguous. The recipient lists join the same tables under the same names.
        const QString column = reportCol->expression;
        const QString table = column.left(column.indexOf(u'.') + 1); // "P." or nothing
        QString initials = f.kind == ValueKind::Text && initialsOnly(f.low) && initialsOnly(f.high)
                               ? store::initialsColumnOf(reportCol->table, reportCol->name)
                               : QString();
        if (!initials.isEmpty())
            initials.prepend(table);
        QVariant low = f.low;
        QVariant high = f.high;
        if (f.kind == ValueKind::Numeric) {
            if (f.low.isEmpty() || f.high.isEmpty())
                throw StoreError(QStringLiteral("\"%1\" 조건에 숫자가 없습니다.").arg(item.Name));
            low = f.low.toDouble();
            high = f.high.toDouble();
        }
        const QString l = QStringLiteral(":L%1").arg(i);
        const QString h = QStringLiteral(":H%1").arg(i);
        b.sql += (startWithWhere && i == 0) ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ");
        if (initials.isEmpty())
            b.sql += QStringLiteral("(%1 >= %2) AND (%1 <= %3)").arg(column, l, h);
        else
            b.sql += QStringLiteral("(%1 >= %2) AND (substr(%1, 1, %3) <= %4)")
                         .arg(initials, l, QString::number(f.high.size()), h);
        b.params.insert(l, low);
        b.params.insert(h, high);
    }
    return b;
}

void bindAll(SqlQuery& query, const QVariantMap& params)
{
    for (auto it = params.begin(); it != params.end(); ++it)
        query.setParam(it.key(), it.value());
}

QString recipientBase(int kind)
{
    switch (kind) {
    case 0:
        return QStringLiteral("Select Gono, gName, Post1,Juso11,Juso12, Post2,Juso21,Juso22,Tel1, HandPhone, Email, "
                              "ybirthday, ymarryday, Dmto from  Gomast WHERE dmyn = '허용'");
    case 1:
        return QStringLiteral("SELECT DISTINCT P.Gono, G.gName, G.Tel1, G.HandPhone, G.Email, G.Post1, G.Juso11, "
                              "G.Juso12,G.Post2, G.Juso21, G.Juso22, G.ybirthday, G.ymarryday, G.Dmto from Pay P, "
                              "Gomast G Where (P.Gdate >= :sDate) and (P.GDate <= :eDate) AND (P.gono = G.Gono) "
                              "AND (G.dmyn ='허용')");
    case 2:
        return QStringLiteral("SELECT DISTINCT S.Gono, G.gName, G.Tel1, G.HandPhone, G.Email, G.Post1, G.Juso11, "
                              "G.Juso12,G.Post2, G.Juso21, G.Juso22, G.ybirthday, G.ymarryday, G.Dmto from Sales S, "
                              "Gomast G Where (S.Gdate >= :sDate) and (S.GDate <= :eDate) AND (S.Gono = G.Gono) "
                              "AND (G.dmyn ='허용')");
    default:
        return {};
    }
}

} // namespace

const ReportKind& reportKind(int kind)
{
    checkKind(kind);
    return kinds().at(kind);
}

QStringList reportListTexts()
{
    QStringList texts;
    for (const ReportKind& k : kinds())
        texts.append(k.listText);
    return texts;
}

const ReportColumn* reportColumn(int kind, const QString& name)
{
    for (const ReportColumn& c : reportKind(kind).columns)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

ValueKind valueKindOf(int kind, const QString& column)
{
    const ReportColumn* c = reportColumn(kind, column);
    const TableDef* table = c ? findTable(c->table) : nullptr;
    const FieldDef* field = table ? table->field(c->name) : nullptr;
    if (!field)
        return ValueKind::Text;
    if (field->isNumeric())
        return ValueKind::Numeric;
    if (field->type == FieldType::Boolean)
        return ValueKind::Boolean;
    return ValueKind::Text;
}

QString columnTitle(int kind, const QString& column)
{
    return titlesOf(kind).value(column.toLower());
}

void TMyCollection::Add(const QString& name, const RangeFilter& filter, const QString& filterLabel)
{
    items_.append({name, filter, filterLabel});
}

int TMyCollection::IndexOf(const QString& name) const
{
    for (int i = 0; i < items_.size(); ++i)
        if (items_[i].Name == name)
            return i;
    return -1;
}

void TMyCollection::Delete(const QString& name)
{
    const int i = IndexOf(name);
    if (i >= 0)
        items_.removeAt(i);
}

QStringList TMyCollection::Lines() const
{
    QStringList lines;
    for (const TMyCollectionItem& item : items_)
        lines.append(item.Name + QStringLiteral("  :  ") + item.FilterLabel);
    return lines;
}

TMyCollectionItem MakeRangeItem(const QString& title, const QString& column, ValueKind kind, const QString& lowText,
                                const QString& highText)
{
    const auto bound = [kind](const QString& text) {
        if (kind != ValueKind::Numeric)
            return text.trimmed();
        QString digits;
        for (const QChar c : text)
            if (c >= u'0' && c <= u'9')
                digits.append(c);
        return digits;
    };
    TMyCollectionItem item;
    item.Name = title;
    item.Filter = {column, kind, bound(lowText), bound(highText)};
    item.FilterLabel = QStringLiteral("(\"%1 <= 조건 <= %2\")").arg(item.Filter.low, item.Filter.high);
    return item;
}

void PutRange(TMyCollection& list, const TMyCollectionItem& item)
{
    list.Delete(item.Name);
    list.Add(item.Name, item.Filter, item.FilterLabel);
}

QString reportStatement(int kind, const TMyCollection& conditions, const ReportSort& sort)
{
    const ReportKind& k = reportKind(kind);
    QString sql = k.statement + conditionsSql(kind, conditions, !k.ownWhere).sql;
    if (sort.isSet()) {
        if (sort.direction != QLatin1String("ASC") && sort.direction != QLatin1String("DESC"))
            throw StoreError(QStringLiteral("정렬 방향이 잘못되었습니다: %1").arg(sort.direction));
        knownColumn(kind, sort.column);
        // As the select list writes it: "Gono" alone would be ambiguous in the joined reports.
        sql += QStringLiteral(" ORDER BY ") + reportColumn(kind, sort.column)->expression + u' ' + sort.direction;
    }
    return sql;
}

namespace {
QVariantMap reportParams(int kind, const TMyCollection& conditions, const QString& sDate, const QString& eDate)
{
    QVariantMap params = conditionsSql(kind, conditions, false).params;
    if (reportKind(kind).period) {
        params.insert(QStringLiteral(":sDate"), sDate);
        params.insert(QStringLiteral(":eDate"), eDate);
    }
    return params;
}
} // namespace

void RunReportQuery(SqlQuery& query, int kind, const TMyCollection& conditions, const ReportSort& sort,
                    const QString& sDate, const QString& eDate)
{
    query.close();
    const QString sql = reportStatement(kind, conditions, sort);
    query.setSql(sql);
    bindAll(query, reportParams(kind, conditions, sDate, eDate));
    query.open();
    QueryModel* model = query.model();
    const QSqlRecord record = model->record();
    for (int i = 0; i < record.count(); ++i) {
        const QString title = columnTitle(kind, record.fieldName(i));
        if (!title.isEmpty())
            model->setHeaderData(i, Qt::Horizontal, title);
    }
}

int CountReportRows(const QSqlDatabase& db, int kind, const TMyCollection& conditions, const QString& sDate,
                    const QString& eDate)
{
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM (") + reportStatement(kind, conditions, {})
        + QStringLiteral(") AS report");
    QSqlQuery q = store::exec(db, sql, reportParams(kind, conditions, sDate, eDate));
    return q.next() ? q.value(0).toInt() : 0;
}

QString recipientStatement(int kind, const TMyCollection& conditions, const QString& orderColumn)
{
    const QString base = recipientBase(kind);
    if (base.isEmpty())
        return {};
    // Ordered by the column as the select list writes it: a bare "Gono" is ambiguous beside
    // the customer table's own.
    QString order;
    for (const ReportColumn& c : columnsOf(base, {}))
        if (c.name.compare(orderColumn, Qt::CaseInsensitive) == 0)
            order = c.expression;
    if (order.isEmpty())
        throw StoreError(QStringLiteral("\"%1\" 항목으로 정렬할 수 없습니다.").arg(orderColumn));
    return base + conditionsSql(kind, conditions, false).sql + QStringLiteral(" ORDER BY ") + order;
}

bool BuildRecipientList(SqlQuery& query, int kind, const TMyCollection& conditions, const QString& orderColumn,
                        const QString& sDate, const QString& eDate)
{
    const QString sql = recipientStatement(kind, conditions, orderColumn);
    if (sql.isEmpty())
        return false;
    query.close();
    query.setSql(sql);
    bindAll(query, conditionsSql(kind, conditions, false).params);
    if (kind != 0) {
        query.setParam(QStringLiteral("sDate"), sDate);
        query.setParam(QStringLiteral("eDate"), eDate);
    }
    query.open();
    return true;
}

} // namespace kelda::analysis
