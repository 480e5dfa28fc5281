#include "platform/x11/X11Desktop.h"

#include "platform/IBusEngine.h"
#include "platform/InputMethod.h"
#include "platform/x11/ClientPing.h"
#include "platform/x11/ForegroundWatch.h"
#include "platform/x11/Keyboard.h"
#include "platform/x11/KeymapNames.h"
#include "platform/x11/Selection.h"
#include "platform/x11/StayOnTop.h"
#include "platform/x11/WindowQueries.h"
#include "platform/x11/XConnection.h"

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace wk {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kLongestWait{1000};
constexpr milliseconds kClipboardTimeout{1000};
constexpr milliseconds kFallbackFocusWait{50};
// How long the focus must stay on one window inside an activated window to count as settled.
constexpr milliseconds kFocusSettle{20};

milliseconds Capped(milliseconds wait)
{
    return std::clamp(wait, milliseconds(0), kLongestWait);
}

template <typename Done>
bool PollUntil(Clock::time_point deadline, Done done)
{
    for (;;) {
        if (done())
            return true;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(milliseconds(2));
    }
}

bool QtOnX11()
{
    return qGuiApp && QGuiApplication::platformName() == u"xcb"_s;
}

} // namespace

struct X11Desktop::Impl {
    explicit Impl(const QByteArray& display)
        : displayName(display), x(display), keymap(x11::ReadKeymapNames(x).value_or(x11::KeymapNames{})),
          keyboard(x), ibus(display, keymap.layout, keymap.variant)
    {
    }

    QByteArray displayName;
    x11::XConnection x;
    x11::KeymapNames keymap;  // as the session started: it chooses IBus's keyboard engine
    x11::Keyboard keyboard;
    InputMethod inputMethod;
    bool composingDropped = false;  // by the last typing's switch of the input method
    IBusGlobalEngine ibus;
    std::unique_ptr<QObject> clipboardWatch;  // context of the dataChanged connection
    std::unique_ptr<x11::ForegroundWatch> foregroundWatch;

    bool IsOwnWindow(x11::XId window)
    {
        if (x11::PidOf(x, window) == qint64(getpid()))
            return true;
        // Not every window carries _NET_WM_PID.
        if (QtOnX11())
            for (QWindow* own : QGuiApplication::allWindows())
                if (own->handle() && x11::XId(own->winId()) == window)
                    return true;
        return false;
    }

    bool RaiseAndFocus(x11::XId window)
    {
        x11::ErrorTrap trap(x);
        XRaiseWindow(x.Display(), window);
        // An unmapped (minimized or hidden) window refuses the focus with BadMatch.
        XSetInputFocus(x.Display(), window, RevertToParent, CurrentTime);
        return !trap.Failed();
    }

    // Waits, until `deadline`, for the focus to come to rest inside the activated `window`:
    // a GTK program hands it from its top-level window to a child window of its own once
    // it has handled the window manager's WM_TAKE_FOCUS, a few milliseconds later. True
    // when the focus is inside the window at the end.
    bool FocusSettled(x11::XId window, Clock::time_point deadline)
    {
        const auto left = [&] { return std::chrono::duration_cast<milliseconds>(deadline - Clock::now()); };
        {
            x11::ClientPing ping(x, window);
            if (ping.Supported() && left().count() > 0)
                ping.WaitForAnswer(left());
        }
        x.DiscardEvents();  // the root's notices gathered during the ping
        x11::XId held = 0;
        bool within = false;
        auto since = Clock::now();
        for (;;) {
            const x11::XId focus = x11::CurrentFocus(x);
            const auto now = Clock::now();
            if (focus != held) {
                held = focus;
                within = focus && x11::IsWithin(x, focus, window);
                since = now;
            }
            if ((within && now - since >= kFocusSettle) || now >= deadline)
                return within;
            std::this_thread::sleep_for(milliseconds(2));
        }
    }

    void RequestActivation(x11::XId window)
    {
        constexpr long kFromPager = 2;  // the user asked for it
        x.SendClientMessage(window, "_NET_ACTIVE_WINDOW", {kFromPager, CurrentTime, 0, 0, 0},
                            x11::XConnection::MessageTo::WindowManager);
    }
};

X11Desktop::X11Desktop(const QByteArray& displayName) : d_(std::make_unique<Impl>(displayName)) {}

X11Desktop::~X11Desktop() = default;

WindowId X11Desktop::FindTopLevelWindow(const QString& className, const QString& title)
{
    return x11::FindClient(d_->x, className, title);
}

bool X11Desktop::IsWindowVisible(WindowId window)
{
    return x11::IsShownOrMinimized(d_->x, window);
}

