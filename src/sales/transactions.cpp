#include "sales/transactions.h"

#include "staff/session.h"
#include "store/connection.h"
#include "store/dm.h"
#include "store/row_rules.h"
#include "store/settings.h"
#include "store/statement_batch.h"
#include "store/transaction.h"
#include "text/clock.h"
#include "text/text_utils.h"

#include <QSqlQuery>

#include <algorithm>
#include <cmath>

namespace kelda {

namespace {

const QString kSale = QStringLiteral("판매");
const QString kReturn = QStringLiteral("반품");
const QString kPayment = QStringLiteral("입금");
const QString kGift = QStringLiteral("사은");

// A value for a field the row does not set: SQL NULL of the right kind.
const QVariant kNotSet = QVariant(QMetaType::fromType<double>());

struct Stamp {
    QString date, month, week, time;
    QString today; // the day the operation is made, which may differ from its date
};

Stamp stampFor(const QString& date)
{
    // Reports compare the stored dates as text, so only the form yyyy-MM-dd goes in.
    const QDate d = QDate::fromString(date, Qt::ISODate);
    if (!d.isValid() || date.size() != 10)
        throw StoreError(QStringLiteral("거래일이 날짜가 아닙니다: %1").arg(date));
    const QDateTime now = Now();
    return {date, date.left(7), WeekdayName(d), now.time().toString(QStringLiteral("hh:mm")), DateText(now.date())};
}

struct Customer {
    qlonglong num = 0;
    QString gono;
    QString level;
};

// The customer of the value, looked up by number inside the operation's transaction.
Customer customerByNumber(const QSqlDatabase& db, const QString& gono)
{
    if (gono.isEmpty())
        throw StoreError(QStringLiteral("선택된 고객이 없습니다."));
    const QSqlRecord row =
        store::fetchFirst(db, QStringLiteral("SELECT Num, gLevel FROM Gomast WHERE Gono = ? ORDER BY Num LIMIT 1"), {gono});
    if (row.isEmpty())
        throw StoreError(QStringLiteral("고객번호 %1인 고객이 없습니다.").arg(gono));
    return {row.value(0).toLongLong(), gono, row.value(1).toString()};
}

void refuseTooLarge(std::initializer_list<double> amounts)
{
    for (double a : amounts)
        if (AmountTooLarge(a))
            throw StoreError(AmountTooLargeMessage());
}

void checkSale(const Sale& sale)
{
    const SaleFigures& f = sale.figures;
    refuseTooLarge({f.total, f.discount, f.cost, f.cash, f.card, f.points, f.receivable});
    for (const SaleLine& l : sale.lines)
        if (LineTooLarge(l))
            throw StoreError(AmountTooLargeMessage());
    // Half a jeon of slack: the figures are sums of fractions of won in floating point.
    if (std::fabs(f.receivable - ReceivableRest(f.total, f.discount, f.card, f.points, f.cash)) > 0.005)
        throw StoreError(QStringLiteral("미수금액이 합계에서 할인, 카드, 적립금, 현금을 뺀 금액과 다릅니다."));
}

QString cartDescription(const QList<SaleLine>& cart)
{
    return cart.isEmpty() ? QString("") : TransactionDescription(cart.first().sangName, int(cart.size()));
}

// The cart quantity goes into the lines and the stock as the nearest whole number.
qlonglong wholeQuantity(double su)
{
    return std::llround(su);
}

void insertPay(store::StatementBatch& writes, const QString& kind, const Customer& customer, const QString& code,
               const Stamp& s, const QVariantList& money, const QString& bigo, const QString& cardCompany)
{
    // money: InSumPay, SumPay, DcPay, CashPay, CreditPay, MiPay, UsePoint, BonusPoint, NetPay
    QVariantList binds{kind, customer.gono, s.date, s.month, s.week, s.time, code};
    binds += money;
    binds << bigo << (cardCompany.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(cardCompany));
    writes.add(QStringLiteral("INSERT INTO Pay (Gjong, Gono, GDate, GMonth, GWeek, GTime, SalesCode, InSumPay, SumPay, "
                               "DcPay, CashPay, CreditPay, MiPay, UsePoint, BonusPoint, NetPay, Bigo, CardSa) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                binds);
}

// Totals move by the stored values, and the visit counts by today's date.
void updateCustomer(store::StatementBatch& writes, const Customer& customer, const Stamp& s, double outpay, double bonus,
                    double mipay)
{
    // One statement reads and writes the row, so another counter's sale to the same customer
    // in the same moment adds to these totals instead of overwriting them.
    const QString& today = s.today;
    writes.add(QStringLiteral("UPDATE Gomast SET Outpay = COALESCE(Outpay, 0) + ?, "
                               "BonusJanPay = COALESCE(BonusJanPay, 0) + ?, MiPay = COALESCE(MiPay, 0) + ?, "
                               "Incount = COALESCE(Incount, 0) + CASE WHEN COALESCE(LastDate, '') < ? THEN 1 ELSE 0 END, "
                               "LastDate = CASE WHEN COALESCE(LastDate, '') < ? THEN ? ELSE LastDate END WHERE Num = ?"),
                {outpay, bonus, mipay, today, today, today, customer.num});
}

// The first product with the code takes the stock change; a code without a product moves none.
void moveStock(store::StatementBatch& writes, const QString& sangCode, qlonglong change)
{
    writes.add(QStringLiteral("UPDATE Sangpum SET Jaego = COALESCE(Jaego, 0) + ? WHERE Num = "
                               "(SELECT Num FROM Sangpum WHERE SangCode = ? ORDER BY Num LIMIT 1)"),
                {change, sangCode});
}

void insertLine(store::StatementBatch& writes, const QString& kind, const Customer& customer, const QString& code,
                const Stamp& s, const QVariantList& values)
{
    // values: SangCode, Barcode, SangName, InPay, Danga, Su, DcPay, SumPay
    QVariantList binds{code, kind, customer.gono, s.date, s.month, s.week, s.time};
    binds += values;
    writes.add(QStringLiteral("INSERT INTO Sales (SalesCode, Gjong, Gono, GDate, GMonth, GWeek, GTime, SangCode, "
                               "Barcode, SangName, InPay, Danga, Su, DcPay, SumPay) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                binds);
}

// The cursors that show what a transaction changes.
QList<TableCursor*> shownCursors(TDm& dm)
{
    return {dm.DbGomast, dm.DbPay, dm.DbSangpum, dm.DbSalesCode, dm.DbSales};
}

// Everything the cursors show may have changed.
void refreshAfterCommit(TDm& dm)
{
    TableCursor::refreshAll(shownCursors(dm));
}

CommittedTransaction commitSaleOrReturn(TDm& dm, const Sale& sale, bool isReturn)
{
    checkSale(sale);
    const QSqlDatabase& db = dm.database;
    const SaleFigures& f = sale.figures;
    const Stamp s = stampFor(sale.date);
    const double sign = isReturn ? -1 : 1;
    const QString kind = isReturn ? kReturn : kSale;

    CommittedTransaction done;
    TableCursor::PendingRefresh shown;
    store::inTransaction(db, [&] {
        const Customer customer = customerByNumber(db, sale.gono);
        const PointRates rates = SelectPointRates(customer.level);
        const double bonus = sign * (f.cash * rates.cash + f.card * rates.card);
        const double used = sign * f.points;
        const QString code = NextSalesCode(sale.date);
        const QString bigo = cartDescription(sale.lines);
        // Nothing below reads what an earlier write did: the writes go to the store together.
        store::StatementBatch writes(db);
        insertPay(writes, kind, customer, code, s,
                  {sign * f.cost, sign * f.total, sign * f.discount, sign * f.cash, sign * f.card, sign * f.receivable,
                   used, bonus, sign * (f.total - f.discount - f.cost)},
                  bigo, f.cardCompany);
        updateCustomer(writes, customer, s, sign * f.total, bonus - used, sign * f.receivable);
        for (const SaleLine& l : sale.lines) {
            const qlonglong su = wholeQuantity(l.su);
            insertLine(writes, kind, customer, code, s,
                       {l.sangCode, isReturn ? QVariant(QMetaType::fromType<QString>()) : QVariant(l.barCode),
                        l.sangName, l.inPay, l.danga, qlonglong(sign) * su, sign * l.dcPay, sign * l.sumPay});
            moveStock(writes, l.sangCode, isReturn ? su : -su);
        }
        writes.run();
        done = {code, customer.gono, sale.date, kind, f.total, bonus - used};
        // Read under the lock the transaction holds, shown once it is committed.
        shown = TableCursor::readForRefresh(shownCursors(dm));
    });

    TableCursor::applyRefresh(shown);
    return done;
}

} // namespace

const QStringList& CardCompanies()
{
    static const QStringList names = {QStringLiteral("BC"),   QStringLiteral("신한"), QStringLiteral("삼성"),
                                      QStringLiteral("국민"), QStringLiteral("현대"), QStringLiteral("롯데"),
                                      QStringLiteral("하나"), QStringLiteral("우리"), QStringLiteral("NH농협")};
    return names;
}

PointRates SelectPointRates(const QString& customerLevel)
{
    QString cash = QStringLiteral("CashSILVER"), card = QStringLiteral("CreditSILVER");
    if (customerLevel.toUpper() == QLatin1String("VIP")) {
        cash = QStringLiteral("CashVIP");
        card = QStringLiteral("CreditVIP");
    } else if (customerLevel == QStringLiteral("골드")) {
        cash = QStringLiteral("CashGOLD");
        card = QStringLiteral("CreditGOLD");
    }
    const QVariantList rates = settings::setupValues({cash, card});
    return {rates[0].toDouble() / 100.0, rates[1].toDouble() / 100.0};
}

QString NextSalesCode(const QString& date)
{
    if (!Dm)
        throw StoreError(QStringLiteral("데이터 모듈이 열려 있지 않습니다."));
    const QSqlDatabase& db = Dm->database;
    qlonglong n = 1;
    store::inTransaction(db, [&] {
        // Counters of several counters share the day's row: the first of a day must not be
        // made twice, and each number is raised where it is stored and read back under the
        // row's lock, so no two transactions get the same one.
        store::lockName(db, QStringLiteral("SalesCode ") + date);
        const QVariant raised = store::fetchFirst(db,
                                                  QStringLiteral("UPDATE SalesCode SET Cnt = COALESCE(Cnt, 0) + 1 WHERE Num = "
                                                                 "(SELECT Num FROM SalesCode WHERE GDate = ? ORDER BY Num "
                                                                 "LIMIT 1) RETURNING Cnt"),
                                                  {date})
                                    .value(0);
        if (raised.isValid()) {
            n = raised.toLongLong();
        } else {
            store::execWrite(db, QStringLiteral("INSERT INTO SalesCode (GDate, Cnt) VALUES (?, 1)"), {date});
            n = 1;
        }
    });
    return QString(date).remove(u'-') + QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0'));
}

QString TransactionDescription(const QString& firstName, int lines)
{
    if (lines <= 1)
        return firstName;
    return firstName + QStringLiteral(" 외 ") + QString::number(lines - 1) + QStringLiteral(" 종");
}

double CashRest(double total, double discount, double card, double points)
{
    return total - discount - card - points;
}

double ReceivableRest(double total, double discount, double card, double points, double cash)
{
    return CashRest(total, discount, card, points) - cash;
}

bool AmountTooLarge(double amount)
{
    return std::fabs(amount) > kMaxAmount;
}

QString AmountTooLargeMessage()
{
    return QStringLiteral("금액이 너무 큽니다.\r\r1,000,000,000,000원 이하로 입력하십시오.");
}

bool LineTooLarge(const SaleLine& l)
{
    return AmountTooLarge(l.su * l.danga) || AmountTooLarge(l.dcPay) || AmountTooLarge(l.sumPay);
}

QList<SaleLine> ReadCart(const QSqlDatabase& db)
{
    QList<SaleLine> lines;
    const store::Rows cart = store::fetchAll(
        db, QStringLiteral("SELECT SangCode, BarCode, SangName, InPay, Danga, Su, DcPay, SumPay FROM SalesTmp ORDER BY Num"),
        {});
    for (const QVariantList& r : cart.values)
        lines.append({r[0].toString(), r[1].toString(), r[2].toString(), r[3].toDouble(), r[4].toDouble(), r[5].toDouble(),
                      r[6].toDouble(), r[7].toDouble()});
    return lines;
}

CommittedTransaction CommitSale(TDm& dm, const Sale& sale)
{
    return commitSaleOrReturn(dm, sale, false);
}

CommittedTransaction CommitReturn(TDm& dm, const Sale& sale)
{
    return commitSaleOrReturn(dm, sale, true);
}

CommittedTransaction CommitReceivablePayment(TDm& dm, const ReceivablePayment& p)
{
    refuseTooLarge({p.cash, p.card, p.points});
    const QSqlDatabase& db = dm.database;
    const Stamp s = stampFor(p.date);
    const double paid = p.cash + p.card + p.points;

    CommittedTransaction done;
    TableCursor::PendingRefresh shown;
    store::inTransaction(db, [&] {
        const Customer customer = customerByNumber(db, p.gono);
        const PointRates rates = SelectPointRates(customer.level);
        const double bonus = p.cash * rates.cash + p.card * rates.card - p.points;
        const QString code = NextSalesCode(p.date);
        store::StatementBatch writes(db);
        insertPay(writes, kPayment, customer, code, s, {kNotSet, 0.0, 0.0, p.cash, p.card, -paid, p.points, bonus, 0.0},
                  p.remark.isNull() ? QString("") : p.remark, p.cardCompany);
        updateCustomer(writes, customer, s, 0.0, bonus, -paid);
        writes.run();
        // Points: the stored BonusPoint less the stored UsePoint, as for the other kinds.
        done = {code, customer.gono, p.date, kPayment, p.cash + p.card, bonus - p.points};
        shown = TableCursor::readForRefresh(shownCursors(dm));
    });

    TableCursor::applyRefresh(shown);
    return done;
}

CommittedTransaction CommitGift(TDm& dm, const Gift& gift)
{
    refuseTooLarge({gift.points});
    const QSqlDatabase& db = dm.database;
    const Stamp s = stampFor(gift.date);

    CommittedTransaction done;
    TableCursor::PendingRefresh shown;
    store::inTransaction(db, [&] {
        const Customer customer = customerByNumber(db, gift.gono);
        const QString code = NextSalesCode(gift.date);
        const QString bigo = gift.lines.isEmpty()
                                 ? QString("")
                                 : TransactionDescription(gift.lines.first().saunName, int(gift.lines.size()));
        store::StatementBatch writes(db);
        insertPay(writes, kGift, customer, code, s, {kNotSet, 0.0, 0.0, 0.0, 0.0, 0.0, gift.points, 0.0, 0.0}, bigo,
                  QString());
        updateCustomer(writes, customer, s, 0.0, -gift.points, 0.0);
        // A gift line holds the gift's code, name and its points as the amount.
        for (const GiftLine& l : gift.lines)
            insertLine(writes, kGift, customer, code, s,
                       {l.saunCode, QVariant(QMetaType::fromType<QString>()), l.saunName, 0.0, 0.0, 0, 0.0, l.points});
        writes.run();
        done = {code, customer.gono, gift.date, kGift, 0.0, 0.0 - gift.points};
        shown = TableCursor::readForRefresh(shownCursors(dm));
    });

    TableCursor::applyRefresh(shown);
    return done;
}

void ReverseTransaction(TDm& dm, const QVariant& payNum, const QString& userLevel)
{
    RefuseDeletion(userLevel, QStringLiteral("거래 삭제는 허용되지 않습니다."));
    if (!payNum.isValid())
        return;
    const QSqlDatabase& db = dm.database;
    store::inTransaction(db, [&] {
        QSqlQuery row = store::exec(db,
                                    QStringLiteral("SELECT Gjong, Gono, SalesCode, SumPay, BonusPoint, UsePoint, MiPay "
                                                   "FROM Pay WHERE Num = ?"),
                                    {payNum});
        if (!row.next())
            return;
        const QString kind = row.value(0).toString();
        const QString gono = row.value(1).toString();
        const QString code = row.value(2).toString();
        const double sumPay = row.value(3).toDouble();
        const double bonusPoint = row.value(4).toDouble();
        const double usePoint = row.value(5).toDouble();
        const double miPay = row.value(6).toDouble();
        row.finish();
        // The row goes first: when another counter deleted the same transaction meanwhile,
        // nothing is left to delete here and its totals are not given back twice.
        if (store::exec(db, QStringLiteral("DELETE FROM Pay WHERE Num = ?"), {payNum}).numRowsAffected() == 0)
            return;

        // A row without a code has no lines of its own (and must not take the lines of others).
        QSqlQuery lines = store::exec(
            db, QStringLiteral("SELECT SangCode, Gjong, Su FROM Sales WHERE SalesCode = ? AND SalesCode <> ''"), {code});
        QList<std::pair<QString, qlonglong>> back;
        while (lines.next())
            if (lines.value(1).toString() == kSale || lines.value(1).toString() == kReturn)
                back.append({lines.value(0).toString(), lines.value(2).toLongLong()});
        lines.finish();
        store::StatementBatch writes(db);
        for (const auto& [sangCode, su] : back)
            moveStock(writes, sangCode, su);
        if (!code.isEmpty())
            writes.add(QStringLiteral("DELETE FROM Sales WHERE SalesCode = ?"), {code});

        double outpay = 0, bonus = 0, mipay = 0;
        if (kind == kSale || kind == kReturn) {
            outpay = -sumPay;
            bonus = -bonusPoint + usePoint;
            mipay = -miPay;
        } else if (kind == kPayment) {
            bonus = -bonusPoint;
            mipay = -miPay;
        } else if (kind == kGift) {
            bonus = bonusPoint + usePoint;
        }
        writes.add(QStringLiteral("UPDATE Gomast SET Outpay = COALESCE(Outpay, 0) + ?, "
                                  "BonusJanPay = COALESCE(BonusJanPay, 0) + ?, MiPay = COALESCE(MiPay, 0) + ? "
                                  "WHERE Num = (SELECT Num FROM Gomast WHERE Gono = ? ORDER BY Num LIMIT 1)"),
                   {outpay, bonus, mipay, gono});
        writes.run();
    });
    refreshAfterCommit(dm);
}

void DeleteCustomer(TDm& dm, const QString& gono, const QString& userLevel)
{
    RefuseDeletion(userLevel, QStringLiteral("고객 삭제는 허용되지 않습니다."));
    const QSqlDatabase& db = dm.database;
    const int row = dm.DbGomast->recNo();
    store::inTransaction(db, [&] {
        const Customer customer = customerByNumber(db, gono);
        for (const char* table : {"Pay", "Sales", "Yeyak"})
            store::exec(db, QStringLiteral("DELETE FROM %1 WHERE Gono = ?").arg(QLatin1String(table)), {customer.gono});
        store::exec(db, QStringLiteral("DELETE FROM Gomast WHERE Num = ?"), {customer.num});
    });
    // The customer after the deleted one becomes current, as after a row deletion in the grid.
    dm.DbGomast->refresh();
    if (!dm.DbGomast->isEmpty())
        dm.DbGomast->moveTo(std::min(row, dm.DbGomast->recordCount() - 1));
    dm.DbPay->refresh();
    dm.DbYeyak->refresh();
}

} // namespace kelda
