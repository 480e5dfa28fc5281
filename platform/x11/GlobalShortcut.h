#pragma once

#include "platform/x11/XConnection.h"

#include <QByteArray>
#include <QObject>

#include <functional>
#include <vector>

class QSocketNotifier;

namespace wk::x11 {

// A key combination taken for Wakuran on the whole display: its presses come here wherever
// the keyboard focus is. On a connection of its own, read by the event loop.
class GlobalShortcut final : public QObject {
public:
    enum class Taken { Yes, HeldByAnother, NoSuchKey, NoDisplay };
    // The modifiers of a combination, as the server numbers them.
    enum Modifier : unsigned { kShift = 1u << 0, kControl = 1u << 2, kAlt = 1u << 3, kSuper = 1u << 6 };

    GlobalShortcut(const QByteArray& displayName, std::function<void()> pressed);
    ~GlobalShortcut() override;

    // Takes `keysym` with `modifiers` (Modifier values) in every state of Caps Lock and Num
    // Lock, which the server counts as modifiers too; lets go of the combination taken
    // before. Nothing is held when another program holds the combination in any of those
    // states.
    Taken Take(quint32 keysym, unsigned modifiers);
    void Release();

private:
    std::vector<unsigned> LockVariants(unsigned modifiers);
    void Read();

    XConnection x_;
    std::function<void()> pressed_;
    int keycode_ = 0;
    std::vector<unsigned> held_;  // the modifier states grabbed
    bool down_ = false;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace wk::x11
