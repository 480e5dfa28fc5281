#include "core/TextFile.h"

#include "core/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wk {
namespace {

WriteStepHook& Hook()
{
    static WriteStepHook hook;
    return hook;
}

bool StepAllowed(WriteStep step, const QString& file)
{
    if (!Hook() || Hook()(step, file))
        return true;
    errno = EIO;  // as a failing disk would say
    return false;
}

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

// From the start of the file, whatever has been read before.
bool WriteFromStart(int fd, const QByteArray& bytes)
{
    return ::lseek(fd, 0, SEEK_SET) == 0 && WriteAll(fd, bytes);
}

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

const char kNameChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// Six letters or digits with a capital among them, which RemoveStaleTemporaryFiles knows as ours.
QString TemporarySuffix()
{
    QString suffix;
    do {
        suffix.clear();
        for (int i = 0; i < 6; ++i)
            suffix += QLatin1Char(kNameChars[QRandomGenerator::global()->bounded(62)]);
    } while (std::none_of(suffix.cbegin(), suffix.cend(), [](QChar c) { return c.isUpper(); }));
    return suffix;
}

// The file rewritten where it lies, for a folder that takes no new files. It never
// becomes empty on the way; a failed write puts the old bytes back as well as it can.
bool WriteInPlace(const QString& target, const QByteArray& bytes)
{
    bool canRestore = true;
    FileDescriptor fd(::open(Native(target).constData(), O_RDWR | O_CLOEXEC));
    if (fd.Get() < 0) {
        canRestore = false;
        fd.Reset(::open(Native(target).constData(), O_WRONLY | O_CLOEXEC));
        if (fd.Get() < 0)
            return false;
    }
    if (!IsRegularFile(fd.Get())) {
        errno = EINVAL;
        return false;
    }
    QByteArray old;
    if (canRestore) {
        const std::optional<QByteArray> read = ReadToEnd(fd.Get());
        canRestore = read.has_value();
        old = read.value_or(QByteArray());
    }

    const bool written = WriteFromStart(fd.Get(), bytes)
        && StepAllowed(WriteStep::OverwrittenInPlace, target)
        && ::ftruncate(fd.Get(), bytes.size()) == 0
        && Sync(fd.Get());
    if (written)
        return fd.Close();
    const int why = errno;
    if (canRestore && WriteFromStart(fd.Get(), old))
        (void)(::ftruncate(fd.Get(), old.size()) == 0 && Sync(fd.Get()));
    errno = why;
    return false;
}

bool WriteReplacing(const QString& path, const QByteArray& bytes)
{
    const QString target = WriteTarget(path);
    struct stat old {};
    const bool existed = ::stat(Native(target).constData(), &old) == 0;
    // A file the user made read-only stays as it is, though the folder would let it be replaced.
    if (existed && !S_ISREG(old.st_mode)) {
        errno = S_ISDIR(old.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    if (existed && ::access(Native(target).constData(), W_OK) != 0)
        return false;

    QString temporary;
    FileDescriptor fd(CreateTemporary(target, temporary));
    if (fd.Get() < 0) {
        // A file the user may write in a folder they may not still gets written.
        return existed && (errno == EACCES || errno == EPERM) && WriteInPlace(target, bytes);
    }
    if (existed) {
        ::fchmod(fd.Get(), old.st_mode & 07777);
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid())
            (void)::fchown(fd.Get(), old.st_uid, old.st_gid);  // root writing a user's file keeps it theirs
    }
    const bool ready = WriteAll(fd.Get(), bytes)
        && Sync(fd.Get())
        && fd.Close()
        && StepAllowed(WriteStep::Rename, temporary)
        && ::rename(Native(temporary).constData(), Native(target).constData()) == 0;
    if (!ready) {
        const int why = errno;
        ::unlink(Native(temporary).constData());
        errno = why;
        return false;
    }
    SyncFolder(QFileInfo(target).absolutePath());
    return true;
}

} // namespace

int CreateTemporary(const QString& target, QString& name)
{
    if (!StepAllowed(WriteStep::CreateTemporary, target)) {
        errno = EACCES;
        return -1;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = target + u'.' + TemporarySuffix();
        const int fd = ::open(Native(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

QString WriteTarget(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.symLinkTarget() : canonical;
}

FileDescriptor::~FileDescriptor()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void FileDescriptor::Reset(int fd)
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
}

bool FileDescriptor::Close()
{
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
}

bool Sync(int fd)
{
    while (::fsync(fd) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

// So that the rename itself survives a power cut; some file systems cannot sync a folder,
// and the file's bytes are safe either way.
void SyncFolder(const QString& folder)
{
    const FileDescriptor fd(::open(Native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() >= 0)
        ::fsync(fd.Get());
}

bool WriteAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        left -= n;
    }
    return true;
}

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
    if (fd.Get() < 0) {
        if (errno == ELOOP)
            throw Error(SymbolicLinkMessage(path));
        return std::nullopt;
    }
    CheckOwnRegularFile(fd.Get(), path);
    return ReadToEnd(fd.Get());
}

std::optional<QByteArray> ReadWholeFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    // Non-blocking, so a FIFO swapped in after the look above cannot hold the open.
    const FileDescriptor fd(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.Get() < 0 || !IsRegularFile(fd.Get()))
        return std::nullopt;
    return ReadToEnd(fd.Get());
}

void WriteWholeFile(const QString& path, const QByteArray& bytes)
{
    errno = 0;
    if (!WriteReplacing(path, bytes))
        throw Error(CannotWriteMessage(path, errno));
}

int RemoveStaleTemporaryFiles(const QString& path)
{
    const QFileInfo info(path);
    const QRegularExpression ours(u'^' + QRegularExpression::escape(info.fileName())
                                  + QStringLiteral("\\.(?=[A-Za-z0-9]*[A-Z])[A-Za-z0-9]{6}$"));
    QDir folder = info.absoluteDir();
    int removed = 0;
    const QStringList names = folder.entryList({info.fileName() + QStringLiteral(".??????")},
                                               QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (!ours.match(name).hasMatch())
            continue;
        const QByteArray file = Native(folder.filePath(name));
        struct stat st {};
        if (::lstat(file.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        if (::unlink(file.constData()) == 0)
            ++removed;
    }
    return removed;
}

void SetWriteStepHookForTesting(WriteStepHook hook)
{
    Hook() = std::move(hook);
}

bool WriteStepAllowed(WriteStep step, const QString& file)
{
    return StepAllowed(step, file);
}

} // namespace wk
