#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace wk {

// What one run of the removal did, for an honest message.
struct RemovalOutcome {
    bool removed = false;      // the data folder is in the trash
    bool nothingThere = false; // there was no data folder, so nothing to remove
    QString dataFolder;        // the folder looked at, once the data home was usable
    QStringList done;          // what was removed, and where it went
    QStringList notDone;       // what was left, and why
};

// Removes a user's Wakuran data: the database file the settings name (DBName), with its
// -wal and -shm companions, and the data folder `appDataFolder` + "Wakuran", which goes to
// the trash through `moveToTrash` (never destroyed outright).
//
// Nothing outside that folder is touched except the database file, and that only when it
// is a regular file of this user named by an absolute path without "..": a directory, a
// link, another user's file or any other kind of file stays. Without a usable data home
// (empty, relative, not a folder), nothing at all is removed. A data folder that is a link
// or not this user's is left alone, and so is the database file it names.
RemovalOutcome RemoveWakuranData(const QString& appDataFolder, const std::function<bool(const QString&)>& moveToTrash);

} // namespace wk
