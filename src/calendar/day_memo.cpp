/*
 * Reads and writes day memos mostly through the shared Dm->DbScedule cursor: gotoKey moves it to
 * the date's row, and the text is then read, edited or removed there. These calls therefore move
 * the cursor for other users of it too. LoadDayMemos runs its own query instead and leaves the
 * cursor where it is.
 */
#include "calendar/day_memo.h"

#include "store/connection.h"
#include "store/dm.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace kelda {

namespace {

// Rows written on Windows separate lines by CR LF; a memo box gives LF.
QStringList splitMemo(const QString& memo)
{
    // CR LF must come first: "a\r\nb" then splits into two lines, where a leading \r alternative
    // would give a blank third one between them.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    // split would turn empty text into a list with one empty line; an empty memo has no lines.
    if (memo.isEmpty())
        return {};
    return memo.split(breaks);
}

QString joinMemo(const QStringList& lines)
{
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace

QString DayMemoKey(const QDate& date)
{
    return date.toString(QStringLiteral("yyyyMMdd"));
}

bool HasDayMemo(const QDate& date)
{
    return Dm->DbScedule->gotoKey(DayMemoKey(date));
}

bool LoadDayMemo(QStringList& lines, const QDate& date)
{
    if (!Dm->DbScedule->gotoKey(DayMemoKey(date)))
        return false;
    lines = splitMemo(Dm->DbScedule->text(QStringLiteral("Memo")));
    return true;
}

void SaveDayMemo(const QStringList& lines, const QDate& date)
{
    TableCursor& rows = *Dm->DbScedule;
    const QString key = DayMemoKey(date);
    if (rows.gotoKey(key)) {
        rows.edit();
    } else {
        rows.append();
        rows.setValue(QStringLiteral("SDate"), key);
    }
    QString memo = joinMemo(lines);
    if (memo.isNull())
        memo = QStringLiteral(""); // an emptied memo stays a row with empty text, never NULL
    rows.setValue(QStringLiteral("Memo"), memo);
    try {
        rows.post();
    } catch (...) {
        // Takes the cursor out of its unfinished edit or append before the error goes on, so the
        // next call does not find it half-way through a change.
        rows.cancel();
        throw;
    }
}

void DeleteDayMemo(const QDate& date)
{
    if (Dm->DbScedule->gotoKey(DayMemoKey(date)))
        Dm->DbScedule->remove();
}

QHash<QDate, QStringList> LoadDayMemos(const QDate& from, const QDate& to)
{
    QHash<QDate, QStringList> memos;
    // Keys have a fixed width with the year first, so comparing them as text compares the dates:
    // "20240131" sorts before "20240201".
    QSqlQuery q = store::exec(Dm->database, QStringLiteral("SELECT SDate, Memo FROM Scedule WHERE SDate >= ? AND SDate <= ?"),
                              {DayMemoKey(from), DayMemoKey(to)});
    while (q.next()) {
        const QDate date = QDate::fromString(q.value(0).toString(), QStringLiteral("yyyyMMdd"));
        // A key inside the range that is no real date, such as "20240230", is skipped.
        if (date.isValid())
            memos.insert(date, splitMemo(q.value(1).toString()));
    }
    return memos;
}

} // namespace kelda
