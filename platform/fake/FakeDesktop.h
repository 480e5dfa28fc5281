#pragma once

#include "platform/Desktop.h"
#include "platform/fake/FakeClipboard.h"
#include "platform/fake/FakeFiles.h"
#include "platform/fake/FakeKeyboard.h"
#include "platform/fake/FakeWindows.h"

namespace wk {

// The whole desktop for the tests of the main window: the fakes of the four parts over one
// session, so the calls of all of them land in one `calls` in their order, the keys go to
// the window the windows part reports focused, and Ctrl+V types the clipboard's text.
// A test of something that needs one part only takes that part's fake.
class FakeDesktop final : public Desktop,
                          public FakeWindows,
                          public FakeKeyboard,
                          public FakeClipboard,
                          public FakeFiles {
};

} // namespace wk
