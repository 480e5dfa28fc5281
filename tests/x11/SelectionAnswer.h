#pragma once
// How the test clipboard owners answer a request: with the bytes in the requestor's
// property, or refused when there are none.
#include <X11/Xlib.h>

inline void AnswerSelectionRequest(Display* d, const XSelectionRequestEvent& request, const char* bytes, int size,
                                   Atom type)
{
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    reply.xselection.property = None;
    if (bytes) {
        const Atom property = request.property != None ? request.property : request.target;
        XChangeProperty(d, request.requestor, property, type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(bytes), size);
        reply.xselection.property = property;
    }
    XSendEvent(d, request.requestor, False, NoEventMask, &reply);
    XFlush(d);
}
