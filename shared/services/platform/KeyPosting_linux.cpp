/*
 * Hands a key on to the X11 window in which the given window is embedded. A single connection,
 * built on the first key that passes the checks, loads libX11, looks up the functions and opens a
 * display. Each key then goes through the same path: find the parent window, turn the virtual key
 * into a key symbol and that into a keycode, then send a synthetic event. A step that fails ends
 * the path with false.
 */
#include "KeyMapping.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

namespace qel::plugin::platform
{
namespace
{
    /** The X11 library, loaded when the first key is forwarded (the module does not link it), with its own
        display connection. Used on the message thread only. */
    class X11Connection
    {
    public:
        X11Connection()
        {
            // The library member's initialiser has already run dlopen by the time this body
            // starts.
            if (library == nullptr)
                return;
            openDisplay = lookUp<decltype (&XOpenDisplay)> ("XOpenDisplay");
            closeDisplay = lookUp<decltype (&XCloseDisplay)> ("XCloseDisplay");
            queryTree = lookUp<decltype (&XQueryTree)> ("XQueryTree");
            freeData = lookUp<decltype (&XFree)> ("XFree");
            keycodeOf = lookUp<decltype (&XKeysymToKeycode)> ("XKeysymToKeycode");
            sendEvent = lookUp<decltype (&XSendEvent)> ("XSendEvent");
            flush = lookUp<decltype (&XFlush)> ("XFlush");
            // The display is opened only when every function was found, so a non-null display
            // means that all the pointers can be called. The other methods rely on this and test
            // the display alone.
            if (openDisplay != nullptr && closeDisplay != nullptr && queryTree != nullptr && freeData != nullptr &&
                keycodeOf != nullptr && sendEvent != nullptr && flush != nullptr)
                display = openDisplay (nullptr);
        }

        ~X11Connection()
        {
            // The display goes first, because closeDisplay points into the library that is
            // unloaded next.
            if (display != nullptr)
                closeDisplay (display);
            if (library != nullptr)
                dlclose (library);
        }

        X11Connection (const X11Connection&) = delete;
        X11Connection& operator= (const X11Connection&) = delete;

        bool post (Window window, const HostKeyPress& key)
        {
            if (display == nullptr)
                return false;

            Window root = 0, parent = 0;
            Window* children = nullptr;
            unsigned int childCount = 0;
            // XQueryTree gives 0 on failure. On success it also allocates a list of children,
            // which is not used here but must still be released with XFree.
            if (queryTree (display, window, &root, &parent, &children, &childCount) == 0)
                return false;
            if (children != nullptr)
                freeData (children);
            if (parent == 0 || parent == root)
                return false; // not embedded in a host window

            const auto symbol = x11KeySymbolFor (key.virtualKey);
            // The keycode depends on the server's current keyboard mapping, so a valid symbol can
            // still have none; both cases end as 0.
            const auto keycode = symbol == 0 ? 0 : keycodeOf (display, symbol);
            if (keycode == 0)
                return false;

            XEvent event{};
            auto& keyEvent = event.xkey;
            keyEvent.type = key.down ? KeyPress : KeyRelease;
            keyEvent.display = display;
            keyEvent.window = parent;
            keyEvent.root = root;
            keyEvent.time = CurrentTime;
            keyEvent.state = key.alt ? Mod1Mask : 0;
            keyEvent.keycode = keycode;
            keyEvent.same_screen = True;
            // X11 reports a held key as repeated presses, so a repeat needs no mark of its own.
            const auto sent = sendEvent (display, parent, True, key.down ? KeyPressMask : KeyReleaseMask, &event) != 0;
            // XSendEvent only puts the event in Xlib's output buffer; without the flush it could
            // stay there until a later call.
            flush (display);
            return sent;
        }

    private:
        template <typename Function>
        Function lookUp (const char* name)
        {
            return reinterpret_cast<Function> (dlsym (library, name));
        }

        void* library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        decltype (&XOpenDisplay) openDisplay = nullptr;
        decltype (&XCloseDisplay) closeDisplay = nullptr;
        decltype (&XQueryTree) queryTree = nullptr;
        decltype (&XFree) freeData = nullptr;
        decltype (&XKeysymToKeycode) keycodeOf = nullptr;
        decltype (&XSendEvent) sendEvent = nullptr;
        decltype (&XFlush) flush = nullptr;
        Display* display = nullptr;
    };
} // namespace

bool postKeyToHostWindow (void* nativeWindowHandle, const HostKeyPress& key)
{
    if (nativeWindowHandle == nullptr || ! isForwardableKey (key.virtualKey))
        return false;

    // Built once: if loading or opening fails, every later key gets false without another attempt.
    static X11Connection connection;
    // The handle carries the X11 window number itself and does not point to anything.
    return connection.post (static_cast<Window> (reinterpret_cast<std::uintptr_t> (nativeWindowHandle)), key);
}
} // namespace qel::plugin::platform
