/*
 * Grabs one key on the root window and reports its presses through a callback. Take grabs the
 * keycode once per lock state and records it only when no grab failed; the event loop runs Read,
 * which matches incoming events against that record. Release undoes the grabs and forgets the
 * record, and both Take and the destructor go through it.
 */
#include "platform/x11/GlobalShortcut.h"

#include <QSocketNotifier>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace wk::x11 {

static_assert(GlobalShortcut::kShift == ShiftMask && GlobalShortcut::kControl == ControlMask
              && GlobalShortcut::kAlt == Mod1Mask && GlobalShortcut::kSuper == Mod4Mask);

GlobalShortcut::GlobalShortcut(const QByteArray& displayName, std::function<void()> pressed)
    : x_(displayName), pressed_(std::move(pressed))
{
    if (!x_.IsOpen())
        return;
    // A held combination repeats as presses alone, so that it counts once.
    XkbSetDetectableAutoRepeat(x_.Display(), True, nullptr);
    notifier_ = new QSocketNotifier(ConnectionNumber(x_.Display()), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { Read(); });
}

GlobalShortcut::~GlobalShortcut()
{
    Release();
}

std::vector<unsigned> GlobalShortcut::LockVariants(unsigned modifiers)
{
    // Num Lock sits on whichever modifier the keymap gives it.
    unsigned numLock = 0;
    if (XModifierKeymap* map = XGetModifierMapping(x_.Display())) {
        const KeyCode numLockKey = XKeysymToKeycode(x_.Display(), XK_Num_Lock);
        // Unused entries of the map are 0, so without a Num Lock keycode the search is skipped: 0
        // would match them.
        for (int modifier = 0; numLockKey && modifier < 8; ++modifier)
            for (int k = 0; k < map->max_keypermod; ++k)
                if (map->modifiermap[modifier * map->max_keypermod + k] == numLockKey)
                    numLock = 1u << modifier;
        XFreeModifiermap(map);
    }
    std::vector<unsigned> variants{modifiers, modifiers | LockMask};
    // With Control (4) and Num Lock on bit 4 (16), the states are 4, 6, 20 and 22; when the
    // combination itself holds that bit, the last two would be duplicates.
    if (numLock && !(modifiers & numLock)) {
        variants.push_back(modifiers | numLock);
        variants.push_back(modifiers | numLock | LockMask);
    }
    return variants;
}

GlobalShortcut::Taken GlobalShortcut::Take(quint32 keysym, unsigned modifiers)
{
    Release();
    if (!x_.IsOpen())
        return Taken::NoDisplay;
    const int keycode = XKeysymToKeycode(x_.Display(), KeySym(keysym));
    if (keycode == 0)
        return Taken::NoSuchKey;
    const std::vector<unsigned> variants = LockVariants(modifiers & (kShift | kControl | kAlt | kSuper));
    ErrorTrap trap(x_);
    for (const unsigned state : variants)
        XGrabKey(x_.Display(), keycode, state, x_.Root(), False, GrabModeAsync, GrabModeAsync);
    // Another program's grab of the same combination is refused with BadAccess; what was
    // taken of the others is let go again, so that nothing half works.
    if (trap.Failed()) {
        // The trap does not tell which grab failed, so all are undone; ungrabbing a state this
        // client does not hold changes nothing.
        for (const unsigned state : variants)
            XUngrabKey(x_.Display(), keycode, state, x_.Root());
        XSync(x_.Display(), False);
        return Taken::HeldByAnother;
    }
    keycode_ = keycode;
    held_ = variants;
    return Taken::Yes;
}

void GlobalShortcut::Release()
{
    if (held_.empty() || !x_.IsOpen())
        return;
    for (const unsigned state : held_)
        XUngrabKey(x_.Display(), keycode_, state, x_.Root());
    XSync(x_.Display(), False);
    held_.clear();
    keycode_ = 0;
    // The release of a key still down may not arrive after the ungrab; left true, this would
    // swallow the next combination's first press.
    down_ = false;
}

void GlobalShortcut::Read()
{
    bool pressed = false;
    while (XPending(x_.Display()) > 0) {
        XEvent event;
        XNextEvent(x_.Display(), &event);
        if ((event.type != KeyPress && event.type != KeyRelease) || held_.empty()
            || int(event.xkey.keycode) != keycode_)
            continue;
        // A press while the key is already down is a repeat. Press, press, release in one batch
        // sets the flag once.
        if (event.type == KeyPress && !down_)
            pressed = true;
        down_ = event.type == KeyPress;
    }
    if (pressed && pressed_)
        pressed_();
}

} // namespace wk::x11
