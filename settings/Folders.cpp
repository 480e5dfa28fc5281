/*
 * Turns three base folders into the full set of paths the program uses. Resolve finds the bases
 * for the running process and passes them to Under, which ends each with a slash before joining
 * names to it. ConversionFile needs a Folders already filled in.
 */
#include "settings/Folders.h"

#include "core/ProgramFiles.h"
#include "store/DataFolder.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace wk {
namespace {

QString WithSlash(QString folder)
{
    folder = folder.trimmed();
    // An empty or blank folder comes out as "/", so paths built on it start at the root.
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

} // namespace

QString RunningProgramFolder()
{
    // Links are resolved first, then the last component is dropped: /opt/wk/bin/prog gives
    // /opt/wk/bin/.
    return WithSlash(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(u'/', 0, -2));
}

Folders Folders::Resolve()
{
    return Under(RunningProgramFolder(), GetSpecialFolder(CSIDL_APPDATA), GetSpecialFolder(CSIDL_PERSONAL));
}

Folders Folders::Under(const QString& programFolder, const QString& appDataFolder,
                       const QString& documentsFolder)
{
    Folders f;
    f.ProgramFolder = WithSlash(programFolder);
    f.AppDataFolder = WithSlash(appDataFolder);
    f.DocumentsFolder = WithSlash(documentsFolder);
    f.DataFolder = f.AppDataFolder + u"Wakuran/";
    f.IniPath = f.DataFolder + u"Wakuran.ini";
    f.DefaultDbPath = f.DataFolder + u"Wakuran.wkd";
    f.DefaultBackupPath = f.DocumentsFolder + u"Wakuran.wkd";
    f.LogPath = f.DataFolder + u"Wakuran.Log";
    // Beside the program or in its share folder; where neither holds it, the place beside
    // the program, which is the one named when the copy fails.
    const auto shipped = [&f](const QString& name) {
        const QString found = FindProgramFile(f.ProgramFolder, name);
        return found.isEmpty() ? f.ProgramFolder + name : found;
    };
    // The lambda reads ProgramFolder through its reference to f, so that field must be set before
    // these calls.
    f.IniTemplate = shipped(u"WKINI.dat"_s);
    f.DbTemplate = shipped(u"WKDB.dat"_s);
    f.CnvTemplate = shipped(u"WKCNV.dat"_s);
    return f;
}

QString ConversionFile(const Folders& folders, int environment)
{
    if (environment == 0)
        return folders.DataFolder + u"Wakuran.cnv";
    // The number is not range-checked: 4 would give Wakuran4.cnv.
    return folders.DataFolder + u"Wakuran" + QString::number(environment) + u".cnv";
}

} // namespace wk
