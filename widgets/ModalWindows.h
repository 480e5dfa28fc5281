#pragma once

namespace wk {

// Ends every open menu and modal dialog as its Cancel would, without the questions a
// dialog may ask on its way out (an unsaved edit is dropped, a Yes/No box answers
// nothing). Their event loops return once control goes back to them. True when anything
// was open.
bool EndModalWindowsAsCancel();

} // namespace wk
