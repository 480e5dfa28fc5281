#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace wk::wayland {

// Escape pressed in any window while a phrase is typed, on sway: no Wayland protocol shows
// a program the keys of another, but sway's own key bindings can, through its IPC socket
// ($SWAYSOCK). While armed, Escape is bound to a no-op whose use sway reports to us, so
// the key does not reach the target either. A user's own binding of a bare Escape is left
// alone: then nothing is armed.
class SwayEscape {
public:
    // `socketPath` empty: $SWAYSOCK.
    explicit SwayEscape(const QByteArray& socketPath = QByteArray());
    ~SwayEscape();
    SwayEscape(const SwayEscape&) = delete;
    SwayEscape& operator=(const SwayEscape&) = delete;

    // Whether Escape can be watched here.
    bool IsReady() const;
    // Binds Escape until Disarm(); false when it could not.
    bool Arm();
    void Disarm();
    // Whether Escape was pressed since Arm(); reads without waiting.
    bool Pressed();

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace wk::wayland
