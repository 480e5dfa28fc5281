/*
 * Decides on each tick how opaque the window is and whether it returns to its place or hides. Tick
 * changes only its own counters and hands back an Action for the caller to carry out; Resting then
 * tells whether ticking may stop.
 */
#include "mainwindow/WindowFade.h"

#include <algorithm>

namespace wk {

bool PointerInside(const QPoint& p, const QRect& r)
{
    return r.left() < p.x() && p.x() < r.left() + r.width() && r.top() < p.y() && p.y() < r.top() + r.height();
}

WindowFade::Action WindowFade::Tick(const Input& in)
{
    Action action;
    if (in.pointerInside) {
        FadeLevel = kFullLevel;
        action.opacity = 255;
        placedBack_ = false;
    } else if (FadeLevel > in.alphaBlend) {
        // From 320 with alphaBlend 200, six ticks give 310 to 260, all shown as 255; the seventh
        // shows 250.
        FadeLevel = std::max(FadeLevel - 10, in.alphaBlend);
        action.opacity = std::min(FadeLevel, 255);
    } else if (in.rememberPlace && !in.pointerInsideRemembered && !placedBack_) {
        // Once per absence of the pointer: it stays there until the pointer comes back.
        action.returnToRememberedPlace = true;
        placedBack_ = true;
    }

    // With hiddenTime 10, the 21st tick away still compares 10000 with 10000, so the 22nd hides.
    if (in.hidden) {
        if (in.pointerInside)
            HideElapsed = 0;
        else if (in.hiddenTime * 1000 < HideElapsed)
            action.hide = true;
        else
            HideElapsed += 500;
    }
    return action;
}

bool WindowFade::Resting(const Input& in) const
{
    if (in.pointerInside)
        return FadeLevel == kFullLevel && (!in.hidden || HideElapsed == 0);
    if (in.hidden || FadeLevel > in.alphaBlend)
        return false;  // a countdown runs
    return !in.rememberPlace || in.pointerInsideRemembered || placedBack_;
}

} // namespace wk
