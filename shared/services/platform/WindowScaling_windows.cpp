/*
 * Answers whether Windows enlarges a window's picture because the window, or its root, is
 * DPI-unaware on a scaled monitor. The functions needed are looked up at run time, and a missing
 * one gives false. Awareness is tested first; only then is the monitor's DPI read, with the thread
 * switched to per-monitor awareness for the duration of the call.
 */
#include "Platform.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace qel::plugin::platform
{
namespace
{
    // Declared here by value, so that the file builds against system headers older than these interfaces.
    using DpiContext = void*;
    using GetAncestorFn = HWND (WINAPI*) (HWND, UINT);
    using GetWindowDpiAwarenessContextFn = DpiContext (WINAPI*) (HWND);
    using GetAwarenessFromDpiAwarenessContextFn = int (WINAPI*) (DpiContext);
    using SetThreadDpiAwarenessContextFn = DpiContext (WINAPI*) (DpiContext);
    using MonitorFromWindowFn = HMONITOR (WINAPI*) (HWND, DWORD);
    using GetDpiForMonitorFn = HRESULT (WINAPI*) (HMONITOR, int, UINT*, UINT*);

    // DPI_AWARENESS_UNAWARE. An invalid context gives -1, which therefore does not count as
    // unaware.
    constexpr int dpiUnaware = 0;
    constexpr UINT rootAncestor = 2;    // GA_ROOT
    constexpr DWORD nearestMonitor = 2; // MONITOR_DEFAULTTONEAREST
    constexpr int effectiveDpi = 0;     // MDT_EFFECTIVE_DPI
    const auto perMonitorAwareV2 =
        reinterpret_cast<DpiContext> (static_cast<INT_PTR> (-4)); // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
    // The DPI of a monitor at 100 percent; 150 percent gives 144.
    constexpr UINT unscaledDpi = 96;

    struct Libraries
    {
        // Loaded once and kept for the rest of the process.
        HMODULE user32 = LoadLibraryW (L"user32.dll");
        HMODULE shcore = LoadLibraryW (L"shcore.dll");
    };

    // Gives null both for a library that did not load and for a name that it does not export, so
    // the caller needs only one test per function.
    template <typename Function>
    Function lookUp (HMODULE library, const char* name)
    {
        return library == nullptr
                   ? nullptr
                   : reinterpret_cast<Function> (reinterpret_cast<void*> (GetProcAddress (library, name)));
    }
} // namespace

bool windowIsStretchedBySystem (void* nativeWindowHandle)
{
    const auto window = static_cast<HWND> (nativeWindowHandle);
    if (window == nullptr)
        return false;

    static const Libraries libraries;
    const auto getAncestor = lookUp<GetAncestorFn> (libraries.user32, "GetAncestor");
    const auto windowContext =
        lookUp<GetWindowDpiAwarenessContextFn> (libraries.user32, "GetWindowDpiAwarenessContext");
    const auto awarenessOf =
        lookUp<GetAwarenessFromDpiAwarenessContextFn> (libraries.user32, "GetAwarenessFromDpiAwarenessContext");
    const auto setThreadContext =
        lookUp<SetThreadDpiAwarenessContextFn> (libraries.user32, "SetThreadDpiAwarenessContext");
    const auto monitorFromWindow = lookUp<MonitorFromWindowFn> (libraries.user32, "MonitorFromWindow");
    const auto dpiForMonitor = lookUp<GetDpiForMonitorFn> (libraries.shcore, "GetDpiForMonitor");
    if (getAncestor == nullptr || windowContext == nullptr || awarenessOf == nullptr || setThreadContext == nullptr ||
        monitorFromWindow == nullptr || dpiForMonitor == nullptr)
        return false;

    // An aware child can sit inside an unaware top-level window, so the root is asked before the
    // answer is no.
    if (awarenessOf (windowContext (window)) != dpiUnaware)
    {
        const auto root = getAncestor (window, rootAncestor);
        if (root == nullptr || awarenessOf (windowContext (root)) != dpiUnaware)
            return false;
    }

    UINT dpiX = unscaledDpi, dpiY = unscaledDpi;
    // A DPI-unaware thread would be told 96 for every monitor, which would hide the scaling looked
    // for here.
    const auto previous = setThreadContext (perMonitorAwareV2);
    const auto result = dpiForMonitor (monitorFromWindow (window, nearestMonitor), effectiveDpi, &dpiX, &dpiY);
    // Null means that the switch failed and the thread's context is unchanged, so there is nothing
    // to restore.
    if (previous != nullptr)
        setThreadContext (previous);
    // A failed HRESULT is negative. At 125 percent the DPI is 120, which gives true; at 100
    // percent it is 96, which gives false.
    return result >= 0 && dpiX > unscaledDpi;
}
} // namespace qel::plugin::platform
