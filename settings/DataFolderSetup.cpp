#include "settings/DataFolderSetup.h"

#include "core/Error.h"
#include "core/ProgramFiles.h"
#include "core/TextFile.h"
#include "settings/ProfileFile.h"
#include "settings/SettingKeys.h"
#include "store/DataFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QScopeGuard>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wk {
namespace {

// The names the program itself keeps in its data folder, with the database's journals.
bool IsProgramFile(const QString& name)
{
    return name == u"Wakuran.ini" || name == u"Wakuran.Log" || name.startsWith(u"Wakuran.wkd")
        || (name.startsWith(u"Wakuran") && name.endsWith(u".cnv"));
}

// Refuses whatever another user could have planted among the program's files.
void CheckProgramFiles(int folderFd, const QString& folder)
{
    const int listFd = ::dup(folderFd);
    if (listFd < 0)
        return;
    DIR* list = ::fdopendir(listFd);
    if (!list) {
        ::close(listFd);
        return;
    }
    const auto closeList = qScopeGuard([list] { ::closedir(list); });
    while (const dirent* entry = ::readdir(list)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (!IsProgramFile(name))
            continue;
        struct stat st {};
        if (::fstatat(folderFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        // A FIFO or device of the user's own is left to the reads, which refuse it one
        // by one, so the program still starts on its defaults.
        if (S_ISLNK(st.st_mode))
            throw Error(SymbolicLinkMessage(folder + name));
        if (st.st_uid != ::geteuid())
            throw Error(OtherOwnerMessage(folder + name));
    }
}

} // namespace

bool CopyTemplate(const QString& templatePath, const QString& target)
{
    const QByteArray name = QFile::encodeName(target);
    // A dangling link counts as present too: nothing is ever written through one.
    struct stat st {};
    if (::lstat(name.constData(), &st) == 0 || errno != ENOENT)
        return false;
    const std::optional<QByteArray> bytes = ReadWholeFile(templatePath);
    if (!bytes)
        return false;
    // Exclusive: never through a link, never over a file that turned up meanwhile.
    FileDescriptor fd(::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.Get() < 0)
        return false;
    const bool written = WriteAll(fd.Get(), *bytes);
    if (!fd.Close() || !written) {
        ::unlink(name.constData());
        return false;
    }
    return true;
}

void SecureDataFolder(const QString& folder)
{
    const QByteArray name = QFile::encodeName(folder);
    const FileDescriptor fd(::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() < 0) {
        if (errno == ENOTDIR)
            throw Error(QStringLiteral("%1 はフォルダーではありません").arg(folder));
        return;  // missing or unreadable: the first file the program writes reports it
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0)
        throw Error(QStringLiteral("%1 を調べられません").arg(folder));
    if (st.st_uid != ::geteuid())
        throw Error(OtherOwnerMessage(folder));
    // Others must not plant files or links among the program's own.
    if ((st.st_mode & 07777) != 0700 && ::fchmod(fd.Get(), 0700) != 0)
        throw Error(QStringLiteral("%1 を本人専用にできません").arg(folder));
    CheckProgramFiles(fd.Get(), folder);
}

void PrepareDataFolder(const Folders& folders)
{
    // A fresh account may not have its XDG data folder yet.
    QDir().mkpath(folders.AppDataFolder);
    MakeDir(folders.DataFolder);
    SecureDataFolder(folders.DataFolder);
    CopyTemplate(folders.IniTemplate, folders.IniPath);
    EnsureConversionFile(folders, 0);
}

void EnsureConversionFile(const Folders& folders, int environment)
{
    CopyTemplate(folders.CnvTemplate, ConversionFile(folders, environment));
}

QStringList MissingTemplateMessages(const Folders& folders)
{
    QStringList messages;
    const std::pair<QString, QString> needed[] = {{folders.IniTemplate, folders.IniPath},
                                                  {folders.CnvTemplate, ConversionFile(folders, 0)}};
    for (const auto& [templatePath, target] : needed)
        if (!QFileInfo::exists(target) && !QFileInfo(templatePath).isFile())
            messages << ProgramFileMissingMessage(folders.ProgramFolder, QFileInfo(templatePath).fileName());
    return messages;
}

int RemoveStaleTemporaryFiles(const Folders& folders)
{
    int removed = RemoveStaleTemporaryFiles(folders.IniPath);
    for (int environment = 0; environment <= 3; ++environment)
        removed += RemoveStaleTemporaryFiles(ConversionFile(folders, environment));
    // A copy of the database cut short (a move or a backup) lies beside its target, which
    // may be outside the data folder; a move under way is recorded before its copy starts.
    // Settings that cannot be read are reported later.
    QStringList databases{folders.DefaultDbPath};
    try {
        const ProfileFile profile(folders.IniPath);
        for (const SettingKey key : {SettingKey::DbName, SettingKey::DbMoveTo, SettingKey::Bkup})
            databases << ReadText(profile, key, 0, folders);
    } catch (const Error&) {
    }
    databases.removeDuplicates();
    for (const QString& database : std::as_const(databases))
        if (!database.isEmpty())
            removed += RemoveStaleTemporaryFiles(WriteTarget(database));
    return removed;
}

} // namespace wk
