#pragma once

#include "platform/x11/XConnection.h"

#include <chrono>

namespace wk::x11 {

// Asks a client with _NET_WM_PING whether it has handled what reached it: its answer comes
// after every event the client got before the question (keys, WM_TAKE_FOCUS). Clients
// without the protocol (xterm) cannot be asked.
class ClientPing {
public:
    ClientPing(XConnection& x, XId topLevel);
    ~ClientPing();
    ClientPing(const ClientPing&) = delete;
    ClientPing& operator=(const ClientPing&) = delete;

    bool Supported() const { return window_ != 0; }
    // True once the client has answered; false when it cannot be asked or is silent too long.
    bool WaitForAnswer(std::chrono::milliseconds cap);

private:
    XConnection& x_;
    XId window_ = 0;
};

} // namespace wk::x11
