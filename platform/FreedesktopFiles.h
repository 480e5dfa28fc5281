#pragma once

#include "platform/DesktopFiles.h"

namespace wk {

// The desktop's files and helpers as freedesktop.org defines them; the same with any
// window system, so a program that needs no windows of others can use it alone.
class FreedesktopFiles : public virtual DesktopFiles {
public:
    InstanceLock LockSingleInstance(const QString& name, std::chrono::milliseconds wait) override;
    bool IsSingleInstanceHeld(const QString& name) override;
    // QFile::moveToTrash, which also fails when the trash folder's parent is missing.
    bool MoveFolderToTrash(const QString& path) override;
    // Starts the first sound player found and returns at once; beeps when there is no file
    // or no player.
    void PlaySound(const QString& fileName) override;
    HelpOpening OpenHelp(const QString& fileName) override;
    std::optional<FileVersion> ProgramFileVersion() override;
};

// A bare name means the shipped file of that name: beside the program, else in its share
// folder (ProgramFiles.h); the place beside the program when neither holds it.
QString BesideProgram(const QString& fileName);

} // namespace wk
