#pragma once
// The wall clock of the program: every "today" and "now" reads it (transactions stamp their
// time, visits count by today's date, date texts without a year mean this year). Tests fix it
// to a moment with setClock. It sits with the text routines, at the bottom, because reading a
// date text already needs this year.
#include <QDateTime>

#include <optional>

namespace kelda {

QDateTime Now();
inline QDate Today() { return Now().date(); }
// Fixes the clock (a test); nullopt returns to the system clock.
void setClock(std::optional<QDateTime> fixed);

} // namespace kelda
