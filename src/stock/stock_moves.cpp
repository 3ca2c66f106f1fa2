#include "stock/stock_moves.h"

#include "store/field_values.h"
#include "store/row_rules.h"
#include "store/schema.h"
#include "store/sql_query.h"
#include "store/table_cursor.h"
#include "store/transaction.h"
#include "text/text_utils.h"

#include <QSqlQuery>

#include <cmath>

namespace kelda::stock {
namespace {

// Moves the stock of the first product (in code order) with the code; false when there is
// none. A line without a code names no product.
bool adjustStock(const QSqlDatabase& db, const QString& sangCode, int delta)
{
    if (sangCode.isEmpty())
        return false;
    const QVariant num = store::scalar(
        db, QStringLiteral("SELECT Num FROM Sangpum WHERE SangCode = ? ORDER BY SangCode, Num LIMIT 1"), {sangCode});
    if (!num.isValid())
        return false;
    if (delta != 0)
        store::exec(db, QStringLiteral("UPDATE Sangpum SET Jaego = COALESCE(Jaego, 0) + ? WHERE Num = ?"), {delta, num});
    return true;
}

int stockSign(const QString& kind)
{
    if (kind == kReceipt)
        return 1;
    if (kind == kReturn)
        return -1;
    return 0;
}

QString periodCondition(const MovementFilter& filter, QVariantMap& params)
{
    QString where = QStringLiteral(" WHERE GDate >= :sDate AND GDate <= :eDate");
    params.insert(QStringLiteral(":sDate"), filter.fromDate);
    params.insert(QStringLiteral(":eDate"), filter.toDate);
    if (!filter.supplierCode.isEmpty()) {
        where += QStringLiteral(" AND ComCode = :ComCode");
        params.insert(QStringLiteral(":ComCode"), filter.supplierCode);
    }
    return where;
}

} // namespace

void WriteEntryLine(TableCursor& lines, const EntryLine& line)
{
    lines.setValue(QStringLiteral("SangCode"), line.sangCode);
    lines.setValue(QStringLiteral("SangName"), line.sangName);
    lines.setValue(QStringLiteral("InPay"), line.inPay);
    lines.setValue(QStringLiteral("Su"), line.su);
    lines.setValue(QStringLiteral("BarCode"), line.barCode);
    lines.setValue(QStringLiteral("Danga"), line.danga);
    lines.setValue(QStringLiteral("SumPay"), line.su * line.inPay);
    lines.setValue(QStringLiteral("Prnstatus"), line.prnStatus);
    lines.post();
}

EntryLine ReadEntryLine(const TableCursor& lines)
{
    EntryLine l;
    l.sangCode = lines.text(QStringLiteral("SangCode"));
    l.barCode = lines.text(QStringLiteral("BarCode"));
    l.sangName = lines.text(QStringLiteral("SangName"));
    l.inPay = lines.number(QStringLiteral("InPay"));
    l.danga = lines.number(QStringLiteral("Danga"));
    l.su = lines.number(QStringLiteral("Su"));
    l.prnStatus = lines.boolean(QStringLiteral("Prnstatus"));
    l.sumPay = lines.number(QStringLiteral("SumPay"));
    return l;
}

QList<EntryLine> LoadEntryLines(const QSqlDatabase& db)
{
    QSqlQuery q = store::exec(
        db, QStringLiteral("SELECT SangCode, BarCode, SangName, InPay, Danga, Su, Prnstatus, SumPay FROM SalesTmp ORDER BY Num"));
    QList<EntryLine> out;
    while (q.next()) {
        EntryLine l;
        l.sangCode = q.value(0).toString();
        l.barCode = q.value(1).toString();
        l.sangName = q.value(2).toString();
        l.inPay = q.value(3).toDouble();
        l.danga = q.value(4).toDouble();
        l.su = q.value(5).toDouble();
        l.prnStatus = q.value(6).toBool();
        l.sumPay = q.value(7).toDouble();
        out.append(l);
    }
    return out;
}

int WholeQuantity(double quantity)
{
    return int(std::lround(quantity));
}

int ApplyEntryLines(const QSqlDatabase& db, const QString& kind, const QString& supplierCode, const QDate& date,
                    const QTime& time)
{
    if (supplierCode.isEmpty())
        throw StoreError(QStringLiteral("입고처를 선택하세요"));
    if (stockSign(kind) == 0)
        throw StoreError(QStringLiteral("알 수 없는 구분입니다: %1").arg(kind));
    const TableDef& table = *findTable(QStringLiteral("SangInOut"));
    const QString dateText = DateText(date);
    const QString weekday = WeekdayName(date);
    const QString timeText = time.toString(QStringLiteral("hh:mm"));

    Transaction tx(db);
    const QList<EntryLine> lines = LoadEntryLines(db);
    for (const EntryLine& line : lines) {
        const int su = WholeQuantity(line.su);
        const QVariantList values = {kind,          supplierCode,  dateText,  weekday,     timeText, line.sangCode,
                                     line.barCode,  line.sangName, line.inPay, double(su), line.sumPay};
        static const char* const fields[] = {"GJong",    "ComCode", "GDate", "GWeek", "GTime", "SangCode",
                                             "Barcode",  "SangName", "Danga", "Su",    "OutPay"};
        for (int i = 0; i < values.size(); ++i)
            store::checkWidth(table, *table.field(QString::fromLatin1(fields[i])), values[i]);
        // Product first, movement second, as the shop's older program wrote them; the
        // transaction makes the order invisible from outside.
        adjustStock(db, line.sangCode, stockSign(kind) * su);
        store::exec(db,
                    QStringLiteral("INSERT INTO SangInOut (GJong, ComCode, GDate, GWeek, GTime, SangCode, Barcode, SangName, "
                                   "Danga, Su, OutPay) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    values);
    }
    tx.commit();
    return int(lines.size());
}

std::optional<Movement> FindMovement(const QSqlDatabase& db, qlonglong num)
{
    QSqlQuery q = store::exec(
        db,
        QStringLiteral("SELECT Num, GJong, ComCode, GDate, SangCode, SangName, Danga, Su, OutPay FROM SangInOut WHERE Num = ?"),
        {num});
    if (!q.next())
        return std::nullopt;
    Movement m;
    m.num = q.value(0).toLongLong();
    m.kind = q.value(1).toString();
    m.comCode = q.value(2).toString();
    m.date = q.value(3).toString();
    m.sangCode = q.value(4).toString();
    m.sangName = q.value(5).toString();
    m.danga = q.value(6).toDouble();
    m.su = q.value(7).toDouble();
    m.outPay = q.value(8).toDouble();
    return m;
}

bool EditMovement(const QSqlDatabase& db, qlonglong num, double price, int quantity)
{
    CheckFieldValue(QStringLiteral("SangInOut"), QStringLiteral("Su"), quantity);
    Transaction tx(db);
    const std::optional<Movement> m = FindMovement(db, num);
    if (!m)
        return false;
    const int old = WholeQuantity(m->su);
    store::exec(db, QStringLiteral("UPDATE SangInOut SET Danga = ?, Su = ?, OutPay = ? WHERE Num = ?"),
                {price, double(quantity), price * quantity, num});
    adjustStock(db, m->sangCode, stockSign(m->kind) * (quantity - old));
    tx.commit();
    return true;
}

bool DeleteMovement(const QSqlDatabase& db, qlonglong num)
{
    Transaction tx(db);
    const std::optional<Movement> m = FindMovement(db, num);
    if (!m)
        return false;
    adjustStock(db, m->sangCode, -stockSign(m->kind) * WholeQuantity(m->su));
    store::exec(db, QStringLiteral("DELETE FROM SangInOut WHERE Num = ?"), {num});
    tx.commit();
    return true;
}

const QStringList& MovementListTitles()
{
    static const QStringList titles = {"일련번호", "구분", "거래일", "요일", "시간", "상품코드",
                                       "바코드",   "상품명", "단가", "수량", "금액"};
    return titles;
}

void OpenMovementList(SqlQuery& query, const MovementFilter& filter)
{
    QVariantMap params;
    QString sql = QStringLiteral("SELECT Num, GJong AS Gjong, GDate AS Gdate, GWeek AS Gweek, GTime AS Gtime, SangCode, "
                                 "Barcode AS BarCode, SangName, Danga, Su, OutPay FROM SangInOut")
        + periodCondition(filter, params);
    if (filter.kind == kReceipt || filter.kind == kReturn) {
        sql += QStringLiteral(" AND GJong = :Gjong");
        params.insert(QStringLiteral(":Gjong"), filter.kind);
    }
    sql += QStringLiteral(" ORDER BY GDate, Num");
    query.setSql(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        query.setParam(it.key(), it.value());
    query.open();
    const QStringList& titles = MovementListTitles();
    for (int i = 0; i < titles.size(); ++i)
        query.model()->setHeaderData(i, Qt::Horizontal, titles[i]);
}

MovementTotals LoadMovementTotals(SqlQuery& query, const MovementFilter& filter)
{
    MovementTotals totals;
    for (const QString& kind : {kReceipt, kReturn}) {
        QVariantMap params;
        const QString sql = QStringLiteral("SELECT SUM(OutPay) AS Total FROM SangInOut") + periodCondition(filter, params)
            + QStringLiteral(" AND GJong = :Gjong");
        params.insert(QStringLiteral(":Gjong"), kind);
        query.setSql(sql);
        for (auto it = params.begin(); it != params.end(); ++it)
            query.setParam(it.key(), it.value());
        query.open();
        // An empty sum is NULL: it counts as 0.
        const double sum = query.recordCount() > 0 ? query.value(0, 0).toDouble() : 0.0;
        (kind == kReceipt ? totals.receipts : totals.returns) = sum;
        query.close();
    }
    return totals;
}

} // namespace kelda::stock
