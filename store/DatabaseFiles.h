#pragma once

#include <QString>

#include <functional>

namespace wk {

// The phrase database as a file: copies, restores and moves that never leave a half
// written database behind. Every failure throws wk::Error with a message for the user
// that names the file and the reason.

// Copies the database at dbPath (opened with `password`) to `target`, overwriting it.
// The copy holds every committed change, even while other connections of the program
// keep the database open with changes still in its write-ahead log. The copy is made
// in a temporary file beside `target`, synced and then renamed onto it, so a failure
// leaves an existing `target` as it was and no temporary file.
void BackUpDatabase(const QString& dbPath, const QString& password, const QString& target);

// Throws unless `source` is a phrase database that opens with `password`: a missing
// file, something other than an SQLite database, an SQLite database without the
// phrase tables and a wrong password are each refused with their own message. The
// source is only read; no file is left beside it.
void CheckRestoreSource(const QString& source, const QString& password);

// Replaces the contents of the database at dbPath with those of `source`, after
// CheckRestoreSource. The caller closes its own connections to dbPath first. Either the
// whole of the source is in place afterwards or the database is as it was.
void RestoreDatabase(const QString& source, const QString& dbPath, const QString& password);

// Copies the database at `from` to `to` as BackUpDatabase does (synced to the disk),
// has `recordNewPlace` write down that `to` is the database now, and only then deletes
// `from` with its "-wal" and "-shm" companions: at every moment the place written down
// holds a whole database. When the copy or the record fails, `from` stays, nothing is
// left at `to`, and it throws. When only `from` cannot be deleted, the move stands and
// the reason is returned (empty otherwise). The caller closes its connections first.
QString MoveDatabase(const QString& from, const QString& to, const QString& password,
                     const std::function<void()>& recordNewPlace = {});

// Whether the two paths name the same file: through symbolic links, "." and ".."
// segments and hard links; letter case counts. A path that does not exist yet is
// compared by its folder's real path and its name.
bool SameFile(const QString& a, const QString& b);

} // namespace wk
