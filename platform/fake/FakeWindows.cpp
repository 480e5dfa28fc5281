/*
 * Keeps a list of made-up windows and answers lookups, close requests and activation from it.
 * Foreground and focus are separate: BringToFront and ChangeForeground set `foreground`, while
 * `focused` belongs to the session and is only read here. Class, opacity and stay-on-top settings
 * are kept per widget, the last one set winning.
 */
#include "platform/fake/FakeWindows.h"

using namespace Qt::StringLiterals;

namespace wk {

namespace {

QString Id(WindowId id)
{
    return QString::number(id);
}

} // namespace

FakeWindows::Window* FakeWindows::Find(WindowId id)
{
    for (Window& w : windows)
        if (w.id == id)
            return &w;
    return nullptr;
}

WindowId FakeWindows::FindTopLevelWindow(const QString& className, const QString& title)
{
    calls << u"FindTopLevelWindow "_s + className + u' ' + title;
    for (const Window& w : windows)
        if ((className.isNull() || w.className == className) && (title.isNull() || w.title == title))
            return w.id;
    return 0;
}

bool FakeWindows::IsWindowVisible(WindowId window)
{
    const Window* w = Find(window);
    return w && w->visible;
}

bool FakeWindows::CloseWindow(WindowId window, std::chrono::milliseconds)
{
    calls << u"CloseWindow "_s + Id(window);
    const Window* w = Find(window);
    if (!w)
        return true;
    if (!w->closes)
        return false;
    // `w` points into this list and must not be used after the removal.
    windows.removeIf([window](const Window& x) { return x.id == window; });
    return true;
}

bool FakeWindows::BringToFront(WindowId window, std::chrono::milliseconds)
{
    calls << u"BringToFront "_s + Id(window);
    const Window* w = Find(window);
    if (!w || !activationWorks)
        return false;
    // The watch is not told here; ChangeForeground is the one that calls it.
    foreground = WindowInfo{w->id, w->className, w->title};
    return true;
}

std::optional<WindowInfo> FakeWindows::ForegroundWindow()
{
    return foreground;
}

bool FakeWindows::WatchForeground(std::function<void()> changed)
{
    // A failed call also drops a watcher set before, so ChangeForeground then tells no one.
    foregroundChanged_ = tellsForeground ? std::move(changed) : nullptr;
    return tellsForeground;
}

void FakeWindows::ChangeForeground(const std::optional<WindowInfo>& window)
{
    // Set before the callback runs, so a callback that asks ForegroundWindow gets the new window.
    foreground = window;
    if (foregroundChanged_)
        foregroundChanged_();
}

QString FakeWindows::WindowTitle(WindowId window)
{
    const Window* w = Find(window);
    return w ? w->title : QString();
}

WindowId FakeWindows::FocusedWindow()
{
    return focused;
}

void FakeWindows::SetWindowClass(QWidget& window, const QString& className)
{
    windowClasses.insert(&window, className);
}

void FakeWindows::SetWindowOpacity(QWidget& window, int alpha)
{
    opacities.insert(&window, alpha);
}

void FakeWindows::SetStayOnTop(QWidget& window, bool top)
{
    calls << u"SetStayOnTop "_s + (top ? u"1"_s : u"0"_s);
    onTop.insert(&window, top);
}

QPoint FakeWindows::PointerPosition()
{
    return pointer;
}

} // namespace wk
