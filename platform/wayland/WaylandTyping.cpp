#include "platform/wayland/WaylandTyping.h"

#include "platform/wayland/ClientQueues.h"
#include "platform/wayland/WaylandConnection.h"
#include "platform/x11/Keysyms.h"

#include "virtual-keyboard-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <QHash>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace wk::wayland {

namespace {

constexpr quint32 kControlMask = 1u << 2;  // the third real modifier in every XKB keymap
constexpr quint32 kInertKeysym = 0xffffff;  // VoidSymbol: a key that makes nothing
constexpr auto kFlushWait = std::chrono::seconds(5);
// The compositor queues each window's events on its connection without waiting, and drops a
// window that falls further behind than the connection holds (a GTK window sent 3 000
// characters at once was closed so). So the typing watches how full the fullest connection
// is, every so many keys, and waits for it to drain; where the kernel does not tell, it
// keeps to a pace the slowest windows measured keep up with.
constexpr int kQueueCheckEvery = 50;
constexpr double kQueueHigh = 0.25;
constexpr double kQueueLow = 0.05;
constexpr auto kStalledFor = std::chrono::seconds(10);
constexpr double kBurstKeys = 500;
constexpr double kSustainedKeysPerSecond = 100;

struct Stroke {
    quint32 keysym = 0;
    std::chrono::milliseconds pause{0};
};

} // namespace

struct WaylandTyping::Impl {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_seat* seat = nullptr;
    zwp_virtual_keyboard_manager_v1* manager = nullptr;
    zwp_virtual_keyboard_v1* keyboard = nullptr;
    int keysPerKeymap = kKeysPerKeymap;
    bool woken = false;
    QString problem;
    QByteArray socketPath;
    bool queuesKnown = true;
    int keysSinceCheck = 0;
    ClientQueueShares baseline;
    // Without the queues: keys a window may not have taken yet at the sustained pace, as
    // of `drained`.
    double backlog = 0;
    std::chrono::steady_clock::time_point drained = std::chrono::steady_clock::now();

