#pragma once

#include "platform/wayland/WaylandParts.h"

#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace wk::wayland {

// The windows of a KDE Plasma desktop as its task bar sees them (KWin's plasma window
// management): which one is activated, and activating one. KWin lists them only to programs
// whose menu entry grants it. Kept on a connection of its own, read only when asked.
class PlasmaWindows final : public WaylandWindowList {
public:
    // Connects to `display` (nullptr: $WAYLAND_DISPLAY).
    explicit PlasmaWindows(const char* display = nullptr);
    ~PlasmaWindows() override;
    PlasmaWindows(const PlasmaWindows&) = delete;
    PlasmaWindows& operator=(const PlasmaWindows&) = delete;

    // Whether the compositor is KWin, granted or not: it shows other KDE interfaces.
    bool IsKwin() const;
    bool IsReady() const override;
    QString Problem() const override;
    void Update() override;
    int NewsFd() const override;
    std::optional<Toplevel> Activated() const override;
    std::optional<Toplevel> Find(WindowId id) const override;
    bool Activate(WindowId id, std::chrono::milliseconds wait) override;
    // The process a window belongs to, 0 when unknown.
    qint64 Pid(WindowId id) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// What a user is told when KWin keeps `interface` from us, naming the menu entry that grants it.
QString KwinGrantProblem(const QString& what, const char* interface);

} // namespace wk::wayland
