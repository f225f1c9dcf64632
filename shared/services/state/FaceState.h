#pragma once

#include <juce_core/juce_core.h>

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
};
} // namespace qel::plugin