    static void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
    {
        auto* self = static_cast<Impl*>(data);
        if (!self->seat && std::strcmp(interface, wl_seat_interface.name) == 0)
            self->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        else if (!self->manager && std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
            self->manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
                wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    }
    static void GlobalRemove(void*, wl_registry*, uint32_t) {}
    static constexpr wl_registry_listener kRegistryListener{&Global, &GlobalRemove};

    bool Ready() const { return keyboard && problem.isEmpty(); }

    // A connection the compositor ended (a protocol error, or it went away) says why.
    void Lost() { problem = ConnectionLostProblem(display, u"デスクトップが仮想キーボードの操作を拒否しました (%1, %2)。"_s); }

    bool Flush()
    {
        switch (FlushWithin(display, kFlushWait)) {
        case Flushed::All: return true;
        case Flushed::Lost: Lost(); return false;
        case Flushed::Stalled: problem = u"デスクトップがキー入力を受け取りません。"_s; return false;
        }
        return false;
    }

    bool Roundtrip()
    {
        if (wl_display_roundtrip(display) >= 0)
            return true;
        Lost();
        return false;
    }

    bool Keymap(std::span<const quint32> keysyms)
    {
        const QByteArray text = KeymapText(keysyms);
        const int fd = memfd_create("wakuran-keymap", MFD_CLOEXEC | MFD_ALLOW_SEALING);
        if (fd < 0) {
            problem = u"キー配列を用意できません: %1"_s.arg(SystemError(errno));
            return false;
        }
        qsizetype written = 0;
        while (written < text.size()) {
            const ssize_t n = write(fd, text.constData() + written, size_t(text.size() - written));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                problem = u"キー配列を用意できません: %1"_s.arg(SystemError(n < 0 ? errno : ENOSPC));
                close(fd);
                return false;
            }
            written += n;
        }
        // The compositor maps it in; sealed, it cannot change under it.
        fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
        // The request carries a duplicate of the descriptor.
        zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, uint32_t(text.size()));
        close(fd);
        return true;
    }

    // On the clock the compositor stamps real keys with (the monotonic one, in ms), so that
    // a window comparing the times of our keys and the user's sees them in order.
    static uint32_t Now()
    {
        return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count());
    }

    enum class Pace { Go, Lost, Stalled };

    // Waits, if need be, until one more key cannot overfill a window's connection.
    Pace PaceKey()
    {
        if (!queuesKnown)
            return KeepToSustainedPace() ? Pace::Go : Pace::Lost;
        if (++keysSinceCheck < kQueueCheckEvery)
            return Pace::Go;
        keysSinceCheck = 0;
        // Handled by the compositor, so queued for the window.
        if (!Roundtrip())
            return Pace::Lost;
        auto shares = ClientQueues(socketPath);
        if (!shares || shares->isEmpty()) {  // ours at least is there, where the kernel tells
            queuesKnown = false;
            return Pace::Go;
        }
        double grown = FullestGrowth(baseline, *shares);
        if (grown <= kQueueHigh)
            return Pace::Go;
        double lowest = grown;
        auto progress = std::chrono::steady_clock::now();
        while (grown > kQueueLow) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            shares = ClientQueues(socketPath);
            if (!shares)
                return Pace::Go;
            grown = FullestGrowth(baseline, *shares);
            const auto now = std::chrono::steady_clock::now();
            if (grown < lowest) {
                lowest = grown;
                progress = now;
            } else if (now - progress > kStalledFor) {
                return Pace::Stalled;
            }
        }
        return Pace::Go;
    }

    // Before a text long enough to be paced: what the connections already hold, so that a
    // window that stopped reading before, and not the target, cannot hold the typing up.
    void TakeBaseline(size_t strokes)
    {
        if (!queuesKnown || strokes < size_t(kQueueCheckEvery))
            return;
        const auto shares = ClientQueues(socketPath);
        if (shares && !shares->isEmpty())
            baseline = *shares;
        else
            queuesKnown = false;
    }

    bool KeepToSustainedPace()
    {
        using Seconds = std::chrono::duration<double>;
        auto now = std::chrono::steady_clock::now();
        backlog = std::max(0.0, backlog - Seconds(now - drained).count() * kSustainedKeysPerSecond);
        drained = now;
        if (backlog + 1 > kBurstKeys) {
            if (!Flush())
                return false;
            std::this_thread::sleep_for(Seconds((backlog + 1 - kBurstKeys) / kSustainedKeysPerSecond));
            now = std::chrono::steady_clock::now();
            backlog = std::max(0.0, backlog - Seconds(now - drained).count() * kSustainedKeysPerSecond);
            drained = now;
        }
        backlog += 1;
        return true;
    }

    void Tap(int keycode)
    {
        const uint32_t key = uint32_t(keycode - 8);
        const uint32_t time = Now();
        zwp_virtual_keyboard_v1_key(keyboard, time, key, WL_KEYBOARD_KEY_STATE_PRESSED);
        zwp_virtual_keyboard_v1_key(keyboard, time, key, WL_KEYBOARD_KEY_STATE_RELEASED);
    }

    // Sends the strokes batch by batch, one keymap each; `sent` counts the strokes the
    // compositor has handled.
    TypingResult Send(const std::vector<Stroke>& strokes, quint32 modifiers = 0, const WaylandTyping::Check& check = {})
    {
        TypingResult result;
        if (!Ready()) {
            result.stop = TypingResult::Stop::NoKeyboard;
            return result;
        }
        auto fail = [&] {
            result.stop = TypingResult::Stop::NoKeyboard;
            return result;
        };
        TakeBaseline(strokes.size());
        size_t begin = 0;
        while (begin < strokes.size()) {
            std::vector<quint32> keysyms;
            QHash<quint32, int> slotOf;
            size_t end = begin;
            for (; end < strokes.size(); ++end) {
                const quint32 keysym = strokes[end].keysym;
                if (slotOf.contains(keysym))
                    continue;
                if (int(keysyms.size()) == keysPerKeymap)
                    break;
                slotOf.insert(keysym, int(keysyms.size()));
                keysyms.push_back(keysym);
            }
            // A shortcut's key must not be the keymap's highest: GTK 3 looks for the keys of
            // its shortcuts below the highest keycode only, so Ctrl+V there did nothing.
            if (modifiers && keysyms.size() < size_t(kKeysPerKeymap))
                keysyms.push_back(kInertKeysym);
            if (!Keymap(keysyms))
                return fail();
            zwp_virtual_keyboard_v1_modifiers(keyboard, modifiers, 0, 0, 0);
            if (!woken) {
                // A compositor may lose a new keyboard's first key; this one carries
                // nothing. (Windows on a seat that had no keyboard before ours ask for one
                // only now, in their own time, and miss whatever comes first: no key helps.)
                Tap(kWakeKeycode);
                if (!Roundtrip())
                    return fail();
                woken = true;
            }
            for (size_t i = begin; i < end; ++i) {
                if (const std::optional<TypingResult::Stop> stop = check ? check() : std::nullopt) {
                    if (modifiers)
                        zwp_virtual_keyboard_v1_modifiers(keyboard, 0, 0, 0, 0);
                    if (!Roundtrip())
                        return fail();
                    result.sent += int(i - begin);
                    result.stop = *stop;
                    return result;
                }
                const Pace pace = PaceKey();
                if (pace == Pace::Lost)
                    return fail();
                if (pace == Pace::Stalled) {
                    // The window stopped taking keys; the ones before were handled.
                    result.sent += int(i - begin);
                    result.stop = TypingResult::Stop::FocusLost;
                    return result;
                }
                Tap(kFirstCharKeycode + slotOf.value(strokes[i].keysym));
                if (!Flush())
                    return fail();
                if (strokes[i].pause.count() > 0)
                    std::this_thread::sleep_for(strokes[i].pause);
            }
            if (modifiers)
                zwp_virtual_keyboard_v1_modifiers(keyboard, 0, 0, 0, 0);
            // Handled before the next keymap replaces the one these keys are read with.
            if (!Roundtrip())
                return fail();
            result.sent += int(end - begin);
            begin = end;
        }
        return result;
    }
};

