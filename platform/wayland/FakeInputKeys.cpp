#include "platform/wayland/FakeInputKeys.h"

#include "platform/wayland/DataControl.h"
#include "platform/wayland/PlasmaWindows.h"
#include "platform/wayland/WaylandConnection.h"
#include "platform/x11/Keysyms.h"

// The generated headers' inline helpers cast their listeners' const away.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcast-qual"
#include "fake-input-client-protocol.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"
#pragma GCC diagnostic pop

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <QHash>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace wk::wayland {

namespace {

using Clock = std::chrono::steady_clock;

// KWin hands fake keys on as fast as they come; a window that cannot keep up is dropped. A
// round trip per key keeps them to KWin's pace, and this to at most one a millisecond.
constexpr auto kKeyGap = 1ms;
// How long a window has to ask for a pasted run after Ctrl+V, and to take it.
constexpr auto kPasteCap = 3s;
// A window reads a paste in its own time after it has all of it, and GTK drops a paste still
// being read when the clipboard changes, and handles keys sent meanwhile before it: the
// next key, the next run and the user's text wait this long after a window took a run.
constexpr auto kPasteSettle = 100ms;
constexpr auto kAnswerCap = 3s;
// The paste's copy is marked as password managers mark theirs, so that clipboard histories
// (ours included) keep none of it.
const char* const kSecretHint = "x-kde-passwordManagerHint";
const char* const kTextTypes[] = {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain", "TEXT", "STRING"};

struct Key {
    uint32_t code = 0;  // evdev
    bool shift = false;
};

int Rank(const Key& key)
{
    return (key.code + 8 > 255 ? 2 : 0) + (key.shift ? 1 : 0);
}

bool IsKeypad(xkb_keysym_t keysym)
{
    return keysym >= XKB_KEY_KP_Space && keysym <= XKB_KEY_KP_Equal;
}

} // namespace

struct FakeInputKeys::Impl {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_seat* seat = nullptr;
    wl_keyboard* keyboard = nullptr;
    org_kde_kwin_fake_input* fakeInput = nullptr;
    uint32_t fakeInputVersion = 0;
    zwlr_data_control_manager_v1* dataControl = nullptr;
    zwlr_data_control_device_v1* device = nullptr;
    bool kde = false;
    QString problem;

    xkb_context* xkb = nullptr;
    xkb_keymap* keymap = nullptr;
    QHash<char32_t, Key> keys;  // what the keymap makes, and with which key
    uint32_t shiftCode = KEY_LEFTSHIFT;
    uint32_t controlCode = KEY_LEFTCTRL;
    uint32_t vCode = KEY_V;
    Clock::time_point lastKey;

    // The run being pasted, served to whoever asks while the typing waits.
    zwlr_data_control_source_v1* source = nullptr;
    QByteArray pasteUtf8;
    QByteArray pasteLatin1;
    int asked = 0;
    Clock::time_point served;  // when a window last took a run
    struct Offer {
        zwlr_data_control_offer_v1* proxy = nullptr;
        bool fromUs = false;  // a copy this process made, served from its event loop
    };
    std::vector<std::unique_ptr<Offer>> offers;
    QByteArray ownCopyPrefix;
    bool selectionFromUs = false;
    quint64 selections = 0;
    quint64 givenBackAt = 0;  // the selection our give-back made, while none came after it
    QString givenBack;
    // Gives the user's text back; its copies are served from the event loop.
    std::unique_ptr<DataControlClipboard> clipboard;
    // The user's text while a paste holds the clipboard; it is given back from the event loop
    // once the window has had time to read the paste.
    struct UsersText {
        enum class Kind { Text, Empty, Unknown } kind = Kind::Empty;
        QString text;
    };
    std::optional<UsersText> usersText;
    QObject context;
    QTimer giveBack;

    static void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
    {
        auto* self = static_cast<Impl*>(data);
        if (std::strncmp(interface, "org_kde_", 8) == 0)
            self->kde = true;
        if (!self->seat && std::strcmp(interface, wl_seat_interface.name) == 0) {
            self->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
            wl_seat_add_listener(self->seat, &kSeatListener, self);
        } else if (!self->fakeInput && std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0) {
            self->fakeInputVersion = std::min<uint32_t>(version, 4);
            self->fakeInput = static_cast<org_kde_kwin_fake_input*>(
                wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, self->fakeInputVersion));
        } else if (!self->dataControl && std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0) {
            self->dataControl = static_cast<zwlr_data_control_manager_v1*>(
                wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, 1));
        }
    }
    static void GlobalRemove(void*, wl_registry*, uint32_t) {}
    static constexpr wl_registry_listener kRegistryListener{&Global, &GlobalRemove};

    static void Capabilities(void* data, wl_seat* seat, uint32_t capabilities)
    {
        auto* self = static_cast<Impl*>(data);
        if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) && !self->keyboard) {
            self->keyboard = wl_seat_get_keyboard(seat);
            wl_keyboard_add_listener(self->keyboard, &kKeyboardListener, self);
        }
    }
    static void SeatName(void*, wl_seat*, const char*) {}
    static constexpr wl_seat_listener kSeatListener{&Capabilities, &SeatName};

    // The user's keymap, as KWin gives it to every window; it comes again when it changes.
    static void Keymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size)
    {
        auto* self = static_cast<Impl*>(data);
        if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
            void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
            if (map != MAP_FAILED) {
                const auto* text = static_cast<const char*>(map);
                xkb_keymap* keymap = xkb_keymap_new_from_buffer(self->xkb, text, strnlen(text, size),
                                                                XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
                munmap(map, size);
                if (keymap)
                    self->UseKeymap(keymap);
            }
        }
        close(fd);
    }
    static void Enter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
    static void Leave(void*, wl_keyboard*, uint32_t, wl_surface*) {}
    static void KeyEvent(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t) {}
    static void Modifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
    static constexpr wl_keyboard_listener kKeyboardListener{&Keymap, &Enter, &Leave, &KeyEvent, &Modifiers, nullptr};

    void UseKeymap(xkb_keymap* next)
    {
        if (keymap)
            xkb_keymap_unref(keymap);
        keymap = next;
        keys.clear();
        const xkb_mod_index_t shiftIndex = xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_SHIFT);
        const xkb_mod_mask_t shiftMask = shiftIndex == XKB_MOD_INVALID ? 0 : xkb_mod_mask_t(1) << shiftIndex;
        bool shiftFound = false, controlFound = false, vFound = false;
        // The first layout: a window's layout switch is not told to us, having no window.
        const xkb_layout_index_t layout = 0;
        for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap); code <= xkb_keymap_max_keycode(keymap); ++code) {
            if (code < 8)
                continue;
            const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(keymap, code, layout);
            for (xkb_level_index_t level = 0; level < levels; ++level) {
                const xkb_keysym_t* syms = nullptr;
                if (xkb_keymap_key_get_syms_by_level(keymap, code, layout, level, &syms) != 1)
                    continue;
                xkb_mod_mask_t masks[8];
                const size_t n = xkb_keymap_key_get_mods_for_level(keymap, code, layout, level, masks, 8);
                bool plain = false, shifted = false;
                for (size_t i = 0; i < n; ++i) {
                    plain = plain || masks[i] == 0;
                    shifted = shifted || (shiftMask && masks[i] == shiftMask);
                }
                if (!plain && !shifted)
                    continue;
                const xkb_keysym_t keysym = syms[0];
                const uint32_t evdev = code - 8;
                if (plain && !shiftFound && (keysym == XKB_KEY_Shift_L || keysym == XKB_KEY_Shift_R)) {
                    shiftCode = evdev;
                    shiftFound = true;
                }
                if (plain && !controlFound && (keysym == XKB_KEY_Control_L || keysym == XKB_KEY_Control_R)) {
                    controlCode = evdev;
                    controlFound = true;
                }
                if (plain && !vFound && keysym == XKB_KEY_v) {
                    vCode = evdev;
                    vFound = true;
                }
                // Keypad keys depend on Num Lock, which we cannot see.
                const char32_t ch = xkb_keysym_to_utf32(keysym);
                if (ch == 0 || IsKeypad(keysym))
                    continue;
                const auto known = keys.constFind(ch);
                // Keys above X11's keycodes (KEY_DOLLAR and kin) never reach the programs on
                // Xwayland: any other key first, then one without Shift.
                const Key candidate{evdev, !plain};
                if (known == keys.cend() || Rank(candidate) < Rank(*known))
                    keys.insert(ch, candidate);
            }
        }
    }

    // The data-control device: its offers are copies, read here only to tell our own.
    static void DataOffer(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* proxy)
    {
        auto* self = static_cast<Impl*>(data);
        auto offer = std::make_unique<Offer>();
        offer->proxy = proxy;
        zwlr_data_control_offer_v1_add_listener(proxy, &kOfferListener, self);
        self->offers.push_back(std::move(offer));
    }
    static void OfferType(void* data, zwlr_data_control_offer_v1* proxy, const char* type)
    {
        auto* self = static_cast<Impl*>(data);
        if (!QByteArray(type).startsWith(self->ownCopyPrefix))
            return;
        for (const auto& offer : self->offers)
            if (offer->proxy == proxy)
                offer->fromUs = true;
    }
    static constexpr zwlr_data_control_offer_v1_listener kOfferListener{&OfferType};
    void DropOffersBut(zwlr_data_control_offer_v1* kept, zwlr_data_control_offer_v1* alsoKept = nullptr)
    {
        std::erase_if(offers, [&](const std::unique_ptr<Offer>& offer) {
            if (offer->proxy == kept || (alsoKept && offer->proxy == alsoKept))
                return false;
            zwlr_data_control_offer_v1_destroy(offer->proxy);
            return true;
        });
    }
    zwlr_data_control_offer_v1* selectionOffer = nullptr;
    zwlr_data_control_offer_v1* primaryOffer = nullptr;
    static void Selection(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer)
    {
        auto* self = static_cast<Impl*>(data);
        ++self->selections;
        self->selectionFromUs = false;
        for (const auto& known : self->offers)
            if (offer && known->proxy == offer)
                self->selectionFromUs = known->fromUs;
        self->selectionOffer = offer;
        self->DropOffersBut(self->selectionOffer, self->primaryOffer);
    }
    static void DeviceFinished(void* data, zwlr_data_control_device_v1* device)
    {
        auto* self = static_cast<Impl*>(data);
        zwlr_data_control_device_v1_destroy(device);
        self->device = nullptr;
    }
    static void PrimarySelection(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer)
    {
        auto* self = static_cast<Impl*>(data);
        self->primaryOffer = offer;
        self->DropOffersBut(self->selectionOffer, self->primaryOffer);
    }
    static constexpr zwlr_data_control_device_v1_listener kDeviceListener{&DataOffer, &Selection, &DeviceFinished,
                                                                           &PrimarySelection};

    // A window asks for the pasted run: it gets it at once, and the typing waits until it
    // has read it all, so that the keys after it cannot overtake it.
    static void Send(void* data, zwlr_data_control_source_v1* source, const char* type, int32_t fd)
    {
        auto* self = static_cast<Impl*>(data);
        if (source == self->source) {
            QByteArray bytes;
            if (std::strcmp(type, kSecretHint) == 0)
                bytes = "secret";
            else if (std::strcmp(type, "STRING") == 0)
                bytes = self->pasteLatin1;
            else
                bytes = self->pasteUtf8;
            if (WriteAll(fd, bytes) && std::strcmp(type, kSecretHint) != 0) {
                ++self->asked;
                self->served = Clock::now();
            }
        }
        close(fd);
    }
    static void Cancelled(void* data, zwlr_data_control_source_v1* source)
    {
        auto* self = static_cast<Impl*>(data);
        if (source == self->source)
            self->source = nullptr;
        zwlr_data_control_source_v1_destroy(source);
    }
    static constexpr zwlr_data_control_source_v1_listener kSourceListener{&Send, &Cancelled};

    // Writes all, then waits until the reader has taken everything.
    static bool WriteAll(int fd, const QByteArray& bytes)
    {
        const SigpipeHeldBack heldBack;
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        const Clock::time_point deadline = Clock::now() + kPasteCap;
        qsizetype written = 0;
        bool ok = true;
        while (ok && written < bytes.size()) {
            const ssize_t n = write(fd, bytes.constData() + written, size_t(bytes.size() - written));
            if (n > 0) {
                written += n;
            } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                pollfd out{fd, POLLOUT, 0};
                ok = Clock::now() < deadline && poll(&out, 1, 10) >= 0;
            } else {
                ok = false;
            }
        }
        for (int left = 1; ok;) {
            if (ioctl(fd, FIONREAD, &left) != 0 || left == 0 || Clock::now() >= deadline)
                break;
            std::this_thread::sleep_for(1ms);
        }
        return ok;
    }

    bool Ready() const { return fakeInput && keymap && problem.isEmpty(); }

    void Lost() { problem = ConnectionLostProblem(display, u"デスクトップがキー入力の操作を拒否しました (%1, %2)。"_s); }

    bool Roundtrip()
    {
        if (wl_display_roundtrip(display) >= 0)
            return true;
        Lost();
        return false;
    }

    // Handles what has arrived, waiting up to `wait` for something.
    bool Pump(std::chrono::milliseconds wait)
    {
        if (PumpEvents(display, wait) != Pumped::Lost)
            return true;
        Lost();
        return false;
    }

    void Send(uint32_t code, bool pressed)
    {
        org_kde_kwin_fake_input_keyboard_key(fakeInput, code,
                                             pressed ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    }

    // One key with its modifier, handled by KWin before this returns.
    bool Tap(uint32_t code, std::optional<uint32_t> modifier)
    {
        // GTK inserts a paste once it has read it in its own time: a key sent sooner is
        // handled before it.
        Settle();
        const auto next = lastKey + kKeyGap;
        if (Clock::now() < next)
            std::this_thread::sleep_until(next);
        lastKey = Clock::now();
        if (modifier)
            Send(*modifier, true);
        Send(code, true);
        Send(code, false);
        if (modifier)
            Send(*modifier, false);
        return Roundtrip();
    }

    // The text the clipboard holds now, read as any reader would. A copy of this process is
    // served from this thread's event loop, which waits while we type: the text we gave back
    // is known; another (the main window's paste) cannot be read now.
    UsersText ClipboardText()
    {
        Pump(0ms);
        if (givenBackAt != 0 && selections == givenBackAt)
            return {UsersText::Kind::Text, givenBack};
        if (selectionFromUs)
            return {UsersText::Kind::Unknown, {}};
        if (!clipboard || !clipboard->IsReady())
            return {UsersText::Kind::Unknown, {}};
        const ClipboardContent content = clipboard->OpenReader()->Read();
        if (content.text.isEmpty())
            return {UsersText::Kind::Empty, {}};
        return {UsersText::Kind::Text, content.text};
    }

    enum class Pasted { Yes, NotAsked, Lost };

    // Takes the clipboard with `text`, presses Ctrl+V and serves the window that asks.
    Pasted Paste(const QString& text)
    {
        if (!dataControl || !device)
            return Pasted::NotAsked;
        Settle();
        if (source)
            zwlr_data_control_source_v1_destroy(source);
        pasteUtf8 = text.toUtf8();
        pasteLatin1 = text.toLatin1();
        asked = 0;
        source = zwlr_data_control_manager_v1_create_data_source(dataControl);
        zwlr_data_control_source_v1_add_listener(source, &kSourceListener, this);
        for (const char* type : kTextTypes)
            zwlr_data_control_source_v1_offer(source, type);
        zwlr_data_control_source_v1_offer(source, kSecretHint);
        zwlr_data_control_device_v1_set_selection(device, source);
        if (!Roundtrip())
            return Pasted::Lost;
        if (!Tap(vCode, controlCode))
            return Pasted::Lost;
        const Clock::time_point deadline = Clock::now() + kPasteCap;
        while (asked == 0 && source && Clock::now() < deadline) {
            if (!Pump(std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now())))
                return Pasted::Lost;
        }
        return asked > 0 ? Pasted::Yes : Pasted::NotAsked;
    }

    void Settle()
    {
        if (served != Clock::time_point() && Clock::now() < served + kPasteSettle)
            std::this_thread::sleep_until(served + kPasteSettle);
    }

    void GiveBack()
    {
        giveBack.stop();
        if (!usersText)
            return;
        Settle();
        // Whoever copied since (the user, or the main window for a paste of its own) keeps
        // the clipboard.
        Roundtrip();
        if (!source) {
            usersText.reset();
            return;
        }
        // What we could not read stays replaced by the paste (marked secret, so no history
        // keeps it).
        if (usersText->kind == UsersText::Kind::Unknown) {
            usersText.reset();
            return;
        }
        if (usersText->kind == UsersText::Kind::Text && clipboard) {
            clipboard->SetText(usersText->text);
            // Its selection, once it is here: the text while no other copy came.
            if (Roundtrip() && Roundtrip() && selectionFromUs) {
                givenBackAt = selections;
                givenBack = usersText->text;
            }
        } else if (device) {
            zwlr_data_control_device_v1_set_selection(device, nullptr);
        }
        usersText.reset();
        if (source) {
            zwlr_data_control_source_v1_destroy(source);
            source = nullptr;
        }
        wl_display_flush(display);
    }
};

