#pragma once

#include <QPoint>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class QWidget;

namespace wk {

// A top-level window of any program, as the X server numbers it; 0 is no window.
using WindowId = quint64;

struct WindowInfo {
    WindowId id = 0;
    QString className;  // the class half of WM_CLASS
    QString title;
    friend bool operator==(const WindowInfo&, const WindowInfo&) = default;
};

// Other programs' windows, the focus, our own windows' standing among them, and the
// pointer. Waits are capped at one second.
class DesktopWindows {
public:
    virtual ~DesktopWindows() = default;

    // A top-level window whose class and title equal these; a null string matches any.
    virtual WindowId FindTopLevelWindow(const QString& className, const QString& title) = 0;
    // Shown or minimized; false for a withdrawn (hidden to tray) or missing window.
    virtual bool IsWindowVisible(WindowId window) = 0;
    // Asks the window to close as its own close button would; true once it is gone within `wait`.
    virtual bool CloseWindow(WindowId window, std::chrono::milliseconds wait) = 0;
    // Asks for the window to become active (un-minimizing it); true when it is active within
    // `wait`. Returns once the focus has come to rest inside it (or at `wait`), so that
    // FocusedWindow gives the window the keys will go to. False when the window is gone:
    // send nothing to it then.
    virtual bool BringToFront(WindowId window, std::chrono::milliseconds wait) = 0;
    // The active window, or nothing when none is active or it is a dock, the desktop or
    // one of this process's windows.
    virtual std::optional<WindowInfo> ForegroundWindow() = 0;
    // Calls `changed` on this thread whenever the active window may have changed, from now
    // on. False where the desktop does not tell: ask ForegroundWindow now and then.
    virtual bool WatchForeground(std::function<void()> changed)
    {
        Q_UNUSED(changed);
        return false;
    }
    virtual QString WindowTitle(WindowId window) = 0;
    // The window that holds the keyboard focus, 0 when none.
    virtual WindowId FocusedWindow() = 0;

    // Gives the window its WM_CLASS; call before it is first shown.
    virtual void SetWindowClass(QWidget& window, const QString& className) = 0;
    // 0 transparent to 255 opaque.
    virtual void SetWindowOpacity(QWidget& window, int alpha) = 0;
    // Keeps the native window (and its WM_CLASS) and its shown or hidden state, and holds
    // across hiding and showing. QWidget::windowFlags() does not reflect it.
    virtual void SetStayOnTop(QWidget& window, bool onTop) = 0;
    virtual QPoint PointerPosition() = 0;

    // True where the desktop can tell which window the user works in only while ours do not
    // take the focus (Wayland): the main window then never takes it, moves by a drag of its
    // own and stays above the others by itself.
    virtual bool KeepsFocusOffMainWindow() const { return false; }
};

} // namespace wk
