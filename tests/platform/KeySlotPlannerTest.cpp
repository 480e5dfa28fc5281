#include "platform/x11/KeySlotPlanner.h"
#include "platform/x11/Keysyms.h"

#include <gtest/gtest.h>

namespace wk::x11 {
namespace {

using namespace std::chrono_literals;
constexpr auto kGuard = 100ms;

// Types `keysyms` one by one, `pace` apart, and returns how many keymap changes it took;
// fails when a keycode is remapped within the guard time of its last press.
int ChangesToType(KeySlotPlanner& planner, const std::vector<quint32>& keysyms, std::chrono::milliseconds pace)
{
    SteadyTime now{};
    std::vector<std::optional<SteadyTime>> lastPress(size_t(planner.SlotCount()));
    int changes = 0;
    for (size_t i = 0; i < keysyms.size(); ++i) {
        KeySlotPlanner::Step step = planner.Plan(std::span(keysyms).subspan(i), now);
        while (step.slot < 0) {
            EXPECT_GT(step.notBefore, now);
            now = step.notBefore;
            step = planner.Plan(std::span(keysyms).subspan(i), now);
        }
        if (!step.changes.empty())
            ++changes;
        for (const auto& change : step.changes) {
            const auto& last = lastPress[size_t(change.slot)];
            EXPECT_TRUE(!last || now - *last >= kGuard) << "slot " << change.slot << " remapped too early";
        }
        EXPECT_EQ(planner.KeysymOf(step.slot), keysyms[i]);
        planner.Pressed(step.slot, now);
        lastPress[size_t(step.slot)] = now;
        now += pace;
    }
    return changes;
}

std::vector<quint32> Keysyms(const std::u32string& text)
{
    std::vector<quint32> keysyms;
    for (char32_t ch : text)
        keysyms.push_back(KeysymFor(ch));
    return keysyms;
}

TEST(KeySlotPlanner, FiftyDistinctCharactersNeedAFewBatchesNotFifty)
{
    KeySlotPlanner planner(19, kGuard);
    const auto text = Keysyms(U"日本語の定型文を送信する前に対象の窓を前面へ出し入力欄を探して一文字ずつ打ち込みます改行も");
    EXPECT_LE(ChangesToType(planner, text, 10ms), 6);
}

TEST(KeySlotPlanner, RepeatedCharactersKeepTheirKeycode)
{
    KeySlotPlanner planner(8, kGuard);
    EXPECT_EQ(ChangesToType(planner, Keysyms(U"ああいいあいあいうう"), 0ms), 1) << "three distinct fit one batch";
}

TEST(KeySlotPlanner, WithoutPausesItWaitsForTheGuardInsteadOfRemappingEarly)
{
    KeySlotPlanner planner(4, kGuard);
    std::u32string text;
    for (char32_t ch = U'ぁ'; ch < U'ぁ' + 30; ++ch)
        text += ch;
    EXPECT_GE(ChangesToType(planner, Keysyms(text), 0ms), 8);
}

TEST(KeySlotPlanner, SettlesAGuardAfterTheLastPressAndReportsMappedSlots)
{
    KeySlotPlanner planner(3, kGuard);
    const std::vector<quint32> keysyms{0x1003042, 0x1003044};
    const SteadyTime start{};
    auto step = planner.Plan(keysyms, start);
    ASSERT_EQ(step.changes.size(), 2u) << "both mapped in one go";
    planner.Pressed(step.slot, start + 5ms);
    EXPECT_EQ(planner.MappedSlots().size(), 2u);
    EXPECT_EQ(planner.SettledAt(), start + 5ms + kGuard);
}

TEST(KeySlotPlanner, NoSlotsMeansNoKey)
{
    KeySlotPlanner planner(0, kGuard);
    EXPECT_EQ(planner.Plan(std::vector<quint32>{0x1003042}, SteadyTime{}).slot, -1);
}

struct KeysymCase {
    char32_t ch;
    quint32 keysym;
};

class KeysymTable : public testing::TestWithParam<KeysymCase> {};

TEST_P(KeysymTable, MapsCharacterToKeysym)
{
    EXPECT_EQ(KeysymFor(GetParam().ch), GetParam().keysym);
}

INSTANTIATE_TEST_SUITE_P(Cases, KeysymTable, testing::Values(
    KeysymCase{U'a', 0x61}, KeysymCase{U'~', 0x7e}, KeysymCase{U' ', 0x20},
    KeysymCase{U'é', 0xe9},                        // Latin-1 keysyms equal the code point
    KeysymCase{U'€', 0x10020ac}, KeysymCase{U'日', 0x10065e5}, KeysymCase{U'😀', 0x101f600},
    KeysymCase{U'\t', 0xff09}, KeysymCase{U'\r', 0xff0d}, KeysymCase{U'\n', 0xff0d},
    KeysymCase{0x01, 0}, KeysymCase{0x7f, 0}, KeysymCase{0x85, 0},  // controls have no key
    KeysymCase{0xd800, 0}, KeysymCase{0x110000, 0}));

} // namespace
} // namespace wk::x11
