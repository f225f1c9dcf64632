#pragma once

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
} // namespace qel::plugin::platform
