// Takes the CLIPBOARD and never answers a request for it, as a hung program would.
#include <X11/Xlib.h>

#include <cstdio>
#include <unistd.h>

int main()
{
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return 1;
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(d, XInternAtom(d, "CLIPBOARD", False), w, CurrentTime);
    XSync(d, False);
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;)
        pause();
}
