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
    // Qt marks a combo box's list COMBO and a menu DROPDOWN_MENU or POPUP_MENU; both are
    // children of the root, outside the window manager's frames.
    const x11::XId types[] = {x.Atom("_NET_WM_WINDOW_TYPE_COMBO"), x.Atom("_NET_WM_WINDOW_TYPE_DROPDOWN_MENU"),
                              x.Atom("_NET_WM_WINDOW_TYPE_POPUP_MENU")};
    WindowId shown = 0;
    for (unsigned int i = count; i-- > 0 && !shown;) {  // topmost first
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(x.Display(), kids[i], &attributes) || attributes.map_state != IsViewable)
            continue;
        const auto type = x.GetProperty(kids[i], x.Atom("_NET_WM_WINDOW_TYPE"));
        if (!type)
            continue;
        for (x11::XId t : type->Ids())
            if (t == types[0] || t == types[1] || t == types[2])
                shown = kids[i];
    }
    if (kids)
        XFree(kids);
    return shown;
}

} // namespace wk::test
