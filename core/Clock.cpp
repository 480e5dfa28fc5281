/*
 * Keeps one replaceable clock function for the process, which Now calls each time. ScopedClock
 * swaps it and puts the previous one back, so nested scopes must end in reverse order.
 */
#include "core/Clock.h"

#include <utility>

namespace wk {
namespace {
std::function<QDateTime()>& CurrentClock()
{
    static std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };
    return clock;
}
} // namespace

QDateTime Now()
{
    return CurrentClock()();
}

ScopedClock::ScopedClock(std::function<QDateTime()> clock)
    : previous_(std::exchange(CurrentClock(), std::move(clock))) {}

ScopedClock::ScopedClock(const QDateTime& fixedMoment)
    : ScopedClock([fixedMoment] { return fixedMoment; }) {}

ScopedClock::~ScopedClock()
{
    CurrentClock() = std::move(previous_);
}

} // namespace wk
