#pragma once

#include <QtGlobal>

#include <array>
#include <chrono>
#include <optional>
#include <span>
#include <vector>

namespace wk::x11 {

using SteadyTime = std::chrono::steady_clock::time_point;

// Chooses which spare keycode carries which keysym while a text is typed.
// Every keymap change makes every X client reload its keymap, so the planner maps a
// batch of the coming characters at once, keeps a mapped character for its next use,
// and never remaps a keycode pressed less than `guard` ago: a client still looking
// that press up would otherwise read the new keysym.
// A keycode carries up to `levels` keysyms: level 0 is typed plain, level 1 with Shift.
// Plain levels are filled first, so short texts need no Shift at all.
class KeySlotPlanner {
public:
    static constexpr int kMaxLevels = 2;

    KeySlotPlanner(int slotCount, int levels, std::chrono::milliseconds guard);

    struct Change {
        int slot = 0;
        int level = 0;
        quint32 keysym = 0;
        friend bool operator==(const Change&, const Change&) = default;
    };
    struct Step {
        int slot = -1;                // slot to press; -1 means wait until notBefore and plan again
        int level = 0;                // 1: press it with Shift
        std::vector<Change> changes;  // to apply, all in one go, before pressing
        SteadyTime notBefore{};
    };

    // `upcoming`: the keysyms still to type that need a spare keycode, the one in hand first.
    Step Plan(std::span<const quint32> upcoming, SteadyTime now);
    void Pressed(int slot, SteadyTime when);

    int SlotCount() const { return static_cast<int>(slots_.size()); }
    int Levels() const { return levels_; }
    quint32 KeysymOf(int slot, int level = 0) const
    {
        return slots_[static_cast<size_t>(slot)].keysyms[static_cast<size_t>(level)];
    }
    // The slots carrying a keysym now, and when the last press in them is safe to unmap.
    std::vector<int> MappedSlots() const;
    SteadyTime SettledAt() const;

private:
    struct Slot {
        std::array<quint32, kMaxLevels> keysyms{};
        std::optional<SteadyTime> lastPress;
    };
    struct Position {
        int slot = -1;
        int level = 0;
    };
    Position Holding(quint32 keysym) const;

    std::vector<Slot> slots_;
    int levels_;
    std::chrono::milliseconds guard_;
};

} // namespace wk::x11
