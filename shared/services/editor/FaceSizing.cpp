#include "FaceSizing.h"

#include <cmath>

namespace qel::plugin::webface
{
namespace
{
    constexpr int smallestSidePixels = 100;
    constexpr int largestSidePixels = 16384; // the largest side that a saved state restores

    int reportedSide (const juce::Array<juce::var>& args, int index)
    {
        const double pixels = index < args.size() ? static_cast<double> (args[index]) : 0.0;
        if (! std::isfinite (pixels))
            return smallestSidePixels;
        return static_cast<int> (juce::jlimit<double> (smallestSidePixels, largestSidePixels, pixels));
    }
} // namespace

juce::Rectangle<int> reportedContentSize (const juce::Array<juce::var>& args)
{
    return {reportedSide (args, 0), reportedSide (args, 1)};
}

void FaceSizing::openAtSavedSize (int defaultWidth, int defaultHeight)
{
    int width = 0, height = 0;
    {
        const juce::SpinLock::ScopedLockType hold (face.lock);
        width = face.width;
        height = face.height;
    }
    if (width < 1)
    {
        width = defaultWidth;
        height = defaultHeight;
    }
    editor.setResizable (false, false);
    editor.setSize (width, height);
}

juce::var FaceSizing::reportContentSize (const juce::Array<juce::var>& args)
{
    const auto reported = reportedContentSize (args);
    if (designWidth <= 0)
    {
        designWidth = reported.getWidth();
        designHeight = reported.getHeight();
        auto& constrainer = resizer.constrainer;
        constrainer.setSizeLimits (
            juce::roundToInt (designWidth * lowestScale), juce::roundToInt (designHeight * lowestScale),
            juce::roundToInt (designWidth * highestScale), juce::roundToInt (designHeight * highestScale));
        constrainer.setFixedAspectRatio (static_cast<double> (designWidth) / designHeight);
        editor.setConstrainer (&constrainer);
        editor.setResizable (true, false);
    }

    const auto size = face.restoredSize (designWidth, designHeight, lowestScale, highestScale);
    editor.setSize (size.getWidth(), size.getHeight());
    return true;
}

juce::WebBrowserComponent::Options FaceSizing::bridge (juce::WebBrowserComponent::Options options)
{
    return std::move (options).withNativeFunction (
        "reportContentSize",
        [this] (const juce::Array<juce::var>& args, juce::WebBrowserComponent::NativeFunctionCompletion done)
        { done (reportContentSize (args)); });
}

void FaceSizing::rememberSize (int browserWidth, int browserHeight)
{
    if (designWidth <= 0 || designHeight <= 0 || browserWidth <= 0 || browserHeight <= 0)
        return;
    const juce::SpinLock::ScopedLockType hold (face.lock);
    face.width = browserWidth;
    face.height = browserHeight;
    face.baseWidth = designWidth;
    face.baseHeight = designHeight;
}
} // namespace qel::plugin::webface
