#pragma once

#include <chrono>
#include <functional>

namespace wk {

// Every deliberate wait of the program goes through here, so tests can skip them.
void Pause(std::chrono::milliseconds duration);

// Replaces the pause while it lives.
class ScopedPause {
public:
    explicit ScopedPause(std::function<void(std::chrono::milliseconds)> pause);
    ~ScopedPause();
    ScopedPause(const ScopedPause&) = delete;
    ScopedPause& operator=(const ScopedPause&) = delete;

private:
    std::function<void(std::chrono::milliseconds)> previous_;
};

} // namespace wk
