#pragma once

#include "settings/Folders.h"

namespace wk {

// Copies a template to `target` unless `target` already exists; a copy is readable by
// its owner only. False when nothing was copied (target present, template missing,
// or the copy failed).
bool CopyTemplate(const QString& templatePath, const QString& target);

// Creates the data folder (and the application-data folder above it) when missing and
// copies the settings and environment 0's conversion table from their templates when
// they are missing. A missing template is passed over: the program runs on defaults.
void PrepareDataFolder(const Folders& folders);

// Environment n's conversion table, copied from the template when it is missing.
void EnsureConversionFile(const Folders& folders, int environment);

} // namespace wk
