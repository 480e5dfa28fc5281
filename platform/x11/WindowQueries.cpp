/*
 * Answers questions about windows of other programs by reading their properties and walking the
 * window tree over the caller's connection. Property reads give no value for a window that has
 * closed, so a window lost halfway ends in an empty string, 0, -1 or false rather than an error.
 * FindClient searches downwards from the root through FindIn, while IsWithin and TopLevelOf climb
 * through the parent that Children reports. Each call asks the server afresh, so two answers in a
 * row may describe different moments.
 */
#include "platform/x11/WindowQueries.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <unistd.h>

namespace wk::x11 {

namespace {

// First item of WM_STATE. The value between these two, 1, is a normal window, so anything above
// kWithdrawnState is a client in use.
constexpr int kWithdrawnState = 0;
constexpr int kIconicState = 3;

std::vector<XId> Children(XConnection& x, XId window, XId* parent = nullptr)
{
    ::Window root = 0;
    ::Window up = 0;
    ::Window* kids = nullptr;
    unsigned int count = 0;
    std::vector<XId> result;
    // For a vanished window `parent` is left untouched, so callers set it to 0 beforehand and read
    // 0 as gone.
    if (!XQueryTree(x.Display(), window, &root, &up, &kids, &count))
        return result;
    result.assign(kids, kids + count);
    if (kids)
        XFree(kids);
    if (parent)
        *parent = up;
    return result;
}

// A missing or malformed WM_STATE gives -1, which keeps it apart from withdrawn (0); both fail a
// test for more than kWithdrawnState.
int WmState(XConnection& x, XId window)
{
    const auto p = x.GetProperty(window, x.Atom("WM_STATE"));
    // Xlib hands over 32-bit items as longs, so one item takes sizeof(long) bytes. The size check
    // is what makes front() valid below.
    if (!p || p->format != 32 || p->bytes.size() < qsizetype(sizeof(long)))
        return -1;
    return static_cast<int>(p->Ids().front());
}

bool HasClassHint(XConnection& x, XId window)
{
    const auto p = x.GetProperty(window, XA_WM_CLASS);
    return p.has_value();
}

// Depth-first search; `depth` is the number of levels still to look at. From the root with 3, a
// bare client is found at depth 3 and one inside a frame at depth 2. Only windows without
// WM_CLASS, such as plain frames, are entered.
XId FindIn(XConnection& x, XId window, const QString& className, const QString& title, int depth)
{
    for (XId child : Children(x, window)) {
        if (HasClassHint(x, child)) {
            // Only a null string matches anything; an empty one that is not null asks for an empty
            // class or title.
            if ((className.isNull() || ClassOf(x, child) == className) && (title.isNull() || TitleOf(x, child) == title))
                return child;
            continue;  // a client's own children are not top-level windows
        }
        if (depth > 1)
            if (const XId found = FindIn(x, child, className, title, depth - 1))
                return found;
    }
    return 0;
}

} // namespace

// Returns the second half of WM_CLASS. For "xterm\0XTerm\0" the first NUL is at 5, the rest from 6
// is "XTerm\0", and cutting at its NUL leaves "XTerm".
QString ClassOf(XConnection& x, XId window)
{
    const auto p = x.GetProperty(window, XA_WM_CLASS);
    if (!p || p->format != 8)
        return QString();
    // "instance\0class\0"
    const qsizetype end = p->bytes.indexOf('\0');
    if (end < 0)
        return QString();
    QByteArray cls = p->bytes.mid(end + 1);
    if (const qsizetype nul = cls.indexOf('\0'); nul >= 0)
        cls.truncate(nul);
    return QString::fromLatin1(cls);
}

QString TitleOf(XConnection& x, XId window)
{
    if (!x.IsOpen() || !window)
        return QString();
    if (const auto p = x.GetProperty(window, x.Atom("_NET_WM_NAME")); p && p->format == 8)
        return QString::fromUtf8(p->bytes);
    // WM_NAME may be STRING, UTF8_STRING or COMPOUND_TEXT (xterm's Japanese titles).
    XTextProperty text{};
    if (!XGetWMName(x.Display(), window, &text) || !text.value)
        return QString();
    QString title;
    char** list = nullptr;
    int count = 0;
    // A positive result counts characters that could not be converted and still comes with a
    // usable list; only negative results are failures and fall back to Latin-1.
    if (Xutf8TextPropertyToTextList(x.Display(), &text, &list, &count) >= Success && list) {
        if (count > 0)
            title = QString::fromUtf8(list[0]);
        XFreeStringList(list);
    } else {
        title = QString::fromLatin1(reinterpret_cast<const char*>(text.value), qsizetype(text.nitems));
    }
    // Xlib allocated the value, and both branches above have copied what they need from it.
    XFree(text.value);
    return title;
}

bool Exists(XConnection& x, XId window)
{
    XWindowAttributes attributes;
    return x.IsOpen() && window && XGetWindowAttributes(x.Display(), window, &attributes);
}

bool IsShownOrMinimized(XConnection& x, XId window)
{
    XWindowAttributes attributes;
    if (!x.IsOpen() || !window || !XGetWindowAttributes(x.Display(), window, &attributes))
        return false;
    // A minimized window is unmapped, just like a hidden one; only WM_STATE tells them apart.
    return attributes.map_state == IsViewable || WmState(x, window) == kIconicState;
}

bool IsDockOrDesktop(XConnection& x, XId window)
{
    const auto p = x.GetProperty(window, x.Atom("_NET_WM_WINDOW_TYPE"));
    if (!p)
        return false;
    const XId dock = x.Atom("_NET_WM_WINDOW_TYPE_DOCK");
    const XId desktop = x.Atom("_NET_WM_WINDOW_TYPE_DESKTOP");
    for (XId type : p->Ids())
        if (type == dock || type == desktop)
            return true;
    return false;
}

qint64 PidOf(XConnection& x, XId window)
{
    const auto p = x.GetProperty(window, x.Atom("_NET_WM_PID"));
    if (!p || p->Ids().empty())
        return -1;
    return static_cast<qint64>(p->Ids().front());
}

qint64 LocalPidOf(XConnection& x, XId window)
{
    const auto machine = x.GetProperty(window, XA_WM_CLIENT_MACHINE);
    if (!machine || machine->format != 8)
        return -1;
    // gethostname may leave a cut-off name without a NUL. It is told one byte less than the array
    // holds, so the last zero stays.
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0)
        return -1;
    QByteArray name = machine->bytes;
    if (const qsizetype nul = name.indexOf('\0'); nul >= 0)
        name.truncate(nul);
    // The names must match exactly: "box" against "box.lan" counts as another machine and gives
    // -1.
    return name == QByteArray(host) ? PidOf(x, window) : -1;
}

