#pragma once

#include "settings/Folders.h"

#include <QStringList>

namespace wk {

// Copies a template to `target` unless something (even a dangling link) is already
// there; a copy is readable by its owner only and is never written through a link.
// False when nothing was copied (target present, template missing, or the copy failed).
bool CopyTemplate(const QString& templatePath, const QString& target);

// Makes a data folder of this user private (0700) and checks the program's files in it:
// Wakuran.ini, Wakuran.Log, Wakuran*.cnv and Wakuran.wkd with its journals. Throws
// wk::Error when the folder or one of those files belongs to another user, or a
// symbolic link stands in a file's place. A missing folder is passed over; a FIFO or
// device of this user's is left to the reads and writes, which refuse it.
void SecureDataFolder(const QString& folder);

// Creates the data folder (and the application-data folder above it) when missing,
// secures it as SecureDataFolder does, and copies the settings and environment 0's
// conversion table from their templates when they are missing. A missing template is
// passed over: the program runs on defaults. Throws wk::Error as SecureDataFolder does;
// the caller shows the message.
void PrepareDataFolder(const Folders& folders);

// Environment n's conversion table, copied from the template when it is missing.
void EnsureConversionFile(const Folders& folders, int environment);

// One message per template that was needed (its file in the data folder is missing) but
// could not be found, naming where it was looked for; empty when nothing is amiss.
QStringList MissingTemplateMessages(const Folders& folders);

// Deletes the temporary files that a write of the settings file or of a conversion table
// left in the data folder when the program was killed before its rename
// ("Wakuran.ini.XXXXXX" and the like; see wk::RemoveStaleTemporaryFiles for what counts
// as one), and those a copy of the database left beside the database the settings name,
// the default one, the target of a move under way and the last backup. Call it at start, once this process holds the instance lock, so that no other
// instance is writing them. Returns how many were deleted.
int RemoveStaleTemporaryFiles(const Folders& folders);

} // namespace wk
