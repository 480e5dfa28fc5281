#include "platform/x11/Keysyms.h"

namespace wk::x11 {

quint32 KeysymFor(char32_t ch)
{
    switch (ch) {
    case U'\t': return 0xff09;  // XK_Tab
    case U'\r':
    case U'\n': return 0xff0d;  // XK_Return
    case U'\b': return 0xff08;  // XK_BackSpace
    case 0x1b: return 0xff1b;   // XK_Escape
    default: break;
    }
    if (ch < 0x20 || (ch >= 0x7f && ch < 0xa0))
        return 0;  // other controls have no key
    if (ch >= 0xd800 && ch <= 0xdfff)
        return 0;  // a lone surrogate is no character
    if (ch > 0x10ffff)
        return 0;
    if (ch <= 0xff)
        return ch;  // Latin-1 keysyms equal their code points
    return 0x01000000u + ch;
}

} // namespace wk::x11
