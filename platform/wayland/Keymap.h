#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <span>

namespace wk::wayland {

// Keycodes of the keymaps we hand to the compositor, in XKB numbering (the Linux key code
// plus 8). They stay below 256 so that X11 programs running through Xwayland can read the
// keymap too, and their names keep to four letters for the same reason.
inline constexpr int kWakeKeycode = 9;        // carries nothing: sent first on a new keyboard
inline constexpr int kFirstCharKeycode = 10;  // the characters of a batch, in order
inline constexpr int kLastKeycode = 255;
inline constexpr int kKeysPerKeymap = kLastKeycode - kFirstCharKeycode + 1;

// An XKB keymap text, self-contained (no includes), in which keycode kFirstCharKeycode + i
// gives keysyms[i] with no modifier, and the wake key nothing. At most kKeysPerKeymap
// keysyms. Ends with a NUL, as the compositor expects of the keymap it maps in.
QByteArray KeymapText(std::span<const quint32> keysyms);

} // namespace wk::wayland
