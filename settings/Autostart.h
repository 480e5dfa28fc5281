#pragma once

#include <QString>

namespace wk {

// "Start at login", as freedesktop desktops read it: an entry of ours in
// $XDG_CONFIG_HOME/autostart (normally ~/.config/autostart). The choice lives only there.
QString AutostartEntryPath();

// Whether the entry is there and not switched off (Hidden=true, as some desktops' own
// settings leave it).
bool IsAutostartOn();

// Writes the entry, starting `program` (an absolute path), or removes it. Throws wk::Error
// with a message when the folder or the file cannot be written.
void SetAutostart(bool on, const QString& program);

} // namespace wk
