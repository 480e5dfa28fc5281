#include "platform/wayland/WaylandFamilies.h"

#include "platform/wayland/Toplevels.h"
#include "platform/wayland/WaylandTyping.h"

namespace wk::wayland {

QString WaylandParts::Problem() const
{
    if (windows && !windows->IsReady())
        return windows->Problem();
    if (keys && !keys->IsReady())
        return keys->Problem();
    return {};
}

WaylandParts OpenWaylandParts()
{
    // wlroots: sway and its kin. The keyboard is made only where windows can be followed,
    // since it changes what the desktop's seat offers.
    WaylandParts wlroots;
    wlroots.windows = std::make_unique<ForeignToplevels>();
    if (wlroots.windows->IsReady())
        wlroots.keys = std::make_unique<WaylandTyping>();
    return wlroots;
}

} // namespace wk::wayland
