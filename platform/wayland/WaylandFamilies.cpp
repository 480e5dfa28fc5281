#include "platform/wayland/WaylandFamilies.h"

#include "platform/wayland/FakeInputKeys.h"
#include "platform/wayland/GnomeFocus.h"
#include "platform/wayland/IBusCommitKeys.h"
#include "platform/wayland/MutterRemoteKeys.h"
#include "platform/wayland/PlasmaWindows.h"
#include "platform/wayland/Toplevels.h"
#include "platform/wayland/WaylandTyping.h"

namespace wk::wayland {
TextAndPasteKeys::TextAndPasteKeys(std::unique_ptr<WaylandKeys> text, std::unique_ptr<WaylandKeys> paste)
    : text_(std::move(text)), paste_(std::move(paste))
{
}

bool TextAndPasteKeys::PressKey(SpecialKey key)
{
    return key == SpecialKey::Paste && paste_->IsReady() ? paste_->PressKey(key) : text_->PressKey(key);
}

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
    if (plasma->IsReady() || plasma->IsKwin()) {
        WaylandParts kde;
        if (plasma->IsReady())
            kde.keys = std::make_unique<FakeInputKeys>();
        kde.windows = std::move(plasma);
        return kde;
    }
    // GNOME: the focused window is the one the user types in; the text goes through IBus
    // where it is the input method, else through the compositor's remote input.
    if (GnomeFocus::SessionIsGnome()) {
        WaylandParts gnome;
        gnome.windows = std::make_unique<GnomeFocus>(true);
        // A Ctrl+V handed on by IBus reaches GTK's IBus module as a key of no device, which
        // GTK drops: the remote input presses it as a keyboard does.
        if (IBusCommitKeys::IBusRuns())
            gnome.keys = std::make_unique<TextAndPasteKeys>(std::make_unique<IBusCommitKeys>(),
                                                            std::make_unique<MutterRemoteKeys>());
        if (!gnome.keys || !gnome.keys->IsReady())
            gnome.keys = std::make_unique<MutterRemoteKeys>();
        return gnome;
    }
    return wlroots;
}

} // namespace wk::wayland
