#include "platform/x11/Keyboard.h"

#include "platform/BusThreads.h"
#include "platform/x11/ClientPing.h"
#include "platform/x11/KeySlotPlanner.h"
#include "platform/x11/Keysyms.h"
#include "platform/x11/WindowQueries.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <QScopeGuard>
#include <QSet>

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

    explicit Keymap(::Display* d)
    {
        int maxKeycode = 0;
        XDisplayKeycodes(d, &minKeycode, &maxKeycode);
        KeySym* syms = XGetKeyboardMapping(d, KeyCode(minKeycode), maxKeycode - minKeycode + 1, &perKeycode);
        if (!syms)
            return;
        for (int level = 0; level < std::min(perKeycode, 2); ++level) {
            for (int kc = minKeycode; kc <= maxKeycode; ++kc) {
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
class Receiver {
public:
    Receiver(XConnection& x, XId focus, const std::vector<qint64>& servers)
        : top_(focus ? TopLevelOf(x, focus) : 0), ping_(x, top_), servers_(!servers.empty()),
          path_(KeyPath(x, top_, servers))
    {
    }

    void WaitUntilCaughtUp()
    {
        ping_.WaitForAnswer(kPingWait);
        // Each time again, also after a wait that ran out: a server on a busy machine may
        // take that long and still be working through the keys.
        if (servers_ || !ping_.Supported())
            path_.WaitUntilIdle(Keyboard::kServerWait);
    }

private:
    static constexpr std::chrono::milliseconds kPingWait{1000};
    XId top_;
    ClientPing ping_;
    bool servers_;
    KeyPath path_;
};

// Owns the spare keycodes for one typing and clears them however the typing ends.
class SpareKeys {
public:
    SpareKeys(::Display* d, const Keymap& map, Receiver& receiver)
        : d_(d), map_(map), receiver_(receiver),
          planner_(static_cast<int>(map.spare.size()), map.shift ? 2 : 1, Keyboard::kSettle)
    {
        int opcode = 0;
        int event = 0;
        int error = 0;
        int major = XkbMajorVersion;
        int minor = XkbMinorVersion;
        if (!map.spare.empty() && XkbQueryExtension(d, &opcode, &event, &error, &major, &minor))
            xkb_ = XkbGetMap(d, XkbKeySymsMask | XkbKeyTypesMask, XkbUseCoreKbd);
        if (xkb_)
            for (int kc : map.spare)
                original_.push_back(xkb_->map->key_sym_map[kc]);
    }

    ~SpareKeys()
    {
        const std::vector<int> used = planner_.MappedSlots();
        if (used.empty()) {
            if (xkb_)
                XkbFreeKeyboard(xkb_, 0, True);
            return;
        }
        // The last characters are still being looked up by their clients.
        if (!pressed_.empty())
            receiver_.WaitUntilCaughtUp();
        std::this_thread::sleep_until(planner_.SettledAt());
        Write(used, true);
        XSync(d_, False);
        if (xkb_)
            XkbFreeKeyboard(xkb_, 0, True);
    }

    SpareKeys(const SpareKeys&) = delete;
    SpareKeys& operator=(const SpareKeys&) = delete;

    bool Available() const { return !map_.spare.empty(); }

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
                    receiver_.WaitUntilCaughtUp();
                Write(slots, false);
                XSync(d_, False);
            }
            lastSlot_ = step.slot;
            return KeyRef{map_.spare[size_t(step.slot)], step.level == 1};
        }
    }

    void Pressed()
    {
        planner_.Pressed(lastSlot_, Clock::now());
        pressed_.insert(lastSlot_);
    }

private:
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
                std::vector<KeySym> row(size_t(map_.perKeycode), NoSymbol);
                for (size_t i = 0; i < row.size(); ++i) {
                    const quint32 keysym = keysymOf(slot, int(i % 2));
                    row[i] = keysym ? KeySym(keysym) : keysymOf(slot, 0);
                }
                XChangeKeyboardMapping(d_, map_.spare[size_t(slot)], map_.perKeycode, row.data(), 1);
            }
            return;
        }
        int low = 255;
        int high = 0;
        for (int slot : slots) {
            const int kc = map_.spare[size_t(slot)];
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
    const Keymap& map_;
    Receiver& receiver_;
    KeySlotPlanner planner_;
    QSet<int> pressed_;
    int lastSlot_ = -1;
    XkbDescPtr xkb_ = nullptr;
    std::vector<XkbSymMapRec> original_;  // the spare keys' entries before the typing
};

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
    XSync(d, False);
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
    const Keymap map(d);

    char keys[32] = {};
    // A held Ctrl or Alt would turn the characters into shortcuts of the target.
    auto waitForModifiers = [&] {
        const auto deadline = Clock::now() + kModifierWait;
        for (;;) {
            XQueryKeymap(d, keys);
            if (std::none_of(map.modifiers.begin(), map.modifiers.end(), [&](int kc) { return IsDown(keys, kc); }))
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

    // Locked again only after the spare keys are cleared, when the target has caught up.
    const bool capsUnlocked = std::any_of(strokes.begin(), strokes.end(), [](const Stroke& s) {
        return !s.control && HasCase(s.keysym);
    }) && UnlockCapsLock(d);
    const auto relockCaps = qScopeGuard([&] {
        if (capsUnlocked)
            RelockCapsLock(d);
    });
    Receiver receiver(x_, focus ? focus : CurrentFocus(x_), servers);
    SpareKeys spare(d, map, receiver);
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
    for (const Stroke& s : strokes) {
        if (focusLost())
            break;
        KeyRef key = map.direct.value(s.keysym);
        const bool onSpare = key.keycode == 0;
        if (onSpare) {
            if (!spare.Available()) {
                result.stop = TypingResult::Stop::NoKeyboard;
                break;
            }
            key = spare.KeyFor(std::span<const quint32>(remapped).subspan(nextRemapped++));
            // Getting the key may have waited for a keycode to settle.
            if (focusLost())
                break;
        }
        // Right before the press: the user's Shift would pick the other level of the key,
        // and our Shift must not join the user's Ctrl or Alt.
        if (!waitForModifiers()) {
            result.stop = TypingResult::Stop::ModifiersHeld;
            break;
        }
        Strike(d, map, key, s.control);
        if (onSpare)
            spare.Pressed();
        ++result.sent;

        if (s.pause.count() > 0)
            std::this_thread::sleep_for(s.pause);
        XQueryKeymap(d, keys);
        if (stopOnEscape && IsDown(keys, map.escape)) {
            result.stop = TypingResult::Stop::Escape;
            break;
        }
    }
    return result;
}

} // namespace wk::x11
