/*
 * Moves the settings record between memory and the profile file. One table pairs keys with record
 * fields, and a walk over it, filtered by section kind, serves reading at start, reading for the
 * options dialog and building the entries of a whole environment. The dialog's save list is
 * spelled out by hand instead. The functions for environments only return entries and leave the
 * writing to the caller, while those for the window place and for closing write at once.
 */
#include "settings/ActiveSettings.h"

#include <algorithm>
#include <variant>

namespace wk {
namespace {

using K = SettingKey;
using S = TActiveSettings;

// Which field of the record holds which key, in the order of the table.
struct Field {
    SettingKey key;
    // The alternative held here picks the reader or entry builder. The visitors test bool, then
    // int, and take the rest for QString, so a fourth type needs its own branch: std::get would
    // throw on it.
    std::variant<bool S::*, int S::*, QString S::*> member;
};

// A field missing here is skipped by ReadFields, AddEntries and ReadEnvironmentForEditing. OptName
// stays out because environment 0 has a fixed name; the functions below handle it separately.
constexpr Field kFields[] = {
    {K::StayOnTop, &S::StayOnTop}, {K::AlphaBlend, &S::AlphaBlend}, {K::Hidden, &S::Hidden},
    {K::HiddenTime, &S::HiddenTime}, {K::CrLf, &S::CrLf},           {K::BefWord, &S::BefWord},
    {K::BefWText, &S::BefWText},   {K::BefWLine, &S::BefWLine},     {K::AftWord, &S::AftWord},
    {K::AftWText, &S::AftWText},   {K::AftWLine, &S::AftWLine},     {K::OneLine, &S::OneLine},
    {K::CommaWord, &S::CommaWord}, {K::StrCnv, &S::StrCnv},         {K::ClipSave, &S::ClipSave},
    {K::ClipDel, &S::ClipDel},     {K::Deldate, &S::Deldate},       {K::DelErase, &S::DelErase},
    {K::ClipDelay, &S::ClipDelay},
};

// The fields of one kind: those kept per environment, or those environment 0 alone holds.
template <typename Visit>
void ForEachField(SectionKind kind, Visit visit)
{
    for (const Field& field : kFields) {
        // The kind comes from the key's definition, not from the position in kFields, so rows of
        // both kinds may stand in any order.
        if (Setting(field.key).sectionKind == kind)
            visit(field);
    }
}

void ReadFields(const ProfileFile& profile, int environment, SectionKind kind, TActiveSettings& s)
{
    ForEachField(kind, [&](const Field& f) {
        // The variant holds a pointer to member and get_if returns a pointer to that, hence two
        // stars: one reaches the member pointer, the other applies it to s.
        if (const auto* flag = std::get_if<bool S::*>(&f.member))
            s.**flag = ReadBool(profile, f.key, environment);
        else if (const auto* number = std::get_if<int S::*>(&f.member))
            s.**number = ReadInteger(profile, f.key, environment);
        else
            s.*std::get<QString S::*>(f.member) = ReadText(profile, f.key, environment);
    });
}

void AddEntries(const TActiveSettings& s, int environment, SectionKind kind, QList<ProfileFile::Entry>& entries)
{
    ForEachField(kind, [&](const Field& f) {
        if (const auto* flag = std::get_if<bool S::*>(&f.member))
            entries << BoolEntry(f.key, s.**flag, environment);
        else if (const auto* number = std::get_if<int S::*>(&f.member))
            entries << IntegerEntry(f.key, s.**number, environment);
        else
            entries << TextEntry(f.key, s.*std::get<QString S::*>(f.member), environment);
    });
}

QList<ProfileFile::Entry> PlaceEntries(const QRect& place)
{
    return {IntegerEntry(K::WindowTop, place.top()), IntegerEntry(K::WindowLeft, place.left()),
            IntegerEntry(K::Width, place.width()), IntegerEntry(K::Height, place.height())};
}

} // namespace

void ReadEnvironmentSettings(const ProfileFile& profile, int environment, TActiveSettings& s)
{
    // Global fields are left untouched, so on a switch from environment 0 to 2 they keep the
    // values read from 0.
    ReadFields(profile, environment, SectionKind::PerEnvironment, s);
    s.OptName = EnvironmentName(profile, environment);
    s.ActiveEnvironment = environment;
}

TActiveSettings ReadStartSettings(const ProfileFile& profile, const Folders& folders)
{
    TActiveSettings s;
    ReadEnvironmentSettings(profile, 0, s);
    ReadFields(profile, 0, SectionKind::Global, s);
    s.DbPath = ReadText(profile, K::DbName, 0, folders);
    s.BackupPath = ReadText(profile, K::Bkup, 0, folders);
    // Uses the DbPath set two lines above, so the path has to be read first.
    s.ConnectionString = BuildConnectionString(s.DbPath, ReadText(profile, K::DbPassword));
    return s;
}

QList<ProfileFile::Entry> EnvironmentEntries(const TActiveSettings& s, int environment)
{
    QList<ProfileFile::Entry> entries;
    AddEntries(s, environment, SectionKind::PerEnvironment, entries);
    // For environment 0 the name in the record is ignored and the fixed one written.
    entries << TextEntry(K::OptName, environment == 0 ? kStandardEnvironmentName : s.OptName, environment);
    if (environment == 0)
        AddEntries(s, 0, SectionKind::Global, entries);
    return entries;
}

TActiveSettings ReadEnvironmentForEditing(const ProfileFile& profile, int environment, const TActiveSettings& inEffect)
{
    // Starting from a copy keeps what is not read below: the paths, the connection string,
    // ActiveEnvironment and, for environments other than 0, the global fields.
    TActiveSettings s = inEffect;
    const auto read = [&](SectionKind kind) {
        ForEachField(kind, [&](const Field& f) {
            const SettingDefinition& key = Setting(f.key);
            const QString section = SettingSection(f.key, environment);
            if (const auto* flag = std::get_if<bool S::*>(&f.member)) {
                s.**flag = profile.ReadBool(section, key.name, inEffect.**flag);
            } else if (const auto* number = std::get_if<int S::*>(&f.member)) {
                const int value = profile.ReadInteger(section, key.name, inEffect.**number);
                // The clamp also covers the fallback from inEffect. With a range of 0 to 10, a
                // stored 25 would show as 10.
                s.**number = key.range ? std::clamp(value, key.range->low, key.range->high) : value;
            } else {
                s.*std::get<QString S::*>(f.member) =
                    profile.ReadString(section, key.name, inEffect.*std::get<QString S::*>(f.member));
            }
        });
    };
    read(SectionKind::PerEnvironment);
    if (environment == 0)
        read(SectionKind::Global);
    // Read with an empty fallback rather than through EnvironmentName, whose default text would
    // look like a name the user had entered.
    s.OptName = environment == 0 ? kStandardEnvironmentName
                                 : profile.ReadString(SettingSection(K::OptName, environment), Setting(K::OptName).name, QString());
    return s;
}

QList<ProfileFile::Entry> EnvironmentSaveEntries(const TActiveSettings& s, int n)
{
    // This list does not follow kFields: a new per-environment key must be added here too, or the
    // dialog will not save it. Unlike EnvironmentEntries, it takes OptName from the record even
    // for environment 0.
    QList<ProfileFile::Entry> entries{
        BoolEntry(K::StayOnTop, s.StayOnTop, n),    BoolEntry(K::Hidden, s.Hidden, n),
        IntegerEntry(K::HiddenTime, s.HiddenTime, n), IntegerEntry(K::AlphaBlend, s.AlphaBlend, n),
        BoolEntry(K::CrLf, s.CrLf, n),              BoolEntry(K::BefWord, s.BefWord, n),
        TextEntry(K::BefWText, s.BefWText, n),      BoolEntry(K::BefWLine, s.BefWLine, n),
        BoolEntry(K::AftWord, s.AftWord, n),        TextEntry(K::AftWText, s.AftWText, n),
        BoolEntry(K::AftWLine, s.AftWLine, n),      BoolEntry(K::OneLine, s.OneLine, n),
        BoolEntry(K::CommaWord, s.CommaWord, n),    BoolEntry(K::StrCnv, s.StrCnv, n),
        BoolEntry(K::ClipSave, s.ClipSave, n),      TextEntry(K::OptName, s.OptName, n),
    };
    if (n == 0) {
        entries << BoolEntry(K::ClipDel, s.ClipDel) << IntegerEntry(K::Deldate, s.Deldate)
                << BoolEntry(K::DelErase, s.DelErase) << BoolEntry(K::ClipDelay, s.ClipDelay);
        // An empty path adds no entry, so no blank Bkup is written.
        if (!s.BackupPath.isEmpty())
            entries << TextEntry(K::Bkup, s.BackupPath);
    }
    return entries;
}

bool EnvironmentIsNamed(const ProfileFile& profile, int environment)
{
    // Asks for the key itself, since ReadText would give the default for a missing one and hide
    // the difference.
    return environment == 0 || profile.Find(SettingSection(K::OptName, environment), Setting(K::OptName).name).has_value();
}

QString EnvironmentName(const ProfileFile& profile, int environment)
{
    if (environment == 0)
        return kStandardEnvironmentName;
    return ReadText(profile, K::OptName, environment);
}

QRect ReadWindowPlace(const ProfileFile& profile)
{
    // QRect takes left before top, while PlaceEntries lists top first. Storing width and height
    // rather than right and bottom avoids QRect's off-by-one: left 10 and width 300 give a right()
    // of 309.
    return QRect(ReadInteger(profile, K::WindowLeft), ReadInteger(profile, K::WindowTop), ReadInteger(profile, K::Width),
                 ReadInteger(profile, K::Height));
}

void WriteWindowPlace(const ProfileFile& profile, const QRect& place)
{
    profile.WriteAll(PlaceEntries(place));
}

void WriteClosingSettings(const ProfileFile& profile, const ClosingSettings& state)
{
    QList<ProfileFile::Entry> entries;
    // While the place is remembered, the entries leave out the four place keys, so closing does
    // not replace what WriteWindowPlace stored.
    if (!state.rememberPlace)
        entries = PlaceEntries(state.place);
    entries << BoolEntry(K::WindowPosition, state.rememberPlace) << TextEntry(K::DicPath, state.dicName)
            << TextEntry(K::CatePath, state.cateName) << BoolEntry(K::Reading, state.reading);
    profile.WriteAll(entries);
}

QString BuildConnectionString(const QString& dbPath, const QString& password)
{
    // The first parentheses are needed: without them two string literals would be added, which
    // does not compile. Inside them a literal meets a QString.
    return u"Provider=Microsoft.Jet.OLEDB.4.0" + (u";Data Source=" + dbPath) + u";Jet OLEDB:Database "
         + (u"Password=" + password);
}

} // namespace wk
