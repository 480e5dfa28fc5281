#pragma once

#include "platform/DesktopWindows.h"

#include <QStringList>

namespace wk {

// What the fakes of the desktop's parts share, as the parts of a real desktop share one
// X server: a fake desktop made of several parts has one session.
struct FakeSession {
    FakeSession() = default;
    // One per desktop: a copy would split what the parts share.
    FakeSession(const FakeSession&) = delete;
    FakeSession& operator=(const FakeSession&) = delete;

    // Every recorded call, one line each (for example "BringToFront 7", "PressKey Return",
    // "Type 7 ab\r"), so a test can check what reached the desktop and in which order.
    QStringList calls;
    WindowId focused = 0;  // the window holding the keyboard focus: the keys go there
    QString clipboard;     // the clipboard's text, which Ctrl+V types
};

} // namespace wk
