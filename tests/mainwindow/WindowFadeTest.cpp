/*
 * Drives WindowFade one tick at a time and checks what each tick asks for: an opacity, a return to
 * the remembered place, or hiding. The object keeps its counters between ticks, so each scenario
 * starts from a fresh one and the number of ticks fed to it is the clock. Resting is asked after a
 * tick with the same input, to tell whether further ticks would have any effect. PointerInside is
 * checked separately, on the edges of a rectangle.
 */
#include "mainwindow/WindowFade.h"

#include <gtest/gtest.h>

namespace wk {
namespace {

// The opacity (or -1 for none set) of each of the first `ticks` ticks away from the window.
std::vector<int> OpacitiesAway(int alphaBlend, int ticks)
{
    WindowFade fade;
    std::vector<int> out;
    for (int i = 0; i < ticks; ++i)
        out.push_back(fade.Tick({.alphaBlend = alphaBlend}).opacity.value_or(-1));
    return out;
}

TEST(WindowFade, FadesAfterSixOpaqueTicksDownToTheSetting)
{
    // Index i holds tick i + 1. Six ticks stay at 255, the seventh gives 250, and each later one
    // takes off 10: tick 21 gives 110 and tick 22 reaches the setting of 100.
    const std::vector<int> opacities = OpacitiesAway(100, 24);
    EXPECT_EQ(std::vector<int>(opacities.begin(), opacities.begin() + 8),
              std::vector<int>({255, 255, 255, 255, 255, 255, 250, 240}));
    EXPECT_EQ(opacities[20], 110);
    EXPECT_EQ(opacities[21], 100);  // rests from the 22nd tick
    EXPECT_EQ(opacities[22], -1);
    for (int o : OpacitiesAway(255, 10))
        EXPECT_TRUE(o == 255 || o == -1) << "nothing fades at 255";
}

TEST(WindowFade, PointerBackMakesItOpaqueAtOnce)
{
    WindowFade fade;
    // Fifteen ticks go well past the six opaque ones, so the pointer comes back in the middle of a
    // fade.
    for (int i = 0; i < 15; ++i)
        fade.Tick({.alphaBlend = 0});
    EXPECT_EQ(fade.Tick({.pointerInside = true, .alphaBlend = 0}).opacity, 255);
    EXPECT_EQ(fade.FadeLevel, WindowFade::kFullLevel);
}

TEST(WindowFade, ReturnsToTheRememberedPlaceOnTheEighthTick)
{
    WindowFade fade;
    const WindowFade::Input away{.alphaBlend = 255, .rememberPlace = true};
    for (int tick = 1; tick <= 8; ++tick)
        EXPECT_EQ(fade.Tick(away).returnToRememberedPlace, tick == 8) << tick;
    // This is the ninth tick of the same object: with the pointer inside the remembered place no
    // return is asked for.
    EXPECT_FALSE(fade.Tick({.pointerInsideRemembered = true, .alphaBlend = 255, .rememberPlace = true})
                     .returnToRememberedPlace);
}

TEST(WindowFade, HidesAfterTheDelay)
{
    struct Case { int hiddenTime; int hidingTick; };
    // The hiding tick is twice the delay plus two: 10 gives 22, 1 gives 4 and 0 gives 2.
    for (const Case c : {Case{10, 22}, Case{0, 2}, Case{1, 4}}) {
        WindowFade fade;
        int tick = 0;
        // The loop counts the ticks that do not hide, hence tick + 1 below. The limit ends it when
        // no tick hides, and 101 then fails the comparison.
        while (!fade.Tick({.hidden = true, .hiddenTime = c.hiddenTime}).hide && tick < 100)
            ++tick;
        EXPECT_EQ(tick + 1, c.hidingTick) << c.hiddenTime;
    }
    // With a delay of 0 the second tick would hide if hidden were set; without it, fifty ticks
    // must not.
    WindowFade fade;
    for (int i = 0; i < 50; ++i)
        EXPECT_FALSE(fade.Tick({.hidden = false, .hiddenTime = 0}).hide);
}

// Resting means that a tick would do nothing, so the ticks may stop; every case that ends
// without hiding comes to rest, and a tick at rest changes nothing.
TEST(WindowFade, RestsOnlyWhereATickWouldDoNothing)
{
    struct Case {
        const char* name;
        WindowFade::Input in;
        int restsBy;  // ticks; 0: never (a countdown runs)
    };
    // With a return pending, rest comes at tick 8 instead of 7, because the eighth tick still has
    // to ask for the move.
    const Case cases[] = {
        {"away, fading to 100", {.alphaBlend = 100}, 22},
        {"away, nothing to fade", {.alphaBlend = 255}, 7},
        {"away, back to the remembered place", {.alphaBlend = 255, .rememberPlace = true}, 8},
        {"away, already on the remembered place",
         {.pointerInsideRemembered = true, .alphaBlend = 255, .rememberPlace = true}, 7},
        {"inside", {.pointerInside = true, .alphaBlend = 100}, 1},
        {"inside, hiding on", {.pointerInside = true, .hidden = true, .hiddenTime = 0}, 1},
        {"away, hiding on", {.alphaBlend = 255, .hidden = true, .hiddenTime = 10}, 0},
    };
    for (const Case& c : cases) {
        WindowFade fade;
        int rested = 0;
        int opacity = 255;
        for (int tick = 1; tick <= 60 && !rested; ++tick) {
            const WindowFade::Action action = fade.Tick(c.in);
            if (action.hide)
                break;
            // A tick may set no opacity, so the last one set is carried along for the comparison
            // after rest.
            opacity = action.opacity.value_or(opacity);
            if (fade.Resting(c.in))
                rested = tick;
        }
        EXPECT_EQ(rested, c.restsBy) << c.name;
        if (!rested)
            continue;
        // The copy keeps the counters as they were at rest; one more tick must leave both
        // unchanged. That tick may repeat the current opacity but not alter it.
        const WindowFade before = fade;
        const WindowFade::Action next = fade.Tick(c.in);
        EXPECT_EQ(next.opacity.value_or(opacity), opacity) << c.name;
        EXPECT_FALSE(next.returnToRememberedPlace || next.hide) << c.name;
        EXPECT_EQ(fade.FadeLevel, before.FadeLevel) << c.name;
        EXPECT_EQ(fade.HideElapsed, before.HideElapsed) << c.name;
    }
}

TEST(WindowFade, InsideIsStrict)
{
    // The rectangle covers x 10 to 109 and y 20 to 69. The left edge, x 10, counts as outside,
    // while the last pixel, 109, 69, is inside.
    const QRect r(10, 20, 100, 50);
    EXPECT_TRUE(PointerInside({11, 21}, r));
    EXPECT_FALSE(PointerInside({10, 30}, r));
    EXPECT_FALSE(PointerInside({110, 30}, r));
    EXPECT_TRUE(PointerInside({109, 69}, r));
    EXPECT_FALSE(PointerInside({50, 70}, r));
}

} // namespace
} // namespace wk
