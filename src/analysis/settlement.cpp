/*
 * Turns sums over a period, or the present stock, into a table that is shown, saved and printed.
 * RunSettlementReport lays out an empty report for the kind, runs its statement and passes the
 * rows one by one to addSettlementRow, which keeps the totals up to date as it goes. Grid row 0
 * holds the titles, the stored rows follow and the totals come last; the model, the text file and
 * the printout read this grid through cellText, while the spreadsheet takes the stored numbers. A
 * SettlementCancel shared between threads can stop the reading, which then ends in
 * SettlementCancelled.
 */
#include "analysis/settlement.h"

#include "output/grid_export.h"
#include "platform/ini_file.h"
#include "platform/program_home.h"
#include "store/sql_dialect.h"
#include "store/sqlite_direct.h"
#include "text/cp949.h"
#include "text/format_float.h"

#include <QColor>
#include <QDir>
#include <QFont>
#include <QFile>
#include <QSaveFile>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThreadPool>

#include <sqlite3.h>
#include <xlsxwriter.h>

#ifdef KELDA_LIBPQ
#include <libpq-fe.h>
#endif

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <utility>

namespace kelda::analysis {

namespace {

// Ends with the table name, so a statement needs just its key column in front and the condition
// and grouping behind. S0 to S7 stand in the order of sumTitles(); the position is all that ties
// an amount to its title.
const QString kSums = QStringLiteral(
    "SUM(InSumPay) as S0, SUM(SumPay) as S1, SUM(DcPay) as S2, SUM(CashPay) as S3, SUM(CreditPay) as S4,"
    "SUM(MiPay) as S5, SUM(UsePoint) as S6, SUM(NetPay) as S7 from Pay");
// Both ends belong to the period. The two names are bound by bindPeriod and by readRowsDirect, so
// renaming one here means renaming it there.
const QString kPeriod = QStringLiteral(" where Gdate >= :sDate and Gdate <= :eDate");

// The titles of S0 to S7 of the summing statements, in that order.
const QStringList& sumTitles()
{
    static const QStringList titles = {
        QStringLiteral("매입합계"), QStringLiteral("매출합계"), QStringLiteral("할인합계"), QStringLiteral("현금합계"),
        QStringLiteral("카드합계"), QStringLiteral("미수합계"), QStringLiteral("적립사용"), QStringLiteral("수익금액"),
    };
    return titles;
}

// Called before any switch over the kind, because those switches treat every unlisted value as the
// stock report.
void checkKind(int kind)
{
    if (kind < 0 || kind >= kSettlementKinds)
        throw std::out_of_range("settlement kind");
}

// The grid's ",0" (separators, no decimals) as FormatFloat gives it, without reading the
// format again for each of the many cells of a long report.
QString amountText(double v)
{
    // Below 1e15 a rounded value fits a long long with room to spare; NaN, infinities and larger
    // amounts would not convert reliably and take the general way.
    if (!std::isfinite(v) || std::fabs(v) >= 1e15)
        return FormatFloat(QStringLiteral(",0"), v);
    // Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3. shownAmount must round alike,
    // or the totals no longer match the cells.
    const long long n = std::llround(v);
    if (n == 0)
        return FormatFloat(QStringLiteral(",0"), v); // keeps whatever sign rule it has for -0.4
    // The longest result is 16 digits, five commas and a minus sign, 22 characters in all. It is
    // filled from the end backwards.
    char buf[32];
    char* end = buf + sizeof buf;
    char* p = end;
    // Negating as unsigned gives the magnitude without a signed overflow.
    unsigned long long u = n < 0 ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
    int digits = 0;
    do {
        // A comma goes in before the fourth, seventh and further digits counted from the right:
        // 1234567 gets one after 567 and one after 234, giving 1,234,567.
        if (digits > 0 && digits % 3 == 0)
            *--p = ',';
        *--p = char('0' + u % 10);
        u /= 10;
        ++digits;
    } while (u);
    if (n < 0)
        *--p = '-';
    return QString::fromLatin1(p, end - p);
}

// An amount as its cell shows it: whole won, half a won away from zero, as amountText rounds.
double shownAmount(double v)
{
    // Uses the limit of amountText; a value beyond it, or one that is not finite, enters the total
    // unchanged.
    return std::isfinite(v) && std::fabs(v) < 1e15 ? std::round(v) : v;
}

// Alpha first, then red, green and blue, as QColor::fromRgba reads them; the spreadsheet masks the
// alpha off.
constexpr unsigned int kRed = 0xffff0000;
constexpr unsigned int kYellow = 0xffffff00;

} // namespace

// Indexed by kind: emptySettlementReport takes the title of the report from here, so the order
// must follow the kind values.
const QStringList& settlementReportNames()
{
    static const QStringList names = {
        QStringLiteral("기간 일별 매출 현황"), QStringLiteral("기간 월별 매출 현황"),
        QStringLiteral("기간 요일별 매출 현황"), QStringLiteral("기간 고객별 매출 현황"),
        QStringLiteral("기간 상품별 매출 현황"), QStringLiteral("현재 재고 자산 합계"),
    };
    return names;
}

// The select list is a contract with the readers, which go by position: first the key columns, as
// many as keyColumns says, then the amounts, then any text counted by trailingTexts. A column
// added here must be added to emptySettlementReport too.
QString settlementSql(int kind)
{
    checkKind(kind);
    // The grouped kinds list their groups in the order of the group value as text; the order
    // is written out because an engine need not return groups sorted.
    switch (kind) {
    case kDaily:
        return "Select Gdate, " + kSums + kPeriod + "  Group by Gdate  Order by Gdate";
    case kMonthly:
        return "Select Gmonth, " + kSums + kPeriod + "  Group by Gmonth  Order by Gmonth";
    case kWeekday:
        return "Select GWeek, " + kSums + kPeriod + "  Group by GWeek  Order by GWeek";
    // Customers come by rising sales, equal sales by customer number. The join is an inner one, so
    // payments whose customer number is not in Gomast do not appear.
    case kPerCustomer:
        return QStringLiteral(
            "Select P.Gono, G.gName, SUM(P.InSumPay) as S0, SUM(P.SumPay) as S1, SUM(P.DcPay) as S2,"
            "SUM(P.CashPay) as S3, SUM(P.CreditPay) as S4,SUM(P.MiPay) as S5, SUM(P.UsePoint) as S6, "
            "SUM(P.NetPay) as S7 from Pay P, Gomast G"
            " where P.Gdate >= :sDate and P.Gdate <= :eDate"
            "  and (P.Gono = G.Gono)  Group by P.Gono, G.gName  Order By S1, P.Gono");
    // S1 to S4 mean something else here than in kSums: quantity, purchase, sales and discount. The
    // fifth amount of the grid, the profit, is not selected but worked out in addSettlementRow.
    case kPerProduct:
        return QStringLiteral("Select SangCode, Barcode, SangName, SUM(Su) as S1, SUM(InPay * Su) as S2, "
                              "SUM(SumPay) as S3, SUM(DcPay) as S4 from Sales")
               + kPeriod + QStringLiteral("  Group by SangCode, Barcode, SangName  Order by SangCode, Barcode, SangName");
    default:
        // The supplier last: it is not a column of the grid, only what the chart groups by.
        return QStringLiteral("Select SangCode, Barcode, SangName, InPay, Jaego, (Inpay * Jaego) as S1, ComCode"
                              " from Sangpum Order by Num");
    }
}

// Fixes the columns, the number of keys and which amounts are totalled, before any row is read.
// addSettlementRow and the readers rely on this layout, so a report has to start here.
SettlementReport emptySettlementReport(int kind)
{
    checkKind(kind);
    SettlementReport r;
    r.kind = kind;
    r.title = settlementReportNames()[kind];
    const QString code = QStringLiteral("코드"), barcode = QStringLiteral("바코드"), name = QStringLiteral("상품명");
    switch (kind) {
    case kDaily:
    case kMonthly:
    case kWeekday: {
        // Indexed by the kind itself, which works because the day, month and weekday kinds are 0,
        // 1 and 2.
        static const QStringList keys = {QStringLiteral("월일"), QStringLiteral("연월"), QStringLiteral("요일")};
        r.columns = QStringList{keys[kind]} + sumTitles();
        r.keyColumns = 1;
        break;
    }
    case kPerCustomer:
        r.columns = QStringList{QStringLiteral("고객번호"), QStringLiteral("고객성명")} + sumTitles();
        r.keyColumns = 2;
        // The label of the totals row covers both the customer number and the name.
        r.totalsSpan = 2;
        break;
    case kPerProduct:
        r.columns = {code, barcode, name, QStringLiteral("판매수량"), QStringLiteral("매입금액"),
                     QStringLiteral("판매금액"), QStringLiteral("할인금액"), QStringLiteral("수익금액")};
        r.keyColumns = 3;
        r.totalsSpan = 3;
        r.totalsLabel = false;
        break;
    default:
        r.columns = {code, barcode, name, QStringLiteral("입고단가"), QStringLiteral("재고수량"), QStringLiteral("자산금액")};
        r.keyColumns = 3;
        // Reaches past the three keys over price and quantity, which have no total, so just the
        // value stands on its own in the totals row.
        r.totalsSpan = 5;
        r.totalsLabel = false;
        break;
    }
    // Sales by product have 8 - 3 = 5 amounts and leave out the first; the stock has 6 - 3 = 3 and
    // totals the last.
    const int values = r.columnCount() - r.keyColumns;
    for (int i = 0; i < values; ++i) {
        bool totalled = true;
        if (kind == kPerProduct)
            totalled = i != 0; // not the quantity
        else if (kind == kStockValue)
            totalled = i == values - 1; // only the value
        // An empty optional marks a column that is not totalled and stays blank; 0.0 is a real
        // total and shows as a number even when no row arrives.
        r.totals.append(totalled ? std::optional<double>(0.0) : std::nullopt);
    }
    return r;
}

// Takes the amounts in the order selected and stores them unrounded; just the totals use the
// rounded figures. Two rows of 100.5 therefore add up to 202, as their cells show 101 each.
void addSettlementRow(SettlementReport& report, QStringList keys, QList<double> selected, QString supplier)
{
    SettlementRow row;
    row.keys = std::move(keys);
    row.values = std::move(selected);
    row.supplier = std::move(supplier);
    // The four selected amounts are quantity, purchase, sales and discount: sales 1000, purchase
    // 700 and discount 50 give a profit of 250. It is appended before the totals loop so that it
    // is totalled as well.
    if (report.kind == kPerProduct && row.values.size() == 4)
        row.values.append(row.values[2] - row.values[1] - row.values[3]); // sales − purchase − discount
    // The totals row adds up the cells as they are shown, so that every column foots even where
    // stored amounts hold fractions of a won.
    for (int i = 0; i < row.values.size() && i < report.totals.size(); ++i)
        if (report.totals[i])
            *report.totals[i] += shownAmount(row.values[i]);
    report.rows.append(std::move(row));
}

// The single source of displayed text for the grid, the text file and the printout. A position
// outside the grid gives an empty text instead of failing.
QString SettlementReport::cellText(int gridRow, int column) const
{
    if (column < 0 || column >= columnCount() || gridRow < 0 || gridRow >= gridRowCount())
        return {};
    if (gridRow == 0)
        return columns[column];
    if (isTotalsRow(gridRow)) {
        if (column < keyColumns)
            return column == 0 && totalsLabel ? QStringLiteral("총계") : QString();
        // value() gives an empty optional for a position past the end, so a column without a total
        // and one without an entry both come out blank.
        const std::optional<double>& t = totals.value(column - keyColumns);
        return t ? amountText(*t) : QString();
    }
    const SettlementRow& row = rows[gridRow - 1];
    if (column < keyColumns)
        return row.keys.value(column);
    const int i = column - keyColumns;
    return i < row.values.size() ? amountText(row.values[i]) : QString();
}

// Titles and totals are centred; in the rows between, keys stand left and amounts right.
int SettlementReport::cellAlignment(int gridRow, int column) const
{
    if (gridRow == 0 || isTotalsRow(gridRow))
        return Qt::AlignHCenter | Qt::AlignVCenter;
    return (column < keyColumns ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter;
}

namespace {

// A long report is thousands of small blocks: the one the grid no longer shows is given back on
// a pool thread, not on the one the user waits on.
void releaseElsewhere(SettlementReport&& report)
{
    if (report.rows.size() < 1000)
        return; // given back here, as it goes out of scope
    QThreadPool::globalInstance()->start([old = std::move(report)]() mutable { old = SettlementReport(); });
}

} // namespace

// The report and the flag are both exchanged before endResetModel, because views ask for the new
// size and cells as soon as the reset ends. The old report is let go afterwards, when nothing
// reads it any more.
void SettlementModel::setReport(SettlementReport report)
{
    beginResetModel();
    SettlementReport old = std::exchange(report_, std::move(report));
    has_ = true;
    endResetModel();
    releaseElsewhere(std::move(old));
}

void SettlementModel::clear()
{
    beginResetModel();
    SettlementReport old = std::exchange(report_, SettlementReport());
    // The flag tells no report at all from a report without rows, which still has its titles and
    // its totals row.
    has_ = false;
    endResetModel();
    releaseElsewhere(std::move(old));
}

int SettlementModel::rowCount(const QModelIndex& parent) const
{
    // Cells have no children: Qt expects a table to answer 0 under a valid parent.
    return parent.isValid() || !has_ ? 0 : report_.gridRowCount();
}

int SettlementModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !has_ ? 0 : report_.columnCount();
}

QVariant SettlementModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !has_)
        return {};
    const int r = index.row(), c = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return report_.cellText(r, c);
    case Qt::TextAlignmentRole:
        return report_.cellAlignment(r, c);
    case Qt::ForegroundRole:
        // An invalid variant leaves the colour of ordinary rows to the view.
        return report_.isTotalsRow(r) ? QVariant(QColor::fromRgba(kRed)) : QVariant();
    case Qt::BackgroundRole:
        return report_.isTotalsRow(r) ? QVariant(QColor::fromRgba(kYellow)) : QVariant();
    case Qt::FontRole:
        if (r == 0) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    default:
        return {};
    }
}

