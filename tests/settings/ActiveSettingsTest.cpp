#include "settings/ActiveSettings.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace wk {
namespace {

class ActiveSettingsTest : public testing::Test {
protected:
    test::TempFolder dir;
    Folders folders = Folders::Under(dir.path(u"prog"_s), dir.path(u"data"_s), dir.path(u"docs"_s));
    ProfileFile profile{dir.path(u"Wakuran.ini"_s), TextCodec::Utf8()};
};

// Environment 0 set to the opposite of every default, so a leak into another environment shows.
const QByteArray kEnvironment0Changed =
    "[Window]\r\nStayOnTop=0\r\nAlphaBlend=100\r\n"
    "[Config]\r\nHidden=0\r\nHiddenTime=3\r\nCrLf=1\r\nBefWord=1\r\nBefWText=<\r\nBefWLine=0\r\n"
    "AftWord=1\r\nAftWText=>\r\nAftWLine=0\r\n1Line=1\r\nCommaWord=1\r\nStrCnv=1\r\nClipSave=1\r\n"
    "ClipDel=1\r\nDeldate=5\r\nDelErase=1\r\nClipDelay=1\r\n"
    "[System]\r\nOptName=ignored\r\nDBName=/srv/w.wkd\r\nBkup=/srv/b.wkd\r\nDBPassword=pw;x\r\n"
    "[System2]\r\nOptName=仕事\r\n";

TEST_F(ActiveSettingsTest, StartReadsEnvironmentZeroWhole)
{
    test::WriteBytes(profile.path(), kEnvironment0Changed);
    const TActiveSettings s = ReadStartSettings(profile, folders);
    EXPECT_FALSE(s.StayOnTop);
    EXPECT_EQ(s.AlphaBlend, 100);
    EXPECT_FALSE(s.Hidden);
    EXPECT_EQ(s.HiddenTime, 3);
    EXPECT_TRUE(s.CrLf && s.BefWord && s.AftWord && s.OneLine && s.CommaWord && s.StrCnv && s.ClipSave);
    EXPECT_FALSE(s.BefWLine || s.AftWLine);
    EXPECT_EQ(s.BefWText, u"<"_s);
    EXPECT_EQ(s.AftWText, u">"_s);
    EXPECT_TRUE(s.ClipDel && s.DelErase && s.ClipDelay);
    EXPECT_EQ(s.Deldate, 5);
    EXPECT_EQ(s.OptName, u"標準"_s) << "environment 0 is always the standard one";
    EXPECT_EQ(s.ActiveEnvironment, 0);
    EXPECT_EQ(s.DbPath, u"/srv/w.wkd"_s);
    EXPECT_EQ(s.BackupPath, u"/srv/b.wkd"_s);
    EXPECT_EQ(s.ConnectionString,
              u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/srv/w.wkd;Jet OLEDB:Database Password=pw;x"_s);
}

TEST_F(ActiveSettingsTest, EmptyFileGivesTheDefaults)
{
    const TActiveSettings s = ReadStartSettings(profile, folders);
    const TActiveSettings defaults;
    EXPECT_TRUE(s.StayOnTop && s.Hidden && s.BefWLine && s.AftWLine);
    EXPECT_EQ(s.AlphaBlend, 255);
    EXPECT_EQ(s.HiddenTime, 10);
    EXPECT_EQ(s.Deldate, 10);
    EXPECT_FALSE(s.CrLf || s.BefWord || s.AftWord || s.OneLine || s.CommaWord || s.StrCnv || s.ClipSave);
    EXPECT_FALSE(s.ClipDel || s.DelErase || s.ClipDelay);
    EXPECT_EQ(s.DbPath, folders.DataFolder + u"Wakuran.wkd"_s);
    EXPECT_EQ(s.BackupPath, folders.DocumentsFolder + u"Wakuran.wkd"_s);
    EXPECT_TRUE(s.ConnectionString.endsWith(u"Password=rb7-tanmoki"_s));
}

TEST_F(ActiveSettingsTest, OutOfRangeNumbersGiveTheDefaults)
{
    test::WriteBytes(profile.path(), "[Window]\nAlphaBlend=256\n[Config]\nHiddenTime=-1\nDeldate=0\n");
    const TActiveSettings s = ReadStartSettings(profile, folders);
    EXPECT_EQ(s.AlphaBlend, 255);
    EXPECT_EQ(s.HiddenTime, 10);
    EXPECT_EQ(s.Deldate, 10);
}

TEST_F(ActiveSettingsTest, SwitchReadsOnlyTheEnvironmentsOwnSections)
{
    test::WriteBytes(profile.path(), kEnvironment0Changed);
    TActiveSettings s = ReadStartSettings(profile, folders);
    ReadEnvironmentSettings(profile, 2, s);

    // System2 is named but Window2 and Config2 are missing: every per-environment key defaults.
    EXPECT_TRUE(s.StayOnTop && s.Hidden && s.BefWLine && s.AftWLine);
    EXPECT_EQ(s.AlphaBlend, 255);
    EXPECT_EQ(s.HiddenTime, 10);
    EXPECT_FALSE(s.CrLf || s.BefWord || s.AftWord || s.OneLine || s.CommaWord || s.StrCnv || s.ClipSave);
    EXPECT_TRUE(s.BefWText.isEmpty() && s.AftWText.isEmpty());
    EXPECT_EQ(s.OptName, u"仕事"_s);
    EXPECT_EQ(s.ActiveEnvironment, 2);
    // Environment 0's own keys stay in force.
    EXPECT_TRUE(s.ClipDel && s.DelErase && s.ClipDelay);
    EXPECT_EQ(s.Deldate, 5);
    EXPECT_EQ(s.DbPath, u"/srv/w.wkd"_s);
}

TEST_F(ActiveSettingsTest, EnvironmentNamesAndSections)
{
    test::WriteBytes(profile.path(), "[System1]\nOptName=\n[System3]\nOptName=客先\n");
    EXPECT_TRUE(EnvironmentIsNamed(profile, 0));
    EXPECT_TRUE(EnvironmentIsNamed(profile, 1)) << "an empty name still counts";
    EXPECT_FALSE(EnvironmentIsNamed(profile, 2));
    EXPECT_EQ(EnvironmentName(profile, 0), u"標準"_s);
    EXPECT_EQ(EnvironmentName(profile, 1), QString());
    EXPECT_EQ(EnvironmentName(profile, 2), u"（未設定）"_s);
    EXPECT_EQ(EnvironmentName(profile, 3), u"客先"_s);
    EXPECT_EQ(EnvironmentSection(u"Config", 0), u"Config"_s);
    EXPECT_EQ(EnvironmentSection(u"Window", 3), u"Window3"_s);
}

TEST_F(ActiveSettingsTest, FolderLayout)
{
    EXPECT_EQ(folders.DataFolder, dir.path(u"data/Wakuran/"_s));
    EXPECT_EQ(folders.IniPath, folders.DataFolder + u"Wakuran.ini"_s);
    EXPECT_EQ(folders.LogPath, folders.DataFolder + u"Wakuran.Log"_s);
    EXPECT_EQ(folders.DbTemplate, dir.path(u"prog/WKDB.dat"_s));
    EXPECT_EQ(ConversionFile(folders, 0), folders.DataFolder + u"Wakuran.cnv"_s);
    EXPECT_EQ(ConversionFile(folders, 2), folders.DataFolder + u"Wakuran2.cnv"_s);
}

} // namespace
} // namespace wk
