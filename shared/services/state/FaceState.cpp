/*
 * Carries the editor's size and theme between the shared record and the saved state's XML, and
 * works out the size to open at. What saveTo writes, restoreFrom takes back, passing each value
 * through StateDocument's checks before a field changes. restoredSize then works from whatever
 * record stands.
 */
#include "FaceState.h"

#include "StateDocument.h"

namespace qel::plugin
{
void FaceState::saveTo (juce::XmlElement& root) const
{
    const juce::SpinLock::ScopedLockType hold (lock);
    if (width > 0 && baseWidth > 0)
    {
        root.setAttribute ("faceWidth", width);
        root.setAttribute ("faceHeight", height);
        root.setAttribute ("faceBaseWidth", baseWidth);
        root.setAttribute ("faceBaseHeight", baseHeight);
    }
    if (theme.isNotEmpty())
        root.setAttribute ("faceTheme", theme);
}

void FaceState::restoreFrom (juce::XmlElement& root)
{
    const int w = takeIntAttribute (root, "faceWidth");
    const int h = takeIntAttribute (root, "faceHeight");
    const int bw = takeIntAttribute (root, "faceBaseWidth");
    const int bh = takeIntAttribute (root, "faceBaseHeight");

    const bool hadTheme = root.hasAttribute ("faceTheme");
    const auto cleaned = cleanThemeName (root.getStringAttribute ("faceTheme"));
    root.removeAttribute ("faceTheme");

    // Taken only once the attributes are parsed and removed, so the spin lock covers just the
    // assignments.
    const juce::SpinLock::ScopedLockType hold (lock);
    // A missing or refused number arrives as 0, so one bad value discards all four and a size is
    // never paired with another save's base.
    if (w >= 1 && h >= 1 && bw >= 1 && bh >= 1)
    {
        width = w;
        height = h;
        baseWidth = bw;
        baseHeight = bh;
    }
    if (hadTheme && cleaned.isNotEmpty())
        theme = cleaned;
}

juce::Rectangle<int> FaceState::restoredSize (int designWidth, int designHeight, double minScale, double maxScale) const
{
    const juce::SpinLock::ScopedLockType hold (lock);
    if (width <= 0 || baseWidth <= 0 || designWidth <= 0 || designHeight <= 0)
        return {designWidth, designHeight};

    if (baseWidth == designWidth && baseHeight == designHeight)
        return {
            juce::jlimit (juce::roundToInt (designWidth * minScale), juce::roundToInt (designWidth * maxScale), width),
            juce::jlimit (juce::roundToInt (designHeight * minScale), juce::roundToInt (designHeight * maxScale),
                          height)};

    // The page's design changed since the size was saved: keep the chosen scale, take the new design's shape.
    const double scale = juce::jlimit (minScale, maxScale, static_cast<double> (width) / baseWidth);
    // With limits 0.5 to 2, width 1200 saved against 800 gives 1.5, so a 1000 by 500 design opens
    // at 1500 by 750.
    return {juce::roundToInt (designWidth * scale), juce::roundToInt (designHeight * scale)};
}
} // namespace qel::plugin
