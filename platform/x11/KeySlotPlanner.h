#pragma once

#include <QtGlobal>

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
class KeySlotPlanner {
public:
    KeySlotPlanner(int slotCount, std::chrono::milliseconds guard);

    struct Change {
        int slot = 0;
        quint32 keysym = 0;
        friend bool operator==(const Change&, const Change&) = default;
    };
    struct Step {
        int slot = -1;                // slot to press; -1 means wait until notBefore and plan again
        std::vector<Change> changes;  // to apply, all in one go, before pressing
        SteadyTime notBefore{};
    };

    // `upcoming`: the keysyms still to type that need a spare keycode, the one in hand first.
    Step Plan(std::span<const quint32> upcoming, SteadyTime now);
    void Pressed(int slot, SteadyTime when);

    int SlotCount() const { return static_cast<int>(slots_.size()); }
    quint32 KeysymOf(int slot) const { return slots_[static_cast<size_t>(slot)].keysym; }
    // The slots carrying a keysym now, and when the last press in them is safe to unmap.
    std::vector<int> MappedSlots() const;
    SteadyTime SettledAt() const;

private:
    struct Slot {
        quint32 keysym = 0;
        std::optional<SteadyTime> lastPress;
    };
    std::vector<Slot> slots_;
    std::chrono::milliseconds guard_;
};

} // namespace wk::x11
