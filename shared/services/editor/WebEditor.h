#pragma once

#include "CornerResizer.h"
#include "FaceSizing.h"
#include "PageResources.h"
#include "ParameterRelays.h"
#include "SinglePageBrowser.h"
#include "shared/services/presets/PresetBridge.h"
#include "shared/services/processor/ProcessorBase.h"
#include "shared/services/updates/ServiceFeed.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

namespace qel::plugin::webface
{
/** What one product's editor is made of besides the shared services. */
struct WebEditorSettings
{
    int defaultWidth = 206, defaultHeight = 624; // the size to open at while none is saved
    double minScale = 0.6f, maxScale = 2.0;      // the face's size limits as multiples of the page's design size
    int timerPeriodMs = 0;                       // the product's tick; 0 for an editor that pushes nothing
    juce::String devPageUrl;                     // the development server's page, also allowed to use the natives
    juce::String factorySourceFolder;            // where factory presets would be authored; passed through only
    PageArchive page;                            // the page archive linked into the module
};

/** The editor of every product: a window whose only child is the browser showing the product's page, with the
    shared natives and events, the saved face size and, where the product has one, a tick that starts by telling
    the page about the preset selection.

    A product derives from it, adds its natives, header tools and tick through the hooks, and calls openPage at the
    end of its own constructor, once everything its hooks use exists. */
class WebEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    using Options = juce::WebBrowserComponent::Options;

    ~WebEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    int getControlParameterIndex (juce::Component&) override;

    /** The page's browser; null until openPage. */
    [[nodiscard]] SinglePageBrowser* pageBrowser() noexcept { return browser.get(); }
    [[nodiscard]] const FaceSizing& faceSizing() const noexcept { return sizing; }
    [[nodiscard]] const WebEditorSettings& settings() const noexcept { return productSettings; }

    /** The browser options in their fixed order, with the product's hooks at their places. */
    [[nodiscard]] Options buildOptions();

protected:
    WebEditor (ProcessorBase& productProcessor, WebEditorSettings settings);

    /** Builds the options, creates the browser, attaches the relays, loads the page, opens at the saved size and
        starts the tick. Called once, at the end of the product's constructor. */
    void openPage();

    /** Stops the tick and destroys the browser, so that no native or tick reaches the product once it goes. The
        product's destructor calls it first; the base's calls it again, which does nothing. */
    void closePage();

    /** The product's header tools feed, added right after the corner resizer; none by default. */
    [[nodiscard]] virtual Options addHeaderTools (Options options);

    /** The product's natives, registered right after "reportContentSize"; none by default. */
    [[nodiscard]] virtual Options addNatives (Options options);

    /** Each tick, after "presetSelection" went out when it was due; showing says whether the page can be seen (it
        is asked once a tick: on X11 the question is a round trip to the display server). */
    virtual void tick (bool showing);

    /** Adds "formatKnobValue", which answers formatKnobValue of its first argument (the empty identifier when
        there is none). */
    [[nodiscard]] Options withKnobTexts (Options options);

    /** The text of a control for the page: by default the parameter's own text, the empty text when no parameter
        has that identifier. */
    [[nodiscard]] virtual juce::String formatKnobValue (const juce::String& parameterId) const;

    /** Sends an event to the page while the browser is showing. */
    void emit (const juce::Identifier& event, const juce::var& payload);

    /** The current plain value of a parameter in the state; 0 for an identifier it does not have. */
    [[nodiscard]] float rawValue (const juce::String& parameterId) const;

    /** A parameter's current value as its own text, or the empty text when there is no such parameter. */
    [[nodiscard]] juce::String parameterText (const juce::String& parameterId) const;

private:
    void timerCallback() override;

    ProcessorBase& owner;
    const WebEditorSettings productSettings;
    CornerResizer cornerResizer{*this};
    FaceSizing sizing;
    ParameterRelays relays;
    ServiceFeed serviceFeed;
    std::unique_ptr<SinglePageBrowser> browser;
    PresetSelectionRecord lastSelection;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WebEditor)
};
} // namespace qel::plugin::webface
