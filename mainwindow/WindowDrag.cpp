/*
 * Moves a window by left-button drags on its handle widgets. One event filter, owned by the
 * window, serves every handle: a press stores the grip, moves apply it, and the release ends the
 * drag.
 */
#include "mainwindow/WindowDrag.h"

#include <QMouseEvent>
#include <QWidget>

namespace wk {

WindowDrag::WindowDrag(QWidget& window, std::initializer_list<QWidget*> handles) : QObject(&window), window_(window)
{
    for (QWidget* handle : handles)
        handle->installEventFilter(this);
}

bool WindowDrag::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        // Window at (100, 50), pressed at (130, 60): the grip is (-30, -10), so a pointer at (200,
        // 100) puts the window at (170, 90).
        grip_ = window_.pos() - mouse->globalPosition().toPoint();
        dragging_ = true;
        return true;
    }
    case QEvent::MouseMove:
        if (dragging_) {
            window_.move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint() + grip_);
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (dragging_ && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            dragging_ = false;
            return true;
        }
        break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace wk
