#pragma once
// This year's solar date of a birthday or anniversary entered as a solar ("양") or lunar ("음")
// date, and the Korean counting age.
#include <QString>

#include <optional>

namespace kelda {

class TSolarLunar;

// date is "YYYY-MM-DD"; year the current year. "양" keeps month and day in this year (29
// February stays 29 February); "음" converts this year's lunar month and day with the given
// converter and, when that falls into next year, last year's instead. Nothing for an empty
// date text, another flag or a date that does not convert. The converter keeps its leap flag
// from one call to the next, as a run over many dates relies on.
std::optional<QString> ThisYearDate(const QString& date, const QString& flag, int year, TSolarLunar& converter);

// The counting age in the given year: year - birth year + 1; nothing when the birthday has no
// numeric year.
std::optional<int> CountingAge(const QString& birthDay, int year);

// True for the blank text of an empty date box ("    -  -  ") or an empty text.
bool IsEmptyDateText(const QString& date);

} // namespace kelda
