#include "platform/x11/Keyboard.h"

#include "platform/BusThreads.h"
#include "platform/x11/ClientPing.h"
#include "platform/x11/KeySlotPlanner.h"
#include "platform/x11/Keysyms.h"
#include "platform/x11/WindowQueries.h"

// Qt before Xlib, whose macros clash with Qt's names.
#include <QCoreApplication>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <thread>
#include <unistd.h>

namespace wk::x11 {

namespace {

using Clock = std::chrono::steady_clock;

struct KeyRef {
    int keycode = 0;
    bool shift = false;
};

// The keyboard mapping as it stands when a typing starts.
struct Keymap {
    int minKeycode = 0;
    int perKeycode = 0;
    QHash<quint32, KeyRef> direct;  // keysyms reachable without remapping
    std::vector<int> spare;         // keycodes with no symbols at all, ascending
    std::vector<int> modifiers;     // keycodes of Shift, Control and Mod1-5 (not Lock)
    int shift = 0;                  // a key of the Shift modifier, 0 when there is none
    int control = 0;
    int escape = 0;

    // `ours`: spare keycodes a typing mapped and has not cleared yet; they stay spare.
    Keymap(::Display* d, std::span<const int> ours)
    {
        auto isOurs = [&](int kc) { return std::find(ours.begin(), ours.end(), kc) != ours.end(); };
        int maxKeycode = 0;
        XDisplayKeycodes(d, &minKeycode, &maxKeycode);
        KeySym* syms = XGetKeyboardMapping(d, KeyCode(minKeycode), maxKeycode - minKeycode + 1, &perKeycode);
        if (!syms)
            return;
        for (int level = 0; level < std::min(perKeycode, 2); ++level) {
            for (int kc = minKeycode; kc <= maxKeycode; ++kc) {
                if (isOurs(kc))
                    continue;
                const KeySym* row = syms + (kc - minKeycode) * perKeycode;
                KeySym sym = row[level];
                if (level == 1 && sym == NoSymbol) {
                    // A letter alone in its row is lower case unshifted, upper case shifted.
                    KeySym lower = 0;
                    KeySym upper = 0;
                    XConvertCase(row[0], &lower, &upper);
                    if (upper != lower)
                        sym = upper;
                }
                if (sym != NoSymbol && !direct.contains(quint32(sym)))
                    direct.insert(quint32(sym), KeyRef{kc, level == 1});
            }
        }
        for (int kc = minKeycode; kc <= maxKeycode; ++kc) {
            const KeySym* row = syms + (kc - minKeycode) * perKeycode;
            if (std::all_of(row, row + perKeycode, [](KeySym s) { return s == NoSymbol; }))
                spare.push_back(kc);
        }
        XFree(syms);

        if (XModifierKeymap* mods = XGetModifierMapping(d)) {
            for (int row = 0; row < 8; ++row) {
                if (row == LockMapIndex)
                    continue;  // Caps Lock is a state, not a key held down
                for (int i = 0; i < mods->max_keypermod; ++i) {
                    if (const int kc = mods->modifiermap[row * mods->max_keypermod + i]) {
                        modifiers.push_back(kc);
                        // Shift_L when it shifts; a key merely named Shift might not.
                        if (row == ShiftMapIndex && (!shift || kc == direct.value(XK_Shift_L).keycode))
                            shift = kc;
                    }
                }
            }
            XFreeModifiermap(mods);
        }
        control = direct.value(XK_Control_L).keycode;
        escape = direct.value(XK_Escape).keycode;
    }
};

bool IsDown(const char keys[32], int keycode)
{
    return keycode > 0 && keycode < 256 && (keys[keycode / 8] & (1 << (keycode % 8)));
}

// Who a key passes through before its client has looked it up: the input-method servers,
// and the client's own process and the X server between them.
struct KeyPath {
    std::vector<qint64> servers;
    std::vector<qint64> clients;

