#pragma once

#include <QFile>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace wk::test {

// A tmpfs of `size` ("64k") mounted on the folder: a real disk that fills. Needs root;
// false when it cannot be had.
inline bool MountSmallDisk(const QString& folder, const char* size = "64k")
{
    const QByteArray options = QByteArray("size=") + size + ",mode=0700";
    return ::geteuid() == 0
        && ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) == 0;
}

inline void UnmountSmallDisk(const QString& folder)
{
    ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
}

// Writes a filler file until the disk refuses another byte.
inline bool FillDisk(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd < 0)
        return false;
    const QByteArray chunk(4096, 'f');
    int err = 0;
    for (;;) {
        const ssize_t n = ::write(fd, chunk.constData(), chunk.size());
        if (n < 0) {
            err = errno;
            break;
        }
    }
    // Single bytes into the last partly used page.
    while (::write(fd, "f", 1) == 1) {}
    ::close(fd);
    return err == ENOSPC;
}

} // namespace wk::test
