/*
 * Answers the lock, trash, help and version requests from preset fields without touching the disk,
 * and notes them in `calls`, except for the version query.
 */
#include "platform/fake/FakeFiles.h"

using namespace Qt::StringLiterals;

namespace wk {

InstanceLock FakeFiles::LockSingleInstance(const QString& name, std::chrono::milliseconds)
{
    calls << u"LockSingleInstance "_s + name;
    // The wait is ignored and a queued answer is consumed: with HeldElsewhere queued and `lock` at
    // Acquired, a second try succeeds at once.
    return lockAnswers.isEmpty() ? lock : lockAnswers.takeFirst();
}

bool FakeFiles::IsSingleInstanceHeld(const QString& name)
{
    calls << u"IsSingleInstanceHeld "_s + name;
    return heldElsewhere;
}

bool FakeFiles::MoveFolderToTrash(const QString& path)
{
    calls << u"MoveFolderToTrash "_s + path;
    return trashWorks;
}

void FakeFiles::PlaySound(const QString& fileName)
{
    calls << u"PlaySound "_s + fileName;
}

HelpOpening FakeFiles::OpenHelp(const QString& fileName)
{
    calls << u"OpenHelp "_s + fileName;
    return help;
}

std::optional<FileVersion> FakeFiles::ProgramFileVersion()
{
    return version;
}

} // namespace wk