WaylandTyping::WaylandTyping(const char* display, int keysPerKeymap) : d_(std::make_unique<Impl>())
{
    d_->keysPerKeymap = qBound(1, keysPerKeymap, kKeysPerKeymap);
    d_->socketPath = DisplaySocketPath(display);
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
    if (!d_->manager) {
        d_->problem = u"このデスクトップは仮想キーボードを提供していないため、文字を送れません。"_s;
        return;
    }
    if (!d_->seat) {
        d_->problem = u"このデスクトップにはキーボードをつなぐ先 (seat) がありません。"_s;
        return;
    }
    d_->keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(d_->manager, d_->seat);
    // A keymap before anything else: keys without one are a protocol error.
    if (!d_->Keymap({}) || !d_->Roundtrip()) {
        if (d_->keyboard) {
            zwp_virtual_keyboard_v1_destroy(d_->keyboard);
            d_->keyboard = nullptr;
        }
    }
}

WaylandTyping::~WaylandTyping()
{
    if (d_->keyboard)
        zwp_virtual_keyboard_v1_destroy(d_->keyboard);
    if (d_->manager)
        zwp_virtual_keyboard_manager_v1_destroy(d_->manager);
    if (d_->seat)
        wl_seat_destroy(d_->seat);
    if (d_->registry)
        wl_registry_destroy(d_->registry);
    if (d_->display) {
        wl_display_flush(d_->display);
        wl_display_disconnect(d_->display);
    }
}

bool WaylandTyping::IsReady() const
{
    return d_->Ready();
}

QString WaylandTyping::Problem() const
{
    return d_->problem;
}

TypingResult WaylandTyping::Type(const QList<TypedChar>& chars, const Check& check)
{
    std::vector<Stroke> strokes;
    int skipped = 0;
    for (const TypedChar& c : chars) {
        const quint32 keysym = x11::KeysymFor(c.ch);
        if (keysym == 0)
            ++skipped;
        else
            strokes.push_back({keysym, c.pause});
    }
    TypingResult result = d_->Send(strokes, 0, check);
    result.skipped = skipped;
    return result;
}

bool WaylandTyping::PressKey(SpecialKey key)
{
    switch (key) {
    case SpecialKey::Return: return d_->Send({{x11::KeysymFor(U'\r')}}).sent == 1;
    case SpecialKey::Tab: return d_->Send({{x11::KeysymFor(U'\t')}}).sent == 1;
    case SpecialKey::Paste: return d_->Send({{x11::KeysymFor(U'v')}}, kControlMask).sent == 1;
    }
    return false;
}

} // namespace wk::wayland
