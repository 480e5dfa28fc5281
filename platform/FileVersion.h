#pragma once

#include "platform/DesktopFiles.h"

namespace wk {

// The version record that the build embeds in every program linking the desktop layer
// (ELF section .wk_version, text "a.b.c.d"); nothing when the file carries none.
std::optional<FileVersion> ReadFileVersion(const QString& programPath);

} // namespace wk
