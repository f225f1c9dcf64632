#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

namespace qel::plugin
{
/** The editor's saved size, the design size that it refers to, and the page's theme. One per processor; it
    outlives every editor and travels with the saved state. Every field is read and written under the lock,
    because the host saves and restores on threads of its own while the editor runs. */
struct FaceState
{
    mutable juce::SpinLock lock;
    int width = 0, height = 0;         // the editor's saved size; 0 while none is saved
    int baseWidth = 0, baseHeight = 0; // the page's design size that the saved size refers to
    juce::String theme;                // a valid theme name, or empty

    /** Adds faceWidth, faceHeight, faceBaseWidth and faceBaseHeight (when a size is saved) and faceTheme. */
    void saveTo (juce::XmlElement& root) const;

    /** Takes the five face attributes off the root; a damaged size or an invalid theme leaves the record as it was. */
    void restoreFrom (juce::XmlElement& root);

    /** The size to open at for the page's design size: the saved size clamped to the scale limits while the design
        is the one it was saved against, else the design scaled by the saved width's ratio; the design size itself
        when nothing is saved. */
    [[nodiscard]] juce::Rectangle<int> restoredSize (int designWidth, int designHeight, double minScale,
                                                     double maxScale) const;

    /** Adds "faceTheme" and "faceDesignSize" for the page to read when it loads, and the native
        "rememberFaceTheme". The record must outlive the browser built from the options. */
    [[nodiscard]] juce::WebBrowserComponent::Options bridge (juce::WebBrowserComponent::Options options);
};
} // namespace qel::plugin
