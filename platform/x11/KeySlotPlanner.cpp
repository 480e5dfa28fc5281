#include "platform/x11/KeySlotPlanner.h"

#include <algorithm>

namespace wk::x11 {

namespace {
// Enough look-ahead to fill every slot; beyond it the order of use is too far off to matter.
constexpr size_t kMaxLookAhead = 512;
}

KeySlotPlanner::KeySlotPlanner(int slotCount, int levels, std::chrono::milliseconds guard)
    : slots_(static_cast<size_t>(std::max(slotCount, 0))), levels_(std::clamp(levels, 1, kMaxLevels)), guard_(guard)
{
}

KeySlotPlanner::Position KeySlotPlanner::Holding(quint32 keysym) const
{
    for (size_t i = 0; i < slots_.size(); ++i)
        for (int level = 0; level < levels_; ++level)
            if (slots_[i].keysyms[size_t(level)] == keysym)
                return {static_cast<int>(i), level};
    return {};
}

KeySlotPlanner::Step KeySlotPlanner::Plan(std::span<const quint32> upcoming, SteadyTime now)
{
    Step step;
    if (upcoming.empty() || slots_.empty())
        return step;
    if (const Position held = Holding(upcoming.front()); held.slot >= 0) {
        step.slot = held.slot;
        step.level = held.level;
        return step;
    }

    // The next distinct keysyms, as many as the slots can carry: these stay or get mapped.
    const size_t capacity = slots_.size() * size_t(levels_);
    std::vector<quint32> wanted;
    for (size_t i = 0; i < upcoming.size() && i < kMaxLookAhead && wanted.size() < capacity; ++i)
        if (std::find(wanted.begin(), wanted.end(), upcoming[i]) == wanted.end())
            wanted.push_back(upcoming[i]);
    auto isWanted = [&](quint32 keysym) { return std::find(wanted.begin(), wanted.end(), keysym) != wanted.end(); };

    // Positions whose keysym is not wanted soon, and when their slot is safe to rewrite.
    std::vector<Position> ready;
    std::vector<SteadyTime> safeTimes;
    for (size_t i = 0; i < slots_.size(); ++i) {
        const Slot& s = slots_[i];
        const SteadyTime safe = s.lastPress ? std::max(*s.lastPress + guard_, now) : now;
        for (int level = 0; level < levels_; ++level) {
            const quint32 keysym = s.keysyms[size_t(level)];
            if (keysym != 0 && isWanted(keysym))
                continue;
            safeTimes.push_back(safe);
            if (safe <= now)
                ready.push_back({static_cast<int>(i), level});
        }
    }
    // Wait until one batch can map every wanted keysym that is missing (at most a guard
    // time): remapping only the few positions that happen to be ready would take a
    // keymap change for nearly every new character of a fast text.
    const size_t missing = size_t(std::count_if(wanted.begin(), wanted.end(),
                                                [&](quint32 keysym) { return Holding(keysym).slot < 0; }));
    const size_t needed = std::min(missing, safeTimes.size());  // at least 1: the keysym in hand
    std::sort(safeTimes.begin(), safeTimes.end());
    if (ready.size() < needed) {
        step.notBefore = safeTimes[needed - 1];
        return step;
    }
    // Plain levels first, then empty positions, then the slots pressed longest ago.
    std::stable_sort(ready.begin(), ready.end(), [this](Position a, Position b) {
        if (a.level != b.level)
            return a.level < b.level;
        const Slot& x = slots_[static_cast<size_t>(a.slot)];
        const Slot& y = slots_[static_cast<size_t>(b.slot)];
        const bool xEmpty = x.keysyms[size_t(a.level)] == 0;
        const bool yEmpty = y.keysyms[size_t(b.level)] == 0;
        if (xEmpty != yEmpty)
            return xEmpty;
        if (x.lastPress.has_value() != y.lastPress.has_value())
            return !x.lastPress.has_value();
        return x.lastPress.has_value() && *x.lastPress < *y.lastPress;
    });

    size_t next = 0;
    for (quint32 keysym : wanted) {
        if (next == ready.size())
            break;
        if (Holding(keysym).slot >= 0)
            continue;
        const Position p = ready[next++];
        slots_[size_t(p.slot)].keysyms[size_t(p.level)] = keysym;
        step.changes.push_back({p.slot, p.level, keysym});
    }
    const Position held = Holding(upcoming.front());
    step.slot = held.slot;
    step.level = held.level;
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
        if (std::any_of(slots_[i].keysyms.begin(), slots_[i].keysyms.end(), [](quint32 k) { return k != 0; }))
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
