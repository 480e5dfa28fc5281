/*
 * Checks how the settings reader, the whole-file reader and the conversion table loader treat a
 * path that is not an ordinary file of the user's own: a FIFO, a device, a symbolic link or a file
 * of another user. Settings fall back to the caller's default, while a conversion table ends in an
 * Error whose message starts with the path. Reads that might block go through WithinCap, and an
 * empty optional from it is reported as a hang.
 */
#include "core/Error.h"
#include "core/TextFile.h"
#include "settings/ConversionTable.h"
#include "settings/ProfileFile.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace wk {
namespace {

constexpr uid_t kOtherUser = 65534;  // nobody

using test::WithinCap;

void MakeFifo(const QString& path)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0) << path.toStdString();
}

void MakeLink(const QString& target, const QString& link)
{
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
}

TEST(DataFileKinds, AFifoOrDeviceInPlaceOfTheSettingsReadsAsDefaultsAtOnce)
{
    test::TempFolder dir;
    MakeFifo(dir.path(u"Wakuran.ini"_s));
    for (const QString& path : {dir.path(u"Wakuran.ini"_s), u"/dev/zero"_s, u"/dev/null"_s}) {
        // The lambda holds its own copy of the path, so it does not depend on the loop variable
        // staying alive.
        const std::optional<QString> value = WithinCap([path] {
            return ProfileFile(path).ReadString(u"Config", u"Reading", u"default"_s);
        });
        ASSERT_TRUE(value.has_value()) << "reading " << path.toStdString() << " hangs";
        EXPECT_EQ(*value, u"default"_s) << path.toStdString();
        // This read has no cap of its own; the ASSERT above ends the test first if the capped read
        // of the same path did not come back.
        EXPECT_FALSE(ReadWholeFile(path).has_value()) << path.toStdString();
    }
}

TEST(DataFileKinds, AFifoOrDeviceInPlaceOfAConversionTableIsRefusedAtOnce)
{
    test::TempFolder dir;
    MakeFifo(dir.path(u"Wakuran.cnv"_s));
    for (const QString& path : {dir.path(u"Wakuran.cnv"_s), u"/dev/zero"_s}) {
        const std::optional<QString> message = WithinCap([path] { return ApplyConversionTable(u"abc"_s, path); });
        ASSERT_TRUE(message.has_value()) << "reading " << path.toStdString() << " hangs";
        EXPECT_EQ(*message, path + u" は通常のファイルではありません"_s);
    }
}

TEST(DataFileKinds, ALinkInPlaceOfAConversionTableIsRefusedAndNotFollowed)
{
    test::TempFolder dir;
    const QString target = dir.path(u"elsewhere.txt"_s);
    test::WriteBytes(target, "\"a\",\"b\"\r\n");
    const QString paths[] = {dir.path(u"Wakuran.cnv"_s), dir.path(u"Wakuran2.cnv"_s)};
    MakeLink(target, paths[0]);
    MakeLink(dir.path(u"nowhere"_s), paths[1]);  // dangling
    // Both links must give the same message, so the refusal cannot hang on whether the target
    // exists.
    for (const QString& path : paths) {
        try {
            ApplyConversionTable(u"a"_s, path);
            ADD_FAILURE() << "no error for " << path.toStdString();
        } catch (const Error& e) {
            EXPECT_EQ(e.Message(), path + u" はシンボリックリンクのため使用できません"_s);
        }
    }
    EXPECT_EQ(test::ReadBytes(target), QByteArray("\"a\",\"b\"\r\n"));
}

TEST(DataFileKinds, AConversionTableOfAnotherUserIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make files of another user";
    test::TempFolder dir;
    const QString path = dir.path(u"Wakuran.cnv"_s);
    test::WriteBytes(path, "\"a\",\"b\"\r\n");
    // The table is well formed and is handed over after writing, which leaves its owner as the
    // reason to refuse it.
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kOtherUser, kOtherUser), 0);
    try {
        ApplyConversionTable(u"a"_s, path);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.Message(), path + u" は別のユーザーが所有しているため使用できません"_s);
    }
}

} // namespace
} // namespace wk