// ---- running -------------------------------------------------------------------------------

namespace {

#ifdef KELDA_LIBPQ
// Gives nullptr for another engine or an unknown handle type; SettlementCancel then has no server
// request to send and works through its flag alone.
PGconn* serverHandleOf(const QSqlDatabase& db)
{
    if (store::engineOf(db) != store::Engine::Postgres || !db.driver())
        return nullptr;
    // The variant holds the pointer itself, so its data is the address of a PGconn*, hence the
    // extra dereference below.
    const QVariant v = db.driver()->handle();
    // Qt names the type after the struct behind libpq's typedef.
    if (v.isValid() && (qstrcmp(v.typeName(), "pg_conn*") == 0 || qstrcmp(v.typeName(), "PGconn*") == 0))
        return *static_cast<PGconn* const*>(v.constData());
    return nullptr;
}
#endif

// Text columns after the amounts that the grid does not show: the stock's supplier code.
int trailingTexts(int kind)
{
    return kind == kStockValue ? 1 : 0;
}

void bindPeriod(QSqlQuery& q, int kind, const QString& sDate, const QString& eDate)
{
    // The stock statement has neither placeholder: it shows the stock as it is now, whatever
    // period was given.
    if (kind == kStockValue)
        return;
    q.bindValue(QStringLiteral(":sDate"), sDate);
    q.bindValue(QStringLiteral(":eDate"), eDate);
}

#ifdef KELDA_SQLITE_DIRECT
// The rows straight from SQLite: a long report is mostly rows, and going through Qt's driver
// costs a variant per cell on top of the statement itself.
void readRowsDirect(sqlite3* handle, SettlementReport& report, const QString& sDate, const QString& eDate,
                    const std::function<bool()>& stopped)
{
    // Passed on without store::dialect, since this path runs on SQLite alone.
    const QByteArray sql = settlementSql(report.kind).toUtf8();
    sqlite3_stmt* stmt = nullptr;
    const auto fail = [&] { throw StoreError(QString::fromUtf8(sqlite3_errmsg(handle)), QString::number(sqlite3_extended_errcode(handle))); };
    if (sqlite3_prepare_v2(handle, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK)
        fail();
    // Finalizes the statement on every way out from here, including the exceptions for a cancel or
    // an error.
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> finalize(stmt, sqlite3_finalize);
    // Bound with SQLITE_STATIC, so SQLite keeps pointers into these arrays; they must stay alive
    // and unchanged until the last step.
    const QByteArray from = sDate.toUtf8(), to = eDate.toUtf8();
    for (const auto& [name, value] : {std::pair{":sDate", &from}, std::pair{":eDate", &to}})
        if (const int i = sqlite3_bind_parameter_index(stmt, name))
            sqlite3_bind_text(stmt, i, value->constData(), int(value->size()), SQLITE_STATIC);
    const int keys = report.keyColumns;
    // The stock selects seven columns, of which six are shown: three keys and three amounts. The
    // seventh is the supplier, found at index 6.
    const int columns = sqlite3_column_count(stmt) - trailingTexts(report.kind);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        if (stopped())
            throw SettlementCancelled();
        QStringList keyTexts;
        keyTexts.reserve(keys);
        for (int c = 0; c < keys; ++c) {
            // The text is fetched before its byte count, so that the count belongs to the UTF-8
            // form. NULL becomes an empty text.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
            keyTexts.append(text ? QString::fromUtf8(text, sqlite3_column_bytes(stmt, c)) : QString());
        }
        QList<double> values;
        values.reserve(columns - keys + 1); // room for a worked-out column
        // NULL reads as 0.0, so a sum over nothing but NULLs shows as zero.
        for (int c = keys; c < columns; ++c)
            values.append(sqlite3_column_double(stmt, c));
        QString supplier;
        if (trailingTexts(report.kind)) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, columns));
            supplier = text ? QString::fromUtf8(text, sqlite3_column_bytes(stmt, columns)) : QString();
        }
        addSettlementRow(report, std::move(keyTexts), std::move(values), std::move(supplier));
    }
    // Asked before the result code: an interrupted step also ends the loop with an error, and that
    // has to come out as a cancel and not as a StoreError.
    if (stopped())
        throw SettlementCancelled();
    if (rc != SQLITE_DONE)
        fail();
}
#endif

