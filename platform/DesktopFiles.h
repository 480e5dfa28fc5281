#pragma once

#include <QString>

// The desktop services that are the same with any window system.
namespace wk {

// QFile::moveToTrash, which also fails when the trash folder's parent is missing.
bool MoveFolderToTrash(const QString& path);
// A bare name means the file beside the program.
QString BesideProgram(const QString& fileName);
// Starts the first sound player found and returns at once; beeps when there is no file
// or no player.
void PlaySoundFile(const QString& fileName);
bool OpenDocument(const QString& fileName);

} // namespace wk
