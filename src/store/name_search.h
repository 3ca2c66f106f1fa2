#pragma once
// Name searches as the screens run them: "contains" for ordinary text, and by initial
// consonants (text/initials.h) for text that holds one. The initials are read from a column the
// store keeps beside the name, so a search by initials reads the rows as a contains search does.
#include "store/connection.h"
#include "store/schema.h"

#include <QString>
#include <QVariantMap>

namespace kelda::store {

// A LIKE pattern (used with ESCAPE '\') that finds the text anywhere; "%", "_" and "\" in the
// text are taken literally.
QString containsPattern(const QString& text);

// A WHERE condition with its bound values.
struct Condition {
    QString sql;
    QVariantMap binds; // ":P0" -> value
};

// The condition under which the name in `column` matches the typed text (NameMatches of
// text/initials.h): a text without an initial consonant is the contains search of old,
// `column LIKE :P0`; a text of consonants reads the initials column; a mixed text ("김ㅁ") also
// checks the name character by character. Columns are the program's own names (an alias in
// front is fine, "g.gName"); the text reaches the statement only as bound values, named by
// the prefix (":P0", ":P1" for "P") so that the caller's statement can bind more.
Condition nameCondition(Engine engine, const QString& typed, const QString& column, const QString& initialsColumn,
                        const QString& prefix = QStringLiteral("P"));
Condition nameCondition(const QSqlDatabase& db, const QString& typed, const QString& column,
                        const QString& initialsColumn, const QString& prefix = QStringLiteral("P"));

// The initials column the store keeps for a table's name field; empty when there is none.
QString initialsColumnOf(const QString& table, const QString& field);

// The start-up step for one table: adds its missing initials columns and computes the initials
// of every row that has none yet (rows of older versions, or written by SQL that left the column
// out), in one transaction. Rows whose initials are there are not touched.
void ensureInitials(const QSqlDatabase& db, const TableDef& table);

} // namespace kelda::store
