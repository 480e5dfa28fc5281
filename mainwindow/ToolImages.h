#pragma once

#include <QIcon>

namespace wk {

// The pictures of the toolbar and the menus.
enum class ToolPicture {
    Paste,              // send through the clipboard
    Enter,              // send the Enter key
    Tab,                // send the Tab key
    Maintenance,        // the phrase maintenance dialog
    Help,
    Hide,               // hide to the tray
    Quit,
    OneLineEach,        // a copy is split into one phrase per line
    SeveralLinesAsOne,  // a copy stays one phrase
    SplitAtCommas,      // a copy is split at its commas
    Settings,
    Erase,              // erase the hidden data
};

QIcon ToolImage(ToolPicture picture);
// The program's own picture (desktop/org.wakuran.Wakuran.svg), for the tray and its windows.
QIcon TrayImage();

} // namespace wk
