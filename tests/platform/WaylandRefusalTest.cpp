// What the user is told when a Wayland desktop cannot take our keys: a small compositor of
// our own, in a thread, offers some of what typing needs, or refuses it.
#include "platform/wayland/WaylandSessionDesktop.h"
#include "platform/wayland/WaylandTyping.h"

#include "tests/support/ScopedEnv.h"

#include "virtual-keyboard-unstable-v1-client-protocol.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <wayland-server-core.h>

#include <atomic>
#include <thread>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace wk::wayland {
namespace {

// Says which globals the compositor advertises. With BothButRefuses a client finds both and learns
// of the refusal when it asks for a keyboard.
enum class Offers { Nothing, KeyboardsOnly, SeatOnly, Both, BothButRefuses };

// A Wayland server for one test. The constructor sets up the display before its thread starts, the
// thread alone works on it while running, and the destructor takes it back after joining. What the
// two threads share in the meantime is atomic, apart from values that are fixed before the start.
class TinyCompositor {
public:
    explicit TinyCompositor(Offers offers) : offers_(offers)
    {
        display_ = wl_display_create();
        // Takes a free name in XDG_RUNTIME_DIR, so a test must point that variable at its own
        // folder first. The result is null on failure, and the string belongs to the display.
        socket_ = wl_display_add_socket_auto(display_);
        // Each global carries this object as its data, which is how the static bind callbacks get
        // back to it.
        if (offers == Offers::SeatOnly || offers == Offers::Both || offers == Offers::BothButRefuses)
            wl_global_create(display_, &wl_seat_interface, 1, this, &BindSeat);
        if (offers == Offers::KeyboardsOnly || offers == Offers::Both || offers == Offers::BothButRefuses)
            wl_global_create(display_, &zwp_virtual_keyboard_manager_v1_interface, 1, this, &BindManager);
        // Started last, so a client cannot be served before the globals exist.
        thread_ = std::thread([this] {
            wl_event_loop* loop = wl_display_get_event_loop(display_);
            while (!stop_) {
                // The timeout of 20 ms bounds how long the loop sleeps before it looks at stop_
                // again; without it the destructor could wait forever in join().
                wl_event_loop_dispatch(loop, 20);
                // Events are buffered until flushed; a client waiting for an answer would
                // otherwise go on waiting.
                wl_display_flush_clients(display_);
            }
        });
    }
    // The thread must be joined before the display is touched, as libwayland's display is not
    // meant for use from two threads at once. Clients go before the display they belong to.
    ~TinyCompositor()
    {
        stop_ = true;
        thread_.join();
        wl_display_destroy_clients(display_);
        wl_display_destroy(display_);
    }
    const char* Socket() const { return socket_; }
    int Keymaps() const { return keymaps_; }

private:
    // The seat announces no capabilities; it just has to exist so that a client can name it when
    // asking for a keyboard.
    static void BindSeat(wl_client* client, void*, uint32_t version, uint32_t id)
    {
        wl_resource_create(client, &wl_seat_interface, int(version), id);
    }
    static void BindManager(wl_client* client, void* data, uint32_t version, uint32_t id)
    {
        wl_resource* manager = wl_resource_create(client, &zwp_virtual_keyboard_manager_v1_interface, int(version), id);
        // libwayland calls requests by their position in this table, so the entries must follow
        // the protocol's order. The table is static because the resource keeps the pointer.
        static const void* const kManager[] = {reinterpret_cast<const void*>(&CreateKeyboard)};
        wl_resource_set_implementation(manager, kManager, data, nullptr);
    }
    static void CreateKeyboard(wl_client* client, wl_resource* manager, wl_resource*, uint32_t id)
    {
        auto* self = static_cast<TinyCompositor*>(wl_resource_get_user_data(manager));
        if (self->offers_ == Offers::BothButRefuses) {
            // A protocol error is fatal to the connection, so no keyboard resource is made for the
            // id the client chose.
            wl_resource_post_error(manager, ZWP_VIRTUAL_KEYBOARD_MANAGER_V1_ERROR_UNAUTHORIZED, "not for you");
            return;
        }
        wl_resource* keyboard = wl_resource_create(client, &zwp_virtual_keyboard_v1_interface, 1, id);
        // The order is that of the protocol's requests: keymap, key, modifiers, destroy. The two
        // Ignore functions differ in their number of arguments, which must match what libwayland
        // passes for key and for modifiers.
        static const void* const kKeyboard[] = {reinterpret_cast<const void*>(&KeymapGiven), reinterpret_cast<const void*>(&Ignore4),
                                                reinterpret_cast<const void*>(&Ignore5), reinterpret_cast<const void*>(&Destroy)};
        wl_resource_set_implementation(keyboard, kKeyboard, self, nullptr);
    }
    // The descriptor received with the request belongs to this handler, which has to close it or
    // it would leak at every keymap.
    static void KeymapGiven(wl_client*, wl_resource* keyboard, uint32_t, int32_t fd, uint32_t)
    {
        static_cast<TinyCompositor*>(wl_resource_get_user_data(keyboard))->keymaps_++;
        close(fd);
    }
    static void Ignore4(wl_client*, wl_resource*, uint32_t, uint32_t, uint32_t) {}
    static void Ignore5(wl_client*, wl_resource*, uint32_t, uint32_t, uint32_t, uint32_t) {}
    static void Destroy(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }

