/*
 * Serves the desktop layer's file, sound, help and instance-lock requests by handing each to Qt or
 * to another helper, keeping no state between calls. Sound and help files pass through
 * BesideProgram first, which turns a bare name into a full path without promising that the file
 * exists, so both callers test it before use. Failure is reported by return value, except for
 * sounds, which fall back to a beep.
 */
#include "platform/FreedesktopFiles.h"

#include "core/ProgramFiles.h"
#include "platform/FileVersion.h"
#include "platform/InstanceLock.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace wk {

InstanceLock FreedesktopFiles::LockSingleInstance(const QString& name, std::chrono::milliseconds wait)
{
    return LockInstance(name, wait);
}

bool FreedesktopFiles::IsSingleInstanceHeld(const QString& name)
{
    return IsInstanceLockHeld(name);
}

bool FreedesktopFiles::MoveFolderToTrash(const QString& path)
{
    const QFileInfo info(path);
    // exists() follows symbolic links, so a dangling link gives false here and stays where it is;
    // a plain file passes just as a folder does.
    if (path.isEmpty() || !info.exists())
        return false;
    // The home trash lives in the data folder; Qt gives up when that folder is missing.
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    return QFile::moveToTrash(info.absoluteFilePath());
}

QString BesideProgram(const QString& fileName)
{
    // Without an application object applicationDirPath() has nothing to go by, so the name comes
    // back unchanged.
    if (fileName.isEmpty() || QDir::isAbsolutePath(fileName) || !QCoreApplication::instance())
        return fileName;
    const QString found = FindProgramFile(QCoreApplication::applicationDirPath(), fileName);
    return found.isEmpty() ? QDir(QCoreApplication::applicationDirPath()).filePath(fileName) : found;
}

void FreedesktopFiles::PlaySound(const QString& fileName)
{
    const QString path = BesideProgram(fileName);
    if (QFileInfo(path).isFile()) {
        // PipeWire, PulseAudio, then bare ALSA; each plays a WAV file and exits.
        for (const QString& player : {u"pw-play"_s, u"paplay"_s, u"aplay"_s}) {
            const QString program = QStandardPaths::findExecutable(player);
            if (program.isEmpty())
                continue;
            QStringList arguments;
            if (player == u"aplay"_s)
                arguments << u"-q"_s;
            arguments << path;
            // True means only that the player started: one that fails afterwards does not bring on
            // the next player or the beep.
            if (QProcess::startDetached(program, arguments))
                return;
        }
    }
    // The cast is null in a program without a QApplication, which then stays silent.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::beep();
}

HelpOpening FreedesktopFiles::OpenHelp(const QString& fileName)
{
    const QString path = BesideProgram(fileName);
    if (!QFileInfo(path).isFile())
        return {HelpOpening::Missing, path};
    // xdg-open, which hands the page to the desktop's browser.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        return {HelpOpening::NoViewer, path};
    return {HelpOpening::Shown, path};
}

std::optional<FileVersion> FreedesktopFiles::ProgramFileVersion()
{
    // The kernel's link to the running executable, whatever path or name it was started by.
    return ReadFileVersion(u"/proc/self/exe"_s);
}

} // namespace wk