// The way through Qt, for engines that readRowsDirect does not serve. Both readers must hand
// addSettlementRow the same keys, amounts and supplier.
void readRows(const QSqlDatabase& db, SettlementReport& report, const QString& sDate, const QString& eDate,
              const std::function<bool()>& stopped)
{
    QSqlQuery q(db);
    // Has to be set before exec(). Rows are read once from front to back, so the driver need not
    // keep those already passed.
    q.setForwardOnly(true);
    store::check(q, q.prepare(store::dialect(db, settlementSql(report.kind))));
    bindPeriod(q, report.kind, sDate, eDate);
    const bool ok = q.exec();
    // A cancel makes exec() fail as well, so the flag is looked at before the error is.
    if (stopped())
        throw SettlementCancelled();
    store::check(q, ok);
    const int keys = report.keyColumns;
    const int columns = q.record().count() - trailingTexts(report.kind);
    while (q.next()) {
        if (stopped())
            throw SettlementCancelled();
        QStringList keyTexts;
        keyTexts.reserve(keys);
        for (int c = 0; c < keys; ++c)
            keyTexts.append(q.value(c).toString());
        QList<double> values;
        values.reserve(columns - keys + 1); // room for a worked-out column
        for (int c = keys; c < columns; ++c)
            values.append(q.value(c).toDouble());
        addSettlementRow(report, std::move(keyTexts), std::move(values),
                         trailingTexts(report.kind) ? q.value(columns).toString() : QString());
    }
    // next() gives false at the end, on an error and after a cancel alike; the cancel is told
    // apart first, then the error.
    if (stopped())
        throw SettlementCancelled();
    if (q.lastError().isValid())
        throw StoreError(q.lastError().text());
}

} // namespace

