#pragma once

#include "platform/DesktopFiles.h"
#include "platform/fake/FakeSession.h"

#include <QList>

namespace wk {

// The desktop's files and helpers, answering from the fields below.
class FakeFiles : public virtual DesktopFiles, public virtual FakeSession {
public:
    InstanceLock lock = InstanceLock::Acquired;
    QList<InstanceLock> lockAnswers;  // answered first, one per call, before `lock`
    bool heldElsewhere = false;  // what IsSingleInstanceHeld answers
    bool trashWorks = true;
    HelpOpening help;  // what OpenHelp answers
    std::optional<FileVersion> version = FileVersion{4, 4, 0, 1};

    InstanceLock LockSingleInstance(const QString& name, std::chrono::milliseconds wait) override;
    bool IsSingleInstanceHeld(const QString& name) override;
    bool MoveFolderToTrash(const QString& path) override;
    void PlaySound(const QString& fileName) override;
    HelpOpening OpenHelp(const QString& fileName) override;
    std::optional<FileVersion> ProgramFileVersion() override;
};

} // namespace wk
