/*
 * Moves and clicks a pointer over a Wayland connection of its own, through wlroots' virtual
 * pointer or KWin's fake input. The constructor connects, binds what the registry announces and
 * sets up the pointer; MoveTo and Press then check IsReady, send their requests and wait for a
 * roundtrip. If the compositor offers both ways, the virtual pointer is used. A failed connection
 * leaves the handles null, which IsReady reports as false.
 */
#include "tests/wayland/VirtualPointer.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcast-qual"
#include "fake-input-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"
#pragma GCC diagnostic pop

#include <wayland-client.h>

#include <linux/input-event-codes.h>

#include <chrono>
#include <cstring>

namespace wk::wayland::test {
namespace {

// The extent that absolute positions are measured against: (640, 400) of 1280 by 800 is the middle
// of the output.
constexpr uint32_t kWidth = 1280;
constexpr uint32_t kHeight = 800;

// Milliseconds from a monotonic clock, cut to the protocol's 32 bits; the value wraps after about
// 49.7 days, so only differences mean anything.
uint32_t Now()
{
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace

struct VirtualPointer::Impl {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_seat* seat = nullptr;
    zwlr_virtual_pointer_manager_v1* manager = nullptr;
    zwlr_virtual_pointer_v1* pointer = nullptr;
    org_kde_kwin_fake_input* fakeInput = nullptr;

    // Called for each announced global during the constructor's first roundtrip; the first match
    // of each interface is kept. Fake input is bound at version 3, which has the absolute motion
    // MoveTo sends, so an older one is passed over.
    static void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
    {
        auto* self = static_cast<Impl*>(data);
        if (!self->seat && std::strcmp(interface, wl_seat_interface.name) == 0)
            self->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        else if (!self->manager && std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
            self->manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
                wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
        else if (!self->fakeInput && version >= 3 && std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0)
            self->fakeInput = static_cast<org_kde_kwin_fake_input*>(
                wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 3));
    }
    static void GlobalRemove(void*, wl_registry*, uint32_t) {}
    // Static because libwayland keeps the pointer to the listener, not a copy.
    static constexpr wl_registry_listener kRegistryListener{&Global, &GlobalRemove};
};

VirtualPointer::VirtualPointer() : d_(std::make_unique<Impl>())
{
    d_->display = wl_display_connect(nullptr);
    if (!d_->display)
        return;
    d_->registry = wl_display_get_registry(d_->display);
    wl_registry_add_listener(d_->registry, &Impl::kRegistryListener, d_.get());
    // After this roundtrip the globals have been announced, so the checks below do not depend on
    // their order.
    wl_display_roundtrip(d_->display);
    if (d_->manager && d_->seat)
        d_->pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(d_->manager, d_->seat);
    if (d_->fakeInput)
        org_kde_kwin_fake_input_authenticate(d_->fakeInput, "Wakuran tests", "clicks");
    // Lets the compositor process the setup, so that a protocol error it raises already shows in
    // IsReady.
    wl_display_roundtrip(d_->display);
}

VirtualPointer::~VirtualPointer()
{
    if (!d_->display)
        return;
    // Objects go before the manager that made them, and the connection goes last.
    if (d_->pointer)
        zwlr_virtual_pointer_v1_destroy(d_->pointer);
    if (d_->fakeInput)
        org_kde_kwin_fake_input_destroy(d_->fakeInput);
    if (d_->manager)
        zwlr_virtual_pointer_manager_v1_destroy(d_->manager);
    if (d_->seat)
        wl_seat_destroy(d_->seat);
    wl_registry_destroy(d_->registry);
    wl_display_disconnect(d_->display);
}

bool VirtualPointer::IsReady() const
{
    // The handles are tested first: without a connection both are null, and the display is not
    // touched.
    return (d_->pointer || d_->fakeInput) && wl_display_get_error(d_->display) == 0;
}

bool VirtualPointer::MoveTo(QPoint at)
{
    if (!IsReady())
        return false;
    // Fake input takes positions as 24.8 fixed point, so 10 is sent as 2560.
    if (!d_->pointer)
        org_kde_kwin_fake_input_pointer_motion_absolute(d_->fakeInput, wl_fixed_from_int(at.x()),
                                                        wl_fixed_from_int(at.y()));
    else {
        zwlr_virtual_pointer_v1_motion_absolute(d_->pointer, Now(), uint32_t(at.x()), uint32_t(at.y()), kWidth,
                                                kHeight);
        // The frame ends a group of pointer events; the motion takes effect with it.
        zwlr_virtual_pointer_v1_frame(d_->pointer);
    }
    return wl_display_roundtrip(d_->display) >= 0;
}

bool VirtualPointer::Press(int count)
{
    if (!IsReady())
        return false;
    // A count of 2 sends press, release, press, release with no pause, which makes a double click;
    // 0 sends nothing and only waits for the roundtrip.
    for (int i = 0; i < count; ++i) {
        if (!d_->pointer) {
            org_kde_kwin_fake_input_button(d_->fakeInput, BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
            org_kde_kwin_fake_input_button(d_->fakeInput, BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
            continue;
        }
        zwlr_virtual_pointer_v1_button(d_->pointer, Now(), BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
        zwlr_virtual_pointer_v1_frame(d_->pointer);
        zwlr_virtual_pointer_v1_button(d_->pointer, Now(), BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
        zwlr_virtual_pointer_v1_frame(d_->pointer);
    }
    // The roundtrip gives -1 once the connection has failed, so true means the compositor has
    // processed the requests.
    return wl_display_roundtrip(d_->display) >= 0;
}

} // namespace wk::wayland::test
