#pragma once

#include <memory>
#include <string>

/** The only place that knows the operating system. Everything here is plain C++ with UTF-8 paths, so that
    each system's file can be compiled and tested without the framework. */
namespace qel::plugin::platform
{
/** The user's roaming application-data folder: the shell's folder for roaming application data on Windows,
    ~/.config on Linux. Empty when it cannot be determined. The folder is not created. */
std::string roamingDataFolder();

/** The user's local application-data folder: the shell's local application-data folder on Windows,
    ~/.local/share on Linux. Empty when it cannot be determined. The folder is not created. */
std::string localDataFolder();

/** True when the system stretches the window to a scaled monitor: the window, or its root window, is
    DPI-unaware and the monitor nearest to the window has an effective DPI above 96. False on systems that do
    not scale windows this way, for a null handle, and when any of the interfaces needed is missing. */
bool windowIsStretchedBySystem (void* nativeWindowHandle);

/** One key that the editor's page did not use, to be handed on to the host. */
struct HostKeyPress
{
    int virtualKey = 0; // the Windows virtual-key code, which the page's key code equals for these keys
    bool down = true;   // a press; false for its release
    bool alt = false;
    bool repeat = false; // an automatic repeat of a held key
};

/** Posts the key, without waiting for it to be handled, to the parent of the given window: the window into
    which the host embedded the editor. Windows posts the key message of that key; Linux sends the X11 key
    event. False when nothing was posted: a null handle, no parent window, a key outside 1..254, a key that
    the system has no key for, or no display connection. */
bool postKeyToHostWindow (void* nativeWindowHandle, const HostKeyPress& key);

/** Keeps a browser environment running, so that every further browser of the module starts quickly.
    Destroying it lets the environment go; a start that completes afterwards keeps nothing. */
class WarmBrowserEnvironment
{
public:
    virtual ~WarmBrowserEnvironment() = default;
};

/** Requests a browser environment on the given user-data folder (UTF-8). Null when the request was refused
    at once (for example when the browser runtime is missing). */
std::unique_ptr<WarmBrowserEnvironment> startWarmBrowserEnvironment (const std::string& userDataFolder);
} // namespace qel::plugin::platform
