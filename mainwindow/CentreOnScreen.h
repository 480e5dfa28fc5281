#pragma once

#include <QScreen>
#include <QWidget>

namespace wk {

// Dialogs stand in the middle of their screen, not over the narrow main window.
inline void CentreOnScreen(QWidget& window)
{
    if (const QScreen* shownOn = window.screen()) {
        QRect frame = window.frameGeometry();
        frame.moveCenter(shownOn->availableGeometry().center());
        window.move(frame.topLeft());
    }
}

} // namespace wk