    KeyPath(XConnection& x, XId topLevel, const std::vector<qint64>& imServers) : servers(imServers)
    {
        for (const qint64 pid : {topLevel ? LocalPidOf(x, topLevel) : -1, x.ServerPid()})
            if (pid > 0 && pid != qint64(getpid()))
                clients.push_back(pid);
    }
    bool Known() const
    {
        auto any = [](const std::vector<qint64>& pids) {
            return std::any_of(pids.begin(), pids.end(), [](qint64 pid) { return pid > 0; });
        };
        return any(servers) || any(clients);
    }
    bool WaitUntilIdle(std::chrono::milliseconds cap) const { return WaitUntilProcessesIdle(servers, clients, cap); }
};

// The client that receives the keys, asked with _NET_WM_PING whether it has handled them
// before their keycodes change. Clients without the protocol (xterm), and every client
// whose keys pass through an input-method server, are waited for until the processes on
// the keys' way have nothing left to run; with neither, only the settle time is left.
// Looked up only when first waited for: most typings never wait.
class Receiver {
public:
    Receiver(XConnection& x, XId focus, const std::vector<qint64>& servers)
        : x_(x), focus_(focus), servers_(servers)
    {
    }

    bool Is(XId focus, const std::vector<qint64>& servers) const { return focus == focus_ && servers == servers_; }

    // False when a wait ran out: the keys may still be on their way.
    bool WaitUntilCaughtUp()
    {
        if (!path_) {
            top_ = focus_ ? TopLevelOf(x_, focus_) : 0;
            path_.emplace(x_, top_, servers_);
        }
        // The question selects the root's notices only while it waits for the answer.
        ClientPing ping(x_, top_);
        const bool answered = ping.WaitForAnswer(kPingWait);
        // Each time again, also after a wait that ran out: a server on a busy machine may
        // take that long and still be working through the keys.
        if (!servers_.empty() || !ping.Supported())
            return path_->WaitUntilIdle(Keyboard::kServerWait) && (answered || !ping.Supported());
        return answered;
    }

private:
    static constexpr std::chrono::milliseconds kPingWait{1000};
    XConnection& x_;
    XId focus_;
    std::vector<qint64> servers_;
    XId top_ = 0;
    std::optional<KeyPath> path_;
};

// A toolkit window that asks the input method about its keys over the bus handles each key
// when its answer comes, and Qt's IBus support handles a key answered at once ahead of
// earlier ones whose answers still wait for its event loop: when a busy machine lets keys
// pile up, characters come out turned round. Such a window gets its next key only once the
// X server, the window's program and the servers have nothing left to run, looked at over
// the end of the pause, so an idle machine loses no time.
class HandOver {
public:
    HandOver(XConnection& x, XId focus, const std::vector<qint64>& servers) : servers_(servers)
    {
        if (servers.empty())
            return;
        const XId top = focus ? TopLevelOf(x, focus) : 0;
        const qint64 pid = top ? LocalPidOf(x, top) : -1;
        // The X server too: a key it has not handed on yet would come in a heap with the next.
        if (pid > 0 && pid != qint64(getpid()) && HasBusThread(pid))
            clients_ = {pid, x.ServerPid()};
    }

    void WaitUntilDue(Clock::time_point due)
    {
        if (!clients_.empty() && late_ < kMostLate) {
            std::this_thread::sleep_until(due - kLead);
            // A way that stays busy for reasons of its own is not waited for again and again.
            if (!WaitUntilIdleLooks(servers_, clients_, kLooks, kCap))
                ++late_;
        }
        std::this_thread::sleep_until(due);
    }

private:
    static constexpr int kLooks = 3;
    // Time enough for the looks, each a millisecond apart and some reading of /proc, to end
    // by the key's due time when all is idle already.
    static constexpr std::chrono::milliseconds kLead{kLooks + 2};
    static constexpr int kMostLate = 2;
    static constexpr std::chrono::milliseconds kCap{250};
    std::vector<qint64> servers_;
    std::vector<qint64> clients_;  // the window's program and the X server, when waited for
    int late_ = 0;
};

} // namespace

// Owns the spare keycodes from the first typing that needs them until they are cleared,
// which may be after a later typing that took them over as they were.
class SpareKeys {
public:
    SpareKeys(::Display* d, const std::vector<int>& keycodes, int perKeycode, bool shift)
        : d_(d), keycodes_(keycodes), perKeycode_(perKeycode),
          planner_(static_cast<int>(keycodes.size()), shift ? 2 : 1, Keyboard::kSettle)
    {
        int opcode = 0;
        int event = 0;
        int error = 0;
        int major = XkbMajorVersion;
        int minor = XkbMinorVersion;
        if (!keycodes.empty() && XkbQueryExtension(d, &opcode, &event, &error, &major, &minor))
            xkb_ = XkbGetMap(d, XkbKeySymsMask | XkbKeyTypesMask, XkbUseCoreKbd);
        if (xkb_)
            for (int kc : keycodes)
                original_.push_back(xkb_->map->key_sym_map[kc]);
    }

