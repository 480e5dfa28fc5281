/*
 * Checks what X11Desktop does to a window of this process by looking at it from outside, through
 * the X server and xprop. The fixture gives a plain QWidget its title and class, and each window
 * test then takes its native id and looks the window up or reads its properties. Changes made
 * through the window manager arrive late, so they are polled with WaitUntil; the opacity has to be
 * there at once.
 */
#include "tests/x11/X11Support.h"

#include <QWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace wk::test {
namespace {

// What another program sees of our window, read by another program.
QString Xprop(WindowId window, const QString& property)
{
    return QString::fromUtf8(RunProgram(u"xprop"_s, {u"-id"_s, QString::number(window), property})).trimmed();
}

// The tests show the window themselves, as one of them needs it created but never shown.
class OwnWindow : public testing::Test {
protected:
    OwnWindow()
    {
        window.setWindowTitle(u"Wakuran4"_s);
        window.resize(200, 300);
        desktop.SetWindowClass(window, u"TF1_Main"_s);
    }

    // Declared before the window, so it is destroyed after it.
    X11Desktop desktop;
    QWidget window;
};

TEST_F(OwnWindow, IsFoundByClassAndTitleBeforeShownAndWhileHidden)
{
    // winId() creates the native window if there is none yet, so the lookup has something to find
    // before show().
    const WindowId id = window.winId();
    EXPECT_EQ(desktop.FindTopLevelWindow(u"TF1_Main"_s, u"Wakuran4"_s), id) << "created, never shown";
    window.show();
    ASSERT_TRUE(WaitUntil([&] { return desktop.IsWindowVisible(id); }));
    EXPECT_EQ(desktop.FindTopLevelWindow(u"TF1_Main"_s, u"Wakuran4"_s), id);
    window.hide();
    ASSERT_TRUE(WaitUntil([&] { return !desktop.IsWindowVisible(id); }));
    EXPECT_EQ(desktop.FindTopLevelWindow(u"TF1_Main"_s, u"Wakuran4"_s), id);
    // WM_CLASS holds two strings, instance and class; the class comes last, which is why the end
    // is compared.
    EXPECT_TRUE(Xprop(id, u"WM_CLASS"_s).endsWith(u"\"TF1_Main\""_s)) << Xprop(id, u"WM_CLASS"_s).toStdString();
}

TEST_F(OwnWindow, StayOnTopChangesInPlaceAndSurvivesHiding)
{
    window.show();
    const WindowId id = window.winId();
    ASSERT_TRUE(WaitUntil([&] { return desktop.IsWindowVisible(id); }));
    auto above = [&] { return Xprop(id, u"_NET_WM_STATE"_s).contains(u"_NET_WM_STATE_ABOVE"_s); };

    desktop.SetStayOnTop(window, true);
    EXPECT_TRUE(WaitUntil(above));
    // An equal id shows that the window was not recreated, which would make ids held elsewhere
    // stale.
    EXPECT_EQ(window.winId(), id) << "the same native window";
    EXPECT_TRUE(window.isVisible());

    window.hide();
    // Waiting for the unmap keeps the next visibility check from passing on the state before
    // hide().
    ASSERT_TRUE(WaitUntil([&] { return !desktop.IsWindowVisible(id); }));
    window.show();
    ASSERT_TRUE(WaitUntil([&] { return desktop.IsWindowVisible(id); }));
    EXPECT_TRUE(WaitUntil(above)) << "still on top after the tray round trip";
    EXPECT_EQ(desktop.FindTopLevelWindow(u"TF1_Main"_s, u"Wakuran4"_s), id) << "WM_CLASS kept";

    desktop.SetStayOnTop(window, false);
    EXPECT_TRUE(WaitUntil([&] { return !above(); }));
    EXPECT_EQ(window.winId(), id);
}

TEST_F(OwnWindow, OpacityReachesTheServerWithoutWaitingForTheEventLoop)
{
    window.show();
    const WindowId id = window.winId();
    ASSERT_TRUE(WaitUntil([&] { return desktop.IsWindowVisible(id); }));
    // As from a timer tick: no event is processed between setting and looking.
    desktop.SetWindowOpacity(window, 128);
    // waitForFinished blocks without running the event loop, so a property still queued in this
    // process would be missing from the output.
    QProcess xprop;
    xprop.start(u"xprop"_s, {u"-id"_s, QString::number(id), u"_NET_WM_WINDOW_OPACITY"_s});
    ASSERT_TRUE(xprop.waitForFinished(5000));
    // 0xffffffff / 255 = 16843009, and 128 * 16843009 = 2155905152.
    EXPECT_TRUE(xprop.readAllStandardOutput().contains("= 2155905152")) << "128/255 of 0xffffffff";
    desktop.SetWindowOpacity(window, 255);
    EXPECT_TRUE(Xprop(id, u"_NET_WM_WINDOW_OPACITY"_s).endsWith(u"= 4294967295"_s));
}

TEST_F(OwnWindow, PointerPositionFollowsThePointer)
{
    RunProgram(u"xdotool"_s, {u"mousemove"_s, u"123"_s, u"45"_s});
    EXPECT_EQ(desktop.PointerPosition(), QPoint(123, 45));
}

} // namespace
} // namespace wk::test
