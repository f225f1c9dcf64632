#include "HostWindow.h"

#include <X11/Xlib.h>

namespace kestrune::test
{
void askHostWindowToClose (void* nativeWindow)
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr || nativeWindow == nullptr)
    {
        if (display != nullptr)
            XCloseDisplay (display);
        return;
    }

    // The editor sits in windows of the host's; the close request goes to the outermost one below the root.
    auto top = reinterpret_cast<Window> (nativeWindow);
    for (;;)
    {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, top, &root, &parent, &children, &count) == 0)
            break;
        if (children != nullptr)
            XFree (children);
        if (parent == 0 || parent == root)
            break;
        top = parent;
    }

    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = top;
    event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long> (XInternAtom (display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent (display, top, False, NoEventMask, &event);
    XCloseDisplay (display); // flushes the request
}
} // namespace kestrune::test
