/*
 * Checks that an X display can be opened, by opening one and closing it again, and steers Qt to
 * xcb under Wayland through the environment.
 */
#include "platform/x11/X11Session.h"

#include <QByteArray>

#include <X11/Xlib.h>

#include <cstdio>

namespace wk::x11 {

bool PrepareX11Session(const char* programName)
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // The prefix test also accepts "xcb" followed by options; an empty variable counts as unset.
    if (!platform.isEmpty() && !platform.startsWith("xcb"))
        return true;
    if (!qgetenv("WAYLAND_DISPLAY").isEmpty()) {
        // Qt reads this variable while the application object is constructed, so later would have
        // no effect.
        qputenv("QT_QPA_PLATFORM", QByteArray("xcb"));
        std::fprintf(stderr,
                     "%s: this is a Wayland session; Wakuran's windows run through Xwayland.\n",
                     programName);
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        const QByteArray name = qgetenv("DISPLAY");
        std::fprintf(stderr, "%s: cannot open the X display \"%s\": Wakuran needs an X11 session (or Xwayland).\n",
                     programName, name.constData());
        return false;
    }
    XCloseDisplay(display);
    return true;
}

} // namespace wk::x11
