#include "platform/wayland/WaylandSessionDesktop.h"

#include "platform/wayland/DataControl.h"
#include "platform/BusThreads.h"
#include "platform/wayland/SwayIpc.h"
#include "platform/wayland/WaylandFamilies.h"
#include "platform/x11/X11Desktop.h"

#include <QGuiApplication>
#include <QScopeGuard>
#include <QSocketNotifier>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace wk {

using wayland::DataControlClipboard;
using wayland::kFirstToplevelId;
using wayland::Toplevel;
using wayland::WaylandKeys;
using wayland::WaylandWindowList;

namespace {

// How long a busy input method may take to hand on the keys already typed.
constexpr std::chrono::milliseconds kInputMethodCatchUp = 5s;

} // namespace

struct WaylandSessionDesktop::Impl {
    X11Desktop x11;
    wayland::WaylandParts parts = wayland::OpenWaylandParts();
    // Both or neither: typing into a window we cannot follow could reach a stranger.
    bool native = parts.Ready();
    // The keys exist only when native.
    WaylandWindowList& toplevels = *parts.windows;
    WaylandKeys& Keys() { return *parts.keys; }
    // Seen without the focus, native copies included; the X11 watch through Xwayland
    // misses those on some desktops.
    DataControlClipboard dataControl;
    // Escape in the target's window, where the desktop lets us see it.
    wayland::SwayIpc sway;  // also names the target's process
    // The window list's connection, read when the desktop has news.
    std::unique_ptr<QSocketNotifier> windowNews;

    static bool IsToplevel(WindowId window) { return window >= kFirstToplevelId; }

    // Our own windows run on Xwayland, named by the program's name (Qt's window class);
    // while one of them is active Qt knows it too, whichever news comes first.
    static bool IsOwn(const Toplevel& window)
    {
        return QGuiApplication::focusWindow() != nullptr || window.appId == QCoreApplication::applicationName();
    }
};

WaylandSessionDesktop::WaylandSessionDesktop() : d_(std::make_unique<Impl>()) {}

WaylandSessionDesktop::~WaylandSessionDesktop() = default;

QString WaylandSessionDesktop::Limitations() const
{
    if (d_->native)
        return d_->sway.IsReady() ? QString() : u"Wayland: Esc で送信を止められません"_s;
    return u"Wayland のプログラムには送信できません"_s;
}

QString WaylandSessionDesktop::LimitationsInFull() const
{
    if (d_->native)
        return d_->sway.IsReady()
            ? QString()
            : u"この Wayland のデスクトップでは、ほかのプログラムで押された Esc キーを知る方法がないため、Esc キーで送信を止められません。"_s;
    const QString why = d_->parts.Problem();
    return u"このデスクトップでは Wayland のプログラムへ送信できません。送信先は X11 (Xwayland) のプログラムだけです（%1）"_s
        .arg(why);
}

bool WaylandSessionDesktop::KeepsFocusOffMainWindow() const
{
    return d_->native;
}

WindowId WaylandSessionDesktop::FindTopLevelWindow(const QString& className, const QString& title)
{
    return d_->x11.FindTopLevelWindow(className, title);
}

bool WaylandSessionDesktop::IsWindowVisible(WindowId window)
{
    return d_->x11.IsWindowVisible(window);
}

bool WaylandSessionDesktop::CloseWindow(WindowId window, std::chrono::milliseconds wait)
{
    return d_->x11.CloseWindow(window, wait);
}

bool WaylandSessionDesktop::BringToFront(WindowId window, std::chrono::milliseconds wait)
{
    if (!Impl::IsToplevel(window) || !d_->native)
        return d_->x11.BringToFront(window, wait);
    return d_->toplevels.Activate(window, wait);
}

std::optional<WindowInfo> WaylandSessionDesktop::ForegroundWindow()
{
    if (!d_->native)
        return d_->x11.ForegroundWindow();
    d_->toplevels.Update();
    const std::optional<Toplevel> active = d_->toplevels.Activated();
    if (!active || Impl::IsOwn(*active))
        return std::nullopt;
    return WindowInfo{.id = active->id, .className = active->appId, .title = active->title};
}

bool WaylandSessionDesktop::WatchForeground(std::function<void()> changed)
{
    if (!d_->native)
        return d_->x11.WatchForeground(std::move(changed));
    const int fd = d_->toplevels.NewsFd();
    if (fd < 0)
        return false;
    d_->windowNews = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QSocketNotifier* news = d_->windowNews.get();
    QObject::connect(news, &QSocketNotifier::activated, news, [this, news, changed = std::move(changed)] {
        d_->toplevels.Update();
        // An ended connection stays readable with nothing more to come.
        if (!d_->toplevels.IsReady())
            news->setEnabled(false);
        changed();
    });
    return true;
}

QString WaylandSessionDesktop::WindowTitle(WindowId window)
{
    if (!Impl::IsToplevel(window) || !d_->native)
        return d_->x11.WindowTitle(window);
    d_->toplevels.Update();
    const std::optional<Toplevel> found = d_->toplevels.Find(window);
    return found ? found->title : QString();
}

