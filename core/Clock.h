#pragma once

#include <QDateTime>
#include <functional>

namespace wk {

// The present local date and time. Everything that stamps or renders "now" asks here,
// so tests can fix the moment.
QDateTime Now();

// Replaces the clock while it lives; restores the previous one on destruction.
class ScopedClock {
public:
    explicit ScopedClock(std::function<QDateTime()> clock);
    explicit ScopedClock(const QDateTime& fixedMoment);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    std::function<QDateTime()> previous_;
};

} // namespace wk
