#include "platform/x11/StayOnTop.h"

#include "platform/x11/XConnection.h"

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

#include <X11/Xlib.h>

using namespace Qt::StringLiterals;

namespace wk::x11 {

namespace {

constexpr long kRemove = 0;
constexpr long kAdd = 1;
constexpr long kFromApplication = 1;  // the request's source: a normal application

::Display* QtDisplay()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

// Sent on Qt's own connection, so it reaches the window manager after Qt's map request.
void SendState(QWidget& window, bool onTop)
{
    ::Display* d = QtDisplay();
    if (!d || !window.isVisible())
        return;
    const long above = long(XInternAtom(d, "_NET_WM_STATE_ABOVE", False));
    XConnection::SendClientMessage(d, XId(window.winId()), XInternAtom(d, "_NET_WM_STATE", False),
                                   {onTop ? kAdd : kRemove, above, 0, kFromApplication, 0},
                                   XConnection::MessageTo::WindowManager);
}

// Lives as a child of the window; Qt writes _NET_WM_STATE afresh at every show.
class Keeper : public QObject {
public:
    explicit Keeper(QWidget& window) : QObject(&window), window_(window)
    {
        setObjectName(u"wk-stay-on-top"_s);
        window.installEventFilter(this);
    }
    bool onTop = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &window_ && event->type() == QEvent::Show && onTop)
            // The show event comes before Qt maps the window; the state must come after.
            QTimer::singleShot(0, this, [this] { SendState(window_, onTop); });
        return false;
    }

private:
    QWidget& window_;
};

} // namespace

void ApplyStayOnTop(QWidget& window, bool onTop)
{
    if (!window.isWindow())
        return;
    Keeper* keeper = nullptr;
    for (QObject* child : window.children())
        if (child->objectName() == u"wk-stay-on-top"_s)
            keeper = dynamic_cast<Keeper*>(child);
    if (!keeper)
        keeper = new Keeper(window);
    keeper->onTop = onTop;
    SendState(window, onTop);
}

} // namespace wk::x11
