#pragma once

#include "platform/Desktop.h"

namespace wk {

// One instance per user: a visible one is brought forward instead; a hidden one is asked
// to close (saving its state) and this one takes its place once the old one has let go of
// the lock. False: end this process.
bool TakeTheSingleInstance(Desktop& desktop);

} // namespace wk
