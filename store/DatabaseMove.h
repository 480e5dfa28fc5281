#pragma once

#include <QString>

namespace wk {

// A move of the database written down in the settings file at iniPath as it goes: the
// target is recorded (DBMoveTo) before the copy starts, and DBName takes it in the same
// file replacement that clears the record, before the old file is deleted. A start after a
// kill at any step finds the settings naming a whole database, and knows where a copy
// may lie. Throws wk::Error as MoveDatabase does; the returned text is its warning.
QString MoveDatabaseRecorded(const QString& iniPath, const QString& from, const QString& to, const QString& password);

// At start, before the database is opened: a move the settings still record was cut
// short. When the database at dbPath is missing and the move's target holds a whole
// phrase database, that one is used (dbPath changes and DBName names it). The record is
// cleared either way. Returns what the user should be told, or nothing to say.
QString SettleUnfinishedMove(const QString& iniPath, QString& dbPath, const QString& password);

} // namespace wk
