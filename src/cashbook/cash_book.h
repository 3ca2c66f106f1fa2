#pragma once
// The cash book ("금전출납부"): income and expense entries of "Account.DB" booked to the accounts
// of "GaeJung.DB", each carrying the running balance of the whole book in date order (entries
// of one date in the order of their Num). The balances are rewritten by one transaction, and a
// period deletion folds the period into its carry-forward entry in one transaction too, so a
// failure in the middle leaves the book as it was.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

namespace kelda {
class SqlQuery;
}

namespace kelda::cashbook {

inline const QString kIncome = QStringLiteral("수입");
inline const QString kExpense = QStringLiteral("지출");
// The account code and name of the entry that carries a deleted period's sums.
inline const QString kCarryForwardCode = QStringLiteral("0000");
inline const QString kCarryForwardName = QStringLiteral("자료삭제");

inline const QString kPeriodMessage = QStringLiteral("기간을 정확히 선택하세요");
// An entry whose date box holds no date, or no day of the calendar.
inline const QString kDateMessage = QStringLiteral("날짜를 정확히 입력하세요");

// Told how many entries are done of how many; gives false to stop, which undoes the run.
using Progress = std::function<bool(int done, int total)>;

// Rewrites the running balance of every entry: in date order, ties by Num, each entry's
// balance is the one before plus its income minus its expense (an empty amount counts as 0).
// One transaction: a failure or a stop leaves every balance as it was. Gives false when
// stopped, true when done (also for an empty book).
bool RecalcBalances(const QSqlDatabase& db, const Progress& progress = {});

// Deletes one entry and rebalances the book, together. False when no entry has the number.
bool DeleteEntry(const QSqlDatabase& db, qlonglong num, const Progress& progress = {});

struct PeriodSums {
    double income = 0;
    double expense = 0;
    double net() const { return income - expense; }
};

// The income and expense of the entries from..to (both days included).
PeriodSums LoadPeriodSums(const QSqlDatabase& db, const QString& from, const QString& to);

// Folds the period into one carry-forward entry dated today ("0000", "자료삭제", from~to) with
// the period's sums, in one transaction: the sums, the deletion and the new entry land together
// or not at all. The balances are left to the next recompute. Throws StoreError with
// kPeriodMessage when a date is not a date, and deletes nothing.
PeriodSums DeletePeriod(const QSqlDatabase& db, const QString& from, const QString& to);

// The list of the cash book screen: the entries of the period in date order, ties by Num.
void OpenPeriodList(SqlQuery& query, const QString& from, const QString& to);
// The list's column titles in the order of the table's fields; the number and the remark hide.
const QStringList& PeriodListTitles();
inline constexpr int kListNumColumn = 0;
inline constexpr int kListRemarkColumn = 8;

// The code of a new account: one above the highest code, with four digits; "0001" for the first.
QString NextGaejungCode(const QSqlDatabase& db);
// What the code box of the entry dialog searches for: its text as a whole number with four
// digits, or the empty text when it is not a number.
QString CodeSearchKey(const QString& text);
// The account code nearest to the key: the first equal to or above it, else the highest one;
// empty when there are no accounts.
QString NearestGaejungCode(const QSqlDatabase& db, const QString& key);

} // namespace kelda::cashbook
