#pragma once

#include <QString>
#include <QStringList>

namespace wk {

// Where the files the program ships (templates, help, sounds) are looked for: beside the
// program file first (a build tree), then ../share/wakuran from it (an installed copy).
// Each folder ends with '/'.
QStringList ProgramFileFolders(const QString& programFolder);

// The first of those folders that holds `name`, joined with it; empty when none does.
QString FindProgramFile(const QString& programFolder, const QString& name);

// "「name」が見つかりません（探した場所：…）", naming each folder looked in.
QString ProgramFileMissingMessage(const QString& programFolder, const QString& name);

} // namespace wk
