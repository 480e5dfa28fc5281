/*
 * Fetches the keymap's names from the root window and splits them by position, giving nothing when
 * the property is absent, empty or not 8-bit STRING.
 */
#include "platform/x11/KeymapNames.h"

#include <QList>

namespace wk::x11 {

std::optional<KeymapNames> ParseKeymapNames(const QByteArray& property)
{
    if (property.isEmpty())
        return std::nullopt;
    // Missing trailing strings (a server that stores only the set ones) stay empty.
    const QList<QByteArray> parts = property.split('\0');
    // Empty strings keep their place: "evdev\0pc105\0us\0\0\0" splits into six parts, with variant
    // and options empty and the sixth, after the last NUL, ignored.
    auto part = [&](int i) { return i < parts.size() ? QString::fromLatin1(parts[i]) : QString(); };
    return KeymapNames{part(0), part(1), part(2), part(3), part(4)};
}

std::optional<KeymapNames> ReadKeymapNames(XConnection& x)
{
    if (!x.IsOpen())
        return std::nullopt;
    const auto property = x.GetProperty(x.Root(), x.Atom("_XKB_RULES_NAMES"));
    if (!property || property->type != x.Atom("STRING") || property->format != 8)
        return std::nullopt;
    return ParseKeymapNames(property->bytes);
}

} // namespace wk::x11
