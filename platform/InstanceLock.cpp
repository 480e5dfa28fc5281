#include "platform/InstanceLock.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <thread>

using namespace Qt::StringLiterals;

namespace wk {

QString InstanceLockPath(const QString& name)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists())
        return QDir(runtime).filePath(name + u".lock"_s);
    return QDir::tempPath() + u'/' + name + u'-' + QString::number(getuid()) + u".lock"_s;
}

InstanceLock LockInstance(const QString& name, std::chrono::milliseconds wait)
{
    static QHash<QString, int> held;  // name -> descriptor kept open for the process's life
    if (held.contains(name))
        return InstanceLock::Acquired;
    const QByteArray path = QFile::encodeName(InstanceLockPath(name));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return InstanceLock::Unavailable;
    const auto deadline = std::chrono::steady_clock::now() + std::min(wait, std::chrono::milliseconds(1000));
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            held.insert(name, fd);
            return InstanceLock::Acquired;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            ::close(fd);
            return InstanceLock::Unavailable;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ::close(fd);
            return InstanceLock::HeldElsewhere;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace wk
