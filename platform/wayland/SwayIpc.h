#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace wk::wayland {

// What sway tells through its IPC socket ($SWAYSOCK) that no Wayland protocol does: the
// process of the focused window, and Escape pressed in any window while a phrase is typed.
// While armed, Escape is bound to a no-op whose use sway reports to us, so the key does not
// reach the target either. A user's own binding of a bare Escape is left alone: then
// nothing is armed.
class SwayIpc {
public:
    // `socketPath` empty: $SWAYSOCK.
    explicit SwayIpc(const QByteArray& socketPath = QByteArray());
    ~SwayIpc();
    SwayIpc(const SwayIpc&) = delete;
    SwayIpc& operator=(const SwayIpc&) = delete;

    // Whether Escape can be watched here.
    bool IsReady() const;
    // The process of the window with the keyboard focus; 0 when sway does not say.
    qint64 FocusedPid();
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
