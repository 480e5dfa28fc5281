#pragma once

#include "platform/Desktop.h"

#include <memory>

namespace wk {

// The desktop of a Wayland session, for a program whose own windows run on Xwayland.
// Where the compositor lists its windows and offers virtual keyboards (wlroots), the target
// is followed and brought back, and keys are typed, through Wayland, so native programs
// and X11 ones alike are reached; our own windows, the files and the input method go
// through the X11 side. Elsewhere everything is the X11 side's, and Limitations() says
// what that leaves out.
class WaylandSessionDesktop final : public Desktop {
public:
    WaylandSessionDesktop();
    ~WaylandSessionDesktop() override;

    QString Limitations() const override;
    QString LimitationsInFull() const override;
    bool KeepsFocusOffMainWindow() const override;

    WindowId FindTopLevelWindow(const QString& className, const QString& title) override;
    bool IsWindowVisible(WindowId window) override;
    bool CloseWindow(WindowId window, std::chrono::milliseconds wait) override;
    bool BringToFront(WindowId window, std::chrono::milliseconds wait) override;
    std::optional<WindowInfo> ForegroundWindow() override;
    bool WatchForeground(std::function<void()> changed) override;
    QString WindowTitle(WindowId window) override;
    WindowId FocusedWindow() override;
    void SetWindowClass(QWidget& window, const QString& className) override;
    void SetWindowOpacity(QWidget& window, int alpha) override;
    void SetStayOnTop(QWidget& window, bool onTop) override;
    QPoint PointerPosition() override;

    TypingResult Type(WindowId focus, const QList<TypedChar>& chars, bool stopOnEscape) override;
    bool PressKey(SpecialKey key) override;
    bool IsEscapeDown() override;
    void ResetInputMethod() override;

    std::unique_ptr<ClipboardReader> OpenClipboardReader() override;
    void SetClipboardText(const QString& text) override;
    void WatchClipboard(std::function<void(ClipboardChange)> onChange) override;
    void UnwatchClipboard() override;

    InstanceLock LockSingleInstance(const QString& name, std::chrono::milliseconds wait) override;
    bool IsSingleInstanceHeld(const QString& name) override;
    bool MoveFolderToTrash(const QString& path) override;
    void PlaySound(const QString& fileName) override;
    HelpOpening OpenHelp(const QString& fileName) override;
    std::optional<FileVersion> ProgramFileVersion() override;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// The desktop of this session: the Wayland one when WAYLAND_DISPLAY names one, else X11.
std::unique_ptr<Desktop> OpenSessionDesktop();

} // namespace wk
