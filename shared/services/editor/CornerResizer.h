#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

namespace qel::plugin::webface
{
/** How far the page lifts its resize corner, in pixels: hosts that draw their own grip over the editor's
    bottom-right corner get 26, every other host 0. */
[[nodiscard]] int resizeCornerInset (juce::PluginHostType::HostType host) noexcept;

/** Resizes the editor from the resize corner that the page draws itself. The design aspect ratio holds only while
    that corner is dragged; a resize from the host's frame respects the size limits alone. */
class CornerResizer
{
public:
    /** The editor's bounds constrainer once the page has reported its design size. */
    class Constrainer : public juce::ComponentBoundsConstrainer
    {
    public:
        bool cornerDrag = false; // set only while one corner-drag resize is placed

        void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                          const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                          bool isStretchingBottom, bool isStretchingRight) override;
    };

    explicit CornerResizer (juce::AudioProcessorEditor& editorToResize)
        : editor (editorToResize)
    {
    }

    /** Adds "cornerResizeStart", "cornerResizeDrag", "cornerResizeEnd" and "cornerResizeInset". */
    [[nodiscard]] juce::WebBrowserComponent::Options bridge (juce::WebBrowserComponent::Options options);

    // The natives, each answering with its result.
    juce::var cornerResizeStart();
    juce::var cornerResizeDrag (const juce::Array<juce::var>& args);
    juce::var cornerResizeEnd();

    Constrainer constrainer;

private:
    juce::AudioProcessorEditor& editor;
    juce::Rectangle<int> start;
    bool dragging = false;
};
} // namespace qel::plugin::webface
