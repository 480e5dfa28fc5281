#pragma once

#include "platform/DesktopWindows.h"

#include <QByteArray>

namespace wk::test {

// A drop-down list (a combo box's list) or menu that some program shows at the moment, 0
// while none is shown: the visible effect of a click that drops one down.
WindowId ShownPopup(const QByteArray& display = QByteArray());

} // namespace wk::test
