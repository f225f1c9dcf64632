#include "Platform.h"

namespace qel::plugin::platform
{
bool windowIsStretchedBySystem (void*)
{
    return false; // X11 and Wayland do not stretch unaware windows behind the plug-in's back
}
} // namespace qel::plugin::platform
