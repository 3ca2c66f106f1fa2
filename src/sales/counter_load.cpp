#include "sales/counter_load.h"

#include "sales/transactions.h"
#include "staff/session.h"
#include "stock/stock_moves.h"
#include "store/dm.h"
#include "store/table_cursor.h"
#include "store/transaction.h"
#include "text/initials.h"
#include "text/text_utils.h"

#include <QSqlQuery>

#include <cmath>

namespace kelda::load {

QStringList loadCustomers()
{
    QStringList out;
    for (int i = 1; i <= kCustomers; ++i)
        out.append(QString::asprintf("99%03d", i));
    return out;
}

QStringList loadProducts()
{
    QStringList out;
    for (int i = 1; i <= kProducts; ++i)
        out.append(QString::asprintf("LOAD%02d", i));
    return out;
}

void PrepareLoadSet(const QSqlDatabase& db, const QString& date)
{
    const std::optional<QDate> day = ParseDateText(date);
    if (!day)
        throw StoreError(QStringLiteral("날짜가 아닙니다: %1").arg(date));
    store::inTransaction(db, [&] {
        const QStringList levels = {QStringLiteral("VIP"), QStringLiteral("골드"), QStringLiteral("실버")};
        const QStringList customers = loadCustomers();
        for (int i = 0; i < customers.size(); ++i) {
            const QString name = QStringLiteral("부하%1").arg(i + 1);
            if (!store::scalar(db, QStringLiteral("SELECT 1 FROM Gomast WHERE Gono = ?"), {customers[i]}).isValid())
                store::exec(db,
                            QStringLiteral("INSERT INTO Gomast (Gono, gName, gNameCho, gLevel, Outpay, MiPay, BonusJanPay, "
                                           "Incount) VALUES (?, ?, ?, ?, 0, 0, 0, 0)"),
                            {customers[i], name, NameInitials(name), levels[i % levels.size()]});
        }
        store::exec(db, QStringLiteral("DELETE FROM SalesTmp"));
        for (const QString& code : loadProducts()) {
            if (store::scalar(db, QStringLiteral("SELECT 1 FROM Sangpum WHERE SangCode = ?"), {code}).isValid())
                continue;
            const QString name = QStringLiteral("부하상품 ") + code.right(2);
            store::exec(db,
                        QStringLiteral("INSERT INTO Sangpum (SangCode, BarCode, SangName, SangNameCho, InPay, Danga, Jaego) "
                                       "VALUES (?, '', ?, ?, 600, 1000, 0)"),
                        {code, name, NameInitials(name)});
            store::exec(db,
                        QStringLiteral("INSERT INTO SalesTmp (SangCode, BarCode, SangName, InPay, Danga, Su, SumPay) "
                                       "VALUES (?, '', ?, 600, 1000, ?, ?)"),
                        {code, name, kReceived, 600.0 * kReceived});
        }
        stock::ApplyEntryLines(db, stock::kReceipt, QStringLiteral("9999"), *day, QTime(9, 0));
        store::exec(db, QStringLiteral("DELETE FROM SalesTmp"));
    });
}

Counter::Counter(TDm& dm, quint32 seed) : dm_(dm), rng_(seed)
{
    QSqlQuery q = store::exec(dm.database, QStringLiteral("SELECT SangCode, SangName, Danga FROM Sangpum ORDER BY Num"));
    while (q.next())
        products_.append(q.value(0).toString());
    if (products_.isEmpty() || dm.DbGomast->isEmpty())
        throw StoreError(QStringLiteral("작업할 고객이나 상품이 없습니다."));
}

void Counter::runOne(const QString& date)
{
    dm_.DbGomast->moveTo(int(rng_.bounded(dm_.DbGomast->recordCount())));
    const int op = int(rng_.bounded(5));
    if (op == 4) {
        // Another counter may be reversing the same transaction at this moment.
        dm_.DbPay->refresh();
        if (dm_.DbPay->isEmpty())
            return;
        dm_.DbPay->moveTo(int(rng_.bounded(dm_.DbPay->recordCount())));
        ReverseTransaction(dm_, dm_.DbPay->currentKey(), level::Master);
        ++operations_;
        return;
    }
    const QString gono = dm_.DbGomast->text(QStringLiteral("Gono"));
    Sale sale{gono, date, {}, {}};
    const int lines = op == 2 ? 0 : 1 + int(rng_.bounded(3));
    for (int i = 0; i < lines; ++i) {
        const QString code = products_[int(rng_.bounded(products_.size()))];
        const int su = 1 + int(rng_.bounded(3));
        const double danga = 1000.0 + 10 * i;
        sale.lines.append({code, QString(""), QStringLiteral("부하상품"), 600, danga, double(su), 0, su * danga});
    }
    SaleFigures& f = sale.figures;
    for (const SaleLine& l : sale.lines)
        f.total += l.sumPay;
    f.cash = std::floor(double(rng_.bounded(int(f.total) + 1)));
    f.card = op == 1 ? 0 : std::floor(double(rng_.bounded(int(f.total - f.cash) + 1)));
    f.receivable = ReceivableRest(f.total, f.discount, f.card, f.points, f.cash);
    const double payment = 100.0 * (1 + rng_.bounded(20));
    switch (op) {
    case 0: CommitSale(dm_, sale); break;
    case 1: CommitReturn(dm_, sale); break;
    case 2: CommitReceivablePayment(dm_, {gono, date, payment, 0, 0, QStringLiteral("입금"), QString()}); break;
    default: {
        Gift gift{gono, date, {}, 10.0 * lines};
        for (const SaleLine& l : sale.lines)
            gift.lines.append({l.sangCode, l.sangName, l.sumPay});
        CommitGift(dm_, gift);
        break;
    }
    }
    ++operations_;
}

namespace {

QString number(const QVariant& v)
{
    return QString::number(v.toDouble(), 'f', 2);
}

} // namespace

QStringList CheckInvariants(const QSqlDatabase& db, const QStringList& products)
{
    QStringList breaks;
    // Points: earned minus used for sales and returns, the stored points of a payment (which
    // already count what it used), minus the points of a gift.
    QSqlQuery q = store::exec(db,
                              "SELECT g.Gono, COALESCE(g.MiPay,0), COALESCE(g.Outpay,0), COALESCE(g.BonusJanPay,0), "
                              "(SELECT COALESCE(SUM(MiPay),0) FROM Pay p WHERE p.Gono = g.Gono), "
                              "(SELECT COALESCE(SUM(SumPay),0) FROM Pay p WHERE p.Gono = g.Gono), "
                              "(SELECT COALESCE(SUM(CASE WHEN Gjong = '사은' THEN -COALESCE(UsePoint,0) "
                              "  WHEN Gjong = '입금' THEN COALESCE(BonusPoint,0) "
                              "  ELSE COALESCE(BonusPoint,0) - COALESCE(UsePoint,0) END),0) FROM Pay p WHERE p.Gono = g.Gono) "
                              "FROM Gomast g ORDER BY g.Gono");
    while (q.next()) {
        const QString gono = q.value(0).toString();
        const char* names[] = {"미수금액", "매출금액", "적립금액"};
        for (int i = 0; i < 3; ++i)
            if (std::abs(q.value(1 + i).toDouble() - q.value(4 + i).toDouble()) > 1e-6)
                breaks.append(QStringLiteral("고객 %1: %2 %3, 거래 내역으로는 %4")
                                  .arg(gono, QString::fromUtf8(names[i]), number(q.value(1 + i)), number(q.value(4 + i))));
    }
    for (const QString& code : products) {
        const QVariant jaego = store::scalar(db, "SELECT COALESCE(Jaego,0) FROM Sangpum WHERE SangCode = ?", {code});
        if (!jaego.isValid()) {
            breaks.append(QStringLiteral("상품 %1이(가) 없습니다").arg(code));
            continue;
        }
        const double moved = store::scalar(db,
                                           "SELECT COALESCE(SUM(CASE WHEN GJong = '매입' THEN Su ELSE -Su END),0) "
                                           "FROM SangInOut WHERE SangCode = ?",
                                           {code})
                                 .toDouble();
        const double sold =
            store::scalar(db, "SELECT COALESCE(SUM(Su),0) FROM Sales WHERE SangCode = ? AND Gjong IN ('판매','반품')", {code})
                .toDouble();
        if (std::abs(jaego.toDouble() - (moved - sold)) > 1e-6)
            breaks.append(QStringLiteral("상품 %1: 재고 %2, 입출고와 판매로는 %3")
                              .arg(code, number(jaego), QString::number(moved - sold, 'f', 2)));
    }
    const struct {
        const char* sql;
        const char* what;
    } counts[] = {
        {"SELECT COUNT(*) FROM Sales s WHERE NOT EXISTS (SELECT 1 FROM Pay p WHERE p.SalesCode = s.SalesCode)",
         "거래 없는 판매 내역 줄"},
        {"SELECT COUNT(*) FROM Pay WHERE Gjong IN ('판매','반품') AND NOT EXISTS "
         "(SELECT 1 FROM Sales s WHERE s.SalesCode = Pay.SalesCode)",
         "내역 줄 없는 판매·반품"},
        {"SELECT COUNT(*) - COUNT(DISTINCT SalesCode) FROM Pay", "두 번 쓰인 거래 코드"},
        {"SELECT COUNT(*) - COUNT(DISTINCT GDate) FROM SalesCode", "번호 행이 둘인 날"},
        {"SELECT COUNT(*) FROM Pay WHERE SalesCode <> '' AND CAST(SUBSTR(SalesCode, 9) AS INTEGER) > "
         "COALESCE((SELECT MAX(Cnt) FROM SalesCode c WHERE c.GDate = Pay.GDate), 0)",
         "그날 번호를 넘은 거래 코드"},
    };
    for (const auto& c : counts)
        if (const qlonglong n = store::scalar(db, QString::fromUtf8(c.sql)).toLongLong(); n != 0)
            breaks.append(QStringLiteral("%1 %2건").arg(QString::fromUtf8(c.what)).arg(n));
    return breaks;
}

} // namespace kelda::load
