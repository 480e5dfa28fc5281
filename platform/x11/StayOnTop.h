#pragma once

class QWidget;

namespace wk::x11 {

// Sets or clears _NET_WM_STATE_ABOVE on the shown window, and again after every later
// show. Qt's own WindowStaysOnTopHint would make Qt create a new native window at the
// next show (a new id, without the WM_CLASS we gave it), so Qt's flags stay untouched.
void ApplyStayOnTop(QWidget& window, bool onTop);

} // namespace wk::x11
