#pragma once

#include <QString>

namespace wk {

// Where the program's files lie. Every folder ends with '/', and every path is built
// by plain concatenation, as users see them in the settings file.
struct Folders {
    QString ProgramFolder;     // the program file's folder; the shipped files are here or in ../share/wakuran
    QString AppDataFolder;     // $XDG_DATA_HOME/
    QString DocumentsFolder;   // the XDG documents folder/
    QString DataFolder;        // AppDataFolder + "Wakuran/"
    QString IniPath;           // the settings file
    QString DefaultDbPath;     // the database unless the settings name another
    QString DefaultBackupPath; // the backup unless the settings name another
    QString LogPath;           // the activity log
    QString IniTemplate;
    QString DbTemplate;
    QString CnvTemplate;

    // The folders of this user and of the running program.
    static Folders Resolve();
    // The same layout under the folders given (each with or without a trailing '/').
    static Folders Under(const QString& programFolder, const QString& appDataFolder,
                         const QString& documentsFolder);
};

// The folder of the running program file, with a trailing '/'.
QString RunningProgramFolder();

// The conversion table of environment n: Wakuran.cnv for 0, WakuranN.cnv for 1 to 3.
QString ConversionFile(const Folders& folders, int environment);

} // namespace wk
