#pragma once
// The customer register: numbers of new customers, the defaults of a new row, this year's
// birthday, anniversary and age derived when the user picks solar or lunar, and the end of
// the customer dialog (save or cancel by the button that closed it).
#include <QDate>
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace kelda {

// A whole number as the register's numbers are written: blanks in front, an optional sign,
// digits and nothing else.
std::optional<qlonglong> ParseWholeNumber(const QString& text);

class LunarConverter;
class TableCursor;

namespace customer {
inline const QString Solar = QStringLiteral("양");
inline const QString Lunar = QStringLiteral("음");
} // namespace customer

// n zero-padded to the mask's width: the first `length` of maxMask zeros; no mask (plain
// decimal) when length is below 1 or above maxMask. A wider number keeps all its digits.
QString FormatCustomerNumber(qlonglong n, int length, int maxMask);

// One above the last customer number in number order, zero-padded to readEnd digits (at most
// 15); "…1" for an empty register. Throws StoreError with a clear text when the last number
// is not a whole number, so that no customer is added.
QString NextCustomerNumber(const QSqlDatabase& db, int readEnd);
// The same with the number width of the settings row, on the data module's store.
QString NextCustomerNumber();

// True when a customer carries exactly this name, letter case ignored.
bool CustomerNameExists(const QSqlDatabase& db, const QString& name);

// Appends a customer row with the defaults of a new customer, the number and the name; the
// cursor is left in insert state for the customer dialog.
void AppendNewCustomer(TableCursor& customers, const QString& gono, const QString& name, const QDate& today);

// The derivations of a change of "양음". The date is the text of the dialog's date box; a
// text that is no date of its calendar (lunar rules for "음": every month has a 30th) derives
// nothing. The birthday sets YbirthDay and then Nai, the
// anniversary YMarryDay; a conversion that fails stops there, keeping what was already set.
// True when YbirthDay (YMarryDay) was set.
bool DeriveBirthday(TableCursor& customers, const QString& birthDay, const QString& flag, int year,
                    LunarConverter& converter);
bool DeriveAnniversary(TableCursor& customers, const QString& marryDay, const QString& flag, int year,
                       LunarConverter& converter);

// A date of the customer that may not be saved: the field and the message naming its box.
struct DateRefusal {
    QString field;
    QString message;
};
// The first date the customer dialog would save that is neither empty nor a date of its
// calendar: the birthday and anniversary boxes (lunar rules when their "양음" says "음"), then
// the registration and last-visit dates of the row.
std::optional<DateRefusal> RefuseCustomerDates(const TableCursor& customers, const QString& birthDay,
                                               const QString& marryDay);

// The end of the customer dialog: on OK the date boxes' texts go into BirthDay and MarryDay
// and the row is saved; otherwise the row is cancelled (a new row disappears). Throws
// StoreError when a date is refused (RefuseCustomerDates) or the save fails; the row is then
// cancelled too.
void FinishCustomerEntry(TableCursor& customers, bool accepted, const QString& birthDay, const QString& marryDay);

} // namespace kelda