SettlementCancel::~SettlementCancel()
{
    detach();
}

// May be called from another thread than the one running the report. The flag is raised before the
// lock is taken: either the handle is already there and gets interrupted, or the run finds the
// flag once it has attached.
void SettlementCancel::cancel()
{
    cancelled_ = true;
    std::lock_guard lock(mutex_);
    if (handle_)
        sqlite3_interrupt(handle_);
#ifdef KELDA_LIBPQ
    // The server is asked to stop the statement; the report then ends with its error, which
    // the flag above turns into a cancel.
    if (server_) {
        char why[256];
        // Sent while the mutex is held, so detach() has to wait and cannot free the cancel object
        // in the middle of the request.
        PQcancel(server_, why, int(sizeof why));
    }
#endif
}

// True between attach() and detach() on any engine, even when neither handle could be had.
bool SettlementCancel::isAttached()
{
    std::lock_guard lock(mutex_);
    return attached_;
}

void SettlementCancel::attach(const QSqlDatabase& db)
{
    std::lock_guard lock(mutex_);
    attached_ = true;
    handle_ = store::sqliteHandle(db);
    // Catches a cancel that came before there was a handle to interrupt.
    if (handle_ && cancelled_)
        sqlite3_interrupt(handle_);
#ifdef KELDA_LIBPQ
    // Taken here, on the connection's own thread; cancel() may then use it from any thread.
    if (PGconn* conn = serverHandleOf(db))
        server_ = PQgetCancel(conn);
#endif
}

