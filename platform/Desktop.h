#pragma once

#include "platform/DesktopClipboard.h"
#include "platform/DesktopFiles.h"
#include "platform/DesktopKeyboard.h"
#include "platform/DesktopWindows.h"

namespace wk {

// Everything the program asks of the desktop, for the main window. One real implementation
// talks to the X server; the fake records calls for the tests of the windows. A part that
// needs less takes only the interface it uses: DesktopWindows, DesktopKeyboard,
// DesktopClipboard or DesktopFiles. The parts are virtual bases, so an implementation may
// be put together from implementations of the parts.
class Desktop : public virtual DesktopWindows,
                public virtual DesktopKeyboard,
                public virtual DesktopClipboard,
                public virtual DesktopFiles {
public:
    // What this desktop cannot do that the user would otherwise miss silently: a few words
    // for the narrow status bar, and the whole story with its reason; empty when
    // everything works.
    virtual QString Limitations() const { return {}; }
    virtual QString LimitationsInFull() const { return Limitations(); }
};

} // namespace wk
