#pragma once

#include "WebEditor.h"

#include <utility>

namespace qel::plugin::webface
{
/** The editor of a product whose page is served by a feed of its own: the feed adds the header tools and the
    natives, writes the knob texts and sends the readings on every tick. The feed is made from the arguments after
    the settings; the page opens once it exists and goes before it.

    A Feed has addHeaderTools (Options), addNatives (Options), knobText (parameter identifier) and
    tick (emit, showing). */
template <typename Feed>
class FeedWebEditor : public WebEditor
{
public:
    ~FeedWebEditor() override
    {
        // The page goes before the feed, whose header tools then switch the processor's captures off.
        closePage();
    }

    [[nodiscard]] juce::String formatKnobValue (const juce::String& parameterId) const override
    {
        return feed.knobText (parameterId);
    }

protected:
    template <typename... FeedArguments>
    FeedWebEditor (ProcessorBase& productProcessor, WebEditorSettings settings, FeedArguments&&... feedArguments)
        : WebEditor (productProcessor, std::move (settings))
        , feed (std::forward<FeedArguments> (feedArguments)...)
    {
        openPage();
    }

    Feed feed;

private:
    Options addHeaderTools (Options options) override { return feed.addHeaderTools (std::move (options)); }
    Options addNatives (Options options) override { return withKnobTexts (feed.addNatives (std::move (options))); }

    void tick (bool showing) override
    {
        feed.tick ([this] (const juce::Identifier& event, const juce::var& payload) { emit (event, payload); },
                   showing);
    }
};
} // namespace qel::plugin::webface