bool HasWindowManager(XConnection& x)
{
    const XId check = x.Atom("_NET_SUPPORTING_WM_CHECK");
    const auto onRoot = x.GetProperty(x.Root(), check);
    if (!onRoot || onRoot->Ids().empty())
        return false;
    // A window manager that died leaves the root property behind but not its own window.
    const XId wm = onRoot->Ids().front();
    // The window named on the root must carry the same property pointing to itself. This also
    // rules out an id since reused by some other window.
    const auto onWm = x.GetProperty(wm, check);
    return onWm && !onWm->Ids().empty() && onWm->Ids().front() == wm;
}

XId ActiveWindow(XConnection& x)
{
    if (!x.IsOpen())
        return 0;
    // The focus is consulted only when the property is missing. An empty list or a 0 in it means
    // no window is active and is returned as 0.
    if (const auto p = x.GetProperty(x.Root(), x.Atom("_NET_ACTIVE_WINDOW")); p && p->format == 32) {
        const auto ids = p->Ids();
        return ids.empty() ? 0 : ids.front();
    }
    const XId focus = CurrentFocus(x);
    return focus ? TopLevelOf(x, focus) : 0;
}

XId CurrentFocus(XConnection& x)
{
    if (!x.IsOpen())
        return 0;
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(x.Display(), &focus, &revert);
    if (focus == None || focus == PointerRoot || focus == x.Root())
        return 0;
    return focus;
}

bool FocusIsWithin(XConnection& x, XId window)
{
    return IsWithin(x, CurrentFocus(x), window);
}

// Climbs from `inner` towards the root, one round trip per level and 16 windows at most. An
// `inner` of 0, as CurrentFocus gives for no focus, is within nothing.
bool IsWithin(XConnection& x, XId inner, XId window)
{
    XId w = inner;
    for (int depth = 0; w && depth < 16; ++depth) {
        if (w == window)
            return true;
        XId parent = 0;
        Children(x, w, &parent);
        if (!parent || parent == x.Root())
            return false;
        w = parent;
    }
    return false;
}

XId TopLevelOf(XConnection& x, XId window)
{
    XId w = window;
    for (int depth = 0; w && depth < 16; ++depth) {
        // Tested before climbing further, so that under a window manager the walk stops at the
        // client and not at the frame around it.
        if (WmState(x, w) > kWithdrawnState)
            return w;
        XId parent = 0;
        Children(x, w, &parent);
        if (!parent)
            return 0;  // gone
        if (parent == x.Root())
            return w;
        w = parent;
    }
    return 0;
}

XId FindClient(XConnection& x, const QString& className, const QString& title)
{
    if (!x.IsOpen())
        return 0;
    // Root, window manager frame, client: three levels cover framed and bare clients.
    return FindIn(x, x.Root(), className, title, 3);
}

} // namespace wk::x11
