// Apart from the tests: Xlib's macros clash with GoogleTest's names.
#include <QByteArray>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <vector>

namespace wk::test {

// Flat copy of the server's keycode-to-keysym table, so that two snapshots can be compared with
// ==. An unopenable display gives an empty one.
std::vector<unsigned long> KeymapSnapshot(const QByteArray& display)
{
    std::vector<unsigned long> keymap;
    Display* d = XOpenDisplay(display.isEmpty() ? nullptr : display.constData());
    if (!d)
        return keymap;
    int min = 0;
    int max = 0;
    int per = 0;
    XDisplayKeycodes(d, &min, &max);
    KeySym* syms = XGetKeyboardMapping(d, KeyCode(min), max - min + 1, &per);
    // Keycodes 8 to 255 with 7 keysyms each make 248 * 7 = 1736 entries, copied before XFree
    // releases them.
    keymap.assign(syms, syms + (max - min + 1) * per);
    XFree(syms);
    XCloseDisplay(d);
    return keymap;
}

bool CapsLockOn(const QByteArray& display)
{
    Display* d = XOpenDisplay(display.isEmpty() ? nullptr : display.constData());
    if (!d)
        return false;
    XkbStateRec state{};
    // The locked modifiers count, not the keys held down.
    const bool on = XkbGetState(d, XkbUseCoreKbd, &state) == Success && (state.locked_mods & LockMask);
    XCloseDisplay(d);
    return on;
}

} // namespace wk::test
