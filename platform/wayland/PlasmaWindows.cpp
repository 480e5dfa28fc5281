/*
 * Keeps a live list of the desktop's windows from KDE's window management protocol, and brings a
 * chosen one to the front. The constructor connects, binds the manager and waits for the first
 * states; after that, the listeners change the list only while Update or Activate reads events.
 * Lookups such as Find, Pid and Activated answer from the list as last read, so Update comes first
 * when fresh data matters. A failure leaves a problem text behind, which makes IsReady false from
 * then on.
 */
#include "platform/wayland/PlasmaWindows.h"

#include "platform/wayland/WaylandConnection.h"

// The generated header's inline helpers cast its listeners' const away.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcast-qual"
#include "plasma-window-management-client-protocol.h"
#pragma GCC diagnostic pop

#include <wayland-client.h>

#include <QFileInfo>

#include <poll.h>

#include <algorithm>
#include <cstring>
#include <map>

using namespace Qt::StringLiterals;

namespace wk::wayland {

namespace {

// KWin binds no newer than it knows; these are the events we handle up to.
constexpr uint32_t kNewestVersion = 16;

// The lengths are those of the prefixes without their NUL (8 and 4), so that longer names match:
// "org_kde_plasma_window_management" passes by its first eight characters.
bool IsKdeInterface(const char* interface)
{
    return std::strncmp(interface, "org_kde_", 8) == 0 || std::strncmp(interface, "kde_", 4) == 0;
}

} // namespace

QString KwinGrantProblem(const QString& what, const char* interface)
{
    // The link is resolved to the program's real path, the one the message asks the user to
    // compare with Exec. All three texts go in with one arg call, so a "%1" inside the path stays
    // as it is.
    const QString program = QFileInfo(u"/proc/self/exe"_s).canonicalFilePath();
    return u"このデスクトップ (KWin) では%1が許可されていません。メニュー項目 org.wakuran.Wakuran.desktop の"
           u" X-KDE-Wayland-Interfaces に %2 があり、Exec がこのプログラム (%3) を指しているときに許可されます。"_s
        .arg(what, QString::fromLatin1(interface), program);
}

// Its address is the data of the registry and manager listeners, so it must stay in place as long
// as the connection lives; PlasmaWindows holds it by pointer.
struct PlasmaWindows::Impl {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    org_kde_plasma_window_management* manager = nullptr;
    // The version bound, 0 until there is a manager. It decides how windows are announced, when
    // they count as known and how their proxies are released.
    uint32_t version = 0;
    // Set by any KDE interface, so that a desktop which withholds the manager can be told from one
    // that is not KDE's.
    bool kde = false;
    QString problem;
    // Only ever counts up: an id kept from a closed window finds nothing, not a newer window.
    WindowId nextId = kFirstToplevelId;

    struct Entry {
        Impl* owner = nullptr;
        org_kde_plasma_window* proxy = nullptr;
        Toplevel window;
        qint64 pid = 0;
        bool known = false;  // all of its first state has arrived
    };
    // Stable addresses: each entry is its proxy's listener data.
    std::map<WindowId, std::unique_ptr<Entry>> windows;

    static void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
    {
        auto* self = static_cast<Impl*>(data);
        if (IsKdeInterface(interface))
            self->kde = true;
        if (!self->manager && std::strcmp(interface, org_kde_plasma_window_management_interface.name) == 0) {
            // With 18 offered we bind 16, with 10 we bind 10. The cap keeps events from arriving
            // that the listener tables have no entry for; the window proxies take their version
            // from the manager.
            self->version = std::min(version, kNewestVersion);
            self->manager = static_cast<org_kde_plasma_window_management*>(
                wl_registry_bind(registry, name, &org_kde_plasma_window_management_interface, self->version));
            org_kde_plasma_window_management_add_listener(self->manager, &kManagerListener, self);
        }
    }
    static void GlobalRemove(void*, wl_registry*, uint32_t) {}
    static constexpr wl_registry_listener kRegistryListener{&Global, &GlobalRemove};

    // Takes over a proxy just requested. Its listener must be set before events are next
    // dispatched, or the window's first title and state would be missed.
    void Add(org_kde_plasma_window* proxy)
    {
        auto entry = std::make_unique<Entry>();
        entry->owner = this;
        entry->proxy = proxy;
        entry->window.id = nextId++;
        // Before version 4 nothing says when the first state is complete.
        entry->known = version < 4;
        org_kde_plasma_window_add_listener(proxy, &kWindowListener, entry.get());
        // The move hands over only the pointer: the entry, and with it the listener's data, stays
        // where it is.
        windows.emplace(entry->window.id, std::move(entry));
    }

