/*
 * Mirrors the compositor's list of windows into a map, over a Wayland connection of its own. The
 * constructor binds the seat and the manager; from then on the manager announces windows and each
 * window's handle reports its title, app id and state into its entry. These callbacks run only
 * inside the constructor's roundtrips and Read(), so the map changes only there, and Update() must
 * be called for queries to be current. `problem` is never cleared once set, so IsReady() stays
 * false after a failure.
 */
#include "platform/wayland/Toplevels.h"

#include "platform/wayland/WaylandConnection.h"

// The generated header's inline helpers cast its listeners' const away.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcast-qual"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"
#pragma GCC diagnostic pop

#include <wayland-client.h>

#include <poll.h>

#include <algorithm>
#include <cstring>
#include <map>

using namespace Qt::StringLiterals;

namespace wk::wayland {

// Holds the connection, the objects bound on it and the callbacks. The registry and manager
// callbacks get the Impl as their data, the window callbacks their Entry.
struct ForeignToplevels::Impl {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_seat* seat = nullptr;
    zwlr_foreign_toplevel_manager_v1* manager = nullptr;
    QString problem;
    // Counts up and is not reset, so the id of a closed window finds nothing rather than a newer
    // window.
    WindowId nextId = kFirstToplevelId;

    struct Entry {
        Impl* owner = nullptr;
        zwlr_foreign_toplevel_handle_v1* handle = nullptr;
        Toplevel window;
    };
    // Stable addresses: each entry is its handle's listener data.
    std::map<WindowId, std::unique_ptr<Entry>> windows;

    static void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
    {
        auto* self = static_cast<Impl*>(data);
        if (!self->seat && std::strcmp(interface, wl_seat_interface.name) == 0) {
            self->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        } else if (!self->manager && std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) == 0) {
            // Binding a higher version than offered is a protocol error, and the listener below
            // knows events up to version 3: an offer of 2 binds 2, an offer of 5 binds 3.
            self->manager = static_cast<zwlr_foreign_toplevel_manager_v1*>(wl_registry_bind(
                registry, name, &zwlr_foreign_toplevel_manager_v1_interface, std::min<uint32_t>(version, 3)));
            // Must be added within this callback, since the windows may be announced right behind
            // it and events without a listener are dropped.
            zwlr_foreign_toplevel_manager_v1_add_listener(self->manager, &kManagerListener, self);
        }
    }
    static void GlobalRemove(void*, wl_registry*, uint32_t) {}
    static constexpr wl_registry_listener kRegistryListener{&Global, &GlobalRemove};

    static void NewToplevel(void* data, zwlr_foreign_toplevel_manager_v1*, zwlr_foreign_toplevel_handle_v1* handle)
    {
        auto* self = static_cast<Impl*>(data);
        auto entry = std::make_unique<Entry>();
        entry->owner = self;
        entry->handle = handle;
        entry->window.id = self->nextId++;
        // The listener keeps the raw pointer. Moving the unique_ptr into the map does not move the
        // Entry, so it stays valid until Closed() erases it.
        zwlr_foreign_toplevel_handle_v1_add_listener(handle, &kHandleListener, entry.get());
        self->windows.emplace(entry->window.id, std::move(entry));
    }
    // The manager is of no more use after this event. Clearing the pointer keeps the destructor
    // from destroying it twice; windows already listed keep their handles.
    static void Finished(void* data, zwlr_foreign_toplevel_manager_v1* manager)
    {
        auto* self = static_cast<Impl*>(data);
        zwlr_foreign_toplevel_manager_v1_destroy(manager);
        self->manager = nullptr;
        self->problem = u"デスクトップがウィンドウの一覧を送らなくなりました。"_s;
    }
    static constexpr zwlr_foreign_toplevel_manager_v1_listener kManagerListener{&NewToplevel, &Finished};

