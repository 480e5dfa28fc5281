#pragma once

#include <QByteArray>
#include <QHash>

#include <optional>

namespace wk::wayland {

// How far the compositor listening on the socket at `path` is from having to close its
// clients: for each of its connections (by socket inode), the share (0 to 1) of the send
// buffer in use. The compositor writes each client's events to its connection without
// waiting; once the kernel's buffer is full it keeps a few more kilobytes itself and then
// drops the client. Nothing when the kernel does not tell.
using ClientQueueShares = QHash<quint64, double>;
std::optional<ClientQueueShares> ClientQueues(const QByteArray& path);

// The largest growth of a connection's share since `before` (a connection not in it grew
// from nothing): what the keys sent since then did, whatever a client that had stopped
// reading long before holds.
double FullestGrowth(const ClientQueueShares& before, const ClientQueueShares& now);

// The socket path of a display name as the client library resolves it: an absolute name
// as it stands, otherwise inside $XDG_RUNTIME_DIR; empty when there is none.
QByteArray DisplaySocketPath(const char* display);

} // namespace wk::wayland