bool X11Desktop::CloseWindow(WindowId window, milliseconds wait)
{
    auto& x = d_->x;
    if (!x11::Exists(x, window))
        return true;
    {
        x11::ErrorTrap trap(x);
        x.SendWmProtocol(window, "WM_DELETE_WINDOW", CurrentTime, 0);
        if (trap.Failed())
            return !x11::Exists(x, window);
    }
    return PollUntil(Clock::now() + Capped(wait), [&] { return !x11::Exists(x, window); });
}

bool X11Desktop::BringToFront(WindowId window, milliseconds wait)
{
    d_->composingDropped = false;  // a new send
    auto& x = d_->x;
    if (!x11::Exists(x, window))
        return false;
    const auto deadline = Clock::now() + Capped(wait);
    auto active = [&] { return x11::FocusIsWithin(x, window); };
    // A program that has only just created its window may not have it mapped yet.
    if (!PollUntil(deadline, [&] { return x11::IsShownOrMinimized(x, window); }))
        return false;
    if (x11::HasWindowManager(x)) {
        d_->RequestActivation(window);
        if (PollUntil(deadline, active))
            return d_->FocusSettled(window, deadline);
        if (wait.count() == 0)
            return false;
        // A window manager that ignored the request: take the focus directly.
        if (!x11::Exists(x, window) || !d_->RaiseAndFocus(window))
            return false;
        const auto fallbackDeadline = Clock::now() + kFallbackFocusWait;
        return PollUntil(fallbackDeadline, active) && d_->FocusSettled(window, fallbackDeadline);
    }
    // Without a window manager nobody answers the request.
    if (!d_->RaiseAndFocus(window))
        return false;
    return PollUntil(deadline, active) && d_->FocusSettled(window, deadline);
}

std::optional<WindowInfo> X11Desktop::ForegroundWindow()
{
    auto& x = d_->x;
    const x11::XId window = x11::ActiveWindow(x);
    if (!window || d_->IsOwnWindow(window) || x11::IsDockOrDesktop(x, window))
        return std::nullopt;
    WindowInfo info{window, x11::ClassOf(x, window), x11::TitleOf(x, window)};
    if (info.className.isEmpty() && !x11::Exists(x, window))
        return std::nullopt;
    return info;
}

bool X11Desktop::WatchForeground(std::function<void()> changed)
{
    d_->foregroundWatch = std::make_unique<x11::ForegroundWatch>(d_->displayName, std::move(changed));
    if (!d_->foregroundWatch->IsWatching())
        d_->foregroundWatch.reset();
    return d_->foregroundWatch != nullptr;
}

QString X11Desktop::WindowTitle(WindowId window)
{
    return x11::TitleOf(d_->x, window);
}

WindowId X11Desktop::FocusedWindow()
{
    return x11::CurrentFocus(d_->x);
}

TypingResult X11Desktop::Type(WindowId focus, const QList<TypedChar>& chars, bool stopOnEscape)
{
    return TypeWithInputMethodOff(
        [&](const std::vector<qint64>& servers) { return d_->keyboard.Type(focus, chars, stopOnEscape, servers); },
        [&](const std::vector<qint64>& servers) { d_->keyboard.WaitUntilHandled(focus, servers); });
}

TypingResult X11Desktop::TypeWithInputMethodOff(const std::function<TypingResult(const std::vector<qint64>&)>& type,
                                                const std::function<void(const std::vector<qint64>&)>& waitUntilHandled)
{
    InputMethod& inputMethod = d_->inputMethod;
    const bool reopen = inputMethod.CloseIfOpen();
    const auto reopenInputMethod = qScopeGuard([&] {
        if (reopen)
            inputMethod.Reopen();
    });
    IBusGlobalEngine& ibus = d_->ibus;
    const bool restore = ibus.SwitchToKeyboard();
    const auto restoreEngine = qScopeGuard([&] {
        if (restore)
            ibus.Restore();
    });
    // The keys pass through the running servers, switched or not: XIM clients get them back
    // from there.
    std::vector<qint64> servers = inputMethod.ServerProcesses();
    for (const qint64 pid : ibus.ServerProcesses())
        servers.push_back(pid);
    TypingResult result = type(servers);
    // A key still on its way to the target when the input method comes back would be
    // composed after all.
    if (reopen || restore)
        waitUntilHandled(servers);
    // The switch has dropped whatever was composing: a reset right after would only cost time.
    d_->composingDropped = reopen;
    d_->x.DiscardEvents();
    return result;
}

