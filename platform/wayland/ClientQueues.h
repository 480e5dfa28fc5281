#pragma once

#include <QByteArray>

namespace wk::wayland {

// How far the compositor listening on the socket at `path` is from having to close a
// client it cannot send to: the largest share (0 to 1) of a send buffer in use among its
// connections. The compositor writes each client's events to its connection without
// waiting; once the kernel's buffer is full it keeps a few more kilobytes itself and then
// drops the client. -1 when the kernel does not tell.
double FullestClientQueue(const QByteArray& path);

// The socket path of a display name as the client library resolves it: an absolute name
// as it stands, otherwise inside $XDG_RUNTIME_DIR; empty when there is none.
QByteArray DisplaySocketPath(const char* display);

} // namespace wk::wayland