FakeInputKeys::FakeInputKeys(const char* display) : d_(std::make_unique<Impl>())
{
    d_->giveBack.setSingleShot(true);
    QObject::connect(&d_->giveBack, &QTimer::timeout, &d_->context, [impl = d_.get()] { impl->GiveBack(); });
    d_->xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    d_->display = wl_display_connect(display);
    if (!d_->display) {
        const QString name = display ? QString::fromLocal8Bit(display) : qEnvironmentVariable("WAYLAND_DISPLAY");
        d_->problem = name.isEmpty() ? u"Wayland のデスクトップが見つかりません (WAYLAND_DISPLAY が空です)。"_s
                                     : u"Wayland のデスクトップ %1 に接続できません。"_s.arg(name);
        return;
    }
    d_->registry = wl_display_get_registry(d_->display);
    wl_registry_add_listener(d_->registry, &Impl::kRegistryListener, d_.get());
    if (!d_->Roundtrip())
        return;
    if (!d_->fakeInput) {
        d_->problem = d_->kde ? KwinGrantProblem(u"キー入力 (fake input)"_s, "org_kde_kwin_fake_input")
                              : u"このデスクトップは KDE のキー入力 (fake input) に対応していないため、文字を送れません。"_s;
        return;
    }
    if (d_->fakeInputVersion < 4) {
        d_->problem = u"このデスクトップのキー入力 (fake input) は古く、キーを送れません。"_s;
        return;
    }
    if (!d_->seat) {
        d_->problem = u"このデスクトップにはキーボードをつなぐ先 (seat) がありません。"_s;
        return;
    }
    org_kde_kwin_fake_input_authenticate(d_->fakeInput, "Wakuran", "登録した定型文を作業中のウィンドウへ入力します");
    if (d_->dataControl) {
        d_->ownCopyPrefix = "application/x-wakuran-copy;id=" + QByteArray::number(qint64(getpid())) + '.';
        d_->device = zwlr_data_control_manager_v1_get_data_device(d_->dataControl, d_->seat);
        zwlr_data_control_device_v1_add_listener(d_->device, &Impl::kDeviceListener, d_.get());
        d_->clipboard = std::make_unique<DataControlClipboard>(display);
    }
    // The seat's keyboard, then its keymap.
    const Clock::time_point deadline = Clock::now() + kAnswerCap;
    while (!d_->keymap && d_->problem.isEmpty() && Clock::now() < deadline)
        d_->Pump(10ms);
    if (d_->problem.isEmpty() && !d_->keymap)
        d_->problem = u"デスクトップがキー配列を知らせないため、文字をキーに置き換えられません。"_s;
}