    ~SpareKeys()
    {
        if (xkb_)
            XkbFreeKeyboard(xkb_, 0, True);
    }

    SpareKeys(const SpareKeys&) = delete;
    SpareKeys& operator=(const SpareKeys&) = delete;

    const std::vector<int>& Keycodes() const { return keycodes_; }
    bool Available() const { return !keycodes_.empty(); }
    SteadyTime SettledAt() const { return planner_.SettledAt(); }

    // False when someone else has changed the spare keys since (a new keymap loaded): then
    // they are no longer ours to clear.
    bool StillAsMapped() const
    {
        if (keycodes_.empty())
            return true;
        int count = 0;
        const int low = *std::min_element(keycodes_.begin(), keycodes_.end());
        const int high = *std::max_element(keycodes_.begin(), keycodes_.end());
        KeySym* syms = XGetKeyboardMapping(d_, KeyCode(low), high - low + 1, &count);
        if (!syms)
            return false;
        bool same = count > 0;
        for (size_t slot = 0; same && slot < keycodes_.size(); ++slot)
            same = quint32(syms[(keycodes_[slot] - low) * count]) == planner_.KeysymOf(int(slot), 0);
        XFree(syms);
        return same;
    }

    // The keys typed next go to `focus`; those typed into an earlier target are still
    // waited for before their keycodes change.
    void TypeInto(XConnection& x, XId focus, const std::vector<qint64>& servers)
    {
        if (receiver_ && receiver_->Is(focus, servers))
            return;
        if (receiver_ && !pressed_.empty())
            earlier_ = std::move(receiver_);
        receiver_ = std::make_unique<Receiver>(x, focus, servers);
    }

    // The key carrying upcoming.front(), after any remapping (and waiting) it needs.
    KeyRef KeyFor(std::span<const quint32> upcoming)
    {
        for (;;) {
            KeySlotPlanner::Step step = planner_.Plan(upcoming, Clock::now());
            if (step.slot < 0) {
                std::this_thread::sleep_until(step.notBefore);
                continue;
            }
            if (!step.changes.empty()) {
                std::vector<int> slots;
                bool reused = false;
                for (const auto& change : step.changes) {
                    if (std::find(slots.begin(), slots.end(), change.slot) == slots.end())
                        slots.push_back(change.slot);
                    reused = reused || pressed_.contains(change.slot);
                }
                if (reused)
                    WaitUntilCaughtUp();
                Write(slots, false);
                XSync(d_, False);
            }
            lastSlot_ = step.slot;
            return KeyRef{keycodes_[size_t(step.slot)], step.level == 1};
        }
    }

    void Pressed()
    {
        planner_.Pressed(lastSlot_, Clock::now());
        pressed_.insert(lastSlot_);
    }

    // Caps Lock, unlocked for a typing whose last characters are still being looked up,
    // is locked again once they have been.
    void RelockCapsLockWhenCleared() { relockCaps_ = true; }

    // Once the last characters have been looked up by their clients.
    void Clear()
    {
        const std::vector<int> used = planner_.MappedSlots();
        if (!used.empty()) {
            if (!pressed_.empty())
                WaitUntilCaughtUp();
            std::this_thread::sleep_until(planner_.SettledAt());
            // An input method's switch of engine may have loaded another keymap meanwhile.
            if (StillAsMapped())
                Write(used, true);
        }
        if (relockCaps_)
            XkbLockModifiers(d_, XkbUseCoreKbd, LockMask, LockMask);
        XSync(d_, False);
    }

private:
    // Keys pressed before a wait that did not run out have been looked up: only those
    // pressed after it make the next remapping wait again.
    void WaitUntilCaughtUp()
    {
        bool caughtUp = true;
        if (earlier_)
            caughtUp = earlier_->WaitUntilCaughtUp();
        if (receiver_)
            caughtUp = receiver_->WaitUntilCaughtUp() && caughtUp;
        if (caughtUp) {
            earlier_.reset();
            pressed_.clear();
        }
    }

