#pragma once

namespace kestrune::test
{
/** Asks the top-level window that holds the given X window to close, as a window manager's close button would,
    so that the host shuts down in its usual order. Does nothing when there is no display. */
void askHostWindowToClose (void* nativeWindow);
} // namespace kestrune::test
