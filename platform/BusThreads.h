#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <chrono>
#include <vector>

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

// Keys that pass through an input-method server (XIM: there and back again) are still on
// their way while one of the processes they pass through has work: a thread of it runs or
// waits for the processor, waits for the disk, or the process is stopped (a stopped server
// still holds what it was given). Of `clients` (the target, the X server) only the main
// thread counts, the one that handles X events: a busy render thread is no key of ours.
// Processes that are gone count as idle.
bool ProcessesIdle(const std::vector<qint64>& servers, const std::vector<qint64>& clients = {});

// Returns true once ProcessesIdle has held on every look for some 30 ms (a look a
// millisecond apart: a hand-over from one process to the next may fall between two looks,
// and a process may nap on a short timer with a key still to hand on), false after `cap`.
bool WaitUntilProcessesIdle(const std::vector<qint64>& servers, const std::vector<qint64>& clients,
                            std::chrono::milliseconds cap);

// True when `pid` has a bus thread: it asks the input method about its keys over the bus.
bool HasBusThread(qint64 pid);

// Returns true once every thread of `servers`, and the main, bus and X event threads of `clients`,
// have been idle on `looks` looks in a row, a millisecond apart; false after `cap`.
bool WaitUntilIdleLooks(const std::vector<qint64>& servers, const std::vector<qint64>& clients, int looks,
                        std::chrono::milliseconds cap);

// `pid` and every process descended from it (a framework's daemon and the helpers it starts:
// its XIM server, its engines); empty when it is gone. With `kin`, also the processes of
// its session whose name starts so: a helper started twice over (as ibus-daemon starts
// ibus-x11) has lost its parent.
std::vector<qint64> ProcessTree(qint64 pid, const QByteArray& kin = QByteArray());

} // namespace wk
