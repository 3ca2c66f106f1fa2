#pragma once
// The wall clock of the program. Transactions stamp their time and count visits by today's
// date; tests set the clock to a fixed moment.
#include <QDateTime>

#include <optional>

namespace kelda {

QDateTime Now();
inline QDate Today() { return Now().date(); }
// Fixes the clock (a test); nullopt returns to the system clock.
void setClock(std::optional<QDateTime> fixed);

} // namespace kelda