// Drops the handles so that a later cancel() no longer reaches the connection. The cancelled flag
// stays as it is. Calling it twice does no harm, which matters because both the end of a run and
// the destructor do so.
void SettlementCancel::detach()
{
    std::lock_guard lock(mutex_);
    attached_ = false;
    handle_ = nullptr;
#ifdef KELDA_LIBPQ
    if (server_)
        PQfreeCancel(server_);
    server_ = nullptr;
#endif
}

// A wrong kind throws before the database is touched. Rows collected before an error or a cancel
// are lost with the local report; the caller gets a whole report or an exception.
SettlementReport RunSettlementReport(const QSqlDatabase& db, int kind, const QString& sDate, const QString& eDate,
                                     SettlementCancel* cancel)
{
    SettlementReport report = emptySettlementReport(kind);
    // Set up before attach(), so the handles are dropped on every return and every exception after
    // this point. A null cancel is allowed and means that the run cannot be stopped.
    struct Attach {
        SettlementCancel* c;
        ~Attach()
        {
            if (c)
                c->detach();
        }
    } attached{cancel};
    if (cancel)
        cancel->attach(db);
    const std::function<bool()> stopped = [cancel] { return cancel && cancel->isCancelled(); };
    if (stopped())
        throw SettlementCancelled();
    // A null text would bind as NULL and match nothing without saying why: blank instead.
    const QString from = sDate.isNull() ? QStringLiteral("") : sDate;
    const QString to = eDate.isNull() ? QStringLiteral("") : eDate;
#ifdef KELDA_SQLITE_DIRECT
    // Without an SQLite handle, as with another engine, the run goes on to readRows below.
    if (sqlite3* handle = store::sqliteHandle(db)) {
        readRowsDirect(handle, report, from, to, stopped);
        return report;
    }
#endif
    readRows(db, report, from, to, stopped);
    return report;
}

// ---- files ---------------------------------------------------------------------------------

