#pragma once

#include "settings/Folders.h"
#include "settings/ProfileFile.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <span>

namespace wk {

// Every key of the settings file. The program reads and writes the file only through
// these, so the section, the spelling, the default and the range of a key stand in one
// place (SettingKeys.cpp), for the main window and the options dialog alike.
enum class SettingKey {
    // Window
    StayOnTop,
    AlphaBlend,
    WindowTop,
    WindowLeft,
    Width,
    Height,
    WindowPosition,
    // Config
    Hidden,
    HiddenTime,
    CrLf,
    BefWord,
    BefWText,
    BefWLine,
    AftWord,
    AftWText,
    AftWLine,
    OneLine,  // "1Line"
    CommaWord,
    StrCnv,
    ClipSave,
    ClipDel,
    Deldate,
    DelErase,
    ClipDelay,
    Reading,
    DicPath,
    CatePath,
    // System
    OptName,
    DbName,
    DbMoveTo,
    Bkup,
    DbPassword,
    // Sort: one key per dictionary, named as the dictionary
    SortNo,
};

inline constexpr int kEnvironmentCount = 4;

// PerEnvironment: each environment has the key in its own sections (Window2 for
// environment 2, say). Global: the key stands once, in environment 0's sections or its
// own, whatever environment is active.
enum class SectionKind { PerEnvironment, Global };
enum class SettingType { Bool, Integer, Text };

// A number outside its range reads as the default.
struct SettingRange {
    int low;
    int high;
};

struct SettingDefinition {
    SettingKey key;
    SectionKind sectionKind;
    QStringView section;  // the section's word; environments 1 to 3 add their digit
    QStringView name;     // as the file spells it; empty for SortNo, whose keys are dictionary names
    SettingType type;
    int defaultNumber;    // Bool (0 or 1) and Integer
    QStringView defaultText;
    // A Text whose default is a path of this user's folders rather than defaultText.
    QString Folders::*defaultPath;
    std::optional<SettingRange> range;
};

// The whole table, in the order of SettingKey.
std::span<const SettingDefinition> AllSettings();
const SettingDefinition& Setting(SettingKey key);

// The section that holds the key for environment n: Window, Config, System for 0,
// Window2 and so on for the others; a Global key's section whatever n is.
QString SettingSection(SettingKey key, int environment = 0);
// The sections of environment n for a word: the word for 0, the word and n's digit else.
QString EnvironmentSection(QStringView word, int environment);

bool DefaultBool(SettingKey key);
int DefaultInteger(SettingKey key);
// The default of a Text key; for DbName and Bkup, the path in `folders`.
QString DefaultText(SettingKey key, const Folders& folders = {});

// A missing key or an unusable value (a word where a number belongs, a number outside
// the range) gives the key's default.
bool ReadBool(const ProfileFile& profile, SettingKey key, int environment = 0);
int ReadInteger(const ProfileFile& profile, SettingKey key, int environment = 0);
QString ReadText(const ProfileFile& profile, SettingKey key, int environment = 0, const Folders& folders = {});

// One write of a batch (ProfileFile::WriteAll), in the key's own section for environment n.
ProfileFile::Entry BoolEntry(SettingKey key, bool value, int environment = 0);
ProfileFile::Entry IntegerEntry(SettingKey key, int value, int environment = 0);
ProfileFile::Entry TextEntry(SettingKey key, QStringView value, int environment = 0);

// The sort order stored for a dictionary (section Sort, the name as the key). A name that
// cannot be a key (ProfileFile::IsWritableKey) reads as the default; the caller keeps
// such a dictionary's order elsewhere instead of writing it.
int ReadSortNo(const ProfileFile& profile, QStringView dicName);
void WriteSortNo(const ProfileFile& profile, QStringView dicName, int sortNo);

} // namespace wk
