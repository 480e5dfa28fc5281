#pragma once

#include <QtGlobal>

#include <chrono>

namespace wk {

// A toolkit hands its keys to the input method from a thread of its own that talks to the
// bus (Qt's "QDBusConnection", GLib's "gdbus"). A program that has handled its keys may not
// yet have written them out: while such a thread waits for the processor, a switch of the
// input method would overtake them.

// True when none of `pid`'s bus threads is waiting to run (or the program has none, or is
// gone).
bool BusThreadsIdle(qint64 pid);

// Returns true once BusThreadsIdle holds, false when it still does not after `cap`.
bool WaitUntilBusThreadsIdle(qint64 pid, std::chrono::milliseconds cap);

} // namespace wk
