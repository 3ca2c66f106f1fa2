#pragma once
// The program's clock fixed at one moment for as long as the object lives, so that no test
// depends on the machine's date or on the hour it runs at.
#include "text/clock.h"

namespace kelda::test {

class FixedClock {
public:
    explicit FixedClock(const QDateTime& at) { setClock(at); }
    explicit FixedClock(const QDate& day, const QTime& time = QTime(10, 30)) : FixedClock(QDateTime(day, time)) {}
    ~FixedClock() { setClock(std::nullopt); }
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;
};

} // namespace kelda::test