    static void ShowDesktopChanged(void*, org_kde_plasma_window_management*, uint32_t) {}
    // Newer versions announce each window twice, once by number and once by uuid; the
    // number alone is for the older ones.
    static void Window(void* data, org_kde_plasma_window_management* manager, uint32_t id)
    {
        auto* self = static_cast<Impl*>(data);
        if (self->version < 13)
            self->Add(org_kde_plasma_window_management_get_window(manager, id));
    }
    static void StackingOrderChanged(void*, org_kde_plasma_window_management*, wl_array*) {}
    static void StackingOrderUuidChanged(void*, org_kde_plasma_window_management*, const char*) {}
    static void WindowWithUuid(void* data, org_kde_plasma_window_management* manager, uint32_t, const char* uuid)
    {
        static_cast<Impl*>(data)->Add(org_kde_plasma_window_management_get_window_by_uuid(manager, uuid));
    }
    // The handlers stand in the protocol's order of events. Those we ignore need an empty function
    // too, since libwayland calls through the table without asking.
    static constexpr org_kde_plasma_window_management_listener kManagerListener{
        &ShowDesktopChanged, &Window, &StackingOrderChanged, &StackingOrderUuidChanged, &WindowWithUuid};

    static Entry* Of(void* data) { return static_cast<Entry*>(data); }
    static void Title(void* data, org_kde_plasma_window*, const char* title)
    {
        Of(data)->window.title = QString::fromUtf8(title);
    }
    static void AppId(void* data, org_kde_plasma_window*, const char* appId)
    {
        Of(data)->window.appId = QString::fromUtf8(appId);
    }
    static void State(void* data, org_kde_plasma_window*, uint32_t flags)
    {
        // The flags describe the whole state, so both values are overwritten each time: a bit that
        // is missing clears its value.
        Of(data)->window.activated = flags & ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_ACTIVE;
        Of(data)->window.minimized = flags & ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_MINIMIZED;
    }
    static void VirtualDesktop(void*, org_kde_plasma_window*, int32_t) {}
    static void ThemedIcon(void*, org_kde_plasma_window*, const char*) {}
    static void Unmapped(void* data, org_kde_plasma_window*)
    {
        // The entry ends here, and pointers to it with it. The proxy goes first, while the entry
        // still holds it; code that reads events must look its window up again afterwards.
        Entry* entry = Of(data);
        Impl* self = entry->owner;
        self->Destroy(entry->proxy);
        self->windows.erase(entry->window.id);
    }
    static void InitialState(void* data, org_kde_plasma_window*) { Of(data)->known = true; }
    static void ParentWindow(void*, org_kde_plasma_window*, org_kde_plasma_window*) {}
    static void Geometry(void*, org_kde_plasma_window*, int32_t, int32_t, uint32_t, uint32_t) {}
    static void IconChanged(void*, org_kde_plasma_window*) {}
    static void PidChanged(void* data, org_kde_plasma_window*, uint32_t pid) { Of(data)->pid = pid; }
    static void DesktopEntered(void*, org_kde_plasma_window*, const char*) {}
    static void DesktopLeft(void*, org_kde_plasma_window*, const char*) {}
    static void ApplicationMenu(void*, org_kde_plasma_window*, const char*, const char*) {}
    static void ActivityEntered(void*, org_kde_plasma_window*, const char*) {}
    static void ActivityLeft(void*, org_kde_plasma_window*, const char*) {}
    static void ResourceName(void*, org_kde_plasma_window*, const char*) {}
    static constexpr org_kde_plasma_window_listener kWindowListener{
        &Title, &AppId, &State, &VirtualDesktop, &ThemedIcon, &Unmapped, &InitialState, &ParentWindow, &Geometry,
        &IconChanged, &PidChanged, &DesktopEntered, &DesktopLeft, &ApplicationMenu, &ActivityEntered,
        &ActivityLeft, &ResourceName};

    // The protocol has a destroy request for windows only from version 4; below that, just our
    // side of the proxy is freed and nothing is sent.
    void Destroy(org_kde_plasma_window* proxy) const
    {
        if (version >= 4)
            org_kde_plasma_window_destroy(proxy);
        else
            wl_proxy_destroy(reinterpret_cast<wl_proxy*>(proxy));
    }

    bool Alive() const { return display && wl_display_get_error(display) == 0; }

    // Reads and handles what has arrived, waiting up to `wait` for something to arrive.
    void Read(std::chrono::milliseconds wait)
    {
        // Once a Wayland display has an error it keeps it, so a lost connection never comes back
        // here.
        if (!Alive())
            return;
        PumpEvents(display, wait);
        // An earlier problem is kept, as it tells more than the lost connection.
        if (!Alive() && problem.isEmpty())
            problem = u"Wayland のデスクトップとの接続が切れました。"_s;
    }

