/*
 * Posts a key to the parent of the given window as a Windows key message, with the scan code
 * looked up from the virtual key and packed into the flags by keyMessageFor.
 */
#include "KeyMapping.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace qel::plugin::platform
{
bool postKeyToHostWindow (void* nativeWindowHandle, const HostKeyPress& key)
{
    const auto window = static_cast<HWND> (nativeWindowHandle);
    if (window == nullptr || ! isForwardableKey (key.virtualKey))
        return false;

    const auto target = GetParent (window);
    if (target == nullptr)
        return false;

    // Gives 0 for a key without a scan code; the message is posted all the same.
    const auto scanCode = MapVirtualKeyW (static_cast<UINT> (key.virtualKey), MAPVK_VK_TO_VSC);
    const auto message = keyMessageFor (key, scanCode);
    // Posted, never sent: the page's key handling must not wait for the host.
    return PostMessageW (target, message.message, static_cast<WPARAM> (message.virtualKey),
                         static_cast<LPARAM> (message.flags)) != 0;
}
} // namespace qel::plugin::platform
