/*
 * Checks the planner that lends a few spare keycodes to whatever characters are to be typed, and
 * the table that turns characters into keysyms. Most planner tests go through Type, which plays
 * the typist: it asks for a plan, waits when told to, presses the key and tells the planner so.
 * Time is a plain variable that Type moves forward, so nothing sleeps and the results don't depend
 * on the machine. The rule behind it all is the guard time: a keycode must not get a new meaning
 * until 100 ms after its last press.
 */
#include "platform/x11/KeySlotPlanner.h"
#include "platform/x11/Keysyms.h"

#include <gtest/gtest.h>

namespace wk::x11 {
namespace {

using namespace std::chrono_literals;
constexpr auto kGuard = 100ms;

// Types `keysyms` one by one, `pace` apart, and returns how many keymap changes it took;
// fails when a keycode is remapped within the guard time of its last press, or when the
// key it names does not carry the character at the level it names.
struct Typed {
    // Counts steps that changed the keymap, not the characters mapped: a batch of many counts
    // once.
    int changes = 0;
    int shifted = 0;  // characters typed at the Shift level
};

Typed Type(KeySlotPlanner& planner, const std::vector<quint32>& keysyms, std::chrono::milliseconds pace)
{
    SteadyTime now{};
    // Empty until a slot is first pressed; up to then it may be remapped at once.
    std::vector<std::optional<SteadyTime>> lastPress(size_t(planner.SlotCount()));
    Typed typed;
    for (size_t i = 0; i < keysyms.size(); ++i) {
        // The planner gets the whole remaining text, not just the next character, so it can map
        // several characters ahead in one change.
        KeySlotPlanner::Step step = planner.Plan(std::span(keysyms).subspan(i), now);
        // A negative slot means that no key can be given yet. The clock jumps to the time the
        // planner names, which must lie ahead, or the loop would make no progress.
        while (step.slot < 0) {
            EXPECT_GT(step.notBefore, now);
            now = step.notBefore;
            step = planner.Plan(std::span(keysyms).subspan(i), now);
        }
        if (!step.changes.empty())
            ++typed.changes;
        for (const auto& change : step.changes) {
            const auto& last = lastPress[size_t(change.slot)];
            EXPECT_TRUE(!last || now - *last >= kGuard) << "slot " << change.slot << " remapped too early";
            EXPECT_LT(change.level, planner.Levels());
            EXPECT_EQ(planner.KeysymOf(change.slot, change.level), change.keysym);
        }
        EXPECT_GE(step.level, 0);
        EXPECT_LT(step.level, planner.Levels());
        EXPECT_EQ(planner.KeysymOf(step.slot, step.level), keysyms[i]) << "character " << i;
        // The level is 0 for plain and 1 for Shift, so the sum is the number of shifted
        // characters.
        typed.shifted += step.level;
        // The press is reported before the clock moves on, because the guard time counts from this
        // moment.
        planner.Pressed(step.slot, now);
        lastPress[size_t(step.slot)] = now;
        now += pace;
    }
    return typed;
}

std::vector<quint32> Keysyms(const std::u32string& text)
{
    std::vector<quint32> keysyms;
    for (char32_t ch : text)
        keysyms.push_back(KeysymFor(ch));
    return keysyms;
}

std::u32string Sequence(char32_t first, int count)
{
    std::u32string text;
    for (int i = 0; i < count; ++i)
        text += char32_t(first + char32_t(i));
    return text;
}

const std::u32string kFifty = U"日本語の定型文を送信する前に対象の窓を前面へ出し入力欄を探して一文字ずつ打ち込みます改行も";

// The bounds leave the planner free in how it batches: minChanges is what the slots make
// unavoidable, maxChanges and maxShifted are what is still acceptable.
struct BatchCase {
    const char* name;
    int slots;
    int levels;
    std::u32string text;
    std::chrono::milliseconds pace;
    int minChanges;
    int maxChanges;
    int maxShifted;
};

// GoogleTest finds this by its name and prints the case name in place of the raw bytes of the
// structure.
void PrintTo(const BatchCase& c, std::ostream* os) { *os << c.name; }

class Batches : public testing::TestWithParam<BatchCase> {};

TEST_P(Batches, TypesEveryCharacterWithinTheseManyKeymapChanges)
{
    const BatchCase& c = GetParam();
    KeySlotPlanner planner(c.slots, c.levels, kGuard);
    const Typed typed = Type(planner, Keysyms(c.text), c.pace);
    EXPECT_GE(typed.changes, c.minChanges);
    EXPECT_LE(typed.changes, c.maxChanges);
    EXPECT_LE(typed.shifted, c.maxShifted);
}

// The lower bounds follow from slots times levels. Thirty characters on 4 keycodes need at least 8
// changes with one level (30 / 4, rounded up) and 4 with two (30 / 8). Five levels on 2 keycodes
// would fit five characters in one change, so the minimum of 2 shows the cap. A maxShifted of 1000
// sets no real limit.
INSTANTIATE_TEST_SUITE_P(Cases, Batches, testing::Values(
    // 38 distinct characters: two per keycode fit all of them in one batch.
    BatchCase{"FiftyJapaneseTwoLevels", 19, 2, kFifty, 10ms, 1, 1, 1000},
    BatchCase{"FiftyJapaneseOneLevel", 19, 1, kFifty, 10ms, 2, 6, 0},
    BatchCase{"RepeatedKeepTheirKeycode", 8, 2, U"ああいいあいあいうう", 0ms, 1, 1, 0},
    BatchCase{"FewCharactersNeedNoShift", 19, 2, Sequence(U'あ', 19), 0ms, 1, 1, 0},
    BatchCase{"OneMoreThanTheKeycodesTakesOneShift", 19, 2, Sequence(U'あ', 20), 0ms, 1, 1, 1},
    BatchCase{"WithoutPausesWaitForTheGuardOneLevel", 4, 1, Sequence(U'ぁ', 30), 0ms, 8, 30, 0},
    BatchCase{"WithoutPausesWaitForTheGuardTwoLevels", 4, 2, Sequence(U'ぁ', 30), 0ms, 4, 30, 30},
    // One keycode: its plain level is wanted again soon and was just pressed, so its Shift
    // level must wait for the guard too.
    BatchCase{"ShiftLevelWaitsForItsKeycode", 1, 2, U"あいうあえあ", 0ms, 3, 6, 6},
    BatchCase{"MoreLevelsThanSupportedAreCapped", 2, 5, U"あいうえお", 0ms, 2, 5, 5},
    BatchCase{"NoLevelsMeansOne", 3, 0, U"あいう", 0ms, 1, 1, 0}),
    [](const auto& param) { return std::string(param.param.name); });

// Forty characters in rotation fit neither 19 places nor 38, so both planners have to keep
// remapping. The + 1 allows for an odd count: 7 changes with one level permit 4 with two.
TEST(KeySlotPlanner, TwoLevelsHalveTheBatchesOfARotatingText)
{
    std::u32string text;
    for (int round = 0; round < 3; ++round)
        text += Sequence(U'あ', 40);
    KeySlotPlanner one(19, 1, kGuard);
    KeySlotPlanner two(19, 2, kGuard);
    const int oneLevel = Type(one, Keysyms(text), 10ms).changes;
    const int twoLevels = Type(two, Keysyms(text), 10ms).changes;
    EXPECT_LE(twoLevels * 2, oneLevel + 1) << oneLevel << " vs " << twoLevels;
}

// Five characters on three keycodes: the first three take the plain levels, and the last two go to
// Shift levels. The changes come in text order, so the first one is also the key to press now.
TEST(KeySlotPlanner, FillsPlainLevelsBeforeShiftLevelsInOneBatch)
{
    KeySlotPlanner planner(3, 2, kGuard);
    const auto keysyms = Keysyms(U"あいうえお");
    const auto step = planner.Plan(keysyms, SteadyTime{});
    ASSERT_EQ(step.changes.size(), 5u);
    for (size_t i = 0; i < step.changes.size(); ++i) {
        EXPECT_EQ(step.changes[i].keysym, keysyms[i]);
        EXPECT_EQ(step.changes[i].level, i < 3 ? 0 : 1) << i;
    }
    EXPECT_EQ(step.slot, step.changes[0].slot);
    EXPECT_EQ(step.level, 0);
    // Counts keycodes and not characters, so five mapped characters give 3.
    EXPECT_EQ(planner.MappedSlots().size(), 3u);
}

TEST(KeySlotPlanner, SettlesAGuardAfterTheLastPressAndReportsMappedSlots)
{
    KeySlotPlanner planner(3, 2, kGuard);
    const std::vector<quint32> keysyms{0x1003042, 0x1003044};
    const SteadyTime start{};
    auto step = planner.Plan(keysyms, start);
    ASSERT_EQ(step.changes.size(), 2u) << "both mapped in one go";
    planner.Pressed(step.slot, start + 5ms);
    EXPECT_EQ(planner.MappedSlots().size(), 2u);
    // The press came 5 ms after the start, so with the guard the keycodes settle at 105 ms. The
    // second keycode was mapped but not pressed and doesn't move that time.
    EXPECT_EQ(planner.SettledAt(), start + 5ms + kGuard);
}

// Without a keycode to lend, the answer is the same negative slot that Type takes as a wait.
TEST(KeySlotPlanner, NoSlotsMeansNoKey)
{
    KeySlotPlanner planner(0, 2, kGuard);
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

// Beyond Latin-1 the keysym is the code point plus 0x1000000, so the euro sign 0x20ac gives
// 0x10020ac. Carriage return and line feed share the Return key. Zero means no key, which also
// covers a lone surrogate (0xd800) and a value past the end of Unicode (0x110000).
INSTANTIATE_TEST_SUITE_P(Cases, KeysymTable, testing::Values(
    KeysymCase{U'a', 0x61}, KeysymCase{U'~', 0x7e}, KeysymCase{U' ', 0x20},
    KeysymCase{U'é', 0xe9},                        // Latin-1 keysyms equal the code point
    KeysymCase{U'€', 0x10020ac}, KeysymCase{U'日', 0x10065e5}, KeysymCase{U'😀', 0x101f600},
    KeysymCase{U'\t', 0xff09}, KeysymCase{U'\r', 0xff0d}, KeysymCase{U'\n', 0xff0d},
    KeysymCase{0x01, 0}, KeysymCase{0x7f, 0}, KeysymCase{0x85, 0},  // controls have no key
    KeysymCase{0xd800, 0}, KeysymCase{0x110000, 0}));

} // namespace
} // namespace wk::x11
