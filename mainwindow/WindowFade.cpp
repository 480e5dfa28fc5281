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
    } else if (FadeLevel > in.alphaBlend) {
        FadeLevel = std::max(FadeLevel - 10, in.alphaBlend);
        action.opacity = std::min(FadeLevel, 255);
    } else if (in.rememberPlace && !in.pointerInsideRemembered) {
        action.returnToRememberedPlace = true;
    }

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

} // namespace wk