    Offers offers_;
    wl_display* display_ = nullptr;
    const char* socket_ = nullptr;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    // Raised on the compositor's thread and read from the test's.
    std::atomic<int> keymaps_{0};
};

TEST(WaylandRefusalTest, EachMissingPieceIsNamedToTheUser)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    // Declared before the compositor, so the folder and the variable outlast the socket made in
    // them.
    test::ScopedEnv runtimeDir("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    // With nothing offered, the message is the same as with a seat alone: the missing keyboard
    // manager is what gets reported, ahead of the missing seat.
    struct Case {
        Offers offers;
        const char16_t* told;  // part of the message
    } const cases[] = {
        {Offers::Nothing, u"仮想キーボードを提供していない"},
        {Offers::SeatOnly, u"仮想キーボードを提供していない"},
        {Offers::KeyboardsOnly, u"seat"},
        {Offers::BothButRefuses, u"拒否しました"},
    };
    for (const Case& c : cases) {
        const QString told = QString::fromUtf16(c.told);
        SCOPED_TRACE(told.toStdString());
        TinyCompositor compositor(c.offers);
        ASSERT_NE(compositor.Socket(), nullptr);
        // Declared after the compositor, so it disconnects while the server thread still runs.
        WaylandTyping typing(compositor.Socket());
        EXPECT_FALSE(typing.IsReady());
        EXPECT_TRUE(typing.Problem().contains(told)) << typing.Problem().toStdString();
        EXPECT_EQ(typing.Type({{U'a', {}}}), (TypingResult{0, 0, TypingResult::Stop::NoKeyboard}));
        EXPECT_FALSE(typing.PressKey(SpecialKey::Tab));
    }
}

TEST(WaylandRefusalTest, ADesktopThatOffersBothGetsTheKeymapFirst)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    test::ScopedEnv runtimeDir("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    TinyCompositor compositor(Offers::Both);
    WaylandTyping typing(compositor.Socket());
    EXPECT_TRUE(typing.IsReady()) << typing.Problem().toStdString();
    EXPECT_TRUE(typing.Problem().isEmpty());
    // One keymap has arrived by the time the constructor returns, before anything is typed. Typing
    // the two characters then adds a single further keymap that serves both, which makes 2 below.
    EXPECT_EQ(compositor.Keymaps(), 1);
    EXPECT_EQ(typing.Type({{U'a', {}}, {U'あ', {}}}), (TypingResult{2, 0, TypingResult::Stop::Completed}));
    EXPECT_EQ(compositor.Keymaps(), 2);
}

TEST(WaylandRefusalTest, ADesktopThatListsNoWindowsLeavesEverythingToX11AndSaysSo)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    test::ScopedEnv runtimeDir("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    // Keys could be typed, but not into a window we can follow: no Wayland typing at all.
    TinyCompositor compositor(Offers::Both);
    // The name alone is enough, since it is looked up in the runtime folder set above.
    test::ScopedEnv wayland("WAYLAND_DISPLAY", compositor.Socket());
    test::ScopedEnv x11("DISPLAY", ":97");  // no X server there either
    const std::unique_ptr<Desktop> desktop = OpenSessionDesktop();
    EXPECT_FALSE(desktop->KeepsFocusOffMainWindow());
    EXPECT_EQ(desktop->Limitations(), u"Wayland のプログラムには送信できません"_s);
    const QString full = desktop->LimitationsInFull();
    EXPECT_TRUE(full.contains(u"X11 (Xwayland) のプログラムだけ"_s)) << full.toStdString();
    EXPECT_TRUE(full.contains(u"ウィンドウの一覧"_s)) << full.toStdString();
    EXPECT_EQ(desktop->FocusedWindow(), 0u);
    EXPECT_EQ(desktop->Type(1, {{U'a', {}}}, false).sent, 0);
    // A keyboard of ours would change what the seat offers every other program.
    EXPECT_EQ(compositor.Keymaps(), 0) << "a keyboard was made that nothing can use";
}

} // namespace
} // namespace wk::wayland
