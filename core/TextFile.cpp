#include "core/TextFile.h"

#include "core/Error.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wk {

namespace {

// Closes the descriptor however the reader leaves.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// The rest of a regular file; nothing when a read fails.
std::optional<QByteArray> ReadToEnd(int fd)
{
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            return bytes;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        bytes.append(buffer, n);
    }
}

bool IsRegularFile(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

QString NotRegularFileMessage(const QString& path)
{
    return QStringLiteral("%1 は通常のファイルではありません").arg(path);
}

QString SymbolicLinkMessage(const QString& path)
{
    return QStringLiteral("%1 はシンボリックリンクのため使用できません").arg(path);
}

QString OtherOwnerMessage(const QString& path)
{
    return QStringLiteral("%1 は別のユーザーが所有しているため使用できません").arg(path);
}

void CheckOwnRegularFile(int fd, const QString& path)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        throw Error(NotRegularFileMessage(path));
    if (st.st_uid != ::geteuid())
        throw Error(OtherOwnerMessage(path));
}

std::optional<QByteArray> ReadOwnDataFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    // Looked at before opening, so no device is ever opened; the descriptor is checked
    // again in case the file was swapped in between.
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0)
        return std::nullopt;
    if (S_ISLNK(st.st_mode))
        throw Error(SymbolicLinkMessage(path));
    if (!S_ISREG(st.st_mode))
        throw Error(NotRegularFileMessage(path));
    const FileDescriptor fd(::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ELOOP)
            throw Error(SymbolicLinkMessage(path));
        return std::nullopt;
    }
    CheckOwnRegularFile(fd.get(), path);
    return ReadToEnd(fd.get());
}

std::optional<QByteArray> ReadWholeFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    // Non-blocking, so a FIFO swapped in after the look above cannot hold the open.
    const FileDescriptor fd(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0 || !IsRegularFile(fd.get()))
        return std::nullopt;
    return ReadToEnd(fd.get());
}

void WriteWholeFile(const QString& path, const QByteArray& bytes)
{
    const bool existed = QFile::exists(path);
    QSaveFile file(path);
    // A file the user may write in a folder they may not still gets written, in place.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Error(CannotWriteMessage(path));
    if (!existed)
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace wk
