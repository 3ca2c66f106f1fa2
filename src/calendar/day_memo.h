#pragma once
// Day memos of the schedule calendar: one row of "Scedule.DB" per date, keyed by the date as
// "yyyymmdd", the memo's lines joined by line breaks. Through the data module's DbScedule.
#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

namespace kelda {

// "yyyymmdd": the key of a date's row.
QString DayMemoKey(const QDate& date);

bool HasDayMemo(const QDate& date);
// Replaces lines with the date's memo and gives true when the date has a row; otherwise gives
// false and leaves lines as they were.
bool LoadDayMemo(QStringList& lines, const QDate& date);
// Edits the date's row or appends one; an empty memo is kept as an empty row. Throws
// StoreError.
void SaveDayMemo(const QStringList& lines, const QDate& date);
// Deletes the date's row when there is one. Throws StoreError.
void DeleteDayMemo(const QDate& date);

// The memos of the dates from..to (inclusive) with one query, by date; dates without a row are
// missing, an empty row gives an empty list.
QHash<QDate, QStringList> LoadDayMemos(const QDate& from, const QDate& to);

} // namespace kelda
