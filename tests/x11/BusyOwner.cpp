// A clipboard owner that keeps a reader busy.
//   --storm SECONDS  hands the clipboard between two windows a thousand times a second,
//                    then keeps it, serving "storm end"; prints "calm" when the storm ends
//   --slow MS TEXT   keeps the clipboard and answers each request for its text after MS ms
// Prints "ready" once it owns the clipboard.
#include "tests/x11/SelectionAnswer.h"

#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

void Answer(Display* d, const XSelectionRequestEvent& request, const std::string* text, Atom type)
{
    AnswerSelectionRequest(d, request, text ? text->data() : nullptr, text ? int(text->size()) : 0, type);
}

void Say(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[])
{
    const bool storm = argc > 2 && std::strcmp(argv[1], "--storm") == 0;
    const bool slow = argc > 3 && std::strcmp(argv[1], "--slow") == 0;
    if (!storm && !slow)
        return 2;
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return 1;
    const Window root = DefaultRootWindow(d);
    const Window owners[2] = {XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0),
                              XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0)};
    const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    std::string text = slow ? argv[3] : "storm 0";
    const int delayMs = slow ? std::atoi(argv[2]) : 0;

    auto serve = [&] {
        while (XPending(d) > 0) {
            XEvent event;
            XNextEvent(d, &event);
            if (event.type != SelectionRequest)
                continue;
            const XSelectionRequestEvent& request = event.xselectionrequest;
            if (delayMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            Answer(d, request, request.target == utf8 ? &text : nullptr, utf8);
        }
    };

    XSetSelectionOwner(d, clipboard, owners[0], CurrentTime);
    XSync(d, False);
    Say("ready");
    if (storm) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[2]));
        for (long change = 1; std::chrono::steady_clock::now() < end; ++change) {
            text = "storm " + std::to_string(change);
            XSetSelectionOwner(d, clipboard, owners[change % 2], CurrentTime);
            XFlush(d);
            serve();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        text = "storm end";
        XSetSelectionOwner(d, clipboard, owners[0], CurrentTime);
        XSync(d, False);
        Say("calm");
    }
    for (;;) {
        XEvent event;
        XPeekEvent(d, &event);  // blocks until a request comes
        serve();
    }
}
