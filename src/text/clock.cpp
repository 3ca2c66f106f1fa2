#include "text/clock.h"

namespace kelda {
namespace {
std::optional<QDateTime>& fixedClock()
{
    static std::optional<QDateTime> fixed;
    return fixed;
}
} // namespace

QDateTime Now()
{
    return fixedClock() ? *fixedClock() : QDateTime::currentDateTime();
}

void setClock(std::optional<QDateTime> fixed)
{
    fixedClock() = std::move(fixed);
}

} // namespace kelda
