#include "tests/x11/ShownPopup.h"

#include "platform/x11/XConnection.h"

#include <X11/Xlib.h>

namespace wk::test {

WindowId ShownPopup(const QByteArray& display)
{
    x11::XConnection x(display);
    if (!x.IsOpen())
        return 0;
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* kids = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(x.Display(), x.Root(), &root, &parent, &kids, &count))
        return 0;
    // Lists and menus bypass the window manager: shown, they are mapped children of the
    // root with override-redirect set. Qt 6.4 types a combo box's list NORMAL, so only
    // tooltips and notices, which bypass it too, are told apart by their type.
    const x11::XId passing[] = {x.Atom("_NET_WM_WINDOW_TYPE_TOOLTIP"), x.Atom("_NET_WM_WINDOW_TYPE_NOTIFICATION")};
    WindowId shown = 0;
    for (unsigned int i = count; i-- > 0 && !shown;) {  // topmost first
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(x.Display(), kids[i], &attributes) || attributes.map_state != IsViewable
            || !attributes.override_redirect || attributes.width < 2 || attributes.height < 2)
            continue;
        const auto windowClass = x.GetProperty(kids[i], x.Atom("WM_CLASS"));
        if (!windowClass || windowClass->bytes.count('\0') == windowClass->bytes.size())
            continue;  // not a program's window (an input method's or a toolkit's helper)
        bool passes = false;
        if (const auto type = x.GetProperty(kids[i], x.Atom("_NET_WM_WINDOW_TYPE")))
            for (x11::XId t : type->Ids())
                passes = passes || t == passing[0] || t == passing[1];
        if (!passes)
            shown = kids[i];
    }
    if (kids)
        XFree(kids);
    return shown;
}

} // namespace wk::test
