#pragma once

#include "settings/Folders.h"
#include "settings/ProfileFile.h"

#include <QRect>
#include <QString>

namespace wk {

// The sections that hold environment n: Window, Config, System for 0, WindowN and so on for 1 to 3.
QString EnvironmentSection(QStringView word, int environment);

inline constexpr int kEnvironmentCount = 4;
inline const QString kStandardEnvironmentName = QStringLiteral("標準");
inline const QString kUnnamedEnvironmentName = QStringLiteral("（未設定）");
inline const QString kDefaultDbPassword = QStringLiteral("rb7-tanmoki");

// The settings in effect. The first block is kept per environment; the second belongs
// to environment 0 alone and stays in force whatever environment is active.
struct TActiveSettings {
    // Window (per environment)
    bool StayOnTop = true;
    int AlphaBlend = 255;
    // Config (per environment)
    bool Hidden = true;
    int HiddenTime = 10;
    bool CrLf = false;
    bool BefWord = false;
    QString BefWText;
    bool BefWLine = true;
    bool AftWord = false;
    QString AftWText;
    bool AftWLine = true;
    bool OneLine = false;  // key "1Line"
    bool CommaWord = false;
    bool StrCnv = false;
    bool ClipSave = false;
    // System (per environment)
    QString OptName = kStandardEnvironmentName;

    // Config and System of environment 0 only
    bool ClipDel = false;
    int Deldate = 10;
    bool DelErase = false;
    bool ClipDelay = false;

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

// Whether environment n (1 to 3) has been named and so may be chosen.
bool EnvironmentIsNamed(const ProfileFile& profile, int environment);
// The name environment n shows: "標準" for 0, its OptName or "（未設定）" for the others.
QString EnvironmentName(const ProfileFile& profile, int environment);

// The main window's remembered outer bounds, frame included (section Window).
QRect ReadWindowPlace(const ProfileFile& profile);
void WriteWindowPlace(const ProfileFile& profile, const QRect& place);
QList<ProfileFile::Entry> WindowPlaceEntries(const QRect& place);

// The database password of the settings file (System / DBPassword).
QString ReadDbPassword(const ProfileFile& profile);
QString BuildConnectionString(const QString& dbPath, const QString& password);

} // namespace wk
