#pragma once

#include "platform/wayland/WaylandParts.h"

#include <QString>

#include <chrono>
#include <optional>

namespace wk::wayland {

// The window list of a GNOME session, whose desktop names the focused Wayland window to
// no one: a single stand-in for "the window the user types in", always activated, since
// Wakuran's own windows never take the focus there and the user's window keeps it. Keys
// sent go to whatever has the focus; what cannot be checked is not pretended.
class GnomeFocus final : public WaylandWindowList {
public:
    // Recognises the session by the names its desktop holds on the session bus.
    GnomeFocus();
    // For tests: recognised or not as given.
    explicit GnomeFocus(bool isGnome);

    bool IsReady() const override { return problem_.isEmpty(); }
    QString Problem() const override { return problem_; }
    void Update() override {}
    std::optional<Toplevel> Activated() const override;
    std::optional<Toplevel> Find(WindowId id) const override;
    bool Activate(WindowId id, std::chrono::milliseconds wait) override;

    // Whether the session bus shows a GNOME desktop (its shell or its compositor).
    static bool SessionIsGnome();

private:
    QString problem_;
};

} // namespace wk::wayland
