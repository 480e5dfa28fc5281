#pragma once

#include <QIcon>

namespace wk {

// The pictures of the toolbar and menus, by their numbers 0 to 11, and the tray's.
QIcon ToolImage(int number);
QIcon TrayImage();

} // namespace wk
