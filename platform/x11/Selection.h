#pragma once

#include "platform/x11/XConnection.h"

#include <QString>

#include <chrono>

namespace wk::x11 {

// The CLIPBOARD selection's text as its owner converts it (UTF8_STRING, else STRING),
// large transfers included. Empty when there is no owner or it does not finish within `timeout`.
// Never call it for a selection this connection's own process owns through another
// connection while blocking that connection's event loop: the owner could not answer.
QString ReadClipboard(XConnection& x, std::chrono::milliseconds timeout);

} // namespace wk::x11
