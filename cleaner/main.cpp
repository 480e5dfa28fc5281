// WakuranClean: removes a user's Wakuran data before the program is uninstalled.
#include "cleaner/Unit1.h"
#include "widgets/Messages.h"
#include "core/CommandLine.h"
#include "platform/x11/X11Desktop.h"
#include "platform/x11/X11Session.h"

#include <QApplication>

// Options are handled first, so --help works without a display. The X11 session is prepared before
// QApplication is constructed. The one desktop object serves as both windows and files, and is
// declared before the form so that it outlives it.
int main(int argc, char* argv[])
{
    wk::HandleCommandLine(argc, argv, QStringLiteral("wakuran-clean"),
                          QStringLiteral("WakuranClean: removes your Wakuran data before Wakuran is uninstalled."));
    if (!wk::x11::PrepareX11Session("wakuran-clean"))
        return 1;
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("WakuranClean"));
    wk::InstallJapaneseQtTexts(application);
    wk::X11Desktop desktop;
    wk::TForm1 form(desktop, desktop);
    form.show();
    return QApplication::exec();
}
