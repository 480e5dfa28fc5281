#pragma once

#include "platform/wayland/WaylandParts.h"

#include <memory>

namespace wk::wayland {

// How this desktop's windows are followed and typed into: the parts of the first desktop
// family whose protocols the compositor offers. When none fits, the parts hold the first
// family's, not ready, with the reason in their Problem().
struct WaylandParts {
    std::unique_ptr<WaylandWindowList> windows;
    std::unique_ptr<WaylandKeys> keys;
    bool Ready() const { return windows && keys && windows->IsReady() && keys->IsReady(); }
    QString Problem() const;
};

// Connects to $WAYLAND_DISPLAY.
WaylandParts OpenWaylandParts();

} // namespace wk::wayland
