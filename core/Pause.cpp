/*
 * Sends waits through one replaceable function, by default a real sleep of the calling thread.
 * ScopedPause saves the previous function and restores it, so overlapping scopes must end in
 * reverse order.
 */
#include "core/Pause.h"

#include <thread>
#include <utility>

namespace wk {
namespace {
std::function<void(std::chrono::milliseconds)>& CurrentPause()
{
    static std::function<void(std::chrono::milliseconds)> pause = [](std::chrono::milliseconds d) {
        std::this_thread::sleep_for(d);
    };
    return pause;
}
} // namespace

void Pause(std::chrono::milliseconds duration)
{
    CurrentPause()(duration);
}

ScopedPause::ScopedPause(std::function<void(std::chrono::milliseconds)> pause)
    : previous_(std::exchange(CurrentPause(), std::move(pause))) {}

ScopedPause::~ScopedPause()
{
    CurrentPause() = std::move(previous_);
}

} // namespace wk
