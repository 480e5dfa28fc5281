/*
 * Finds the per-user base folders through QStandardPaths and creates single owner-only folders
 * with a direct mkdir call.
 */
#include "store/DataFolder.h"

#include <QFile>
#include <QStandardPaths>

#include <sys/stat.h>

namespace wk {

QString GetSpecialFolder(int csidl)
{
    QString path;
    switch (csidl) {
    case CSIDL_APPDATA:
        path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        break;
    case CSIDL_PERSONAL:
        path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        break;
    default:
        return QString();
    }
    // The size check keeps a bare "/" whole, while "/home/u/" becomes "/home/u"; an empty path
    // passes through.
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

bool MakeDir(const QString& path)
{
    return !path.isEmpty() && ::mkdir(QFile::encodeName(path).constData(), 0700) == 0;
}

} // namespace wk
