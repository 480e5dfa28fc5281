/*
 * Turns a setting key and an environment number into reads from, and entries for, a settings file,
 * with defaults, sections and ranges held in one constexpr table. A SettingKey's numeric value is
 * the index of its row, so a lookup is a plain array access, which two static_asserts keep valid.
 * The read functions and entry builders take the key's section from SettingSection and check the
 * row's type through Typed. Sort numbers go another way: their key names are dictionary names, so
 * only the section and the default come from the table.
 */
#include "settings/SettingKeys.h"

#include <array>

namespace wk {
namespace {

constexpr SectionKind Env = SectionKind::PerEnvironment;
constexpr SectionKind Global = SectionKind::Global;

// The default is stored in defaultNumber as 1 or 0, so the bool readers turn it back with != 0.
constexpr SettingDefinition Bool(SettingKey key, SectionKind kind, QStringView section, QStringView name,
                                 bool defaultValue)
{
    return {key, kind, section, name, SettingType::Bool, defaultValue ? 1 : 0, {}, nullptr, std::nullopt};
}

// Without a range the row takes any number the file holds, because ReadInteger checks only when
// range has a value.
constexpr SettingDefinition Integer(SettingKey key, SectionKind kind, QStringView section, QStringView name,
                                    int defaultValue, std::optional<SettingRange> range = std::nullopt)
{
    return {key, kind, section, name, SettingType::Integer, defaultValue, {}, nullptr, range};
}

// defaultPath points to a member of Folders, which lets a constexpr row name a path known only at
// run time. When it is set, DefaultText ignores defaultText.
constexpr SettingDefinition Text(SettingKey key, SectionKind kind, QStringView section, QStringView name,
                                 QStringView defaultValue, QString Folders::*defaultPath = nullptr)
{
    return {key, kind, section, name, SettingType::Text, 0, defaultValue, defaultPath, std::nullopt};
}

using K = SettingKey;

constexpr std::array kSettings = {
    Bool(K::StayOnTop, Env, u"Window", u"StayOnTop", true),
    Integer(K::AlphaBlend, Env, u"Window", u"AlphaBlend", 255, SettingRange{0, 255}),
    // The main window's outer bounds, frame included.
    Integer(K::WindowTop, Global, u"Window", u"WindowTop", 0),
    Integer(K::WindowLeft, Global, u"Window", u"WindowLeft", 0),
    Integer(K::Width, Global, u"Window", u"Width", 288),
    Integer(K::Height, Global, u"Window", u"Height", 344),
    Bool(K::WindowPosition, Global, u"Window", u"WindowPosition", false),

    Bool(K::Hidden, Env, u"Config", u"Hidden", true),
    Integer(K::HiddenTime, Env, u"Config", u"HiddenTime", 10, SettingRange{0, 999}),
    Bool(K::CrLf, Env, u"Config", u"CrLf", false),
    Bool(K::BefWord, Env, u"Config", u"BefWord", false),
    Text(K::BefWText, Env, u"Config", u"BefWText", u""),
    Bool(K::BefWLine, Env, u"Config", u"BefWLine", true),
    Bool(K::AftWord, Env, u"Config", u"AftWord", false),
    Text(K::AftWText, Env, u"Config", u"AftWText", u""),
    Bool(K::AftWLine, Env, u"Config", u"AftWLine", true),
    Bool(K::OneLine, Env, u"Config", u"1Line", false),
    Bool(K::CommaWord, Env, u"Config", u"CommaWord", false),
    Bool(K::StrCnv, Env, u"Config", u"StrCnv", false),
    Bool(K::ClipSave, Env, u"Config", u"ClipSave", false),
    Bool(K::ClipDel, Global, u"Config", u"ClipDel", false),
    Integer(K::Deldate, Global, u"Config", u"Deldate", 10, SettingRange{1, 99}),
    Bool(K::DelErase, Global, u"Config", u"DelErase", false),
    Bool(K::ClipDelay, Global, u"Config", u"ClipDelay", false),
    Bool(K::Reading, Global, u"Config", u"Reading", false),
    // The clipboard dictionary.
    Text(K::DicPath, Global, u"Config", u"DicPath", u"クリップボード"),
    Text(K::CatePath, Global, u"Config", u"CatePath", u""),

    // Environment 0 is always "標準", whatever its System section holds.
    Text(K::OptName, Env, u"System", u"OptName", u"（未設定）"),
    Text(K::DbName, Global, u"System", u"DBName", u"", &Folders::DefaultDbPath),
    // Set only while a move of the database is under way, so a start after a kill knows
    // where a copy may lie.
    Text(K::DbMoveTo, Global, u"System", u"DBMoveTo", u""),
    Text(K::Bkup, Global, u"System", u"Bkup", u"", &Folders::DefaultBackupPath),
    // The password the database template carries; the program never writes it.
    Text(K::DbPassword, Global, u"System", u"DBPassword", u"rb7-tanmoki"),

    // Any number is kept: outside 1 to 10 the phrase list stays in the engine's order.
    Integer(K::SortNo, Global, u"Sort", u"", 5),
};

// Runs at compile time. A row that is moved, doubled or left out in the middle no longer matches
// its index and stops the build; rows missing at the end pass here and are caught by the size
// check.
constexpr bool InKeyOrder()
{
    for (size_t i = 0; i < kSettings.size(); ++i) {
        if (static_cast<size_t>(kSettings[i].key) != i)
            return false;
    }
    return true;
}
static_assert(InKeyOrder(), "the table lists the keys in the order of SettingKey");
// The expected size is counted from SortNo, so SortNo must stay the last enumerator and new keys
// go before it.
static_assert(kSettings.size() == static_cast<size_t>(SettingKey::SortNo) + 1, "every key has its row");

// A word of the table as a string without a copy: the table's literals last as long as
// the program, and the settings file is read key by key.
QString Unowned(QStringView word)
{
    // The result points at the caller's characters instead of owning them, so pass only views of
    // static storage such as the table's literals.
    return QString::fromRawData(word.data(), word.size());
}

const SettingDefinition& Typed(SettingKey key, SettingType type)
{
    const SettingDefinition& setting = Setting(key);
    // The check is gone in release builds, where Q_UNUSED keeps the parameter from raising a
    // warning.
    Q_ASSERT(setting.type == type);
    Q_UNUSED(type);
    return setting;
}

} // namespace

std::span<const SettingDefinition> AllSettings()
{
    return kSettings;
}

const SettingDefinition& Setting(SettingKey key)
{
    // The index is not checked at run time, so the key must be a real enumerator and not a number
    // cast to one.
    return kSettings[static_cast<size_t>(key)];
}

QString EnvironmentSection(QStringView word, int environment)
{
    if (environment == 0)
        return word.toString();
    return word.toString() + QString::number(environment);
}

QString SettingSection(SettingKey key, int environment)
{
    const SettingDefinition& setting = Setting(key);
    // Environment 0 shares its plain section names with the Global keys. Hidden for environment 2
    // is in Config2, while ClipDel is in Config for any environment.
    if (setting.sectionKind == SectionKind::Global || environment == 0)
        return Unowned(setting.section);
    return EnvironmentSection(setting.section, environment);
}

bool DefaultBool(SettingKey key)
{
    return Typed(key, SettingType::Bool).defaultNumber != 0;
}

int DefaultInteger(SettingKey key)
{
    return Typed(key, SettingType::Integer).defaultNumber;
}

QString DefaultText(SettingKey key, const Folders& folders)
{
    const SettingDefinition& setting = Typed(key, SettingType::Text);
    // The member access binds before the .* operator, so this takes the pointer from the row and
    // applies it to folders.
    return setting.defaultPath ? folders.*setting.defaultPath : Unowned(setting.defaultText);
}

bool ReadBool(const ProfileFile& profile, SettingKey key, int environment)
{
    const SettingDefinition& setting = Typed(key, SettingType::Bool);
    return profile.ReadBool(SettingSection(key, environment), setting.name, setting.defaultNumber != 0);
}

int ReadInteger(const ProfileFile& profile, SettingKey key, int environment)
{
    const SettingDefinition& setting = Typed(key, SettingType::Integer);
    const int value = profile.ReadInteger(SettingSection(key, environment), setting.name, setting.defaultNumber);
    // A number outside the range is replaced by the default, not clamped: AlphaBlend -1 reads as
    // 255 and Deldate 0 reads as 10. Both limits themselves are accepted.
    if (setting.range && (value < setting.range->low || value > setting.range->high))
        return setting.defaultNumber;
    return value;
}

QString ReadText(const ProfileFile& profile, SettingKey key, int environment, const Folders& folders)
{
    return profile.ReadString(SettingSection(key, environment), Typed(key, SettingType::Text).name,
                              DefaultText(key, folders));
}

ProfileFile::Entry BoolEntry(SettingKey key, bool value, int environment)
{
    return ProfileFile::Entry::Bool(SettingSection(key, environment), Typed(key, SettingType::Bool).name, value);
}

ProfileFile::Entry IntegerEntry(SettingKey key, int value, int environment)
{
    // The range is not applied here. HiddenTime written as 1000 would read back as 10, so the
    // caller must keep to the range.
    return ProfileFile::Entry::Integer(SettingSection(key, environment), Typed(key, SettingType::Integer).name, value);
}

ProfileFile::Entry TextEntry(SettingKey key, QStringView value, int environment)
{
    return ProfileFile::Entry::Text(SettingSection(key, environment), Typed(key, SettingType::Text).name, value);
}

int ReadSortNo(const ProfileFile& profile, QStringView dicName)
{
    const SettingDefinition& setting = Setting(SettingKey::SortNo);
    // dicName stands in for the row's empty name, which is why ReadInteger above cannot serve
    // here. No range applies: a stored 42 comes back as 42, and StrListQuery then adds no ORDER
    // BY.
    return profile.ReadInteger(setting.section, dicName, setting.defaultNumber);
}

void WriteSortNo(const ProfileFile& profile, QStringView dicName, int sortNo)
{
    profile.WriteInteger(Setting(SettingKey::SortNo).section, dicName, sortNo);
}

} // namespace wk
