#pragma once

#include <QString>

namespace wk {

// The special folders the program asks for, by their traditional numbers.
enum SpecialFolderId : int {
    CSIDL_PERSONAL = 5,  // the documents folder
    CSIDL_APPDATA = 26,  // the per-user application data folder ($XDG_DATA_HOME)
};

// The folder's full path without a trailing slash; empty when there is no such folder.
QString GetSpecialFolder(int csidl);

// Creates exactly this one folder (its parent must exist), readable by its owner only.
// False when it could not be created, also when it already exists.
bool MakeDir(const QString& path);

} // namespace wk
