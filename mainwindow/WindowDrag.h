#pragma once

#include <QObject>
#include <QPoint>

#include <initializer_list>

class QWidget;

namespace wk {

// Moves a window that has no frame to be moved by: a left-button drag on any of the
// handles (the bare parts of its bars) moves the whole window.
class WindowDrag final : public QObject {
public:
    WindowDrag(QWidget& window, std::initializer_list<QWidget*> handles);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& window_;
    QPoint grip_;  // where the window's corner lies from the pointer
    bool dragging_ = false;
};

} // namespace wk