FakeInputKeys::~FakeInputKeys()
{
    if (d_->display) {
        d_->GiveBack();
        if (d_->source)
            zwlr_data_control_source_v1_destroy(d_->source);
        d_->DropOffersBut(nullptr);
        if (d_->device)
            zwlr_data_control_device_v1_destroy(d_->device);
        if (d_->dataControl)
            zwlr_data_control_manager_v1_destroy(d_->dataControl);
        if (d_->keyboard)
            wl_keyboard_destroy(d_->keyboard);
        if (d_->fakeInput)
            org_kde_kwin_fake_input_destroy(d_->fakeInput);
        if (d_->seat)
            wl_seat_destroy(d_->seat);
        wl_registry_destroy(d_->registry);
        wl_display_flush(d_->display);
        wl_display_disconnect(d_->display);
    }
    d_->clipboard.reset();
    if (d_->keymap)
        xkb_keymap_unref(d_->keymap);
    if (d_->xkb)
        xkb_context_unref(d_->xkb);
}

bool FakeInputKeys::IsReady() const
{
    return d_->Ready();
}

QString FakeInputKeys::Problem() const
{
    return d_->problem;
}

TypingResult FakeInputKeys::Type(const QList<TypedChar>& chars, const Check& check)
{
    TypingResult result;
    if (!d_->Ready()) {
        result.stop = TypingResult::Stop::NoKeyboard;
        return result;
    }
    // A keymap changed meanwhile.
    if (!d_->Pump(0ms)) {
        result.stop = TypingResult::Stop::NoKeyboard;
        return result;
    }
    // A copy made since the last paste is the user's text now.
    if (d_->usersText && !d_->source) {
        d_->giveBack.stop();
        d_->usersText.reset();
    }
    auto finish = [&](TypingResult::Stop stop) {
        if (d_->usersText) {
            const auto left = d_->served + kPasteSettle - Clock::now();
            d_->giveBack.start(std::max(0ms, std::chrono::ceil<std::chrono::milliseconds>(left)));
        }
        result.stop = stop;
        return result;
    };
    for (qsizetype i = 0; i < chars.size();) {
        const char32_t ch = chars[i].ch == U'\n' ? U'\r' : chars[i].ch;
        if (x11::KeysymFor(ch) == 0) {
            ++result.skipped;
            ++i;
            continue;
        }
        if (const std::optional<TypingResult::Stop> stop = check ? check() : std::nullopt)
            return finish(*stop);
        const auto key = d_->keys.constFind(ch);
        if (key != d_->keys.cend()) {
            if (!d_->Tap(key->code, key->shift ? std::optional(d_->shiftCode) : std::nullopt))
                return finish(TypingResult::Stop::NoKeyboard);
            ++result.sent;
            if (chars[i].pause.count() > 0)
                std::this_thread::sleep_for(chars[i].pause);
            ++i;
            continue;
        }
        // The run of characters no key makes goes in one paste, its pauses after it.
        QList<uint> run;
        std::chrono::milliseconds pauses{0};
        qsizetype end = i;
        for (; end < chars.size(); ++end) {
            const char32_t c = chars[end].ch == U'\n' ? U'\r' : chars[end].ch;
            if (x11::KeysymFor(c) == 0 || d_->keys.contains(c))
                break;
            run.append(uint(c));
            pauses += chars[end].pause;
        }
        // Still ours from a paste before, the user's text is kept from then.
        if (!d_->usersText)
            d_->usersText = d_->ClipboardText();
        const Impl::Pasted pasted =
            d_->Paste(QString::fromUcs4(reinterpret_cast<const char32_t*>(run.constData()), run.size()));
        if (pasted == Impl::Pasted::Lost)
            return finish(TypingResult::Stop::NoKeyboard);
        if (pasted == Impl::Pasted::NotAsked)
            return finish(TypingResult::Stop::NoKeyboard);
        result.sent += int(run.size());
        if (pauses.count() > 0)
            std::this_thread::sleep_for(pauses);
        i = end;
    }
    return finish(TypingResult::Stop::Completed);
}

bool FakeInputKeys::PressKey(SpecialKey key)
{
    if (!d_->Ready() || !d_->Pump(0ms))
        return false;
    switch (key) {
    case SpecialKey::Return:
    case SpecialKey::Tab: {
        const auto found = d_->keys.constFind(key == SpecialKey::Return ? U'\r' : U'\t');
        return found != d_->keys.cend() && d_->Tap(found->code, std::nullopt);
    }
    case SpecialKey::Paste: return d_->Tap(d_->vCode, d_->controlCode);
    }
    return false;
}

} // namespace wk::wayland
