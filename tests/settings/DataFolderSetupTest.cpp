#include "settings/DataFolderSetup.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace wk {
namespace {

TEST(DataFolderSetup, CopiesMissingTemplatesAndNeverOverwrites)
{
    test::TempFolder dir;
    const Folders folders = Folders::Under(dir.path(u"prog"_s), dir.path(u"xdg/data"_s), dir.path(u"docs"_s));
    ASSERT_TRUE(QDir().mkpath(folders.ProgramFolder));
    test::WriteBytes(folders.IniTemplate, "[Config]\r\nHidden=1\r\n");
    test::WriteBytes(folders.CnvTemplate, "\"\",\"\"\r\n");

    PrepareDataFolder(folders);  // the application-data folder does not exist yet
    EXPECT_EQ(test::ReadBytes(folders.IniPath), QByteArray("[Config]\r\nHidden=1\r\n"));
    EXPECT_EQ(test::ReadBytes(ConversionFile(folders, 0)), QByteArray("\"\",\"\"\r\n"));
    EXPECT_EQ(QFile::permissions(folders.IniPath) & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());

    test::WriteBytes(folders.IniPath, "mine");
    PrepareDataFolder(folders);
    EXPECT_EQ(test::ReadBytes(folders.IniPath), QByteArray("mine"));

    EnsureConversionFile(folders, 2);
    EXPECT_TRUE(QFile::exists(ConversionFile(folders, 2)));
    test::WriteBytes(ConversionFile(folders, 2), "\"a\",\"b\"\r\n");
    EnsureConversionFile(folders, 2);
    EXPECT_EQ(test::ReadBytes(ConversionFile(folders, 2)), QByteArray("\"a\",\"b\"\r\n"));
}

TEST(DataFolderSetup, MissingTemplatesArePassedOver)
{
    test::TempFolder dir;
    const Folders folders = Folders::Under(dir.path(u"prog"_s), dir.path(u"data"_s), dir.path(u"docs"_s));
    PrepareDataFolder(folders);
    EXPECT_TRUE(QDir(folders.DataFolder).exists());
    EXPECT_FALSE(QFile::exists(folders.IniPath));
    EXPECT_FALSE(CopyTemplate(folders.IniTemplate, folders.IniPath));
}

TEST(DataFolderSetup, RemovesLeftoverTemporariesOfItsOwnFilesOnly)
{
    test::TempFolder dir;
    const Folders folders = Folders::Under(dir.path(u"prog"_s), dir.path(u"data"_s), dir.path(u"docs"_s));
    ASSERT_TRUE(QDir().mkpath(folders.DataFolder));
    const QStringList stale = {u"Wakuran.ini.aB3xYz"_s, u"Wakuran.ini.Qz09Kk"_s, u"Wakuran.cnv.ZZZZZZ"_s,
                               u"Wakuran3.cnv.x1Y2z3"_s};
    const QStringList kept = {u"Wakuran.ini"_s, u"Wakuran.ini.backup"_s, u"Wakuran.ini.orig"_s,
                              u"Wakuran.wkd.aB3xYz"_s, u"Wakuran4.cnv.aB3xYz"_s, u"Notes.txt.aB3xYz"_s};
    for (const QString& name : stale + kept)
        test::WriteBytes(folders.DataFolder + name, "x");

    EXPECT_EQ(RemoveStaleTemporaryFiles(folders), stale.size());
    QStringList left = QDir(folders.DataFolder).entryList(QDir::Files);
    QStringList expected = kept;
    left.sort();
    expected.sort();
    EXPECT_EQ(left, expected);
    EXPECT_EQ(RemoveStaleTemporaryFiles(folders), 0);
}

} // namespace
} // namespace wk
