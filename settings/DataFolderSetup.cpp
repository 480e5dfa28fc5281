#include "settings/DataFolderSetup.h"

#include "core/TextFile.h"
#include "store/DataFolder.h"

#include <QDir>
#include <QFile>

namespace wk {

bool CopyTemplate(const QString& templatePath, const QString& target)
{
    if (QFile::exists(target) || !QFile::copy(templatePath, target))
        return false;
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

void PrepareDataFolder(const Folders& folders)
{
    // A fresh account may not have its XDG data folder yet.
    QDir().mkpath(folders.AppDataFolder);
    MakeDir(folders.DataFolder);
    CopyTemplate(folders.IniTemplate, folders.IniPath);
    EnsureConversionFile(folders, 0);
}

void EnsureConversionFile(const Folders& folders, int environment)
{
    CopyTemplate(folders.CnvTemplate, ConversionFile(folders, environment));
}

int RemoveStaleTemporaryFiles(const Folders& folders)
{
    int removed = RemoveStaleTemporaryFiles(folders.IniPath);
    for (int environment = 0; environment <= 3; ++environment)
        removed += RemoveStaleTemporaryFiles(ConversionFile(folders, environment));
    return removed;
}

} // namespace wk
