/*
 * Pins the definitions of the settings against an independent table of sections, spellings, types,
 * defaults and ranges. The fixture turns defaults and values read into the text a file would hold,
 * so one string column serves booleans, numbers and texts. The tests run that table against a
 * missing file, an empty one, unreadable numbers and the template named by WK_INI_TEMPLATE. Others
 * check the limits of ranged numbers, the section a write goes to, and that a fresh record holds
 * the same defaults. The profile's file does not exist until a test writes it.
 */
#include "settings/ActiveSettings.h"
#include "settings/SettingKeys.h"
#include "store/Data.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace wk {
namespace {

// Every key as users find it in the file: its section word, whether each environment has
// its own, its spelling, and its default as the file would hold it. The README's table of
// settings says the same; a key spelt or defaulted otherwise breaks users' files.
struct KeyCase {
    SettingKey key;
    QStringView section;
    SectionKind kind;
    QStringView name;
    SettingType type;
    // Booleans stand as 1 or 0 and numbers in decimal. Folder paths, which differ from run to run,
    // are replaced by marks such as <data folder>, as DefaultAsWritten and ReadAsWritten do.
    QStringView defaultValue;
};

constexpr SectionKind kEnv = SectionKind::PerEnvironment;
constexpr SectionKind kGlobal = SectionKind::Global;
constexpr SettingType kBool = SettingType::Bool;
constexpr SettingType kInteger = SettingType::Integer;
constexpr SettingType kText = SettingType::Text;

// A new setting needs a row here, or the count check in the first test fails. SortNo has no fixed
// spelling, as the entries under [Sort] are named after dictionaries, so its name is empty.
const KeyCase kKeyCases[] = {
    {SettingKey::StayOnTop, u"Window", kEnv, u"StayOnTop", kBool, u"1"},
    {SettingKey::AlphaBlend, u"Window", kEnv, u"AlphaBlend", kInteger, u"255"},
    {SettingKey::WindowTop, u"Window", kGlobal, u"WindowTop", kInteger, u"0"},
    {SettingKey::WindowLeft, u"Window", kGlobal, u"WindowLeft", kInteger, u"0"},
    {SettingKey::Width, u"Window", kGlobal, u"Width", kInteger, u"288"},
    {SettingKey::Height, u"Window", kGlobal, u"Height", kInteger, u"344"},
    {SettingKey::WindowPosition, u"Window", kGlobal, u"WindowPosition", kBool, u"0"},
    {SettingKey::Hidden, u"Config", kEnv, u"Hidden", kBool, u"1"},
    {SettingKey::HiddenTime, u"Config", kEnv, u"HiddenTime", kInteger, u"10"},
    {SettingKey::CrLf, u"Config", kEnv, u"CrLf", kBool, u"0"},
    {SettingKey::BefWord, u"Config", kEnv, u"BefWord", kBool, u"0"},
    {SettingKey::BefWText, u"Config", kEnv, u"BefWText", kText, u""},
    {SettingKey::BefWLine, u"Config", kEnv, u"BefWLine", kBool, u"1"},
    {SettingKey::AftWord, u"Config", kEnv, u"AftWord", kBool, u"0"},
    {SettingKey::AftWText, u"Config", kEnv, u"AftWText", kText, u""},
    {SettingKey::AftWLine, u"Config", kEnv, u"AftWLine", kBool, u"1"},
    {SettingKey::OneLine, u"Config", kEnv, u"1Line", kBool, u"0"},
    {SettingKey::CommaWord, u"Config", kEnv, u"CommaWord", kBool, u"0"},
    {SettingKey::StrCnv, u"Config", kEnv, u"StrCnv", kBool, u"0"},
    {SettingKey::ClipSave, u"Config", kEnv, u"ClipSave", kBool, u"0"},
    {SettingKey::ClipDel, u"Config", kGlobal, u"ClipDel", kBool, u"0"},
    {SettingKey::Deldate, u"Config", kGlobal, u"Deldate", kInteger, u"10"},
    {SettingKey::DelErase, u"Config", kGlobal, u"DelErase", kBool, u"0"},
    {SettingKey::ClipDelay, u"Config", kGlobal, u"ClipDelay", kBool, u"0"},
    {SettingKey::Reading, u"Config", kGlobal, u"Reading", kBool, u"0"},
    {SettingKey::DicPath, u"Config", kGlobal, u"DicPath", kText, u"クリップボード"},
    {SettingKey::CatePath, u"Config", kGlobal, u"CatePath", kText, u""},
    {SettingKey::OptName, u"System", kEnv, u"OptName", kText, u"（未設定）"},
    {SettingKey::DbName, u"System", kGlobal, u"DBName", kText, u"<data folder>Wakuran.wkd"},
    {SettingKey::DbMoveTo, u"System", kGlobal, u"DBMoveTo", kText, u""},
    {SettingKey::Bkup, u"System", kGlobal, u"Bkup", kText, u"<documents folder>Wakuran.wkd"},
    {SettingKey::DbPassword, u"System", kGlobal, u"DBPassword", kText, u"rb7-tanmoki"},
    {SettingKey::SortNo, u"Sort", kGlobal, u"", kInteger, u"5"},
};

// The ranges a number must keep to; outside them the default holds.
struct RangeCase {
    SettingKey key;
    int low;
    int high;
};
// A key that is absent here must have no range in its definition; the range test checks both
// directions.
const RangeCase kRangeCases[] = {
    {SettingKey::AlphaBlend, 0, 255},
    {SettingKey::HiddenTime, 0, 999},
    {SettingKey::Deldate, 1, 99},
};

// Yields for example Config/1Line, the spelling in the file and not the enumerator.
std::string NameOf(SettingKey key)
{
    const SettingDefinition& setting = Setting(key);
    return QString(setting.section.toString() + u'/' + setting.name.toString()).toStdString();
}

class SettingKeysTest : public testing::Test {
protected:
    // Must stay first, since folders and profile build their paths from it when they are
    // initialised.
    test::TempFolder dir;
    Folders folders = Folders::Under(dir.path(u"prog"_s), dir.path(u"data"_s), dir.path(u"docs"_s));
    ProfileFile profile{dir.path(u"Wakuran.ini"_s), TextCodec::Utf8()};

