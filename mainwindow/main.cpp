#include "mainwindow/Messages.h"
#include "mainwindow/U1_Main.h"
#include "platform/x11/X11Desktop.h"

#include <QApplication>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// One instance per user: a visible one is brought forward instead; a hidden one is asked
// to close (saving its state) and this one takes its place. False: end this process.
bool TakeTheSingleInstance(wk::Desktop& desktop)
{
    if (desktop.LockSingleInstance(wk::kAppTitle, 0ms) != wk::InstanceLock::HeldElsewhere)
        return true;
    const auto otherWindow = [&] { return desktop.FindTopLevelWindow(wk::kMainWindowClass, wk::kAppTitle); };
    const wk::WindowId other = otherWindow();
    const QString message = u"Wakuran4はすでに起動しています。"_s;
    if (other != 0 && desktop.IsWindowVisible(other)) {
        wk::Messages().inform(nullptr, message, u"確認"_s);
        desktop.BringToFront(otherWindow(), 1s);
        return false;
    }
    if (other != 0)
        desktop.CloseWindow(other, 1s);
    wk::Messages().inform(nullptr, message, u"確認"_s);
    desktop.LockSingleInstance(wk::kAppTitle, 1s);
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(wk::kAppTitle);
    // Hiding to the tray must not end the program; closing the main window does.
    QApplication::setQuitOnLastWindowClosed(false);

    wk::X11Desktop desktop;
    if (!TakeTheSingleInstance(desktop))
        return 0;

    wk::TF1_Main* F1_Main = nullptr;
    wk::TDataModule1 DataModule1([&] { return F1_Main ? F1_Main->ActiveSettings.ConnectionString : QString(); });
    wk::TF1_Main window(desktop, DataModule1, wk::Folders::Resolve());
    F1_Main = &window;
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &window, [&window] { window.close(); });
    window.show();
    return QApplication::exec();
}
