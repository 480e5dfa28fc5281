#pragma once

#include <QPoint>

#include <memory>

namespace wk::wayland::test {

// A pointer of the desktop's own seat that the tests move and click (wlroots' virtual
// pointer, or KWin's fake input): the compositor handles its clicks as a user's, focus
// rules included.
class VirtualPointer {
public:
    VirtualPointer();
    ~VirtualPointer();
    VirtualPointer(const VirtualPointer&) = delete;
    VirtualPointer& operator=(const VirtualPointer&) = delete;

    bool IsReady() const;
    // Moves to `at` on the desktop (one 1280×800 output); clicks the left button `count`
    // times where the pointer is. Each returns once the compositor has handled it.
    bool MoveTo(QPoint at);
    bool Press(int count = 1);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace wk::wayland::test
