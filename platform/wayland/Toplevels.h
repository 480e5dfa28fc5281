#pragma once

#include "platform/wayland/WaylandParts.h"

#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace wk::wayland {

// The windows of a desktop that lists them to task bars (wlroots' foreign-toplevel
// management): which one is activated, and activating one. Kept on a connection of its
// own, read only when asked, so it never wakes the program by itself.
class ForeignToplevels final : public WaylandWindowList {
public:
    // Connects to `display` (nullptr: $WAYLAND_DISPLAY).
    explicit ForeignToplevels(const char* display = nullptr);
    ~ForeignToplevels() override;
    ForeignToplevels(const ForeignToplevels&) = delete;
    ForeignToplevels& operator=(const ForeignToplevels&) = delete;

    bool IsReady() const override;
    QString Problem() const override;
    void Update() override;
    int NewsFd() const override;
    std::optional<Toplevel> Activated() const override;
    std::optional<Toplevel> Find(WindowId id) const override;
    bool Activate(WindowId id, std::chrono::milliseconds wait) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace wk::wayland