namespace {

// Does not return: callers go straight on after it, relying on the exception. The reason, if there
// is one, follows on a line of its own.
void failSave(const QString& path, const QString& why = {})
{
    QString m = QStringLiteral("파일을 저장할 수 없습니다: %1").arg(QDir::toNativeSeparators(path));
    if (!why.isEmpty())
        m += QStringLiteral("\r") + why;
    throw ExportError(m);
}

void writeWhole(const QString& path, const QByteArray& bytes)
{
    // Writes to a temporary file that takes the place of the target at commit(), so a failure
    // leaves an existing file as it was. A failed write() is remembered and makes commit() fail,
    // which is why its result is not looked at here.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        failSave(path, file.errorString());
    file.write(bytes);
    if (!file.commit())
        failSave(path, file.errorString());
}

} // namespace

QString settlementTextFileName(const QString& chosen)
{
    // Added to whatever was chosen: june becomes june.TXT.
    return chosen + QStringLiteral(".TXT");
}

void saveSettlementText(const SettlementReport& report, const QString& path)
{
    QString text;
    for (int r = 0; r < report.gridRowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < report.columnCount(); ++c)
            cells.append(report.cellText(r, c));
        text += cells.join(QLatin1Char('\t')) + QStringLiteral("\r\n");
    }
    // The three leading bytes are the UTF-8 byte order mark, by which spreadsheet programs and
    // editors recognise the Korean text.
    writeWhole(path, QByteArray("\xEF\xBB\xBF") + text.toUtf8());
}

void saveSettlementSpreadsheet(const SettlementReport& report, const QString& path)
{
    // The library writes to a path of its own choosing of time, so the workbook is made here and
    // copied to the target when complete. The folder goes with this object and must outlive the
    // reading at the end.
    QTemporaryDir tmp;
    if (!tmp.isValid())
        throw ExportError(QStringLiteral("임시 폴더를 만들 수 없습니다."));
    const QByteArray tmpPath = QFile::encodeName(tmp.filePath(QStringLiteral("report.xlsx")));
    // Checked before the workbook exists, so nothing has to be closed when it throws.
    if (report.gridRowCount() >= int(LXW_ROW_MAX))
        throw ExportError(QStringLiteral("행이 너무 많아 엑셀 파일로 저장할 수 없습니다."));
    lxw_workbook* book = workbook_new(tmpPath.constData());
    if (!book)
        failSave(path);
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Sheet1");
    auto format = [&](bool number, bool totals, bool bold, lxw_format_alignments align) {
        lxw_format* f = workbook_add_format(book);
        if (number)
            format_set_num_format(f, "#,##0");
        if (totals) {
            // The library takes colours without alpha: 0xffff0000 becomes 0xff0000.
            format_set_font_color(f, kRed & 0xffffff);
            format_set_bg_color(f, kYellow & 0xffffff);
        }
        if (bold)
            format_set_bold(f);
        // Horizontal and vertical alignment are kept apart, so the second call does not undo the
        // first.
        format_set_align(f, align);
        format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
        return f;
    };
    lxw_format* title = format(false, false, true, LXW_ALIGN_CENTER);
    lxw_format* key = format(false, false, false, LXW_ALIGN_LEFT);
    lxw_format* amount = format(true, false, false, LXW_ALIGN_RIGHT);
    lxw_format* totalsText = format(false, true, false, LXW_ALIGN_CENTER);
    lxw_format* totalsAmount = format(true, true, false, LXW_ALIGN_CENTER);

    for (int c = 0; c < report.columnCount(); ++c) {
        // A Hangul syllable takes two bytes in CP949 and about two digit widths on screen, so the
        // byte count serves as the column width. The title 코드 counts 4 and gives a width of 6.
        int width = cp949::byteLength(report.columns[c]);
        // Looks at no more than the first 199 rows below the titles, to keep long reports quick.
        for (int r = 1; r < std::min(report.gridRowCount(), 200); ++r)
            width = std::max(width, int(cp949::byteLength(report.cellText(r, c))));
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), std::clamp(width + 2, 6, 60), nullptr);
        worksheet_write_string(sheet, 0, lxw_col_t(c), report.columns[c].toUtf8().constData(), title);
    }
    for (int i = 0; i < report.rows.size(); ++i) {
        const SettlementRow& row = report.rows[i];
        const lxw_row_t r = lxw_row_t(i + 1);
        for (int c = 0; c < row.keys.size(); ++c)
            worksheet_write_string(sheet, r, lxw_col_t(c), row.keys[c].toUtf8().constData(), key);
        // The stored value goes in with its fractions and the format rounds the display. A sum
        // formed in the sheet can thus differ a little from the totals row, which adds rounded
        // amounts.
        for (int v = 0; v < row.values.size(); ++v)
            worksheet_write_number(sheet, r, lxw_col_t(report.keyColumns + v), row.values[v], amount);
    }
    const lxw_row_t last = lxw_row_t(report.gridRowCount() - 1);
    const QByteArray label = report.totalsLabel ? QByteArray("총계") : QByteArray();
    // The library refuses to merge a single cell, so a span of one is written as plain text.
    if (report.totalsSpan > 1)
        worksheet_merge_range(sheet, last, 0, last, lxw_col_t(report.totalsSpan - 1), label.constData(), totalsText);
    else
        worksheet_write_string(sheet, last, 0, label.constData(), totalsText);
    for (int c = report.totalsSpan; c < report.columnCount(); ++c) {
        const int v = c - report.keyColumns;
        // A column that still belongs to the keys gives a negative index and counts as having no
        // total; it gets a blank cell below that keeps the yellow ground.
        const std::optional<double> t = v >= 0 ? report.totals.value(v) : std::nullopt;
        if (t)
            worksheet_write_number(sheet, last, lxw_col_t(c), *t, totalsAmount);
        else
            worksheet_write_blank(sheet, last, lxw_col_t(c), totalsText);
    }
    // Closing is what writes the file, and it also frees the workbook with its sheet and formats;
    // none of them may be used after this.
    const lxw_error err = workbook_close(book);
    if (err != LXW_NO_ERROR)
        failSave(path, QString::fromUtf8(lxw_strerror(err)));
    QFile made(QFile::decodeName(tmpPath));
    if (!made.open(QIODevice::ReadOnly))
        failSave(path);
    writeWhole(path, made.readAll());
}