    static void Title(void* data, zwlr_foreign_toplevel_handle_v1*, const char* title)
    {
        static_cast<Entry*>(data)->window.title = QString::fromUtf8(title);
    }
    static void AppId(void* data, zwlr_foreign_toplevel_handle_v1*, const char* appId)
    {
        static_cast<Entry*>(data)->window.appId = QString::fromUtf8(appId);
    }
    static void OutputEnter(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
    static void OutputLeave(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
    static void State(void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states)
    {
        auto* entry = static_cast<Entry*>(data);
        // Each event carries the full set of states, so one that is not named has ended and both
        // flags start from false.
        entry->window.activated = false;
        entry->window.minimized = false;
        const auto* begin = static_cast<const uint32_t*>(states->data);
        // The size is in bytes: 8 bytes hold two states.
        const auto* end = begin + states->size / sizeof(uint32_t);
        for (const uint32_t* state = begin; state != end; ++state) {
            if (*state == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED)
                entry->window.activated = true;
            else if (*state == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_MINIMIZED)
                entry->window.minimized = true;
        }
    }
    // Nothing to commit here, as the other callbacks write straight into the entry.
    static void Done(void*, zwlr_foreign_toplevel_handle_v1*) {}
    // Frees the entry, so neither `data` nor an iterator to this window may be used afterwards;
    // Activate() looks its window up again for this reason.
    static void Closed(void* data, zwlr_foreign_toplevel_handle_v1* handle)
    {
        auto* entry = static_cast<Entry*>(data);
        Impl* self = entry->owner;
        zwlr_foreign_toplevel_handle_v1_destroy(handle);
        self->windows.erase(entry->window.id);
    }
    static void Parent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}
    static constexpr zwlr_foreign_toplevel_handle_v1_listener kHandleListener{
        &Title, &AppId, &OutputEnter, &OutputLeave, &State, &Done, &Closed, &Parent};

    // An error on a Wayland display is final, so once false this stays false.
    bool Alive() const { return display && wl_display_get_error(display) == 0; }

    // Reads and handles what has arrived, waiting up to `wait` for something to arrive.
    void Read(std::chrono::milliseconds wait)
    {
        if (!Alive())
            return;
        PumpEvents(display, wait);
        if (!Alive() && problem.isEmpty())
            problem = u"Wayland のデスクトップとの接続が切れました。"_s;
    }
};

// Leaves `problem` empty only if the manager and the seat were both found, which Activate() relies
// on when it passes the seat.
ForeignToplevels::ForeignToplevels(const char* display) : d_(std::make_unique<Impl>())
{
    d_->display = wl_display_connect(display);
    if (!d_->display) {
        d_->problem = u"Wayland のデスクトップに接続できません。"_s;
        return;
    }
    d_->registry = wl_display_get_registry(d_->display);
    wl_registry_add_listener(d_->registry, &Impl::kRegistryListener, d_.get());
    // The globals, then the windows the manager lists at once.
    if (wl_display_roundtrip(d_->display) < 0 || wl_display_roundtrip(d_->display) < 0) {
        d_->problem = u"Wayland のデスクトップとの接続が切れました。"_s;
        return;
    }
    if (!d_->manager)
        d_->problem = u"このデスクトップはウィンドウの一覧を提供していないため、送信先のウィンドウを追えません。"_s;
    else if (!d_->seat)
        d_->problem = u"このデスクトップには入力装置（シート）がありません。"_s;
}

ForeignToplevels::~ForeignToplevels()
{
    if (!d_->display)
        return;
    // Everything made on the connection goes before the connection itself. The constructor may
    // have stopped early, so manager and seat can be null.
    for (auto& [id, entry] : d_->windows)
        zwlr_foreign_toplevel_handle_v1_destroy(entry->handle);
    if (d_->manager)
        zwlr_foreign_toplevel_manager_v1_destroy(d_->manager);
    if (d_->seat)
        wl_seat_destroy(d_->seat);
    wl_registry_destroy(d_->registry);
    wl_display_disconnect(d_->display);
}

bool ForeignToplevels::IsReady() const
{
    return d_->problem.isEmpty() && d_->Alive();
}

QString ForeignToplevels::Problem() const
{
    // Covers a loss that Read() has not yet recorded in `problem`.
    if (d_->problem.isEmpty() && !d_->Alive())
        return u"Wayland のデスクトップとの接続が切れました。"_s;
    return d_->problem;
}

int ForeignToplevels::NewsFd() const
{
    // Stays valid when only the window list is lacking; it is -1 when there is no live connection.
    return d_->Alive() ? wl_display_get_fd(d_->display) : -1;
}

void ForeignToplevels::Update()
{
    d_->Read(std::chrono::milliseconds(0));
}

std::optional<Toplevel> ForeignToplevels::Activated() const
{
    // Goes by rising id, so if several windows are marked activated the one listed first wins. The
    // result is a copy and outlives the window.
    for (const auto& [id, entry] : d_->windows)
        if (entry->window.activated)
            return entry->window;
    return std::nullopt;
}

std::optional<Toplevel> ForeignToplevels::Find(WindowId id) const
{
    const auto found = d_->windows.find(id);
    if (found == d_->windows.end())
        return std::nullopt;
    return found->second->window;
}

bool ForeignToplevels::Activate(WindowId id, std::chrono::milliseconds wait)
{
    using Clock = std::chrono::steady_clock;
    // Takes in waiting news first, so that a window closed or activated meanwhile is judged by its
    // present state.
    Update();
    auto found = d_->windows.find(id);
    if (found == d_->windows.end() || !IsReady())
        return false;
    if (found->second->window.activated && !found->second->window.minimized)
        return true;
    // Both requests are only queued here and go out with the flush in the first Read(). With a
    // `wait` of 0 the loop is not entered: they stay queued until the next read and the answer is
    // false.
    zwlr_foreign_toplevel_handle_v1_unset_minimized(found->second->handle);
    zwlr_foreign_toplevel_handle_v1_activate(found->second->handle, d_->seat);
    const auto deadline = Clock::now() + wait;
    while (Clock::now() < deadline && IsReady()) {
        // The cast cuts fractions off, so 0.4 ms left would become a wait of 0 and a busy loop;
        // the extra millisecond makes it 1.
        d_->Read(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()) +
                 std::chrono::milliseconds(1));
        // Reading may have run Closed() and erased the entry, so the old iterator cannot be
        // trusted.
        found = d_->windows.find(id);
        if (found == d_->windows.end())
            return false;
        if (found->second->window.activated)
            return true;
    }
    return false;
}

} // namespace wk::wayland
