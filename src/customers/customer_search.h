#pragma once
// Finding a customer by telephone, mobile, name or number, and giving a customer a new number
// together with every transaction and consultation that carries the old one.
#include "store/connection.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace kelda {

class TDm;

enum class SearchKind { HomePhone = 0, MobilePhone = 1, Name = 2, Number = 3 };

// The remembered kind as read: anything outside 0..3 is the first kind.
SearchKind SearchKindOf(int value);

// The search text as searched: trimmed; every other character, apostrophes too, is kept.
QString CleanSearchText(const QString& text);

// A LIKE pattern (used with ESCAPE '\') that finds the text anywhere, its own "%", "_" and
// "\" taken literally.
QString ContainsPattern(const QString& text);

// The customers whose home telephone, mobile or name (by kind) contains the parameter :P0 (a
// ContainsPattern), in table order: Gono, gName, Tel1, HandPhone, Tel2.
QString CustomerSearchSql(SearchKind kind);

// A customer search as it runs: the statement of CustomerSearchSql's columns and order with its
// bound values. A name is also found by its initial consonants ("ㄱㅁㅅ", "김ㅁ";
// store/name_search.h); telephones by what they contain.
struct CustomerSearch {
    QString sql;
    QVariantMap binds;
};
CustomerSearch CustomerSearchQuery(store::Engine engine, SearchKind kind, const QString& text);

// The customer number that a typed number stands for: the whole number zero-padded to
// readEnd digits (at most 20); nothing when the text is not a whole number.
std::optional<QString> CustomerNumberFromText(const QString& text, int readEnd);

// True when a customer carries the number.
bool CustomerNumberExists(const QSqlDatabase& db, const QString& gono);

enum class RenumberResult { Renumbered, NumberTaken };
// Gives the current customer of the data module the new number, with every "Pay", "Sales"
// and "Yeyak" row of the old one, in one transaction: a failure half-way leaves every row on
// the old number. A number another customer has changes nothing. Either way the customer
// table stands on the customer afterwards, which is in edit state when renumbered (the
// customer dialog goes on editing it). Throws StoreError on a store failure.
RenumberResult RenumberCustomer(TDm& dm, const QString& newGono);

} // namespace kelda
