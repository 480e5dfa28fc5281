#pragma once

#include "platform/x11/XConnection.h"

#include <QString>

namespace wk::x11 {

// Reading other programs' windows. A window that vanishes meanwhile gives the empty result.
QString ClassOf(XConnection& x, XId window);
QString TitleOf(XConnection& x, XId window);  // _NET_WM_NAME, else WM_NAME in any encoding
bool Exists(XConnection& x, XId window);
bool IsShownOrMinimized(XConnection& x, XId window);
bool IsDockOrDesktop(XConnection& x, XId window);
qint64 PidOf(XConnection& x, XId window);  // -1 when the window does not say
// Its process on this machine (WM_CLIENT_MACHINE is ours), else -1.
qint64 LocalPidOf(XConnection& x, XId window);
bool HasWindowManager(XConnection& x);     // an EWMH window manager is running
// _NET_ACTIVE_WINDOW; without a window manager, the top-level window holding the focus.
XId ActiveWindow(XConnection& x);
XId CurrentFocus(XConnection& x);            // 0 for none and PointerRoot
bool FocusIsWithin(XConnection& x, XId window);
// `window` itself or one of its descendants, `inner` may be.
bool IsWithin(XConnection& x, XId inner, XId window);
// The client window (with WM_STATE) that holds `window`, or its child of the root.
XId TopLevelOf(XConnection& x, XId window);
// A client window, framed or not, mapped or not, with this class and title (null: any).
XId FindClient(XConnection& x, const QString& className, const QString& title);

} // namespace wk::x11
