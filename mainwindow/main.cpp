#include "core/Error.h"
#include "settings/DataFolderSetup.h"
#include "store/ActivityLog.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Wakuran"));
    const wk::Folders folders = wk::Folders::Resolve();
    try {
        wk::PrepareDataFolder(folders);
        wk::WriteLog(folders.LogPath, wk::kLogStart);
    } catch (const wk::Error& e) {
        QMessageBox::critical(nullptr, QStringLiteral("Wakuran"), e.message());
    }

    QLabel window(QStringLiteral("Wakuran\n%1").arg(folders.DataFolder));
    window.setWindowTitle(QStringLiteral("Wakuran4"));
    window.setMargin(24);
    window.show();
    const int result = QApplication::exec();

    try {
        wk::WriteLog(folders.LogPath, wk::kLogEnd);
    } catch (const wk::Error& e) {
        QMessageBox::critical(nullptr, QStringLiteral("Wakuran"), e.message());
    }
    return result;
}
