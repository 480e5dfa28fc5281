#pragma once

// Wakuran itself started by a test on a Wayland desktop: its windows on Xwayland, its data
// in a folder of the test's own, and clicks on its window made where the desktop shows it.
#include "platform/DesktopWindows.h"
#include "platform/x11/X11Desktop.h"
#include "tests/wayland/WaylandSupport.h"

#include <QPoint>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <utility>

namespace wk::wayland::test {

// Controls of the main window, from its corner (it has no frame on these desktops).
inline const QPoint kFirstPhrase(40, 62);       // the first row of the phrase list
inline const QPoint kMaintenanceButton(141, 35);  // 辞
inline const QPoint kSendThroughClipboard(18, 35);  // 貼

// Where an X window lies on the X screen, which Xwayland lays over the desktop as it is.
QPoint ScreenPosition(WindowId window);
// Where the X server has the pointer, and the top window under it.
std::pair<QPoint, WindowId> XPointer();

// Clicks a control of an X window once the desktop has the pointer over it: a click made
// while the window is still on its way to the screen lands on the window below. Xwayland
// learns where the pointer is only over its own windows and keeps the last place it saw,
// so only a move it sees proves the window is there. `Pointer` moves (MoveTo) and presses
// where it is (Press).
template <typename Pointer>
::testing::AssertionResult ClickOn(Pointer& pointer, WindowId window, QPoint control, int clicks = 1)
{
    using namespace std::chrono_literals;
    const QPoint at = ScreenPosition(window) + control;
    const QPoint aside = at + (XPointer().first == at + QPoint(1, 1) ? QPoint(2, 2) : QPoint(1, 1));
    const auto reaches = [&](QPoint place) {
        return WaitUntil(
            [&] { return pointer.MoveTo(place) && XPointer() == std::pair(place, window); },
            10s);
    };
    if (!reaches(aside) || !reaches(at))
        return ::testing::AssertionFailure() << "the pointer never got over the window";
    if (!pointer.Press(clicks))
        return ::testing::AssertionFailure() << "the pointer could not click";
    return ::testing::AssertionSuccess();
}

// Clicks a control of Wakuran's window until `arrived` (Wakuran notices the target on its
// timer; until then a click sends nothing).
template <typename Pointer, typename Arrived>
::testing::AssertionResult ClickUntil(Pointer& pointer, WindowId main, QPoint control, int clicks, Arrived arrived)
{
    using namespace std::chrono_literals;
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (::testing::AssertionResult clicked = ClickOn(pointer, main, control, clicks); !clicked)
            return clicked;
        if (WaitUntil(arrived, 3s))
            return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "nothing arrived";
}

class WakuranSession : public testing::Test {
protected:
    WakuranSession();
    ~WakuranSession() override;

    QString dataFolder() const;
    // The phrases of the clipboard's category of today, in entry order.
    QStringList todaysPhrases() const;
    // A phrase in a category of its own, shown in the list when Wakuran starts.
    void addPhrase(const QString& text);
    // Started, its main window shown; 0 when it never showed.
    WindowId startWakuran();

    QTemporaryDir dir_;
    QProcess wakuran_;
    X11Desktop x11_;
};

} // namespace wk::wayland::test
