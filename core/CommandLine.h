#pragma once

#include <QString>

namespace wk {

// Reads the options every program of ours takes, --help and --version, before any window
// system is touched: those print in the ordinary form and end the process, as does an
// unknown option (with an error). `name` is the command's name, `description` one line.
void HandleCommandLine(int argc, char* argv[], const QString& name, const QString& description);

} // namespace wk
