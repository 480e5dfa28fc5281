#include "core/CommandLine.h"
#include "widgets/Messages.h"
#include "mainwindow/SingleInstance.h"
#include "mainwindow/TerminationSignals.h"
#include "widgets/ModalWindows.h"
#include "mainwindow/ToolImages.h"
#include "mainwindow/U1_Main.h"
#include "platform/wayland/WaylandSessionDesktop.h"
#include "platform/x11/X11Session.h"
#include "settings/DataFolderSetup.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    wk::HandleCommandLine(argc, argv, QStringLiteral("wakuran"),
                          QStringLiteral("Wakuran: a tray-resident phrase and clipboard-history helper for X11 and Wayland desktops."));
    if (!wk::x11::PrepareX11Session("wakuran"))
        return 1;
    QApplication app(argc, argv);
    QApplication::setApplicationName(wk::kAppTitle);
    wk::InstallJapaneseQtTexts(app);
    QApplication::setWindowIcon(wk::TrayImage());
    // Hiding to the tray must not end the program; closing the main window does.
    QApplication::setQuitOnLastWindowClosed(false);

    const std::unique_ptr<wk::Desktop> sessionDesktop = wk::OpenSessionDesktop();
    wk::Desktop& desktop = *sessionDesktop;
    if (!wk::TakeTheSingleInstance(desktop))
        return 0;

    // A data folder that others can write into, or files in it that are not ours, are not
    // used; leftovers of a write cut short are cleared once the lock is ours.
    const wk::Folders folders = wk::Folders::Resolve();
    if (const std::optional<QString> error = wk::RunCatching([&] {
            wk::PrepareDataFolder(folders);
            wk::RemoveStaleTemporaryFiles(folders);
        })) {
        wk::Messages().error(nullptr, *error);
        return 1;
    }
    // A broken installation runs on defaults, but says what is missing and where it looked.
    if (const QStringList missing = wk::MissingTemplateMessages(folders); !missing.isEmpty())
        wk::Messages().error(nullptr, missing.join(u'\n') + QStringLiteral("\n既定の設定で起動します。"));

    wk::TF1_Main* F1_Main = nullptr;
    wk::TDataModule1 DataModule1([&] { return F1_Main ? F1_Main->ActiveSettings().ConnectionString : QString(); });
    wk::TF1_Main window(desktop, DataModule1, folders);
    F1_Main = &window;
    // Logout, kill and Ctrl+C close the window as its close button does. An open dialog or
    // menu ends first as its Cancel would; the window then closes once every loop has
    // returned, so nothing the dialog's caller does on its way out comes after the close.
    bool closeAfterLoop = false;
    const auto end = [&window, &closeAfterLoop] {
        if (wk::EndModalWindowsAsCancel()) {
            closeAfterLoop = true;
            QCoreApplication::exit(0);
        } else {
            window.close();
        }
    };
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &window, end);
    const wk::TerminationSignals signals(end);
    // A lost X connection ends the program from inside the toolkit or Xlib.
    wk::SetAbruptExitHandler([&window] { window.WriteStateWithoutDisplay(); });
    window.show();
    const int result = QApplication::exec();
    if (closeAfterLoop)
        window.close();
    wk::ClearAbruptExitHandler();
    return result;
}
