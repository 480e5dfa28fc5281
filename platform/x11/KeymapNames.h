#pragma once

#include "platform/x11/XConnection.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace wk::x11 {

// The names the current keymap was built from, as setxkbmap and the X server record them.
// Layout and variant may list several groups: "us,jp".
struct KeymapNames {
    QString rules, model, layout, variant, options;
};

// The root window's _XKB_RULES_NAMES: NUL-separated strings in that order.
std::optional<KeymapNames> ParseKeymapNames(const QByteArray& property);
std::optional<KeymapNames> ReadKeymapNames(XConnection& x);

} // namespace wk::x11
