/*
 * Runs the life of an editor window whose content is a web page. Construction only prepares the
 * helpers; openPage builds the browser from a chain of options, and from then on the timer pushes
 * data to the page while native functions answer its calls. The browser pointer marks the state:
 * while it is null, resizing, ticks and events do nothing. closePage undoes openPage and may be
 * repeated.
 */
#include "WebEditor.h"

#include "KeyForwarding.h"
#include "shared/services/notices/HostNotices.h"

namespace qel::plugin::webface
{
namespace
{
    const juce::Colour background{0xff0f1315};
} // namespace

// Members are built in the order of their declaration, so the settings are already moved into
// productSettings when sizing reads its limits; the settings argument is spent by then.
WebEditor::WebEditor (ProcessorBase& productProcessor, WebEditorSettings settings)
    : juce::AudioProcessorEditor (productProcessor)
    , owner (productProcessor)
    , productSettings (std::move (settings))
    , sizing (*this, productProcessor.faceState(), cornerResizer, productSettings.minScale, productSettings.maxScale)
    , relays (productProcessor.parameterState())
    , serviceFeed (productProcessor.productSlug())
{
}

WebEditor::~WebEditor()
{
    closePage();
    // The base class outlives this class's members and holds its constrainer as a plain pointer,
    // so it is cleared while those members still exist.
    setConstrainer (nullptr);
}

void WebEditor::openPage()
{
    jassert (browser == nullptr); // once per editor

    // buildOptions calls the virtual hooks. Run from this class's own constructor, it would reach
    // the empty base versions and miss the product's natives.
    browser = std::make_unique<SinglePageBrowser> (buildOptions(), productSettings.devPageUrl);
    lastSelection = {};
    serviceFeed.setBrowser (browser.get());
    relays.attach (owner.parameterState());

    setOpaque (true);
    addAndMakeVisible (*browser);
    browser->goToURL (juce::WebBrowserComponent::getResourceProviderRoot());

    // The browser must exist by now, because resized returns early without one and the page would
    // get no bounds from this first sizing.
    sizing.openAtSavedSize (productSettings.defaultWidth, productSettings.defaultHeight);

    if (productSettings.timerPeriodMs > 0)
        startTimer (productSettings.timerPeriodMs);
}

void WebEditor::closePage()
{
    // The order matters: ticks end first, then the feed drops its pointer, and only then is the
    // browser destroyed, so neither is left using a dead browser.
    stopTimer();
    lastSelection = {};
    serviceFeed.setBrowser (nullptr);
    browser.reset();
}

WebEditor::Options WebEditor::buildOptions()
{
    // The provider below captures this copy, a pointer and a size, and so does not depend on the
    // editor. The archive's bytes are not copied and must stay in memory while the browser runs.
    const auto page = productSettings.page;
    auto options = passKeysToHost (Options{}, *this);
    options = hostNoticeBridge (*this, std::move (options));
    options = cornerResizer.bridge (std::move (options));
    options = addHeaderTools (std::move (options));
    options = std::move (options).withNativeIntegrationEnabled().withUserScript (suppressContextMenuScript);
    options = sizing.bridge (std::move (options));
    options = addNatives (std::move (options));
    options = std::move (options).withResourceProvider ([page] (const juce::String& path)
                                                        { return serveZipResource (page, path); },
                                                        pageOrigin (productSettings.devPageUrl));
    options = relays.bridge (std::move (options));
    options = withParameterDefaults (std::move (options), owner.parameterState());
    options = presetBridge (std::move (options), owner.presetStore(), productSettings.factorySourceFolder);
    options = owner.faceState().bridge (std::move (options));
    return serviceFeed.bridge (std::move (options));
}

WebEditor::Options WebEditor::addHeaderTools (Options options)
{
    return options;
}

WebEditor::Options WebEditor::addNatives (Options options)
{
    return options;
}

void WebEditor::tick (bool) {}

WebEditor::Options WebEditor::withKnobTexts (Options options)
{
    // The callback uses this editor and a virtual method of the product, so the browser must be
    // destroyed before either goes, which is the task of closePage.
    return std::move (options).withNativeFunction (
        "formatKnobValue",
        [this] (const juce::Array<juce::var>& args, juce::WebBrowserComponent::NativeFunctionCompletion done)
        { done (formatKnobValue (args.isEmpty() ? juce::String() : args[0].toString())); });
}

juce::String WebEditor::formatKnobValue (const juce::String& parameterId) const
{
    return parameterText (parameterId);
}

void WebEditor::timerCallback()
{
    if (browser == nullptr)
        return;
    // isShowing also answers false while the editor's window is minimised.
    const bool showing = browser->isShowing();
    pushPresetSelection (lastSelection, *browser, owner.presetStore(), showing);
    tick (showing);
}

void WebEditor::paint (juce::Graphics& g)
{
    g.fillAll (background);
}

void WebEditor::resized()
{
    if (browser == nullptr)
        return;
    browser->setBounds (getLocalBounds());
    // Reached only with a browser present, so sizes the window takes before openPage are not
    // remembered.
    sizing.rememberSize (browser->getWidth(), browser->getHeight());
}

int WebEditor::getControlParameterIndex (juce::Component&)
{
    // The component asked about is ignored: the controls are drawn inside the page, so only the
    // page can tell which one is under the mouse.
    return relays.controlParameterIndex();
}

void WebEditor::emit (const juce::Identifier& event, const juce::var& payload)
{
    if (browser != nullptr)
        browser->emitEventIfBrowserIsVisible (event, payload);
}

float WebEditor::rawValue (const juce::String& parameterId) const
{
    // The pointer is null for an unknown identifier. Relaxed order is enough, since this one
    // number is read without relying on other data.
    const auto* value = owner.parameterState().getRawParameterValue (parameterId);
    return value != nullptr ? value->load (std::memory_order_relaxed) : 0.0f;
}

juce::String WebEditor::parameterText (const juce::String& parameterId) const
{
    const auto* parameter = owner.parameterState().getParameter (parameterId);
    return parameter != nullptr ? parameter->getCurrentValueAsText() : juce::String();
}
} // namespace qel::plugin::webface
