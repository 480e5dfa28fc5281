/*
 * Deletes a user's database file and moves the data folder to the trash, checking path, type and
 * owner before touching either. The folder checks come first and end the run at once; then the
 * database is unlinked for good, and the folder, which holds the settings that name it, goes last.
 * A refused database does not stop the folder from being moved, and the messages gather in the
 * outcome's two lists.
 */
#include "cleaner/Removal.h"

#include "settings/Folders.h"
#include "settings/ProfileFile.h"
#include "settings/SettingKeys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace wk {
namespace {

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

bool HasDotDot(const QString& path)
{
    // Compares whole path parts: /a/../b is caught, while /a..b/c passes.
    return path.split(u'/').contains(u".."_s);
}

// A regular file of this user, looked at without following a link.
bool IsOwnRegularFile(const QString& path)
{
    struct stat st {};
    return ::lstat(Native(path).constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

void RemoveDatabase(const QString& path, RemovalOutcome& outcome)
{
    if (path.isEmpty())
        return;
    if (!QFileInfo(path).isAbsolute() || HasDotDot(path)) {
        outcome.notDone << u"データベース %1：場所が正しくないため削除しません"_s.arg(path);
        return;
    }
    struct stat st {};
    if (::lstat(Native(path).constData(), &st) != 0)
        return;  // already gone
    if (!IsOwnRegularFile(path)) {
        outcome.notDone << u"データベース %1：自分の通常のファイルではないため削除しません"_s.arg(path);
        return;
    }
    // On failure the companions stay too, since they belong to a database that is still there.
    if (::unlink(Native(path).constData()) != 0) {
        outcome.notDone << u"データベース %1：削除できません（%2）"_s.arg(path, QString::fromLocal8Bit(::strerror(errno)));
        return;
    }
    outcome.done << u"データベース %1 を削除しました"_s.arg(path);
    for (const QString& companion : {QString(path + u"-wal"_s), QString(path + u"-shm"_s)}) {
        if (IsOwnRegularFile(companion))
            ::unlink(Native(companion).constData());
    }
}

} // namespace

RemovalOutcome RemoveWakuranData(const QString& appDataFolder, const std::function<bool(const QString&)>& moveToTrash)
{
    RemovalOutcome outcome;
    struct stat home {};
    // stat follows links here, so the data home itself may be a link to a folder; the data folder
    // below may not.
    if (appDataFolder.isEmpty() || !QFileInfo(appDataFolder).isAbsolute() || HasDotDot(appDataFolder)
        || ::stat(Native(appDataFolder).constData(), &home) != 0 || !S_ISDIR(home.st_mode)) {
        outcome.notDone << u"データフォルダの場所がわからないため、何も削除していません"_s;
        return outcome;
    }
    // The folders and the database the program itself would use, by the same rules.
    const Folders folders = Folders::Under(QString(), appDataFolder, QString());
    // With the slash, lstat would follow a link and the symlink check below would miss it.
    const QString dataFolder = folders.DataFolder.chopped(1);  // no trailing '/'
    outcome.dataFolder = dataFolder;

    struct stat folder {};
    const bool folderThere = ::lstat(Native(dataFolder).constData(), &folder) == 0;
    if (folderThere && S_ISLNK(folder.st_mode)) {
        outcome.notDone << u"%1：シンボリックリンクのため、何も削除していません"_s.arg(dataFolder);
        return outcome;
    }
    if (folderThere && (!S_ISDIR(folder.st_mode) || folder.st_uid != ::geteuid())) {
        outcome.notDone << u"%1：自分のフォルダではないため、何も削除していません"_s.arg(dataFolder);
        return outcome;
    }

    // Has to run before the move to the trash, which takes the settings file away with the folder.
    RemoveDatabase(ReadText(ProfileFile(folders.IniPath), SettingKey::DbName, 0, folders), outcome);

    if (!folderThere) {
        // Without the folder there is no settings file either, so DBName could only have
        // named the default database inside it.
        outcome.nothingThere = outcome.done.isEmpty() && outcome.notDone.isEmpty();
        if (!outcome.nothingThere)
            outcome.notDone << u"データフォルダ %1：ありませんでした"_s.arg(dataFolder);
        return outcome;
    }
    // By now the database may already be gone; if the move fails, done still says so and removed
    // stays false.
    if (!moveToTrash(dataFolder)) {
        outcome.notDone << u"%1：ごみ箱へ移動できませんでした"_s.arg(dataFolder);
        return outcome;
    }
    outcome.done << u"データフォルダ %1 をごみ箱へ移しました（ごみ箱から元に戻せます）"_s.arg(dataFolder);
    outcome.removed = true;
    return outcome;
}

} // namespace wk
