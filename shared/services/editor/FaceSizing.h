#pragma once

#include "CornerResizer.h"
#include "shared/services/state/FaceState.h"

namespace qel::plugin::webface
{
/** The page's reported content size in whole CSS pixels: fractions dropped, each side at least 100 (also when missing
    or not a number) and at most the largest side a saved state holds. */
[[nodiscard]] juce::Rectangle<int> reportedContentSize (const juce::Array<juce::var>& args);

/** The editor's side of the face size: it opens at the saved size, learns the design size from the page's first
    "reportContentSize", sets the limits and ratio from it, and stores the size on every resize after that. */
class FaceSizing
{
public:
    // The usual scale limits; a product whose page does not grow that far passes its own.
    static constexpr double minScale = 0.6f; // a float widened to double: limits and restored sizes use this value
    static constexpr double maxScale = 2.0;

    FaceSizing (juce::AudioProcessorEditor& editorToSize, FaceState& faceState, CornerResizer& cornerResizer,
                double minimumScale = minScale, double maximumScale = maxScale)
        : editor (editorToSize)
        , face (faceState)
        , resizer (cornerResizer)
        , lowestScale (minimumScale)
        , highestScale (maximumScale)
    {
    }

    /** The constructor's first step: the saved size, or the product's default design size when none is saved; not
        resizable by the host until the page reports its size, and never with the framework's own corner. */
    void openAtSavedSize (int defaultWidth, int defaultHeight);

    /** "reportContentSize" (width, height): answers true. */
    juce::var reportContentSize (const juce::Array<juce::var>& args);

    /** Adds the native "reportContentSize". */
    [[nodiscard]] juce::WebBrowserComponent::Options bridge (juce::WebBrowserComponent::Options options);

    /** Called by the editor's resized with the browser's new size; remembered once the design size is known. */
    void rememberSize (int browserWidth, int browserHeight);

    int designWidth = 0, designHeight = 0; // set by the first report, kept for the editor's life

private:
    juce::AudioProcessorEditor& editor;
    FaceState& face;
    CornerResizer& resizer;
    const double lowestScale, highestScale;
};
} // namespace qel::plugin::webface
