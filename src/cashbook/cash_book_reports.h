#pragma once
// The three printed reports of the cash book over a period: the book itself with the stored
// running balances ("현금출납부"), the sums per account code and copied name ("계정별 합계"),
// and the ledger per account of the account list with running numbers and subtotals
// ("계정별 원장"). Each is read with the dates as bound parameters and laid out on A4 portrait
// pages that carry the printing date and time at the top left; they change nothing.
#include "output/print_layout.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace kelda::cashbook {

enum class Report { CashBook, AccountTotals, Ledger };
// The caption of the report's preview window.
QString reportCaption(Report report);

struct CashBookLine {
    QString date, code, name, text;
    double income = 0, expense = 0, balance = 0;
};
// The entries of the period in date order, ties by Num.
QList<CashBookLine> LoadCashBook(const QSqlDatabase& db, const QString& from, const QString& to);

struct AccountTotal {
    QString code, name;
    double income = 0, expense = 0;
};
// One line per account code and copied name, by code and name.
QList<AccountTotal> LoadAccountTotals(const QSqlDatabase& db, const QString& from, const QString& to);

struct LedgerLine {
    QString date, text;
    double income = 0, expense = 0;
};
struct LedgerGroup {
    QString code, name; // as the account list has them
    QList<LedgerLine> lines;
};
// The entries of the period joined with the account list, grouped by code: entries of codes
// the list does not have (carry-forward entries, deleted accounts) are left out.
QList<LedgerGroup> LoadLedger(const QSqlDatabase& db, const QString& from, const QString& to);

print::Document LayoutCashBook(const QList<CashBookLine>& lines, const QDateTime& printedAt);
print::Document LayoutAccountTotals(const QList<AccountTotal>& totals, const QDateTime& printedAt);
print::Document LayoutLedger(const QList<LedgerGroup>& groups, const QDateTime& printedAt);

// Reads and lays out the chosen report.
print::Document BuildReport(const QSqlDatabase& db, Report report, const QString& from, const QString& to,
                            const QDateTime& printedAt);

// Amounts as the reports print them (",0;-,0").
QString ReportAmount(double value);

} // namespace kelda::cashbook