    // The default as the file would hold it, folder paths shown by their place.
    QString DefaultAsWritten(SettingKey key) const
    {
        switch (Setting(key).type) {
        case SettingType::Bool:
            return DefaultBool(key) ? u"1"_s : u"0"_s;
        case SettingType::Integer:
            return QString::number(DefaultInteger(key));
        case SettingType::Text:
            break;
        }
        // The folder paths carry their trailing separator, so a default under the data folder
        // comes out as <data folder>Wakuran.wkd with no slash between.
        return DefaultText(key, folders)
            .replace(folders.DataFolder, u"<data folder>"_s)
            .replace(folders.DocumentsFolder, u"<documents folder>"_s);
    }

    // What the file gives for the key in environment n, as it would be written.
    QString ReadAsWritten(SettingKey key, int environment) const
    {
        // SortNo is read for a dictionary, not for an environment, so the environment is ignored
        // and 辞書 serves as the dictionary's name.
        if (key == SettingKey::SortNo)
            return QString::number(ReadSortNo(profile, u"辞書"));
        switch (Setting(key).type) {
        case SettingType::Bool:
            return ReadBool(profile, key, environment) ? u"1"_s : u"0"_s;
        case SettingType::Integer:
            return QString::number(ReadInteger(profile, key, environment));
        case SettingType::Text:
            break;
        }
        return ReadText(profile, key, environment, folders)
            .replace(folders.DataFolder, u"<data folder>"_s)
            .replace(folders.DocumentsFolder, u"<documents folder>"_s);
    }
};

TEST_F(SettingKeysTest, EveryKeyHasItsSectionSpellingAndDefault)
{
    ASSERT_EQ(AllSettings().size(), std::size(kKeyCases));
    for (const KeyCase& c : kKeyCases) {
        SCOPED_TRACE(NameOf(c.key));
        const SettingDefinition& setting = Setting(c.key);
        EXPECT_EQ(setting.key, c.key);
        EXPECT_EQ(setting.section, c.section);
        EXPECT_EQ(setting.sectionKind, c.kind);
        EXPECT_EQ(setting.name, c.name);
        EXPECT_EQ(setting.type, c.type);
        EXPECT_EQ(DefaultAsWritten(c.key), c.defaultValue);
        EXPECT_EQ(SettingSection(c.key, 0), c.section.toString());
        // Environment 0 uses the bare section word. For environment 2 a per-environment key moves
        // from Window to Window2, while a global one stays in Window.
        EXPECT_EQ(SettingSection(c.key, 2), c.kind == kEnv ? c.section.toString() + u"2"_s : c.section.toString());
    }
}

TEST_F(SettingKeysTest, AnEmptyOrMissingFileGivesEveryDefault)
{
    // The missing file has to come first, as the empty one stays once it is written.
    for (const bool present : {false, true}) {
        if (present)
            test::WriteBytes(profile.Path(), "");
        for (const KeyCase& c : kKeyCases) {
            for (int environment = 0; environment < kEnvironmentCount; ++environment) {
                SCOPED_TRACE(NameOf(c.key) + " environment " + std::to_string(environment)
                             + (present ? " empty file" : " no file"));
                EXPECT_EQ(ReadAsWritten(c.key, environment), c.defaultValue);
            }
        }
    }
}

TEST_F(SettingKeysTest, UnreadableNumbersGiveTheDefault)
{
    for (const KeyCase& c : kKeyCases) {
        // Texts take any word as it is. SortNo has no key name of its own to write to, so it is
        // tested after the loop under 辥書.
        if (c.type == kText || c.key == SettingKey::SortNo)
            continue;
        // These fail as numbers in different ways: a word, nothing at all, a fraction, a
        // hexadecimal prefix without digits, and a value too large for an int. Each write replaces
        // the one before.
        for (const QStringView word : {u"abc", u"", u"1.5", u"0x", u"99999999999"}) {
            SCOPED_TRACE(NameOf(c.key) + " = " + word.toString().toStdString());
            profile.WriteString(SettingSection(c.key, 0), Setting(c.key).name, word);
            EXPECT_EQ(ReadAsWritten(c.key, 0), c.defaultValue);
        }
    }
    profile.WriteString(u"Sort", u"辞書", u"abc");
    EXPECT_EQ(ReadSortNo(profile, u"辞書"), 5);
}

TEST_F(SettingKeysTest, NumbersOutsideTheirRangeGiveTheDefault)
{
    // Walks the definitions, not the table of ranges, so a range that only the definitions have is
    // noticed too.
    for (const SettingDefinition& setting : AllSettings()) {
        const auto expected = std::find_if(std::begin(kRangeCases), std::end(kRangeCases),
                                           [&](const RangeCase& c) { return c.key == setting.key; });
        SCOPED_TRACE(NameOf(setting.key));
        ASSERT_EQ(setting.range.has_value(), expected != std::end(kRangeCases));
        if (!setting.range)
            continue;
        EXPECT_EQ(setting.range->low, expected->low);
        EXPECT_EQ(setting.range->high, expected->high);
        const QString section = SettingSection(setting.key, 0);
        // Just outside the range the default comes back, not the nearest limit: for Deldate, with
        // 1 to 99 and default 10, both 0 and 100 read as 10. The smallest int is spelt -2147483647
        // - 1 because 2147483648 does not fit an int.
        const struct {
            int stored;
            int read;
        } values[] = {
            {expected->low, expected->low},
            {expected->high, expected->high},
            {expected->low - 1, setting.defaultNumber},
            {expected->high + 1, setting.defaultNumber},
            {-2147483647 - 1, setting.defaultNumber},
        };
        for (const auto& v : values) {
            profile.WriteInteger(section, setting.name, v.stored);
            EXPECT_EQ(ReadInteger(profile, setting.key), v.read) << "stored " << v.stored;
        }
        // Hexadecimal counts as the number it spells.
        profile.WriteString(section, setting.name, QString(u"0x"_s + QString::number(expected->high + 1, 16)));
        // For Deldate the text is 0x64, which is 100 and so above 99; the range applies to the
        // converted number.
        EXPECT_EQ(ReadInteger(profile, setting.key), setting.defaultNumber);
    }
}

TEST_F(SettingKeysTest, UnrangedNumbersKeepAnyValue)
{
    // The window may stand off the left or top of the screen, and a sort number outside
    // the menu's leaves the phrase list in the engine's order: neither falls back.
    profile.WriteAll({IntegerEntry(SettingKey::WindowLeft, -1200), IntegerEntry(SettingKey::Width, 100000)});
    profile.WriteInteger(u"Sort", u"辞書", 42);
    EXPECT_EQ(ReadInteger(profile, SettingKey::WindowLeft), -1200);
    EXPECT_EQ(ReadInteger(profile, SettingKey::Width), 100000);
    EXPECT_EQ(ReadSortNo(profile, u"辞書"), 42);
}

TEST_F(SettingKeysTest, WritesGoToTheKeysOwnSectionAsTheFileSpellsIt)
{
    // Deldate and DBName are global, so the environments 2 and 3 given with them have no effect.
    // The file starts out missing, and sections appear in the order in which the entries first
    // need them.
    profile.WriteAll({BoolEntry(SettingKey::OneLine, true, 2), IntegerEntry(SettingKey::Deldate, 30, 2),
                      TextEntry(SettingKey::DbName, u"/srv/w.wkd", 3), TextEntry(SettingKey::OptName, u"仕事", 3)});
    WriteSortNo(profile, u"辞書", 7);
    EXPECT_EQ(test::ReadBytes(profile.Path()),
              u"[Config2]\r\n1Line=1\r\n[Config]\r\nDeldate=30\r\n[System]\r\nDBName=/srv/w.wkd\r\n"
              u"[System3]\r\nOptName=仕事\r\n[Sort]\r\n辞書=7\r\n"_s.toUtf8())
        << "a global key stays in environment 0's section whatever environment is named";
    EXPECT_TRUE(ReadBool(profile, SettingKey::OneLine, 2));
    // [Config] exists by now but has no 1Line, so environment 0 gets the default and not the value
    // of environment 2.
    EXPECT_FALSE(ReadBool(profile, SettingKey::OneLine, 0));
    EXPECT_EQ(ReadInteger(profile, SettingKey::Deldate, 1), 30);
    EXPECT_EQ(ReadText(profile, SettingKey::DbName, 0, folders), u"/srv/w.wkd"_s);
    EXPECT_EQ(ReadSortNo(profile, u"辞書"), 7);
}

TEST_F(SettingKeysTest, TheShippedTemplateHoldsTheDefaults)
{
    const QByteArray iniTemplate = test::ReadBytes(QStringLiteral(WK_INI_TEMPLATE));
    // An empty file gives every default as well, so without this check an empty template would
    // pass.
    ASSERT_FALSE(iniTemplate.isEmpty());
    test::WriteBytes(profile.Path(), iniTemplate);
    for (const KeyCase& c : kKeyCases) {
        SCOPED_TRACE(NameOf(c.key));
        EXPECT_EQ(ReadAsWritten(c.key, 0), c.defaultValue);
    }
}

TEST_F(SettingKeysTest, DefaultsSharedWithOtherParts)
{
    EXPECT_EQ(DefaultText(SettingKey::DicPath), kClipboardDicName) << "the first start shows the clipboard";
    EXPECT_EQ(kUnnamedEnvironmentName, u"（未設定）"_s);
    EXPECT_EQ(kDefaultDbPassword, u"rb7-tanmoki"_s);
    EXPECT_EQ(DefaultText(SettingKey::DbName, folders), folders.DefaultDbPath);
    EXPECT_EQ(DefaultText(SettingKey::Bkup, folders), folders.DefaultBackupPath);

    // A record nobody has filled holds the defaults of its keys.
    const TActiveSettings fresh;
    // No file exists here, so this record is filled from defaults alone. Comparing the entries of
    // environment 0 with those of a default-constructed record catches initialisers that drift
    // from the definitions.
    const TActiveSettings read = ReadStartSettings(profile, folders);
    EXPECT_EQ(EnvironmentEntries(fresh, 0), EnvironmentEntries(read, 0));
}

} // namespace
} // namespace wk