// ---- printout ------------------------------------------------------------------------------

namespace {
const QString kPrintSection = QStringLiteral("PayAnalyzePrint");

IniFile settingsFile()
{
    return IniFile(homeFile(QStringLiteral("Kelda.ini")));
}

// The default goes through the same tenths: 12.5 is handed over as 125 and comes back as 12.5. The
// font size in points is kept this way as well.
double readMm(const IniFile& ini, const char* key, double def)
{
    // Kept in tenths of a millimetre: INI values are whole numbers.
    return ini.readInteger(kPrintSection, QString::fromLatin1(key), int(def * 10 + 0.5)) / 10.0;
}
} // namespace

SettlementPrintSettings loadSettlementPrintSettings()
{
    const IniFile ini = settingsFile();
    // The fresh settings supply the defaults, so a key absent from the file keeps its initial
    // value.
    SettlementPrintSettings s;
    s.landscape = ini.readBool(kPrintSection, QStringLiteral("Landscape"), s.landscape);
    s.marginLeftMm = readMm(ini, "MarginLeft", s.marginLeftMm);
    s.marginTopMm = readMm(ini, "MarginTop", s.marginTopMm);
    s.marginRightMm = readMm(ini, "MarginRight", s.marginRightMm);
    s.marginBottomMm = readMm(ini, "MarginBottom", s.marginBottomMm);
    s.titleSpacingMm = readMm(ini, "TitleSpacing", s.titleSpacingMm);
    s.headerMm = readMm(ini, "HeaderSize", s.headerMm);
    s.fontPointSize = readMm(ini, "FontSize", s.fontPointSize);
    s.borders = ini.readBool(kPrintSection, QStringLiteral("Borders"), s.borders);
    s.dateTime = ini.readBool(kPrintSection, QStringLiteral("DateTime"), s.dateTime);
    s.title = ini.readBool(kPrintSection, QStringLiteral("Title"), s.title);
    return s;
}

void saveSettlementPrintSettings(const SettlementPrintSettings& s)
{
    IniFile ini = settingsFile();
    // The counterpart of readMm: 9.96 is stored as 100 and read back as 10.0. Key names and the
    // factor must agree with loadSettlementPrintSettings.
    auto mm = [&](const char* key, double v) { ini.writeInteger(kPrintSection, QString::fromLatin1(key), int(v * 10 + 0.5)); };
    ini.writeBool(kPrintSection, QStringLiteral("Landscape"), s.landscape);
    mm("MarginLeft", s.marginLeftMm);
    mm("MarginTop", s.marginTopMm);
    mm("MarginRight", s.marginRightMm);
    mm("MarginBottom", s.marginBottomMm);
    mm("TitleSpacing", s.titleSpacingMm);
    mm("HeaderSize", s.headerMm);
    mm("FontSize", s.fontPointSize);
    ini.writeBool(kPrintSection, QStringLiteral("Borders"), s.borders);
    ini.writeBool(kPrintSection, QStringLiteral("DateTime"), s.dateTime);
    ini.writeBool(kPrintSection, QStringLiteral("Title"), s.title);
}

