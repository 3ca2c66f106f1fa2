/*
 * Turns what the user typed into a customer search or a customer number, and moves a customer to
 * another number. Telephone searches become a LIKE on one column, name searches take their
 * condition from the store, and both go through the same SELECT, so the result columns stay the
 * same. Renumbering works on the data module's cursors inside one transaction: the rows that carry
 * the old number change together with the customer, and their cursors are reread afterwards.
 */
#include "customers/customer_search.h"

#include "customers/customer_register.h"
#include "store/dm.h"
#include "store/name_search.h"
#include "store/table_cursor.h"
#include "store/transaction.h"

namespace kelda {

SearchKind SearchKindOf(int value)
{
    return value >= 0 && value <= 3 ? SearchKind(value) : SearchKind::HomePhone;
}

QString CleanSearchText(const QString& text)
{
    // The text reaches the query only as a bound value, so an apostrophe is searched for like
    // any other character ("O'Brien").
    return text.trimmed();
}

QString ContainsPattern(const QString& text)
{
    return store::containsPattern(text);
}

namespace {

// Column names from this fixed list only.
QString searchColumn(SearchKind kind)
{
    // Number has no column of its own here and falls to gName, as Name does.
    return kind == SearchKind::HomePhone     ? QStringLiteral("Tel1")
           : kind == SearchKind::MobilePhone ? QStringLiteral("HandPhone")
                                             : QStringLiteral("gName");
}

QString searchSelect(const QString& condition)
{
    return QStringLiteral("SELECT \"Gono\", \"gName\", \"Tel1\", \"HandPhone\", \"Tel2\" FROM \"Gomast\" "
                          "WHERE %1 ORDER BY \"Num\"")
        .arg(condition);
}

} // namespace

QString CustomerSearchSql(SearchKind kind)
{
    return searchSelect(QStringLiteral("\"%1\" LIKE :P0 ESCAPE '\\'").arg(searchColumn(kind)));
}

CustomerSearch CustomerSearchQuery(store::Engine engine, SearchKind kind, const QString& text)
{
    if (kind != SearchKind::Name)
        return {CustomerSearchSql(kind), {{QStringLiteral(":P0"), ContainsPattern(text)}}};
    // Only a name search depends on the engine; it is matched on gName and gNameCho, and the
    // condition brings its own bound values.
    const store::Condition c =
        store::nameCondition(engine, text, QStringLiteral("\"gName\""), QStringLiteral("\"gNameCho\""));
    return {searchSelect(c.sql), c.binds};
}

std::optional<QString> CustomerNumberFromText(const QString& text, int readEnd)
{
    // Blanks in front and a sign are taken, as a whole-number conversion takes them.
    const std::optional<qlonglong> parsed = ParseWholeNumber(text);
    if (!parsed)
        return std::nullopt;
    const qlonglong n = *parsed;
    // With readEnd 6 the text "12" gives "000012"; a readEnd of 25 is treated as 20.
    return FormatCustomerNumber(n, readEnd > 20 ? 20 : readEnd, 20);
}

bool CustomerNumberExists(const QSqlDatabase& db, const QString& gono)
{
    return store::scalar(db, QStringLiteral("SELECT 1 FROM \"Gomast\" WHERE \"Gono\" = ? LIMIT 1"), {gono}).isValid();
}

RenumberResult RenumberCustomer(TDm& dm, const QString& newGono)
{
    TableCursor& customers = *dm.DbGomast;
    const QVariant key = customers.currentKey();
    if (!key.isValid())
        throw StoreError(QStringLiteral("선택된 고객이 없습니다."));
    const QSqlDatabase db = dm.database;
    if (CustomerNumberExists(db, newGono)) {
        customers.gotoKey(key);
        return RenumberResult::NumberTaken;
    }
    // The old number is read from the stored row before anything changes, because the three
    // updates below find their rows by it.
    const QString oldGono =
        store::scalar(db, QStringLiteral("SELECT \"Gono\" FROM \"Gomast\" WHERE \"Num\" = ?"), {key}).toString();
    try {
        Transaction transaction(db);
        for (const char* table : {"Pay", "Sales", "Yeyak"})
            store::exec(db, QStringLiteral("UPDATE \"%1\" SET \"Gono\" = ? WHERE \"Gono\" = ?").arg(QLatin1String(table)),
                        {newGono, oldGono});
        // The cursor is put on the customer by key before the edit, so the new number lands on
        // that row.
        customers.gotoKey(key);
        customers.edit();
        customers.setValue(QStringLiteral("Gono"), newGono);
        customers.post();
        transaction.commit();
    } catch (...) {
        // The cursors may have read rows of the undone transaction.
        customers.refresh();
        for (TableCursor* c : {dm.DbPay, dm.DbSales, dm.DbYeyak})
            c->refresh();
        // The caller gets the original error, after the cursors have been reread.
        throw;
    }
    customers.edit();
    for (TableCursor* c : {dm.DbPay, dm.DbSales, dm.DbYeyak})
        c->refresh();
    return RenumberResult::Renumbered;
}

} // namespace kelda
