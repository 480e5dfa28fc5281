#pragma once

#include "platform/Desktop.h"

namespace wk {

// The lock file for `name`: $XDG_RUNTIME_DIR/<name>.lock, else <temp>/<name>-<uid>.lock.
QString InstanceLockPath(const QString& name);

// Takes an flock on that file for the rest of the process; the kernel drops it when the
// process dies, however it dies. Taking it again in the same process succeeds.
InstanceLock LockInstance(const QString& name, std::chrono::milliseconds wait);

} // namespace wk