    // Null for an id that is gone and for a window whose first state is still incomplete, so
    // callers never see a half-filled one.
    const Entry* Known(WindowId id) const
    {
        const auto found = windows.find(id);
        return found != windows.end() && found->second->known ? found->second.get() : nullptr;
    }
};

PlasmaWindows::PlasmaWindows(const char* display) : d_(std::make_unique<Impl>())
{
    d_->display = wl_display_connect(display);
    if (!d_->display) {
        d_->problem = u"Wayland のデスクトップに接続できません。"_s;
        return;
    }
    d_->registry = wl_display_get_registry(d_->display);
    wl_registry_add_listener(d_->registry, &Impl::kRegistryListener, d_.get());
    // The globals, the windows the manager lists at once, then each window's first state.
    for (int i = 0; i < 3; ++i) {
        if (wl_display_roundtrip(d_->display) < 0) {
            d_->problem = u"Wayland のデスクトップとの接続が切れました。"_s;
            return;
        }
    }
    // KDE interfaces without the manager mean that KWin withholds it, which the user can mend
    // through the menu entry; with neither, the desktop does not offer it.
    if (!d_->manager && d_->kde)
        d_->problem = KwinGrantProblem(u"ウィンドウの一覧"_s, "org_kde_plasma_window_management");
    else if (!d_->manager)
        d_->problem = u"このデスクトップは KDE のウィンドウの一覧に対応していないため、送信先のウィンドウを追えません。"_s;
}

PlasmaWindows::~PlasmaWindows()
{
    if (!d_->display)
        return;
    // Windows, manager and registry go before the connection they belong to. Without a connection
    // none of them was ever made.
    for (auto& [id, entry] : d_->windows)
        d_->Destroy(entry->proxy);
    if (d_->manager)
        wl_proxy_destroy(reinterpret_cast<wl_proxy*>(d_->manager));
    wl_registry_destroy(d_->registry);
    wl_display_disconnect(d_->display);
}

bool PlasmaWindows::IsKwin() const
{
    return d_->kde;
}

bool PlasmaWindows::IsReady() const
{
    return d_->problem.isEmpty() && d_->Alive();
}

QString PlasmaWindows::Problem() const
{
    if (d_->problem.isEmpty() && !d_->Alive())
        return u"Wayland のデスクトップとの接続が切れました。"_s;
    return d_->problem;
}

int PlasmaWindows::NewsFd() const
{
    // For waiting until there is something to read, then calling Update. The descriptor belongs to
    // the connection and must not be closed by the caller.
    return d_->Alive() ? wl_display_get_fd(d_->display) : -1;
}

void PlasmaWindows::Update()
{
    d_->Read(std::chrono::milliseconds(0));
}

std::optional<Toplevel> PlasmaWindows::Activated() const
{
    for (const auto& [id, entry] : d_->windows)
        if (entry->known && entry->window.activated)
            return entry->window;
    return std::nullopt;
}

std::optional<Toplevel> PlasmaWindows::Find(WindowId id) const
{
    const Impl::Entry* entry = d_->Known(id);
    if (!entry)
        return std::nullopt;
    return entry->window;
}

qint64 PlasmaWindows::Pid(WindowId id) const
{
    const Impl::Entry* entry = d_->Known(id);
    // Also 0 for a known window whose process has not been announced.
    return entry ? entry->pid : 0;
}

bool PlasmaWindows::Activate(WindowId id, std::chrono::milliseconds wait)
{
    using Clock = std::chrono::steady_clock;
    // Catches up first, so that a window closed or activated meanwhile is judged by its present
    // state.
    Update();
    const Impl::Entry* entry = d_->Known(id);
    if (!entry || !IsReady())
        return false;
    if (entry->window.activated && !entry->window.minimized)
        return true;
    // The first value names the bits to change, the second gives them: active is set and
    // minimized, named but not given, is cleared.
    org_kde_plasma_window_set_state(entry->proxy,
                                    ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_ACTIVE |
                                        ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_MINIMIZED,
                                    ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_ACTIVE);
    const auto deadline = Clock::now() + wait;
    while (Clock::now() < deadline && IsReady()) {
        // The cast rounds down: with 0.4 ms left it gives 0, and the loop would spin without
        // waiting. The added millisecond prevents that, at the cost of slightly overrunning the
        // deadline.
        d_->Read(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()) +
                 std::chrono::milliseconds(1));
        // Reading may have erased the entry, so the old pointer is not used again; a window closed
        // meanwhile ends the wait.
        entry = d_->Known(id);
        if (!entry)
            return false;
        if (entry->window.activated && !entry->window.minimized)
            return true;
    }
    return false;
}

} // namespace wk::wayland
