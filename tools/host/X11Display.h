#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kestrune::host::x11
{
/** Makes Xlib safe for the several threads of a host and its plug-ins, and keeps X protocol errors from ending
    the process: without a window manager to absorb them, a console host dies of the first BadAtom. Call first
    thing in main. Does nothing off Linux. */
void prepareXlib();

/** Whether an X display answers (always true off Linux). */
bool displayAvailable();

/** The component as the X server shows it, with the windows that an embedded editor put inside it; an invalid
    image when the server cannot give it (or off Linux). */
juce::Image grabFromScreen (juce::Component& component);
} // namespace kestrune::host::x11
