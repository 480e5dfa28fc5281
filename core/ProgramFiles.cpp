/*
 * Looks for a shipped file in two folders, in order, and builds the message for a failed search
 * from the same list.
 */
#include "core/ProgramFiles.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace wk {

QStringList ProgramFileFolders(const QString& programFolder)
{
    QString beside = programFolder;
    if (!beside.endsWith(u'/'))
        beside += u'/';
    // cleanPath drops any trailing slash, so one is added: "/usr/bin" gives "/usr/bin/" and
    // "/usr/share/wakuran/".
    return {beside, QDir::cleanPath(beside + u"../share/wakuran"_s) + u'/'};
}

QString FindProgramFile(const QString& programFolder, const QString& name)
{
    for (const QString& folder : ProgramFileFolders(programFolder))
        if (QFileInfo(folder + name).isFile())
            return folder + name;
    return QString();
}

QString ProgramFileMissingMessage(const QString& programFolder, const QString& name)
{
    return u"「%1」が見つかりません（探した場所：%2）"_s.arg(name, ProgramFileFolders(programFolder).join(u"、"_s));
}

} // namespace wk
