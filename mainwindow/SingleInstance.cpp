#include "mainwindow/SingleInstance.h"

#include "core/Pause.h"
#include "widgets/Messages.h"
#include "mainwindow/U1_Main.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace wk {
namespace {

// How long a closing instance may take to save its state and end.
constexpr int kTakeoverSeconds = 10;
// How long an instance that is starting may take to show its window.
constexpr std::chrono::milliseconds kStartingTime = 3s;
constexpr std::chrono::milliseconds kStartingCheck = 100ms;

} // namespace

bool TakeTheSingleInstance(Desktop& desktop)
{
    if (desktop.LockSingleInstance(kAppTitle, 0ms) != InstanceLock::HeldElsewhere)
        return true;
    const auto otherWindow = [&] { return desktop.FindTopLevelWindow(kMainWindowClass, kAppTitle); };
    // An instance that is still starting has not shown its window yet: give it the time a
    // start takes before taking it for one hidden in the tray, which would be replaced.
    WindowId other = otherWindow();
    for (auto waited = 0ms; !(other != 0 && desktop.IsWindowVisible(other)) && waited < kStartingTime;
         waited += kStartingCheck) {
        Pause(kStartingCheck);
        other = otherWindow();
    }
    const QString message = u"Wakuran4はすでに起動しています。"_s;
    if (other != 0 && desktop.IsWindowVisible(other)) {
        Messages().inform(nullptr, message, u"確認"_s);
        desktop.BringToFront(otherWindow(), 1s);
        return false;
    }
    if (other != 0)
        desktop.CloseWindow(other, 1s);
    Messages().inform(nullptr, message, u"確認"_s);
    // Two instances would store every copy twice: take over only once the old one is gone.
    for (int second = 0; second < kTakeoverSeconds; ++second) {
        if (desktop.LockSingleInstance(kAppTitle, 1s) != InstanceLock::HeldElsewhere)
            return true;
    }
    Messages().error(nullptr, u"起動中のWakuran4が終了しないため、起動を中止します。"_s);
    return false;
}

} // namespace wk
