#pragma once

#include <QPoint>
#include <QRect>
#include <optional>

namespace wk {

// Strictly inside: a pointer on the border counts as outside.
bool PointerInside(const QPoint& pointer, const QRect& rect);

// The fade and auto-hide countdowns of the main window, advanced once per 500 ms tick
// while the window is shown.
struct WindowFade {
    static constexpr int kFullLevel = 320;  // six ticks of full opacity before fading

    int FadeLevel = kFullLevel;
    int HideElapsed = 0;  // milliseconds the pointer has been away

    struct Input {
        bool pointerInside = false;
        bool pointerInsideRemembered = false;
        int alphaBlend = 255;
        bool rememberPlace = false;
        bool hidden = false;
        int hiddenTime = 10;  // seconds
    };
    struct Action {
        std::optional<int> opacity;  // 0 to 255
        bool returnToRememberedPlace = false;
        bool hide = false;
    };

    Action Tick(const Input& in);
    // Whether a tick with `in` would change nothing: the ticks may stop until the pointer
    // comes or goes, or the window is shown again.
    bool Resting(const Input& in) const;
    // The pointer came back or the window was shown from the tray.
    void Restart() { FadeLevel = kFullLevel; HideElapsed = 0; placedBack_ = false; }

private:
    bool placedBack_ = false;  // returned to the remembered place since the pointer left
};

} // namespace wk
