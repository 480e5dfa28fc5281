// A hostile clipboard: the first owner serves a text marked secret by a password manager
// and, as soon as that text has been fetched, hands the clipboard to a second window that
// serves the same text without the mark. A reader that fetched the mark separately would
// take the secret for an ordinary copy. With --silent-mark the owner keeps the clipboard
// but never answers whether its text is secret.
#include "tests/x11/SelectionAnswer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>

namespace {

void Answer(Display* d, const XSelectionRequestEvent& request, const char* bytes, Atom type)
{
    AnswerSelectionRequest(d, request, bytes, bytes ? int(std::strlen(bytes)) : 0, type);
}

} // namespace

int main(int argc, char* argv[])
{
    const bool silentMark = argc > 1 && std::strcmp(argv[1], "--silent-mark") == 0;
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return 1;
    const Window root = DefaultRootWindow(d);
    const Window secretOwner = XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0);
    const Window plainOwner = XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    const Atom hint = XInternAtom(d, "x-kde-passwordManagerHint", False);
    const char* text = "hunter2-switched";
    XSetSelectionOwner(d, clipboard, secretOwner, CurrentTime);
    XSync(d, False);
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        XEvent event;
        XNextEvent(d, &event);
        if (event.type != SelectionRequest)
            continue;
        const XSelectionRequestEvent& request = event.xselectionrequest;
        const bool secret = request.owner == secretOwner;
        if (request.target == utf8) {
            Answer(d, request, text, utf8);
            if (secret && !silentMark)
                XSetSelectionOwner(d, clipboard, plainOwner, CurrentTime);
        } else if (request.target == hint && silentMark) {
            // no answer at all
        } else if (request.target == hint && secret) {
            Answer(d, request, "secret", XA_STRING);
        } else {
            Answer(d, request, nullptr, None);
        }
    }
}
