#include "platform/wayland/WaylandFamilies.h"

#include "platform/wayland/FakeInputKeys.h"
#include "platform/wayland/PlasmaWindows.h"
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
    if (wlroots.windows->IsReady()) {
        wlroots.keys = std::make_unique<WaylandTyping>();
        return wlroots;
    }
    // KDE Plasma: KWin shows its window list and fake input only to programs granted them,
    // so on KWin its parts are kept, not ready, to tell the user how to grant them.
    auto plasma = std::make_unique<PlasmaWindows>();
    if (!plasma->IsReady() && !plasma->IsKwin())
        return wlroots;
    WaylandParts kde;
    if (plasma->IsReady())
        kde.keys = std::make_unique<FakeInputKeys>();
    kde.windows = std::move(plasma);
    return kde;
}

} // namespace wk::wayland
