/*
 * Moves the database so that an interrupted move is noticed at the next start.
 * MoveDatabaseRecorded writes the target into the settings, then MoveDatabase copies the file and
 * switches the settings over through the callback. SettleUnfinishedMove reads the same entry, and
 * an empty one means there is nothing to settle.
 */
#include "store/DatabaseMove.h"

#include "core/Error.h"
#include "settings/ProfileFile.h"
#include "settings/SettingKeys.h"
#include "store/DatabaseFiles.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace wk {

QString MoveDatabaseRecorded(const QString& iniPath, const QString& from, const QString& to, const QString& password)
{
    const ProfileFile ini(iniPath);
    try {
        ini.WriteAll({TextEntry(SettingKey::DbMoveTo, to)});
    } catch (const Error& e) {
        throw Error(u"データベースを %1 へ移動できません: %2"_s.arg(to, e.Message()));
    }
    try {
        return MoveDatabase(from, to, password, [&] {
            ini.WriteAll({TextEntry(SettingKey::DbName, to), TextEntry(SettingKey::DbMoveTo, u"")});
        });
    } catch (const Error&) {
        // Nothing is left at the target to find; a record that stays is cleared at start.
        try {
            ini.WriteAll({TextEntry(SettingKey::DbMoveTo, u"")});
        } catch (const Error&) {
        }
        // The inner handler has ended here, so this rethrows the failure of the move itself, not
        // one from clearing the record.
        throw;
    }
}

QString SettleUnfinishedMove(const QString& iniPath, QString& dbPath, const QString& password)
{
    const ProfileFile ini(iniPath);
    const QString target = ReadText(ini, SettingKey::DbMoveTo);
    if (target.isEmpty())
        return QString();
    // A file still at dbPath wins over the target: the old file is deleted only once the settings
    // name the new one.
    if (!QFileInfo::exists(dbPath)) {
        bool whole = true;
        try {
            CheckRestoreSource(target, password);
        } catch (const Error&) {
            whole = false;
        }
        if (whole) {
            // Written before dbPath changes, so a failed write leaves the caller's path as it was.
            ini.WriteAll({TextEntry(SettingKey::DbName, target), TextEntry(SettingKey::DbMoveTo, u"")});
            const QString missing = dbPath;
            dbPath = target;
            return u"データベース %1 が見つからないため、移動先の %2 にあるデータベースを使用します。"_s.arg(missing, target);
        }
        ini.WriteAll({TextEntry(SettingKey::DbMoveTo, u"")});
        return QString();
    }
    ini.WriteAll({TextEntry(SettingKey::DbMoveTo, u"")});
    return u"前回のデータベースの %1 への移動は完了しませんでした。データベースは %2 にあるものを引き続き使用します。"_s
        .arg(target, dbPath);
}

} // namespace wk
