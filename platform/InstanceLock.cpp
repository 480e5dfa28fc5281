#include "platform/InstanceLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

using namespace Qt::StringLiterals;

namespace wk {
namespace {

// A folder only this user can write into: theirs, and closed to everyone else.
bool IsPrivateFolder(const QString& folder)
{
    struct stat st {};
    return ::stat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode)
        && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// Creates the program's data folder when missing and closes it to others; false when
// it belongs to someone else or cannot be made private.
bool MakePrivateFolder(const QString& folder)
{
    QDir().mkpath(QFileInfo(folder).path());
    const QByteArray name = QFile::encodeName(folder);
    ::mkdir(name.constData(), 0700);
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    const bool ok = ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid()
        && ((st.st_mode & 077) == 0 || ::fchmod(fd, 0700) == 0);
    ::close(fd);
    return ok;
}

} // namespace

QString InstanceLockFallbackFolder()
{
    // The same folder as the settings and log: $XDG_DATA_HOME/Wakuran.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u"/Wakuran"_s;
}

QString InstanceLockPath(const QString& name)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // A runtime folder another user could write into is no place for the lock.
    if (QDir::isAbsolutePath(runtime) && IsPrivateFolder(runtime))
        return QDir(runtime).filePath(name + u".lock"_s);
    return InstanceLockFallbackFolder() + u'/' + name + u".lock"_s;
}

InstanceLock LockInstance(const QString& name, std::chrono::milliseconds wait)
{
    static QHash<QString, int> held;  // name -> descriptor kept open for the process's life
    if (held.contains(name))
        return InstanceLock::Acquired;
    const QString lockPath = InstanceLockPath(name);
    const QString folder = QFileInfo(lockPath).path();
    if (!IsPrivateFolder(folder) && !MakePrivateFolder(folder))
        return InstanceLock::Unavailable;
    const QByteArray path = QFile::encodeName(lockPath);
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0)
        return InstanceLock::Unavailable;
    auto closeUnlessHeld = qScopeGuard([fd] { ::close(fd); });
    // A file someone else made, or something other than a plain file, says nothing about
    // this user's instances: carry on without the instance test rather than trust it.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return InstanceLock::Unavailable;
    const auto deadline = std::chrono::steady_clock::now() + std::min(wait, std::chrono::milliseconds(1000));
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            closeUnlessHeld.dismiss();
            held.insert(name, fd);
            return InstanceLock::Acquired;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            return InstanceLock::Unavailable;
        if (std::chrono::steady_clock::now() >= deadline)
            return InstanceLock::HeldElsewhere;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool IsInstanceLockHeld(const QString& name)
{
    const int fd = ::open(QFile::encodeName(InstanceLockPath(name)).constData(),
                          O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    const auto close = qScopeGuard([fd] { ::close(fd); });
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    // A shared lock cannot be had while a holder keeps its exclusive one; closing drops ours.
    return ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

} // namespace wk
