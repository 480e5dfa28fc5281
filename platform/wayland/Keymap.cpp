#include "platform/wayland/Keymap.h"

#include <xkbcommon/xkbcommon.h>

#include <cstdio>
#include <string>

namespace wk::wayland {

namespace {

std::string KeyName(int keycode)
{
    char name[16] = {};
    std::snprintf(name, sizeof name, "K%03d", keycode);
    return keycode == kWakeKeycode ? std::string("WAKE") : std::string(name);
}

} // namespace

QByteArray KeymapText(std::span<const quint32> keysyms)
{
    Q_ASSERT(keysyms.size() <= size_t(kKeysPerKeymap));
    std::string text;
    text.reserve(400 + keysyms.size() * 80);
    text += "xkb_keymap {\n"
            "xkb_keycodes \"wakuran\" {\n"
            "  minimum = 8;\n"
            "  maximum = " + std::to_string(kLastKeycode) + ";\n"
            "  <WAKE> = " + std::to_string(kWakeKeycode) + ";\n";
    for (size_t i = 0; i < keysyms.size(); ++i) {
        const int keycode = kFirstCharKeycode + int(i);
        text += "  <" + KeyName(keycode) + "> = " + std::to_string(keycode) + ";\n";
    }
    // One level, which Caps Lock selects too: the Lock is then used up, so a client that
    // sees it locked still takes the character as it stands instead of capitalising it.
    text += "};\n"
            "xkb_types \"wakuran\" {\n"
            "  type \"ONE_LEVEL\" {\n"
            "    modifiers = none;\n"
            "    level_name[Level1] = \"Any\";\n"
            "  };\n"
            "  type \"CHARACTER\" {\n"
            "    modifiers = Lock;\n"
            "    map[Lock] = Level1;\n"
            "    level_name[Level1] = \"Any\";\n"
            "  };\n"
            "};\n"
            "xkb_compatibility \"wakuran\" {\n"
            "};\n"
            "xkb_symbols \"wakuran\" {\n";
    for (size_t i = 0; i < keysyms.size(); ++i) {
        char name[64] = {};
        // The keysym's own name ("a", "Tab", "U3042") where it has one; a number otherwise.
        if (xkb_keysym_get_name(keysyms[i], name, sizeof name) <= 0)
            std::snprintf(name, sizeof name, "0x%08x", unsigned(keysyms[i]));
        text += "  key <" + KeyName(kFirstCharKeycode + int(i)) + "> { type = \"CHARACTER\", symbols[Group1] = [ " +
                name + " ] };\n";
    }
    text += "};\n"
            "};\n";
    // The terminating NUL belongs to the keymap the compositor maps in.
    return QByteArray(text.c_str(), qsizetype(text.size() + 1));
}

} // namespace wk::wayland
