#pragma once

#include <QtGlobal>

namespace wk::x11 {

// The keysym that makes a client see this character, 0 when there is none.
// Tab, CR and LF give the Tab and Return keys, Backspace and Escape their keys.
quint32 KeysymFor(char32_t ch);

} // namespace wk::x11
