#pragma once

#include "platform/Desktop.h"
#include "platform/FreedesktopFiles.h"

#include <QByteArray>

#include <functional>
#include <memory>
#include <vector>

namespace wk {

// The desktop of an X11 session with an EWMH window manager, or none.
// Uses a connection of its own; the clipboard and our own windows go through Qt. The files
// and helpers are the freedesktop ones.
class X11Desktop final : public Desktop, public FreedesktopFiles {
public:
    // Empty name: $DISPLAY. Without a display the window and key operations give empty results.
    explicit X11Desktop(const QByteArray& displayName = QByteArray());
    ~X11Desktop() override;

    WindowId FindTopLevelWindow(const QString& className, const QString& title) override;
    bool IsWindowVisible(WindowId window) override;
    bool CloseWindow(WindowId window, std::chrono::milliseconds wait) override;
    bool BringToFront(WindowId window, std::chrono::milliseconds wait) override;
    std::optional<WindowInfo> ForegroundWindow() override;
    bool WatchForeground(std::function<void()> changed) override;
    QString WindowTitle(WindowId window) override;
    WindowId FocusedWindow() override;
    TypingResult Type(WindowId focus, const QList<TypedChar>& chars, bool stopOnEscape) override;
    // Types with `type` while the user's input method is switched off (fcitx5's group,
    // IBus's global engine), given the processes the keys pass through; switches it back
    // once `waitUntilHandled` returns. For keys sent by other means than X11's.
    TypingResult TypeWithInputMethodOff(const std::function<TypingResult(const std::vector<qint64>& servers)>& type,
                                        const std::function<void(const std::vector<qint64>& servers)>& waitUntilHandled);
    // Also clears what an earlier Wakuran left in the input method, once the lock is ours.
    InstanceLock LockSingleInstance(const QString& name, std::chrono::milliseconds wait) override;
    bool PressKey(SpecialKey key) override;
    bool IsEscapeDown() override;
    void ResetInputMethod() override;
    std::unique_ptr<ClipboardReader> OpenClipboardReader() override;
    void SetClipboardText(const QString& text) override;
    void WatchClipboard(std::function<void(ClipboardChange)> onChange) override;
    void UnwatchClipboard() override;
    void SetWindowClass(QWidget& window, const QString& className) override;
    void SetWindowOpacity(QWidget& window, int alpha) override;
    void SetStayOnTop(QWidget& window, bool onTop) override;
    QPoint PointerPosition() override;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace wk
