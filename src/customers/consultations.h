#pragma once
// Consultations of the current customer (the data module's "Yeyak" rows follow it) and the
// greeting when a customer's birthday or anniversary of this year is near.
#include <QDate>
#include <QString>

#include <optional>

namespace kelda {

class TDm;
class TableCursor;

// Appends a consultation of the current customer dated today (consultation and reservation);
// false, and nothing appended, when there is no current customer.
bool AppendConsultation(TDm& dm, const QDate& today);

// Saves the consultation being added or edited with the dialog's dates and text. Throws
// StoreError; the row stays in its state then.
void SaveConsultation(TableCursor& consultations, const QString& gDate, const QString& yDate, const QString& bigo);

// The two lines of the greeting, or nothing when neither date is within eventChk days of
// today (either side). A yearly date that is empty or not a date is never near.
struct Greeting {
    QString nameLine;
    QString message;
};
std::optional<Greeting> BirthdayGreeting(const QString& name, const QString& yBirthDay, const QString& yMarryDay,
                                         const QDate& today, int eventChk);

// The greeting of the data module's current customer with the settings row's EventChk.
std::optional<Greeting> CurrentCustomerGreeting(TDm& dm, const QDate& today);

} // namespace kelda
