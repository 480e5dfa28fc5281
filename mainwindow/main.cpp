#include "mainwindow/SingleInstance.h"
#include "mainwindow/TerminationSignals.h"
#include "mainwindow/U1_Main.h"
#include "platform/x11/X11Desktop.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(wk::kAppTitle);
    // Hiding to the tray must not end the program; closing the main window does.
    QApplication::setQuitOnLastWindowClosed(false);

    wk::X11Desktop desktop;
    if (!wk::TakeTheSingleInstance(desktop))
        return 0;

    wk::TF1_Main* F1_Main = nullptr;
    wk::TDataModule1 DataModule1([&] { return F1_Main ? F1_Main->ActiveSettings.ConnectionString : QString(); });
    wk::TF1_Main window(desktop, DataModule1, wk::Folders::Resolve());
    F1_Main = &window;
    // Logout, kill and Ctrl+C close the window as its close button does.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &window, [&window] { window.close(); });
    const wk::TerminationSignals signals([&window] { window.close(); });
    // A lost X connection ends the program from inside the toolkit or Xlib.
    wk::SetAbruptExitHandler([&window] { window.WriteStateWithoutDisplay(); });
    window.show();
    const int result = QApplication::exec();
    wk::ClearAbruptExitHandler();
    return result;
}
