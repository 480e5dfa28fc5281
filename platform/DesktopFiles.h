#pragma once

#include <QString>

#include <array>
#include <chrono>
#include <optional>

namespace wk {

enum class InstanceLock {
    Acquired,      // this process holds the lock until it ends
    HeldElsewhere, // another process of this user holds it
    Unavailable,   // no lock could be made; carry on without the instance test
};

// Whether the help page was shown, and where it is (or was looked for), so a user can
// open it by hand.
struct HelpOpening {
    enum Problem { Shown, Missing, NoViewer };
    Problem problem = Shown;
    QString path;
};

// The four numbers of the version record embedded in the program file.
using FileVersion = std::array<quint16, 4>;

// What the program asks of the desktop's files and helpers, with any window system: the
// per-user instance lock, the trash, sounds, the help viewer and the program file.
// Waits are capped at one second.
class DesktopFiles {
public:
    virtual ~DesktopFiles() = default;

    // Per-user lock `name`; wait up to `wait` for a closing holder to let go.
    virtual InstanceLock LockSingleInstance(const QString& name, std::chrono::milliseconds wait) = 0;
    // Whether another process holds lock `name`; makes nothing, takes nothing.
    virtual bool IsSingleInstanceHeld(const QString& name) = 0;
    // False, with the folder left in place, when there is no trash for its file system.
    virtual bool MoveFolderToTrash(const QString& path) = 0;
    // Returns at once. A bare name is looked for beside the program; a missing file beeps.
    virtual void PlaySound(const QString& fileName) = 0;
    // A bare name is looked for beside the program, then among the installed files.
    virtual HelpOpening OpenHelp(const QString& fileName) = 0;
    virtual std::optional<FileVersion> ProgramFileVersion() = 0;
};

} // namespace wk
