#pragma once

#include "settings/Folders.h"
#include "settings/ProfileFile.h"
#include "settings/SettingKeys.h"

#include <QRect>
#include <QString>

namespace wk {

inline const QString kStandardEnvironmentName = QStringLiteral("標準");
// What an environment without a name shows: the default of OptName.
inline const QString kUnnamedEnvironmentName = DefaultText(SettingKey::OptName);
// The password the database template carries: the default of DbPassword.
inline const QString kDefaultDbPassword = DefaultText(SettingKey::DbPassword);

// The settings in effect. The first block is kept per environment; the second belongs
// to environment 0 alone and stays in force whatever environment is active. Each field
// starts at its key's default.
struct TActiveSettings {
    // Window (per environment)
    bool StayOnTop = DefaultBool(SettingKey::StayOnTop);
    int AlphaBlend = DefaultInteger(SettingKey::AlphaBlend);
    // Config (per environment)
    bool Hidden = DefaultBool(SettingKey::Hidden);
    int HiddenTime = DefaultInteger(SettingKey::HiddenTime);
    bool CrLf = DefaultBool(SettingKey::CrLf);
    bool BefWord = DefaultBool(SettingKey::BefWord);
    QString BefWText = DefaultText(SettingKey::BefWText);
    bool BefWLine = DefaultBool(SettingKey::BefWLine);
    bool AftWord = DefaultBool(SettingKey::AftWord);
    QString AftWText = DefaultText(SettingKey::AftWText);
    bool AftWLine = DefaultBool(SettingKey::AftWLine);
    bool OneLine = DefaultBool(SettingKey::OneLine);  // key "1Line"
    bool CommaWord = DefaultBool(SettingKey::CommaWord);
    bool StrCnv = DefaultBool(SettingKey::StrCnv);
    bool ClipSave = DefaultBool(SettingKey::ClipSave);
    // System (per environment)
    QString OptName = kStandardEnvironmentName;

    // Config and System of environment 0 only
    bool ClipDel = DefaultBool(SettingKey::ClipDel);
    int Deldate = DefaultInteger(SettingKey::Deldate);
    bool DelErase = DefaultBool(SettingKey::DelErase);
    bool ClipDelay = DefaultBool(SettingKey::ClipDelay);

    int ActiveEnvironment = 0;
    QString DbPath;
    QString BackupPath;
    QString ConnectionString;
};

// Fills the per-environment fields from environment n's sections, each missing or
// unusable key giving its default, and makes n the active environment.
void ReadEnvironmentSettings(const ProfileFile& profile, int environment, TActiveSettings& settings);

// The settings at start: environment 0, every field.
TActiveSettings ReadStartSettings(const ProfileFile& profile, const Folders& folders);

// The writes that store the record as environment n: its per-environment fields and its
// name ("標準" for 0), and for environment 0 also the fields that environment alone holds.
// DbPath and BackupPath are not among them: they change only when the data moves.
QList<ProfileFile::Entry> EnvironmentEntries(const TActiveSettings& settings, int environment);

// Environment n as the options dialog shows it: each key read from n's sections, a missing
// or unreadable key giving the value in effect, a number outside its range its nearest end.
// The keys environment 0 alone holds are read for n = 0 only; other environments show the
// values in effect. OptName is empty when n has none (and "標準" for 0).
TActiveSettings ReadEnvironmentForEditing(const ProfileFile& profile, int environment, const TActiveSettings& inEffect);
// What the options dialog writes when it saves environment n, in its order: the
// per-environment keys and the name, then for n = 0 the keys of environment 0 alone and,
// when BackupPath is set, Bkup. DBName is not among them: it changes only when the data moves.
QList<ProfileFile::Entry> EnvironmentSaveEntries(const TActiveSettings& edited, int environment);

// Whether environment n (1 to 3) has been named and so may be chosen.
bool EnvironmentIsNamed(const ProfileFile& profile, int environment);
// The name environment n shows: "標準" for 0, its OptName or "（未設定）" for the others.
QString EnvironmentName(const ProfileFile& profile, int environment);

// The main window's remembered outer bounds, frame included (section Window).
QRect ReadWindowPlace(const ProfileFile& profile);
// Stores the place at once, as when the user asks for it to be remembered.
void WriteWindowPlace(const ProfileFile& profile, const QRect& place);

// What the main window leaves in the settings file when it closes.
struct ClosingSettings {
    QRect place;
    bool rememberPlace = false;
    QString dicName;
    QString cateName;
    bool reading = false;
};
// In one replacement of the file, so that a kill halfway leaves no mix of old and new
// keys. The place is written only while it is not being remembered.
void WriteClosingSettings(const ProfileFile& profile, const ClosingSettings& state);

QString BuildConnectionString(const QString& dbPath, const QString& password);

} // namespace wk
