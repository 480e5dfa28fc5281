#include "settings/ActiveSettings.h"

namespace wk {
namespace {

// A number outside its range is as unusable as a word: the default holds.
int ReadRanged(const ProfileFile& profile, QStringView section, QStringView key,
               int defaultValue, int low, int high)
{
    const int value = profile.readInteger(section, key, defaultValue);
    return value < low || value > high ? defaultValue : value;
}

} // namespace

QString EnvironmentSection(QStringView word, int environment)
{
    if (environment == 0)
        return word.toString();
    return word.toString() + QString::number(environment);
}

void ReadEnvironmentSettings(const ProfileFile& profile, int environment, TActiveSettings& s)
{
    const QString window = EnvironmentSection(u"Window", environment);
    const QString config = EnvironmentSection(u"Config", environment);
    s.StayOnTop = profile.readBool(window, u"StayOnTop", true);
    s.AlphaBlend = ReadRanged(profile, window, u"AlphaBlend", 255, 0, 255);
    s.Hidden = profile.readBool(config, u"Hidden", true);
    s.HiddenTime = ReadRanged(profile, config, u"HiddenTime", 10, 0, 999);
    s.CrLf = profile.readBool(config, u"CrLf", false);
    s.BefWord = profile.readBool(config, u"BefWord", false);
    s.BefWText = profile.readString(config, u"BefWText", QString());
    s.BefWLine = profile.readBool(config, u"BefWLine", true);
    s.AftWord = profile.readBool(config, u"AftWord", false);
    s.AftWText = profile.readString(config, u"AftWText", QString());
    s.AftWLine = profile.readBool(config, u"AftWLine", true);
    s.OneLine = profile.readBool(config, u"1Line", false);
    s.CommaWord = profile.readBool(config, u"CommaWord", false);
    s.StrCnv = profile.readBool(config, u"StrCnv", false);
    s.ClipSave = profile.readBool(config, u"ClipSave", false);
    s.OptName = EnvironmentName(profile, environment);
    s.ActiveEnvironment = environment;
}

TActiveSettings ReadStartSettings(const ProfileFile& profile, const Folders& folders)
{
    TActiveSettings s;
    ReadEnvironmentSettings(profile, 0, s);
    s.ClipDel = profile.readBool(u"Config", u"ClipDel", false);
    s.Deldate = ReadRanged(profile, u"Config", u"Deldate", 10, 1, 99);
    s.DelErase = profile.readBool(u"Config", u"DelErase", false);
    s.ClipDelay = profile.readBool(u"Config", u"ClipDelay", false);
    s.DbPath = profile.readString(u"System", u"DBName", folders.DefaultDbPath);
    s.BackupPath = profile.readString(u"System", u"Bkup", folders.DefaultBackupPath);
    s.ConnectionString = BuildConnectionString(s.DbPath, ReadDbPassword(profile));
    return s;
}

bool EnvironmentIsNamed(const ProfileFile& profile, int environment)
{
    return environment == 0 || profile.find(EnvironmentSection(u"System", environment), u"OptName").has_value();
}

QString EnvironmentName(const ProfileFile& profile, int environment)
{
    if (environment == 0)
        return kStandardEnvironmentName;
    return profile.readString(EnvironmentSection(u"System", environment), u"OptName", kUnnamedEnvironmentName);
}

QRect ReadWindowPlace(const ProfileFile& profile)
{
    return QRect(profile.readInteger(u"Window", u"WindowLeft", 0), profile.readInteger(u"Window", u"WindowTop", 0),
                 profile.readInteger(u"Window", u"Width", 288), profile.readInteger(u"Window", u"Height", 344));
}

QList<ProfileFile::Entry> WindowPlaceEntries(const QRect& place)
{
    using Entry = ProfileFile::Entry;
    return {Entry::Integer(u"Window", u"WindowTop", place.top()), Entry::Integer(u"Window", u"WindowLeft", place.left()),
            Entry::Integer(u"Window", u"Width", place.width()), Entry::Integer(u"Window", u"Height", place.height())};
}

void WriteWindowPlace(const ProfileFile& profile, const QRect& place)
{
    profile.writeAll(WindowPlaceEntries(place));
}

QString ReadDbPassword(const ProfileFile& profile)
{
    return profile.readString(u"System", u"DBPassword", kDefaultDbPassword);
}

QString BuildConnectionString(const QString& dbPath, const QString& password)
{
    return u"Provider=Microsoft.Jet.OLEDB.4.0" + (u";Data Source=" + dbPath) + u";Jet OLEDB:Database "
         + (u"Password=" + password);
}

} // namespace wk
