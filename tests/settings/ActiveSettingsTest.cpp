/*
 * Follows settings between an INI file and TActiveSettings. ReadStartSettings fills the structure
 * from the unnumbered sections, ReadEnvironmentSettings then replaces its per-environment part
 * from numbered sections such as Window2, and EnvironmentEntries turns it back into entries for
 * writing. The tests give the readers full, missing and out-of-range values, and compare whole
 * files byte for byte where order and line ends count. The window's place at closing and the
 * layout of the folders are checked at the end.
 */
#include "settings/ActiveSettings.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace wk {
namespace {

class ActiveSettingsTest : public testing::Test {
protected:
    // Must stay the first member: the two below are initialised from its path, and members are
    // built in order of declaration.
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
    test::WriteBytes(profile.Path(), kEnvironment0Changed);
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
    // No file was written, so the profile's path leads to nothing. Reading it is no error and
    // yields the defaults.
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
    // A number outside its range is replaced by the default, not moved to the nearest limit:
    // HiddenTime=-1 gives 10, not 0. The file also ends its lines with LF alone, which is read
    // like CR LF.
    test::WriteBytes(profile.Path(), "[Window]\nAlphaBlend=256\n[Config]\nHiddenTime=-1\nDeldate=0\n");
    const TActiveSettings s = ReadStartSettings(profile, folders);
    EXPECT_EQ(s.AlphaBlend, 255);
    EXPECT_EQ(s.HiddenTime, 10);
    EXPECT_EQ(s.Deldate, 10);
}

TEST_F(ActiveSettingsTest, SwitchReadsOnlyTheEnvironmentsOwnSections)
{
    test::WriteBytes(profile.Path(), kEnvironment0Changed);
    TActiveSettings s = ReadStartSettings(profile, folders);
    // Must come after the start settings and work on the same structure, since what does not
    // belong to an environment is carried over from there.
    ReadEnvironmentSettings(profile, 2, s);

    // System2 is named but Window2 and Config2 are missing: every per-environment key defaults.
    EXPECT_TRUE(s.StayOnTop && s.Hidden && s.BefWLine && s.AftWLine);
    EXPECT_EQ(s.AlphaBlend, 255);
    EXPECT_EQ(s.HiddenTime, 10);
    EXPECT_FALSE(s.CrLf || s.BefWord || s.AftWord || s.OneLine || s.CommaWord || s.StrCnv || s.ClipSave);
    // These held "<" and ">" after the start, so a missing key has to overwrite the old value with
    // its default; leaving it untouched would let environment 0 show through.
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
    // Whether the OptName key exists decides if an environment is named, not what it holds.
    // Environment 1 has the key with no value and counts as named, environment 2 has no key and
    // gets the placeholder text, and environment 0 needs no key.
    test::WriteBytes(profile.Path(), "[System1]\nOptName=\n[System3]\nOptName=客先\n");
    EXPECT_TRUE(EnvironmentIsNamed(profile, 0));
    EXPECT_TRUE(EnvironmentIsNamed(profile, 1)) << "an empty name still counts";
    EXPECT_FALSE(EnvironmentIsNamed(profile, 2));
    EXPECT_EQ(EnvironmentName(profile, 0), u"標準"_s);
    EXPECT_EQ(EnvironmentName(profile, 1), QString());
    EXPECT_EQ(EnvironmentName(profile, 2), u"（未設定）"_s);
    EXPECT_EQ(EnvironmentName(profile, 3), u"客先"_s);
    // Environment 0 uses the bare section name; the others append their number, so 3 turns Window
    // into Window3.
    EXPECT_EQ(EnvironmentSection(u"Config", 0), u"Config"_s);
    EXPECT_EQ(EnvironmentSection(u"Window", 3), u"Window3"_s);
}

TEST_F(ActiveSettingsTest, SavedEnvironmentReadsBackAsSaved)
{
    test::WriteBytes(profile.Path(), kEnvironment0Changed);
    TActiveSettings saved = ReadStartSettings(profile, folders);
    // Reading environment 0 left the standard name here; another one shows whether the name is
    // written for a numbered environment.
    saved.OptName = u"仕事"_s;
    const ProfileFile target{dir.path(u"Saved.ini"_s), TextCodec::Utf8()};

    target.WriteAll(EnvironmentEntries(saved, 2));
    EXPECT_EQ(test::ReadBytes(target.Path()),
              u"[Window2]\r\nStayOnTop=0\r\nAlphaBlend=100\r\n"
              u"[Config2]\r\nHidden=0\r\nHiddenTime=3\r\nCrLf=1\r\nBefWord=1\r\nBefWText=<\r\nBefWLine=0\r\n"
              u"AftWord=1\r\nAftWText=>\r\nAftWLine=0\r\n1Line=1\r\nCommaWord=1\r\nStrCnv=1\r\nClipSave=1\r\n"
              u"[System2]\r\nOptName=仕事\r\n"_s.toUtf8())
        << "environment 0's own keys are written only with environment 0";
    // Starts from the defaults, which differ from the saved values throughout the window and text
    // settings, so a key that was not read back would show in the comparison.
    TActiveSettings read;
    ReadEnvironmentSettings(target, 2, read);
    EXPECT_EQ(EnvironmentEntries(read, 2), EnvironmentEntries(saved, 2));
    EXPECT_EQ(read.OptName, u"仕事"_s);

    // Goes into the same file, next to the sections of environment 2. The name in the structure is
    // still the changed one, yet environment 0 is written with the standard name.
    target.WriteAll(EnvironmentEntries(saved, 0));
    EXPECT_EQ(target.ReadString(u"System"_s, u"OptName"_s, QString()), u"標準"_s);
    const TActiveSettings start = ReadStartSettings(target, folders);
    EXPECT_EQ(EnvironmentEntries(start, 0), EnvironmentEntries(saved, 0));
    EXPECT_TRUE(start.ClipDel && start.DelErase && start.ClipDelay);
    EXPECT_EQ(start.Deldate, 5);
    EXPECT_EQ(start.DbPath, folders.DefaultDbPath) << "the database path is not part of an environment's save";
}

TEST_F(ActiveSettingsTest, ClosingWritesThePlaceOnlyWhileItIsNotRemembered)
{
    // The file stores the top before the left, while QRect takes the left first: top 5 and left 6
    // read back as QRect(6, 5, 300, 400).
    test::WriteBytes(profile.Path(), "[Window]\r\nWindowTop=5\r\nWindowLeft=6\r\nWidth=300\r\nHeight=400\r\n");
    const QRect moved(-20, 30, 500, 600);

    // With the flag true the moved rectangle is ignored and the stored place stays. The flag is
    // added at the end of the existing section, and a null text is written as an empty value.
    WriteClosingSettings(profile, {moved, true, u"仕事"_s, QString(), true});
    EXPECT_EQ(ReadWindowPlace(profile), QRect(6, 5, 300, 400));
    EXPECT_EQ(test::ReadBytes(profile.Path()),
              "[Window]\r\nWindowTop=5\r\nWindowLeft=6\r\nWidth=300\r\nHeight=400\r\nWindowPosition=1\r\n"
              "[Config]\r\nDicPath=\xe4\xbb\x95\xe4\xba\x8b\r\nCatePath=\r\nReading=1\r\n");

    // With the flag false the new place replaces the old one, and the negative left edge of -20
    // must survive the round trip, as a window may stand partly off the screen.
    WriteClosingSettings(profile, {moved, false, u"仕事"_s, u"私用"_s, false});
    EXPECT_EQ(ReadWindowPlace(profile), moved);
    EXPECT_FALSE(ReadBool(profile, SettingKey::WindowPosition));
    EXPECT_EQ(ReadText(profile, SettingKey::CatePath), u"私用"_s);
    EXPECT_FALSE(ReadBool(profile, SettingKey::Reading));

    WriteWindowPlace(profile, QRect(1, 2, 3, 4));
    EXPECT_EQ(ReadWindowPlace(profile), QRect(1, 2, 3, 4));
}

TEST_F(ActiveSettingsTest, FolderLayout)
{
    // The folder paths end in a slash, so file names are appended to them directly.
    EXPECT_EQ(folders.DataFolder, dir.path(u"data/Wakuran/"_s));
    EXPECT_EQ(folders.IniPath, folders.DataFolder + u"Wakuran.ini"_s);
    EXPECT_EQ(folders.LogPath, folders.DataFolder + u"Wakuran.Log"_s);
    EXPECT_EQ(folders.DbTemplate, dir.path(u"prog/WKDB.dat"_s));
    // The number is left out for environment 0 and put before the extension for the others, as in
    // Wakuran2.cnv.
    EXPECT_EQ(ConversionFile(folders, 0), folders.DataFolder + u"Wakuran.cnv"_s);
    EXPECT_EQ(ConversionFile(folders, 2), folders.DataFolder + u"Wakuran2.cnv"_s);
}

} // namespace
} // namespace wk