InstanceLock X11Desktop::LockSingleInstance(const QString& name, milliseconds wait)
{
    const InstanceLock lock = FreedesktopFiles::LockSingleInstance(name, wait);
    // The one Wakuran of the session: what an earlier one left in the input method is ours
    // to clear, and no typing of another is under way.
    if (lock == InstanceLock::Acquired)
        d_->inputMethod.RemoveLeftovers();
    return lock;
}

bool X11Desktop::PressKey(SpecialKey key)
{
    const bool sent = d_->keyboard.Press(key);
    d_->x.DiscardEvents();
    return sent;
}

bool X11Desktop::IsEscapeDown()
{
    return d_->keyboard.IsEscapeDown();
}

void X11Desktop::ResetInputMethod()
{
    if (std::exchange(d_->composingDropped, false))
        return;
    d_->inputMethod.Reset();
}

namespace {

// Its connection is opened on the thread that reads, at the first read, and used there only.
class SelectionReader final : public ClipboardReader {
public:
    explicit SelectionReader(QByteArray displayName) : displayName_(std::move(displayName)) {}

    ClipboardContent Read() override
    {
        const x11::ClipboardRead read = x11::ReadClipboardWithMark(Connection(), kClipboardTimeout, &notices_);
        return {read.text, read.secret, {read.owner, read.time}};
    }

    ClipboardStamp Stamp() override
    {
        const x11::ClipboardRead read = x11::ReadClipboardStamp(Connection(), kClipboardTimeout, &notices_);
        return {read.owner, read.time};
    }

private:
    x11::XConnection& Connection()
    {
        if (!x_) {
            x_ = std::make_unique<x11::XConnection>(displayName_);
            notices_.Watch(*x_);
        }
        return *x_;
    }

    QByteArray displayName_;
    std::unique_ptr<x11::XConnection> x_;
    // Lets the watchdog's check recognise an unchanged clipboard in one round trip, also
    // where the owner does not say when it took the clipboard.
    x11::ClipboardNotices notices_;
};

} // namespace

std::unique_ptr<ClipboardReader> X11Desktop::OpenClipboardReader()
{
    return std::make_unique<SelectionReader>(d_->displayName);
}

void X11Desktop::SetClipboardText(const QString& text)
{
    if (qGuiApp)
        QGuiApplication::clipboard()->setText(text);
}

void X11Desktop::WatchClipboard(std::function<void(ClipboardChange)> onChange)
{
    UnwatchClipboard();
    if (!qGuiApp || !onChange)
        return;
    d_->clipboardWatch = std::make_unique<QObject>();
    QObject* context = d_->clipboardWatch.get();
    QClipboard* clipboard = QGuiApplication::clipboard();
    QObject::connect(clipboard, &QClipboard::dataChanged, context, [clipboard, context, onChange] {
        if (!clipboard->ownsClipboard()) {
            onChange(ClipboardChange{false});
            return;
        }
        // Qt announces our own write from inside setText; deliver it once the writer is done.
        QTimer::singleShot(0, context, [onChange] { onChange(ClipboardChange{true}); });
    });
}

void X11Desktop::UnwatchClipboard()
{
    d_->clipboardWatch.reset();
}

void X11Desktop::SetWindowClass(QWidget& window, const QString& className)
{
    const x11::XId id = window.winId();
    // On Qt's own connection: there the hint follows Qt's creation of the window and the
    // class Qt writes with it, which on another connection could still be on their way and
    // overwrite ours.
    auto* qtX11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    ::Display* display = qtX11 && qtX11->display() ? qtX11->display() : d_->x.Display();
    if (!display || !id)
        return;
    // Keep the instance half Qt chose; only the class is ours to name.
    QByteArray instance;
    if (XClassHint current{}; XGetClassHint(display, id, &current)) {
        instance = current.res_name ? QByteArray(current.res_name) : QByteArray();
        XFree(current.res_name);
        XFree(current.res_class);
    }
    if (instance.isEmpty())
        instance = QCoreApplication::applicationName().toLatin1();
    QByteArray cls = className.toLatin1();
    XClassHint hint{instance.data(), cls.data()};
    XSetClassHint(display, id, &hint);
    // Done before the window manager sees the window mapped.
    XSync(display, False);
}

void X11Desktop::SetWindowOpacity(QWidget& window, int alpha)
{
    const qreal opacity = std::clamp(alpha, 0, 255) / 255.0;
    if (window.windowOpacity() == opacity)
        return;
    window.setWindowOpacity(opacity);
    // Outside an input event Qt does not flush the property change by itself.
    if (qGuiApp)
        QGuiApplication::sync();
}

void X11Desktop::SetStayOnTop(QWidget& window, bool onTop)
{
    x11::ApplyStayOnTop(window, onTop);
}

QPoint X11Desktop::PointerPosition()
{
    return QCursor::pos();
}

} // namespace wk