    // Every keymap change makes every client reload its keymap, so each batch goes out as
    // one XKB request over the range of keycodes it touches; the keys between are sent
    // back exactly as they are (syms and types), which the core request could not do.
    // A slot with a second keysym gets the two-level type: Shift alone selects level 2
    // there, and Caps Lock does not.
    void Write(const std::vector<int>& slots, bool restore)
    {
        auto keysymOf = [&](int slot, int level) {
            return restore || level >= planner_.Levels() ? 0u : planner_.KeysymOf(slot, level);
        };
        if (!xkb_) {
            for (int slot : slots) {
                // Core rows list level 1 and 2 of group 1, then the same again for group 2.
                std::vector<KeySym> row(size_t(perKeycode_), NoSymbol);
                for (size_t i = 0; i < row.size(); ++i) {
                    const quint32 keysym = keysymOf(slot, int(i % 2));
                    row[i] = keysym ? KeySym(keysym) : keysymOf(slot, 0);
                }
                XChangeKeyboardMapping(d_, keycodes_[size_t(slot)], perKeycode_, row.data(), 1);
            }
            return;
        }
        int low = 255;
        int high = 0;
        for (int slot : slots) {
            const int kc = keycodes_[size_t(slot)];
            low = std::min(low, kc);
            high = std::max(high, kc);
            XkbSymMapRec& entry = xkb_->map->key_sym_map[kc];
            const quint32 plain = keysymOf(slot, 0);
            const quint32 shifted = keysymOf(slot, 1);
            if (plain || shifted) {
                const int width = shifted ? 2 : 1;
                KeySym* syms = XkbResizeKeySyms(xkb_, kc, width);
                if (!syms)
                    continue;
                syms[0] = plain;
                if (shifted)
                    syms[1] = shifted;
                entry.kt_index[0] = shifted ? XkbTwoLevelIndex : XkbOneLevelIndex;
                entry.group_info = XkbSetNumGroups(0, 1);
                entry.width = quint8(width);
            } else {
                entry = original_[size_t(slot)];
                entry.offset = 0;
            }
        }
        XkbMapChangesRec changes{};
        changes.changed = XkbKeySymsMask;
        changes.first_key_sym = KeyCode(low);
        changes.num_key_syms = quint8(high - low + 1);
        XkbChangeMap(d_, xkb_, &changes);
    }

