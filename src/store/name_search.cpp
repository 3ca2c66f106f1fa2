#include "store/name_search.h"

#include "store/catalog.h"
#include "store/sql_dialect.h"
#include "store/transaction.h"
#include "text/initials.h"

#include <QSqlQuery>

#include <algorithm>

namespace kelda::store {
namespace {

bool onlyConsonants(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return IsInitialConsonant(c); });
}

// Both cases of a Latin letter; other characters alone.
QString casesOf(QChar c)
{
    if (c.script() != QChar::Script_Latin || c.toLower() == c.toUpper())
        return QString(c);
    return QString(c.toLower()) + c.toUpper();
}

// What a lone consonant matches: itself and the syllables that begin with it.
// The same bracket serves GLOB and regular expressions.
QString consonantClass(QChar c)
{
    const SyllableRange r = SyllablesOf(c);
    return u'[' + QString(c) + r.first + u'-' + r.last + u']';
}

// The name, character by character, as an SQLite GLOB pattern.
QString globPattern(const QString& typed)
{
    QString out = QStringLiteral("*");
    for (const QChar c : typed) {
        if (IsInitialConsonant(c))
            out += consonantClass(c);
        else if (c == u'*' || c == u'?' || c == u'[' || casesOf(c).size() > 1)
            out += u'[' + casesOf(c) + u']';
        else
            out += c;
    }
    return out + u'*';
}

// The same as a PostgreSQL regular expression (advanced syntax, found anywhere).
QString regexPattern(const QString& typed)
{
    QString out;
    for (const QChar c : typed) {
        if (IsInitialConsonant(c))
            out += consonantClass(c);
        else if (casesOf(c).size() > 1)
            out += u'[' + casesOf(c) + u']';
        else if (c.isLetterOrNumber() || c.unicode() >= 0x80)
            out += c;
        else
            out += u'\\' + QString(c); // a backslash before any other character takes it literally
    }
    return out;
}

} // namespace

QString containsPattern(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size() + 2);
    for (const QChar c : text) {
        if (c == u'%' || c == u'_' || c == u'\\')
            escaped += u'\\';
        escaped += c;
    }
    return u'%' + escaped + u'%';
}

Condition nameCondition(Engine engine, const QString& typed, const QString& column, const QString& initialsColumn,
                        const QString& prefix)
{
    const QString first = u':' + prefix + u'0';
    const QString second = u':' + prefix + u'1';
    if (!SearchesByInitials(typed))
        return {QStringLiteral("%1 LIKE %2 ESCAPE '\\'").arg(column, first), {{first, containsPattern(typed)}}};
    // The initials narrow the rows down as a contains search would; a mixed text then needs
    // its syllables in the right places, which only the name itself can tell.
    Condition c{QStringLiteral("%1 LIKE %2 ESCAPE '\\'").arg(initialsColumn, first),
                {{first, containsPattern(NameInitials(typed))}}};
    if (onlyConsonants(typed))
        return c;
    if (engine == Engine::Sqlite) {
        c.sql += QStringLiteral(" AND %1 GLOB %2").arg(column, second);
        c.binds.insert(second, globPattern(typed));
    } else {
        c.sql += QStringLiteral(" AND %1 ~ %2").arg(column, second);
        c.binds.insert(second, regexPattern(typed));
    }
    return c;
}

Condition nameCondition(const QSqlDatabase& db, const QString& typed, const QString& column,
                        const QString& initialsColumn, const QString& prefix)
{
    return nameCondition(engineOf(db), typed, column, initialsColumn, prefix);
}

QString initialsColumnOf(const QString& table, const QString& field)
{
    const TableDef* t = findTable(table);
    if (!t)
        return {};
    for (const InitialsDef& d : initialsColumnsOf(*t))
        if (d.field.compare(field, Qt::CaseInsensitive) == 0)
            return d.column;
    return {};
}

void ensureInitials(const QSqlDatabase& db, const TableDef& table)
{
    const QList<InitialsDef> columns = initialsColumnsOf(table);
    if (columns.isEmpty())
        return;
    Transaction transaction(db);
    const QStringList existing = columnNames(db, table.name);
    for (const InitialsDef& d : columns) {
        const FieldDef* name = table.field(d.field);
        if (!existing.contains(d.column, Qt::CaseInsensitive)) {
            // As wide as the name: one initial per character, each no wider than it.
            const FieldDef column{d.column, FieldType::Text, name->width, {}, {}};
            exec(db, QStringLiteral("ALTER TABLE \"%1\" ADD COLUMN \"%2\" %3")
                         .arg(table.name, d.column, sqlType(column, engineOf(db))));
        }
        // One statement per distinct name: a shop has many customers of one name.
        QStringList names;
        bool nullName = false;
        QSqlQuery q = exec(db, QStringLiteral("SELECT DISTINCT \"%1\" FROM \"%2\" WHERE \"%3\" IS NULL")
                                   .arg(d.field, table.name, d.column));
        while (q.next()) {
            if (q.value(0).isNull())
                nullName = true;
            else
                names.append(q.value(0).toString());
        }
        q.finish();
        // Prepared once: an older register of 100,000 customers has tens of thousands of names.
        QSqlQuery update(db);
        check(update, update.prepare(dialect(db, QStringLiteral("UPDATE \"%1\" SET \"%2\" = ? WHERE \"%3\" = ? AND \"%2\" IS NULL")
                                                     .arg(table.name, d.column, d.field))));
        for (const QString& n : names) {
            update.bindValue(0, NameInitials(n));
            update.bindValue(1, n);
            check(update, update.exec());
        }
        if (nullName)
            exec(db, QStringLiteral("UPDATE \"%1\" SET \"%2\" = '' WHERE \"%3\" IS NULL AND \"%2\" IS NULL")
                         .arg(table.name, d.column, d.field));
    }
    transaction.commit();
}

} // namespace kelda::store
