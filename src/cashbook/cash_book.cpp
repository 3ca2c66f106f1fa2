#include "cashbook/cash_book.h"

#include "store/sql_dialect.h"
#include "store/sql_query.h"
#include "store/transaction.h"
#include "text/clock.h"
#include "text/text_utils.h"

#include <QSqlQuery>

#include <vector>

namespace kelda::cashbook {
namespace {

// How many entries pass between two progress reports.
constexpr int kProgressStep = 2000;

struct Entry {
    qlonglong num;
    double janpay;
    bool janpayNull;
    double delta;
};

} // namespace

bool RecalcBalances(const QSqlDatabase& db, const Progress& progress)
{
    Transaction tx(db);
    std::vector<Entry> entries;
    {
        QSqlQuery rows = store::exec(db, QStringLiteral("SELECT Num, Inpay, Outpay, Janpay FROM Account ORDER BY GDate, Num"));
        while (rows.next()) {
            const QVariant janpay = rows.value(3);
            entries.push_back({rows.value(0).toLongLong(), janpay.toDouble(), janpay.isNull(),
                               rows.value(1).toDouble() - rows.value(2).toDouble()});
        }
    }
    const int total = int(entries.size());
    if (progress && !progress(0, total))
        return false;
    QSqlQuery update(db);
    update.setForwardOnly(true);
    store::check(update, update.prepare(store::dialect(db, QStringLiteral("UPDATE Account SET Janpay = ? WHERE Num = ?"))));
    double balance = 0;
    for (int i = 0; i < total; ++i) {
        const Entry& e = entries[size_t(i)];
        balance += e.delta;
        // An entry that holds its balance already keeps it: the result is the same as writing
        // every row, and a balanced book is checked without being rewritten.
        if (e.janpayNull || e.janpay != balance) {
            update.bindValue(0, balance);
            update.bindValue(1, e.num);
            store::check(update, update.exec());
        }
        if (progress && (i + 1) % kProgressStep == 0 && !progress(i + 1, total))
            return false;
    }
    if (progress && total % kProgressStep != 0 && !progress(total, total))
        return false;
    tx.commit();
    return true;
}

bool DeleteEntry(const QSqlDatabase& db, qlonglong num, const Progress& progress)
{
    Transaction tx(db);
    QSqlQuery del = store::exec(db, QStringLiteral("DELETE FROM Account WHERE Num = ?"), {num});
    if (del.numRowsAffected() < 1)
        return false;
    if (!RecalcBalances(db, progress))
        return false;
    tx.commit();
    return true;
}

PeriodSums LoadPeriodSums(const QSqlDatabase& db, const QString& from, const QString& to)
{
    QSqlQuery q = store::exec(
        db, QStringLiteral("SELECT SUM(Inpay) AS Inpay, SUM(Outpay) AS OutPay FROM Account WHERE GDate >= ? AND GDate <= ?"),
        {from, to});
    PeriodSums sums;
    if (q.next()) {
        sums.income = q.value(0).toDouble();
        sums.expense = q.value(1).toDouble();
    }
    return sums;
}

PeriodSums DeletePeriod(const QSqlDatabase& db, const QString& from, const QString& to)
{
    if (!IsDateText(from) || !IsDateText(to))
        throw StoreError(kPeriodMessage);
    Transaction tx(db);
    const PeriodSums sums = LoadPeriodSums(db, from, to);
    store::exec(db, QStringLiteral("DELETE FROM Account WHERE GDate >= ? AND GDate <= ?"), {from, to});
    store::exec(db,
                QStringLiteral("INSERT INTO Account (GDate, GaejungCode, GaejungName, InOutText, Inpay, Outpay, Bigo) "
                               "VALUES (?, ?, ?, ?, ?, ?, '')"),
                {DateText(Today()), kCarryForwardCode, kCarryForwardName, from + u'~' + to, sums.income, sums.expense});
    tx.commit();
    return sums;
}

void OpenPeriodList(SqlQuery& query, const QString& from, const QString& to)
{
    query.close();
    query.setSql(QStringLiteral("SELECT Num, GDate, GaejungCode, GaejungName, InOutText, Inpay, Outpay, Janpay, Bigo "
                                "FROM Account WHERE (GDate >= :sDate) AND (GDate <= :eDate) ORDER BY GDate, Num"));
    query.clearParams();
    query.setParam(QStringLiteral(":sDate"), from);
    query.setParam(QStringLiteral(":eDate"), to);
    query.open();
    const QStringList& titles = PeriodListTitles();
    for (int i = 0; i < titles.size(); ++i)
        query.model()->setHeaderData(i, Qt::Horizontal, titles[i]);
}

const QStringList& PeriodListTitles()
{
    static const QStringList titles = {QStringLiteral("Num"),       QStringLiteral("월일"),      QStringLiteral("코드"),
                                       QStringLiteral("계정명"),    QStringLiteral("출납 내용"), QStringLiteral("수입 금액"),
                                       QStringLiteral("지출 금액"), QStringLiteral("잔 액"),     QStringLiteral("비고")};
    return titles;
}

QString NextGaejungCode(const QSqlDatabase& db)
{
    const QVariant highest =
        store::scalar(db, QStringLiteral("SELECT GaejungCode FROM GaeJung ORDER BY GaejungCode DESC, Num DESC LIMIT 1"));
    const int n = highest.isValid() ? highest.toString().trimmed().toInt() : 0;
    return QStringLiteral("%1").arg(n + 1, 4, 10, QLatin1Char('0'));
}

QString CodeSearchKey(const QString& text)
{
    bool ok = false;
    const qlonglong n = text.trimmed().toLongLong(&ok);
    if (!ok)
        return {};
    if (n < 0)
        return u'-' + QStringLiteral("%1").arg(-n, 4, 10, QLatin1Char('0'));
    return QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
}

QString NearestGaejungCode(const QSqlDatabase& db, const QString& key)
{
    // A null text would bind as NULL, which no code is above.
    const QString atLeast = key.isNull() ? QStringLiteral("") : key;
    const QVariant atOrAbove = store::scalar(
        db, QStringLiteral("SELECT GaejungCode FROM GaeJung WHERE GaejungCode >= ? ORDER BY GaejungCode, Num LIMIT 1"),
        {atLeast});
    if (atOrAbove.isValid())
        return atOrAbove.toString();
    return store::scalar(db, QStringLiteral("SELECT GaejungCode FROM GaeJung ORDER BY GaejungCode DESC, Num DESC LIMIT 1"))
        .toString();
}

} // namespace kelda::cashbook
