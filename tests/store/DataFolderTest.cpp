/*
 * Checks that MakeDir creates a single folder closed to others and reports failure for an
 * existing, orphaned or empty path, and that GetSpecialFolder takes the data folder from the
 * environment without a trailing slash.
 */
#include "store/DataFolder.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace wk {
namespace {

TEST(DataFolder, MakeDirCreatesOnePrivateLevelOnly)
{
    test::TempFolder dir;
    const QString folder = dir.path(QStringLiteral("Wakuran"));
    EXPECT_TRUE(MakeDir(folder));
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther),
              QFile::Permissions());
    EXPECT_FALSE(MakeDir(folder)) << "an existing folder is no success";
    EXPECT_FALSE(MakeDir(dir.path(QStringLiteral("missing/child")))) << "the parent must exist";
    EXPECT_FALSE(MakeDir(QString()));
}

TEST(DataFolder, SpecialFoldersFollowXdgWithoutTrailingSlash)
{
    test::TempFolder dir;
    // The environment belongs to the whole process, so the old value is put back before the
    // remaining checks. An unset and an empty variable both end up unset.
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path(QStringLiteral("data/"))));
    EXPECT_EQ(GetSpecialFolder(CSIDL_APPDATA), dir.path(QStringLiteral("data")));
    if (oldData.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", oldData);
    EXPECT_FALSE(GetSpecialFolder(CSIDL_PERSONAL).endsWith(u'/'));
    EXPECT_TRUE(GetSpecialFolder(CSIDL_PERSONAL).startsWith(u'/'));
    // A number that stands for no known folder gives an empty path.
    EXPECT_EQ(GetSpecialFolder(999), QString());
}

} // namespace
} // namespace wk
