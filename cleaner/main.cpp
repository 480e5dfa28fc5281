// WakuranClean: removes a user's Wakuran data before the program is uninstalled.
#include "cleaner/Unit1.h"
#include "platform/x11/X11Desktop.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("WakuranClean"));
    wk::X11Desktop desktop;
    wk::TForm1 form(desktop, desktop);
    form.show();
    return QApplication::exec();
}
