/*
 * Checks that a settings write on a full disk raises an Error and leaves the old file byte for
 * byte, with no temporary file beside it. SmallDisk mounts a tiny tmpfs inside the temporary
 * folder, the settings are written first, and a filler then takes the remaining space before three
 * kinds of write are tried. Without root the mount is not attempted and the test is skipped.
 */
#include "core/Error.h"
#include "core/TextCodec.h"
#include "settings/ProfileFile.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace wk {
namespace {

// A tmpfs of 64 KiB, mounted for the test and detached afterwards: a real disk that fills.
class SmallDisk {
public:
    // Does not report a failed mount or missing root itself; the caller must ask mounted() before
    // using the folder, or it would write to the ordinary disk.
    explicit SmallDisk(const QString& folder) : folder_(folder)
    {
        if (::geteuid() != 0)
            return;
        mounted_ = ::mount("tmpfs", QFile::encodeName(folder_).constData(), "tmpfs", 0, "size=64k,mode=0700") == 0;
    }
    // The disk is declared after the TempFolder, so it is destroyed first and unmounted before the
    // folder goes. MNT_DETACH lets the unmount succeed even if something still holds a file open.
    ~SmallDisk()
    {
        if (mounted_)
            ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }

    // Writes a filler file until the disk refuses another byte.
    static bool Fill(const QString& path)
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0)
            return false;
        const QByteArray chunk(4096, 'f');
        int err = 0;
        for (;;) {
            // A short write is not an error: the loop goes on until a call fails outright, so
            // errno is read at the point of failure.
            const ssize_t n = ::write(fd, chunk.constData(), chunk.size());
            if (n < 0) {
                err = errno;
                break;
            }
        }
        // Single bytes into the last partly used page.
        while (::write(fd, "f", 1) == 1) {}
        ::close(fd);
        // Failing for any other reason, such as an I/O error, does not count as a full disk.
        return err == ENOSPC;
    }

private:
    QString folder_;
    bool mounted_ = false;
};

// The size is a minimum: whole lines are added until it is reached, so the result can run over by
// part of a line.
QByteArray SettingsOf(int size)
{
    QByteArray bytes = "[Config]\r\nHidden=0\r\nCatePath=仕事\r\n[Window]\r\n";
    for (int i = 0; bytes.size() < size; ++i)
        bytes += "Key" + QByteArray::number(i) + "=" + QByteArray(40, 'v') + "\r\n";
    return bytes;
}

TEST(ProfileFileDisk, FullDiskKeepsTheFileAndSaysSo)
{
    test::TempFolder dir;
    const QString folder = dir.path(u"disk"_s);
    ASSERT_TRUE(QDir().mkdir(folder));
    SmallDisk disk(folder);
    if (!disk.mounted())
        GTEST_SKIP() << "mounting a tmpfs needs root";
    const QString path = folder + u"/Wakuran.ini"_s;
    const QByteArray original = SettingsOf(10000);
    test::WriteBytes(path, original);
    ASSERT_TRUE(SmallDisk::Fill(folder + u"/filler"_s));

    const ProfileFile profile(path, TextCodec::Utf8());
    struct Write { const char* name; std::function<void()> run; };
    const Write writes[] = {
        {"one key", [&] { profile.writeString(u"Config", u"CatePath", u"私用"); }},
        {"a new key", [&] { profile.writeBool(u"Window", u"StayOnTop", true); }},
        {"a batch", [&] {
             profile.writeAll({ProfileFile::Entry::Integer(u"Config", u"Hidden", 1),
                               ProfileFile::Entry::Text(u"Sort", u"辞書", u"3")});
         }},
    };
    for (const Write& w : writes) {
        try {
            w.run();
            ADD_FAILURE() << w.name << ": no error";
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), path + u" に書き込めません"_s) << w.name;
        }
        // Checked after every attempt, so one write that damages the file is not hidden by the
        // next.
        EXPECT_EQ(test::ReadBytes(path), original) << w.name;
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                  QStringList({u"Wakuran.ini"_s, u"filler"_s})) << w.name << ": a temporary file was left";
    }

    // Once there is room again, the same write goes through.
    ASSERT_TRUE(QFile::remove(folder + u"/filler"_s));
    profile.writeString(u"Config", u"CatePath", u"私用");
    EXPECT_EQ(profile.readString(u"Config", u"CatePath", QString()), u"私用"_s);
}

} // namespace
} // namespace wk
