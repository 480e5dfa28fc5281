#pragma once

#include "platform/DesktopFiles.h"

namespace wk {

// Where the lock goes when there is no usable runtime folder: the program's data
// folder, $XDG_DATA_HOME/Wakuran (no trailing '/').
QString InstanceLockFallbackFolder();

// The lock file for `name`: $XDG_RUNTIME_DIR/<name>.lock when that folder is this
// user's and closed to others, else <name>.lock in InstanceLockFallbackFolder().
QString InstanceLockPath(const QString& name);

// Takes an flock on that file for the rest of the process; the kernel drops it when the
// process dies, however it dies. Taking it again in the same process succeeds. The
// fallback folder is made (0700) when missing. A lock file that is not a regular file
// of this user is not trusted: the answer is Unavailable. Waits up to `wait`, at most a
// second, for a closing holder to let go.
InstanceLock LockInstance(const QString& name, std::chrono::milliseconds wait);

// Whether another process holds lock `name` now. Only looks: nothing is made, and a lock
// file that is not a regular file of this user counts as not held, as LockInstance has it.
bool IsInstanceLockHeld(const QString& name);

} // namespace wk
