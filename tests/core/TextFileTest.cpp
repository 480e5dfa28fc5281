#include "core/Error.h"
#include "core/TextFile.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace wk {
namespace {

TEST(TextFile, WriteReplacesWholeFileAndNewFilesArePrivate)
{
    test::TempFolder dir;
    const QString path = dir.path(QStringLiteral("a.txt"));
    WriteWholeFile(path, "first version, longer");
    WriteWholeFile(path, "second");
    EXPECT_EQ(ReadWholeFile(path), QByteArray("second"));
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
}

TEST(TextFile, RefusedWriteNamesThePath)
{
    test::TempFolder dir;
    // A folder in the file's place refuses the write even for root.
    const QString path = dir.path(QStringLiteral("taken"));
    ASSERT_TRUE(QDir().mkdir(path));
    try {
        WriteWholeFile(path, "x");
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), path + QStringLiteral(" に書き込めません"));
    }
}

TEST(TextFile, MissingFileReadsAsNothing)
{
    test::TempFolder dir;
    EXPECT_FALSE(ReadWholeFile(dir.path(QStringLiteral("none"))).has_value());
}

} // namespace
} // namespace wk