print::Document layoutSettlementReport(const SettlementReport& report, const SettlementPrintSettings& s, QSizeF paperMm)
{
    // Turns the paper just when it is upright, so a size already given as landscape is not turned
    // back.
    if (s.landscape && paperMm.width() < paperMm.height())
        paperMm.transpose();
    print::Document doc;
    doc.paperMm = paperMm;
    print::Font font;
    font.pointSize = s.fontPointSize;
    print::Font titleFont = font;
    titleFont.pointSize = s.fontPointSize + 5;
    titleFont.bold = true;

    const double left = s.marginLeftMm, right = paperMm.width() - s.marginRightMm;
    const double bottom = paperMm.height() - s.marginBottomMm;
    const double rowH = print::lineHeightMm(font) + 1.6;
    const double pad = 1.2;

    // Columns as wide as their widest text, scaled down together when the page is narrower.
    QList<double> widths;
    for (int c = 0; c < report.columnCount(); ++c) {
        double w = 0;
        for (int r = 0; r < report.gridRowCount(); ++r) {
            if (report.isTotalsRow(r) && c < report.totalsSpan)
                continue; // the merged cell spreads over the columns it covers
            w = std::max(w, print::textWidthMm(font, report.cellText(r, c)));
        }
        // A little slack: the printer's glyphs may come out a hair wider than measured.
        widths.append(w + 2 * pad + 1.0);
    }
    double total = 0;
    for (double w : widths)
        total += w;
    // With 240 mm of columns on 180 mm of room the scale is 0.75. Narrow tables are not stretched,
    // and the font keeps its size.
    const double scale = total > right - left ? (right - left) / total : 1.0;
    // Holds one edge more than there are columns: column c reaches from xs[c] to xs[c + 1].
    QList<double> xs{left};
    for (double& w : widths) {
        w *= scale;
        xs.append(xs.back() + w);
    }

    const double footerH = rowH;
    // Gives the page with its title and footer drawn, together with the height at which the first
    // row starts.
    auto newPage = [&](int number) {
        print::Page page;
        double y = s.marginTopMm;
        if (s.title) {
            // The title stands in the header area with its spacing below it.
            const double titleH = std::max(s.headerMm, print::lineHeightMm(titleFont));
            page.ops.append(print::text(QRectF(left, y, right - left, titleH), report.title, titleFont, Qt::AlignCenter));
            y += titleH + s.titleSpacingMm;
        }
        page.ops.append(print::text(QRectF(left, bottom - footerH, right - left, footerH), QString::number(number), font,
                                    Qt::AlignCenter));
        if (s.dateTime && !s.dateTimeText.isEmpty())
            page.ops.append(print::text(QRectF(left, bottom - footerH, (right - left) / 2, footerH), s.dateTimeText, font));
        return std::make_pair(page, y);
    };
    auto drawRow = [&](print::Page& page, int r, double y) {
        const bool totals = report.isTotalsRow(r);
        const double rowRight = xs.back();
        if (totals) {
            // Appended before the texts and lines of the row, so that they are drawn over the
            // ground and not hidden by it.
            print::DrawOp fill = print::fillRect(QRectF(left, y, rowRight - left, rowH));
            fill.color = kYellow;
            page.ops.append(fill);
        }
        for (int c = 0; c < report.columnCount(); ++c) {
            double x0 = xs[c], x1 = xs[c + 1];
            // The first column draws the label across the whole span, up to the edge
            // xs[totalsSpan]; the other covered columns draw nothing.
            if (totals && c < report.totalsSpan) {
                if (c > 0)
                    continue;
                x1 = xs[report.totalsSpan];
            }
            print::DrawOp t = print::text(QRectF(x0 + pad, y, x1 - x0 - 2 * pad, rowH), report.cellText(r, c), font,
                                          report.cellAlignment(r, c));
            if (totals)
                t.color = kRed;
            page.ops.append(t);
            // Separates columns but leaves the merged cell undivided; the outer left edge is drawn
            // with the frame below.
            if (s.borders && c > 0 && !(totals && c < report.totalsSpan))
                page.ops.append(print::line(x0, y, x0, y + rowH));
        }
        if (s.borders) {
            page.ops.append(print::line(left, y, rowRight, y));
            page.ops.append(print::line(left, y + rowH, rowRight, y + rowH));
            page.ops.append(print::line(left, y, left, y + rowH));
            page.ops.append(print::line(rowRight, y, rowRight, y + rowH));
        }
    };

    int number = 1;
    auto [page, y] = newPage(number);
    drawRow(page, 0, y);
    y += rowH;
    for (int r = 1; r < report.gridRowCount(); ++r) {
        // Leaves 1 mm above the footer. Without a title the first row starts one row height below
        // the margin, so the second test keeps a very short page from breaking before it holds a
        // row.
        if (y + rowH > bottom - footerH - 1 && y > s.marginTopMm + rowH * 2) {
            // The finished page is copied into the document before the variable takes the next
            // one.
            doc.pages.append(page);
            std::tie(page, y) = newPage(++number);
            drawRow(page, 0, y); // the column titles on every page
            y += rowH;
        }
        drawRow(page, r, y);
        y += rowH;
    }
    // The last page is added after the loop, so even a report without rows prints one page with
    // titles and totals.
    doc.pages.append(page);
    return doc;
}

} // namespace kelda::analysis
