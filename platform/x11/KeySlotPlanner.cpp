#include "platform/x11/KeySlotPlanner.h"

#include <algorithm>

namespace wk::x11 {

namespace {
// Enough look-ahead to fill every slot; beyond it the order of use is too far off to matter.
constexpr size_t kMaxLookAhead = 512;
}

KeySlotPlanner::KeySlotPlanner(int slotCount, std::chrono::milliseconds guard)
    : slots_(static_cast<size_t>(std::max(slotCount, 0))), guard_(guard)
{
}

KeySlotPlanner::Step KeySlotPlanner::Plan(std::span<const quint32> upcoming, SteadyTime now)
{
    Step step;
    if (upcoming.empty() || slots_.empty())
        return step;
    auto holding = [this](quint32 keysym) {
        for (size_t i = 0; i < slots_.size(); ++i)
            if (slots_[i].keysym == keysym)
                return static_cast<int>(i);
        return -1;
    };
    if (const int slot = holding(upcoming.front()); slot >= 0) {
        step.slot = slot;
        return step;
    }

    // The next distinct keysyms, as many as there are slots: these stay or get mapped.
    std::vector<quint32> wanted;
    for (size_t i = 0; i < upcoming.size() && i < kMaxLookAhead && wanted.size() < slots_.size(); ++i)
        if (std::find(wanted.begin(), wanted.end(), upcoming[i]) == wanted.end())
            wanted.push_back(upcoming[i]);

    std::vector<int> free;  // slots whose keysym is not wanted soon
    for (size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].keysym == 0 || std::find(wanted.begin(), wanted.end(), slots_[i].keysym) == wanted.end())
            free.push_back(static_cast<int>(i));
    // Empty slots first, then the ones pressed longest ago.
    std::stable_sort(free.begin(), free.end(), [this](int a, int b) {
        const Slot& x = slots_[static_cast<size_t>(a)];
        const Slot& y = slots_[static_cast<size_t>(b)];
        if ((x.keysym == 0) != (y.keysym == 0))
            return x.keysym == 0;
        if (x.lastPress.has_value() != y.lastPress.has_value())
            return !x.lastPress.has_value();
        return x.lastPress.has_value() && *x.lastPress < *y.lastPress;
    });

    std::vector<int> ready;
    std::optional<SteadyTime> earliest;
    for (int slot : free) {
        const Slot& s = slots_[static_cast<size_t>(slot)];
        const SteadyTime safe = s.lastPress ? *s.lastPress + guard_ : now;
        if (safe <= now)
            ready.push_back(slot);
        else if (!earliest || safe < *earliest)
            earliest = safe;
    }
    if (ready.empty()) {
        // The keysym in hand is not mapped, so at least one slot is free; wait for it to settle.
        step.notBefore = earliest.value_or(now);
        return step;
    }

    size_t next = 0;
    for (quint32 keysym : wanted) {
        if (next == ready.size())
            break;
        if (holding(keysym) >= 0)
            continue;
        const int slot = ready[next++];
        slots_[static_cast<size_t>(slot)].keysym = keysym;
        step.changes.push_back({slot, keysym});
    }
    step.slot = holding(upcoming.front());
    return step;
}

void KeySlotPlanner::Pressed(int slot, SteadyTime when)
{
    slots_[static_cast<size_t>(slot)].lastPress = when;
}

std::vector<int> KeySlotPlanner::MappedSlots() const
{
    std::vector<int> mapped;
    for (size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].keysym != 0)
            mapped.push_back(static_cast<int>(i));
    return mapped;
}

SteadyTime KeySlotPlanner::SettledAt() const
{
    SteadyTime last{};
    for (const Slot& s : slots_)
        if (s.lastPress && *s.lastPress + guard_ > last)
            last = *s.lastPress + guard_;
    return last;
}

} // namespace wk::x11
