#pragma once

#include <QEvent>
#include <QObject>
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

// Centres `window` each time the program shows it (not when the window system re-shows
// it), for dialogs that need nothing else at that moment.
inline void CentreEachShow(QWidget& window)
{
    struct Centring final : QObject {
        using QObject::QObject;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Show && !event->spontaneous())
                CentreOnScreen(*static_cast<QWidget*>(watched));
            return false;
        }
    };
    window.installEventFilter(new Centring(&window));
}

} // namespace wk
