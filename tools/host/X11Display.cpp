/*
 * Covers the host's direct dealings with the X server: set-up for threads and errors, a probe for
 * a display, and a grab of a component's pixels. The grab opens its own connection, reads a
 * rectangle of the peer's window and converts each pixel through the image's colour masks; smart
 * pointers release the connection and the image on every return path. Other platforms get stubs
 * with the same signatures.
 */
#include "X11Display.h"

#if JUCE_LINUX || JUCE_BSD
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <bit>
#include <memory>

namespace kestrune::host::x11
{
namespace
{
    // Replaces Xlib's default handler, which ends the process. Failed requests then show only in
    // their results, such as a null image.
    int ignoreError (::Display*, ::XErrorEvent*)
    {
        return 0;
    }

    struct DisplayCloser
    {
        void operator() (::Display* display) const { XCloseDisplay (display); }
    };
    using DisplayConnection = std::unique_ptr<::Display, DisplayCloser>;

    struct ImageDestroyer
    {
        void operator() (::XImage* image) const { XDestroyImage (image); }
    };

    /** One colour channel of a true-colour pixel as 0..255. */
    juce::uint8 channelOf (unsigned long pixel, unsigned long mask)
    {
        // A zero mask would make the shift as wide as the type and the maximum zero, a division by
        // zero.
        if (mask == 0)
            return 0;
        const auto shift = std::countr_zero (mask);
        const auto maximum = mask >> shift;
        // With a green mask of 0x07E0 the shift is 5 and the maximum 63, so a field of 32 becomes
        // 32 * 255 / 63 = 129.
        return static_cast<juce::uint8> (((pixel & mask) >> shift) * 255 / maximum);
    }
} // namespace

void prepareXlib()
{
    // Has to run before any other Xlib call in the process.
    XInitThreads();
    XSetErrorHandler (ignoreError);
}

bool displayAvailable()
{
    return DisplayConnection (XOpenDisplay (nullptr)) != nullptr;
}

juce::Image grabFromScreen (juce::Component& component)
{
    auto* peer = component.getPeer();
    if (peer == nullptr)
        return {};

    const auto scale = peer->getPlatformScaleFactor();
    // From component units to window pixels, rounded outwards: at scale 1.5 a width of 101 from 0
    // gives 151.5, hence 152.
    const auto area = (peer->getComponent().getLocalArea (&component, component.getLocalBounds()).toDouble() * scale)
                          .getSmallestIntegerContainer();
    if (area.isEmpty())
        return {};

    DisplayConnection display (XOpenDisplay (nullptr));
    if (display == nullptr)
        return {};

    const auto window = static_cast<::Window> (reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle()));
    XSync (display.get(), False);
    std::unique_ptr<::XImage, ImageDestroyer> pixels (
        XGetImage (display.get(), window, area.getX(), area.getY(), static_cast<unsigned int> (area.getWidth()),
                   static_cast<unsigned int> (area.getHeight()), AllPlanes, ZPixmap));
    // Below 15 bits a pixel is usually a palette index, which channelOf cannot turn into a colour.
    if (pixels == nullptr || pixels->depth < 15)
        return {};

    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
    juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const auto pixel = XGetPixel (pixels.get(), x, y);
            bitmap.setPixelColour (x, y,
                                   juce::Colour (channelOf (pixel, pixels->red_mask),
                                                 channelOf (pixel, pixels->green_mask),
                                                 channelOf (pixel, pixels->blue_mask)));
        }
    return image;
}
} // namespace kestrune::host::x11

#else

namespace kestrune::host::x11
{
void prepareXlib() {}

bool displayAvailable()
{
    return true;
}

juce::Image grabFromScreen (juce::Component&)
{
    return {};
}
} // namespace kestrune::host::x11

#endif