    ::Display* d_;
    std::vector<int> keycodes_;
    int perKeycode_;
    KeySlotPlanner planner_;
    std::unique_ptr<Receiver> receiver_;  // of the keys typed last
    std::unique_ptr<Receiver> earlier_;   // of keys typed before, into another target
    QSet<int> pressed_;                   // slots pressed since the receivers last caught up
    int lastSlot_ = -1;
    bool relockCaps_ = false;
    XkbDescPtr xkb_ = nullptr;
    std::vector<XkbSymMapRec> original_;  // the spare keys' entries before the typing
};

namespace {

// Caps Lock would turn the case of letters, whether typed from the keymap or from a spare
// key; it is unlocked while such a text is typed and locked again afterwards. True when
// it was locked.
bool UnlockCapsLock(::Display* d)
{
    XkbStateRec state{};
    if (XkbGetState(d, XkbUseCoreKbd, &state) != Success || !(state.locked_mods & LockMask))
        return false;
    const bool unlocked = XkbLockModifiers(d, XkbUseCoreKbd, LockMask, 0);
    XSync(d, False);
    return unlocked;
}

void RelockCapsLock(::Display* d)
{
    XkbLockModifiers(d, XkbUseCoreKbd, LockMask, LockMask);
    XSync(d, False);
}

// One stroke of `key`, inside Control when asked and Shift when the key's level needs it;
// the modifiers are let go in the reverse order.
void Strike(::Display* d, const Keymap& map, KeyRef key, bool control)
{
    const std::array<int, 2> modifiers{control ? map.control : 0, key.shift ? map.shift : 0};
    for (const int kc : modifiers)
        if (kc)
            XTestFakeKeyEvent(d, unsigned(kc), True, CurrentTime);
    XTestFakeKeyEvent(d, unsigned(key.keycode), True, CurrentTime);
    XTestFakeKeyEvent(d, unsigned(key.keycode), False, CurrentTime);
    for (auto kc = modifiers.rbegin(); kc != modifiers.rend(); ++kc)
        if (*kc)
            XTestFakeKeyEvent(d, unsigned(*kc), False, CurrentTime);
    // Whatever asks the server next is answered after these: no need to wait here.
    XFlush(d);
}

bool HasCase(quint32 keysym)
{
    KeySym lower = 0;
    KeySym upper = 0;
    XConvertCase(KeySym(keysym), &lower, &upper);
    return lower != upper;
}

} // namespace

Keyboard::Keyboard(XConnection& x) : x_(x) {}

Keyboard::~Keyboard()
{
    clearTimer_.reset();
    ClearSpareKeys();
}

void Keyboard::ClearSpareKeys()
{
    if (!spare_)
        return;
    if (x_.IsOpen())
        spare_->Clear();
    spare_.reset();
    // The root's notices selected while the client was asked.
    x_.DiscardEvents();
}

void Keyboard::ClearSpareKeysWhenSettled()
{
    if (!spare_)
        return;
    // Without an event loop of ours to come back to, they are cleared now.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        ClearSpareKeys();
        return;
    }
    if (!clearTimer_) {
        clearTimer_ = std::make_unique<QTimer>();
        clearTimer_->setSingleShot(true);
        QObject::connect(clearTimer_.get(), &QTimer::timeout, clearTimer_.get(), [this] {
            if (spare_ && Clock::now() < spare_->SettledAt())
                ClearSpareKeysWhenSettled();
            else
                ClearSpareKeys();
        });
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(spare_->SettledAt() - Clock::now());
    clearTimer_->start(std::max(left, std::chrono::milliseconds(0)));
}

TypingResult Keyboard::Type(XId focus, const QList<TypedChar>& chars, bool stopOnEscape,
                           const std::vector<qint64>& servers)
{
    std::vector<Stroke> strokes;
    int skipped = 0;
    for (qsizetype i = 0; i < chars.size(); ++i) {
        const quint32 keysym = KeysymFor(chars[i].ch);
        if (keysym == 0)
            ++skipped;
        else
            strokes.push_back({keysym, false, chars[i].pause, int(i)});
    }
    if (!focus)
        return {0, skipped, TypingResult::Stop::FocusLost};
    TypingResult result = Send(focus, strokes, stopOnEscape, servers);
    result.skipped = skipped;
    return result;
}

bool Keyboard::Press(SpecialKey key)
{
    Stroke stroke;
    switch (key) {
    case SpecialKey::Return: stroke.keysym = XK_Return; break;
    case SpecialKey::Tab: stroke.keysym = XK_Tab; break;
    case SpecialKey::Paste:
        stroke.keysym = XK_v;
        stroke.control = true;
        break;
    }
    return Send(0, {stroke}, false, {}).sent == 1;
}

void Keyboard::WaitUntilHandled(XId focus, const std::vector<qint64>& servers)
{
    // What the spare keys carry is looked up first, as the input method is about to come
    // back: its wait and the one below together give a lagging server the time it needs.
    ClearSpareKeys();
    const XId topLevel = focus ? TopLevelOf(x_, focus) : 0;
    ClientPing ping(x_, topLevel);
    const bool answered = ping.Supported() && ping.WaitForAnswer(std::chrono::seconds(1));
    // Handled is not yet sent on: the keys may still wait in its bus thread.
    if (topLevel)
        WaitUntilBusThreadsIdle(LocalPidOf(x_, topLevel), kBusThreadWait);
    // Sent on is not yet taken in: the server may still hold them, or (XIM) the client may
    // not yet have looked up what the server handed back.
    if (answered && servers.empty())
        return;
    const KeyPath path(x_, topLevel, servers);
    if (path.Known())
        path.WaitUntilIdle(kServerWait);
    else if (!answered)
        std::this_thread::sleep_for(kUnaskedSettle);
}

bool Keyboard::IsEscapeDown()
{
    if (!x_.IsOpen())
        return false;
    const int escape = XKeysymToKeycode(x_.Display(), XK_Escape);
    char keys[32] = {};
    XQueryKeymap(x_.Display(), keys);
    return IsDown(keys, escape);
}

TypingResult Keyboard::Send(XId focus, const std::vector<Stroke>& strokes, bool stopOnEscape,
                           const std::vector<qint64>& servers)
{
    TypingResult result;
    ::Display* d = x_.Display();
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    if (!d || !XTestQueryExtension(d, &event, &error, &major, &minor)) {
        result.stop = TypingResult::Stop::NoKeyboard;
        return result;
    }
    // Spare keys left mapped by the last typing are taken over as they are, unless a new
    // keymap has replaced them meanwhile (then only Caps Lock may be left to lock again).
    if (spare_ && !spare_->StillAsMapped())
        ClearSpareKeys();
    const Keymap map(d, spare_ ? std::span<const int>(spare_->Keycodes()) : std::span<const int>());

    char keys[32] = {};
    auto modifierDown = [&] {
        return std::any_of(map.modifiers.begin(), map.modifiers.end(), [&](int kc) { return IsDown(keys, kc); });
    };
    // A held Ctrl or Alt would turn the characters into shortcuts of the target.
    auto waitForModifiers = [&] {
        const auto deadline = Clock::now() + kModifierWait;
        for (;;) {
            XQueryKeymap(d, keys);
            if (!modifierDown())
                return true;
            if (Clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
    if (!waitForModifiers()) {
        result.stop = TypingResult::Stop::ModifiersHeld;
        return result;
    }

    std::vector<quint32> remapped;  // keysyms in the order they need a spare keycode
    for (const Stroke& s : strokes)
        if (!map.direct.contains(s.keysym))
            remapped.push_back(s.keysym);
    size_t nextRemapped = 0;
    if (!remapped.empty()) {
        if (!spare_)
            spare_ = std::make_unique<SpareKeys>(d, map.spare, map.perKeycode, map.shift != 0);
        spare_->TypeInto(x_, focus ? focus : CurrentFocus(x_), servers);
    }

    const bool capsUnlocked = std::any_of(strokes.begin(), strokes.end(), [](const Stroke& s) {
        return !s.control && HasCase(s.keysym);
    }) && UnlockCapsLock(d);
    // The focus may move between the windows of one top-level window (GTK hands it from
    // its top-level to a child of its own once activated); only leaving that top-level,
    // or its vanishing, is a loss, and ends the typing.
    const XId top = focus ? TopLevelOf(x_, focus) : 0;
    XId held = focus;
    auto focusLost = [&] {
        if (!focus)
            return false;
        const XId now = CurrentFocus(x_);
        if (top && now && (now == held || TopLevelOf(x_, now) == top)) {
            held = now;
            return false;
        }
        result.stop = TypingResult::Stop::FocusLost;
        return true;
    };
    // Each key is due a pause after the one before; what is asked and sent in between
    // counts towards the pause, though never more than kCatchUp of it, so a late key does
    // not leave the next one with hardly a pause.
    constexpr auto kCatchUp = std::chrono::milliseconds(2);
    Clock::time_point due = Clock::now();
    bool spareTyped = false;
    // Nothing is mapped for a target that is gone already.
    const bool gone = !strokes.empty() && focusLost();
    HandOver handOver(x_, focus || servers.empty() ? focus : CurrentFocus(x_), servers);
    auto escapeAfterPause = [&] {
        handOver.WaitUntilDue(due);
        XQueryKeymap(d, keys);
        if (stopOnEscape && IsDown(keys, map.escape)) {
            result.stop = TypingResult::Stop::Escape;
            return true;
        }
        return false;
    };
    for (size_t i = 0; i < strokes.size() && !gone; ++i) {
        const Stroke& s = strokes[i];
        KeyRef key = map.direct.value(s.keysym);
        const bool onSpare = key.keycode == 0;
        if (onSpare) {
            if (!spare_->Available()) {
                result.stop = TypingResult::Stop::NoKeyboard;
                break;
            }
            // Mapped during the pause of the key before.
            key = spare_->KeyFor(std::span<const quint32>(remapped).subspan(nextRemapped++));
        }
        // The keymap's state once the pause is over: Escape down during the key before
        // ends the typing; the user's Shift would pick the other level of the key, and our
        // Shift must not join the user's Ctrl or Alt.
        if (i > 0 && escapeAfterPause())
            break;
        if (i == 0)
            XQueryKeymap(d, keys);
        if (modifierDown() && !waitForModifiers()) {
            result.stop = TypingResult::Stop::ModifiersHeld;
            break;
        }
        if (focusLost())
            break;
        Strike(d, map, key, s.control);
        if (onSpare) {
            spare_->Pressed();
            spareTyped = true;
        }
        ++result.sent;
        due = std::max(due + s.pause, Clock::now() + s.pause - kCatchUp);
    }
    if (result.stop == TypingResult::Stop::Completed && !strokes.empty())
        escapeAfterPause();

    // Caps Lock is locked again only once the target has looked up the characters typed
    // from spare keys, when those are cleared.
    if (capsUnlocked) {
        if (spareTyped)
            spare_->RelockCapsLockWhenCleared();
        else
            RelockCapsLock(d);
    }
    ClearSpareKeysWhenSettled();
    return result;
}

} // namespace wk::x11
