#pragma once

#include "platform/DesktopWindows.h"
#include "platform/fake/FakeSession.h"

#include <QHash>
#include <QList>

namespace wk {

// Windows that answer from the fields below; the focus is the session's `focused`.
class FakeWindows : public virtual DesktopWindows, public virtual FakeSession {
public:
    struct Window {
        WindowId id = 0;
        QString className;
        QString title;
        bool visible = true;
        bool closes = true;  // accepts a close request
    };

    // Answers
    QList<Window> windows;
    std::optional<WindowInfo> foreground;
    bool activationWorks = true;
    QPoint pointer;
    bool tellsForeground = false;  // WatchForeground succeeds

    // Makes `window` the foreground and tells the watch, as a desktop would.
    void ChangeForeground(const std::optional<WindowInfo>& window);

    // Records
    QHash<const QWidget*, QString> windowClasses;
    QHash<const QWidget*, int> opacities;
    QHash<const QWidget*, bool> onTop;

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

private:
    Window* Find(WindowId id);
    std::function<void()> foregroundChanged_;
};

} // namespace wk
