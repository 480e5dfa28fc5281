#pragma once

namespace wk::x11 {

// Readies a program of ours for its X11 session before its QApplication exists. Under
// Wayland, Qt is sent to Xwayland and standard error says once what that means. Without an
// X display, standard error says so and the answer is false: end with a non-zero status
// rather than let Qt abort. A platform other than X11 asked for in QT_QPA_PLATFORM (the
// tests' offscreen one) is left as it is.
bool PrepareX11Session(const char* programName);

} // namespace wk::x11
