#include "CornerResizer.h"

#include <cmath>
#include <optional>

namespace qel::plugin::webface
{
namespace
{
    // A drag larger than any screen is as good as one the size of the screen, and keeps the sum in range.
    constexpr double largestDragPixels = 65536.0;

    /** The page's drag distance rounded to whole pixels (halves to even); nothing when it is not a number. */
    std::optional<int> dragPixels (const juce::var& value)
    {
        const double pixels = value;
        if (! std::isfinite (pixels))
            return std::nullopt;
        return juce::roundToInt (juce::jlimit (-largestDragPixels, largestDragPixels, pixels));
    }
} // namespace

int resizeCornerInset (juce::PluginHostType::HostType host) noexcept
{
    using Host = juce::PluginHostType::HostType;
    constexpr int hostGripInsetPixels = 26;
    return (host == Host::AppleGarageBand || host == Host::AppleLogic || host == Host::AppleMainStage)
               ? hostGripInsetPixels
               : 0;
}

void CornerResizer::Constrainer::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                                              const juce::Rectangle<int>& limits, bool isStretchingTop,
                                              bool isStretchingLeft, bool isStretchingBottom, bool isStretchingRight)
{
    const double ratio = getFixedAspectRatio();
    if (! cornerDrag)
        setFixedAspectRatio (0.0);
    juce::ComponentBoundsConstrainer::checkBounds (bounds, previousBounds, limits, isStretchingTop, isStretchingLeft,
                                                   isStretchingBottom, isStretchingRight);
    setFixedAspectRatio (juce::jmax (0.0, ratio));
}

juce::var CornerResizer::cornerResizeStart()
{
    if (auto* c = editor.getConstrainer(); c != nullptr && editor.isResizable())
    {
        start = editor.getBounds();
        dragging = true;
        c->resizeStart();
    }
    return true;
}

juce::var CornerResizer::cornerResizeDrag (const juce::Array<juce::var>& args)
{
    if (args.size() < 2)
        return true;
    const auto dx = dragPixels (args[0]);
    const auto dy = dragPixels (args[1]);
    auto* c = editor.getConstrainer();
    if (! dx || ! dy || ! dragging || c == nullptr)
        return true;

    const juce::Rectangle<int> target (start.getX(), start.getY(), start.getWidth() + *dx, start.getHeight() + *dy);
    const bool wasCornerDrag = constrainer.cornerDrag;
    constrainer.cornerDrag = true;
    c->setBoundsForComponent (&editor, target, false, false, true, true);
    constrainer.cornerDrag = wasCornerDrag;
    return true;
}

juce::var CornerResizer::cornerResizeEnd()
{
    if (dragging)
    {
        dragging = false;
        if (auto* c = editor.getConstrainer())
            c->resizeEnd();
    }
    return true;
}

juce::WebBrowserComponent::Options CornerResizer::bridge (juce::WebBrowserComponent::Options options)
{
    using Arguments = const juce::Array<juce::var>&;
    using Completion = juce::WebBrowserComponent::NativeFunctionCompletion;

    return std::move (options)
        .withNativeFunction ("cornerResizeStart", [this] (Arguments, Completion done) { done (cornerResizeStart()); })
        .withNativeFunction ("cornerResizeDrag",
                             [this] (Arguments args, Completion done) { done (cornerResizeDrag (args)); })
        .withNativeFunction ("cornerResizeEnd", [this] (Arguments, Completion done) { done (cornerResizeEnd()); })
        .withNativeFunction ("cornerResizeInset", [] (Arguments, Completion done)
                             { done (resizeCornerInset (juce::PluginHostType().type)); });
}
} // namespace qel::plugin::webface
