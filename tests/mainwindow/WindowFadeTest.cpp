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
    EXPECT_FALSE(fade.Tick({.pointerInsideRemembered = true, .alphaBlend = 255, .rememberPlace = true})
                     .returnToRememberedPlace);
}

TEST(WindowFade, HidesAfterTheDelay)
{
    struct Case { int hiddenTime; int hidingTick; };
    for (const Case c : {Case{10, 22}, Case{0, 2}, Case{1, 4}}) {
        WindowFade fade;
        int tick = 0;
        while (!fade.Tick({.hidden = true, .hiddenTime = c.hiddenTime}).hide && tick < 100)
            ++tick;
        EXPECT_EQ(tick + 1, c.hidingTick) << c.hiddenTime;
    }
    WindowFade fade;
    for (int i = 0; i < 50; ++i)
        EXPECT_FALSE(fade.Tick({.hidden = false, .hiddenTime = 0}).hide);
}

TEST(WindowFade, InsideIsStrict)
{
    const QRect r(10, 20, 100, 50);
    EXPECT_TRUE(PointerInside({11, 21}, r));
    EXPECT_FALSE(PointerInside({10, 30}, r));
    EXPECT_FALSE(PointerInside({110, 30}, r));
    EXPECT_TRUE(PointerInside({109, 69}, r));
    EXPECT_FALSE(PointerInside({50, 70}, r));
}

} // namespace
} // namespace wk