WindowId WaylandSessionDesktop::FocusedWindow()
{
    if (!d_->native)
        return d_->x11.FocusedWindow();
    // No Wayland protocol names the focused part of a window: the activated window it is.
    d_->toplevels.Update();
    const std::optional<Toplevel> active = d_->toplevels.Activated();
    return active ? active->id : 0;
}

void WaylandSessionDesktop::SetWindowClass(QWidget& window, const QString& className)
{
    d_->x11.SetWindowClass(window, className);
}

void WaylandSessionDesktop::SetWindowOpacity(QWidget& window, int alpha)
{
    d_->x11.SetWindowOpacity(window, alpha);
}

void WaylandSessionDesktop::SetStayOnTop(QWidget& window, bool onTop)
{
    d_->x11.SetStayOnTop(window, onTop);
}

QPoint WaylandSessionDesktop::PointerPosition()
{
    return d_->x11.PointerPosition();
}

TypingResult WaylandSessionDesktop::Type(WindowId focus, const QList<TypedChar>& chars, bool stopOnEscape)
{
    if (!Impl::IsToplevel(focus) || !d_->native)
        return d_->x11.Type(focus, chars, stopOnEscape);
    const bool watchEscape = stopOnEscape && d_->sway.Arm();
    const auto disarm = qScopeGuard([&] {
        if (watchEscape)
            d_->sway.Disarm();
    });
    // The keys go wherever the desktop sends them: only while the target stays activated.
    const auto check = [this, focus, watchEscape]() -> std::optional<TypingResult::Stop> {
        if (watchEscape && d_->sway.Pressed())
            return TypingResult::Stop::Escape;
        d_->toplevels.Update();
        const std::optional<Toplevel> active = d_->toplevels.Activated();
        if (!active || active->id != focus)
            return TypingResult::Stop::FocusLost;
        return std::nullopt;
    };
    // A program using an input method through its toolkit (fcitx5's or IBus's module) hands
    // our keys on to it: the input method is off while we type, and comes back once the
    // target and the input method have had them.
    const qint64 target = d_->sway.FocusedPid();
    return d_->x11.TypeWithInputMethodOff(
        [&](const std::vector<qint64>&) { return d_->Keys().Type(chars, check); },
        [&](const std::vector<qint64>& servers) {
            WaitUntilProcessesIdle(servers, target > 0 ? std::vector<qint64>{target} : std::vector<qint64>{},
                                   kInputMethodCatchUp);
        });
}

bool WaylandSessionDesktop::PressKey(SpecialKey key)
{
    if (!d_->native)
        return d_->x11.PressKey(key);
    return d_->Keys().PressKey(key);
}

bool WaylandSessionDesktop::IsEscapeDown()
{
    return d_->x11.IsEscapeDown();
}

void WaylandSessionDesktop::ResetInputMethod()
{
    d_->x11.ResetInputMethod();
}

std::unique_ptr<ClipboardReader> WaylandSessionDesktop::OpenClipboardReader()
{
    if (d_->dataControl.IsReady())
        return d_->dataControl.OpenReader();
    return d_->x11.OpenClipboardReader();
}

void WaylandSessionDesktop::SetClipboardText(const QString& text)
{
    if (d_->native)
        d_->Keys().BeforeOwnCopy();
    if (d_->dataControl.IsReady())
        d_->dataControl.SetText(text);
    else
        d_->x11.SetClipboardText(text);
}

void WaylandSessionDesktop::WatchClipboard(std::function<void(ClipboardChange)> onChange)
{
    if (d_->dataControl.IsReady())
        d_->dataControl.Watch(std::move(onChange));
    else
        d_->x11.WatchClipboard(std::move(onChange));
}

void WaylandSessionDesktop::UnwatchClipboard()
{
    d_->dataControl.Unwatch();
    d_->x11.UnwatchClipboard();
}

InstanceLock WaylandSessionDesktop::LockSingleInstance(const QString& name, std::chrono::milliseconds wait)
{
    return d_->x11.LockSingleInstance(name, wait);
}

bool WaylandSessionDesktop::IsSingleInstanceHeld(const QString& name)
{
    return d_->x11.IsSingleInstanceHeld(name);
}

bool WaylandSessionDesktop::MoveFolderToTrash(const QString& path)
{
    return d_->x11.MoveFolderToTrash(path);
}

void WaylandSessionDesktop::PlaySound(const QString& fileName)
{
    d_->x11.PlaySound(fileName);
}

HelpOpening WaylandSessionDesktop::OpenHelp(const QString& fileName)
{
    return d_->x11.OpenHelp(fileName);
}

std::optional<FileVersion> WaylandSessionDesktop::ProgramFileVersion()
{
    return d_->x11.ProgramFileVersion();
}

std::unique_ptr<Desktop> OpenSessionDesktop()
{
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return std::make_unique<X11Desktop>();
    return std::make_unique<WaylandSessionDesktop>();
}

} // namespace wk
