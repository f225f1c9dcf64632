/*
 * Connects processor parameters to controls on the page in three steps that must run in order. The
 * constructor sorts the parameters into three relay lists, bridge adds those relays to the options
 * a browser is built from, and attach then ties each relay to its parameter. The defaults travel
 * separately, through a native function that the page calls.
 */
#include "ParameterRelays.h"

namespace qel::plugin::webface
{
namespace
{
    template <typename Relay>
    void addRelay (ParameterRelays::Named<Relay>& list, const juce::String& identifier)
    {
        // Each relay lives on the heap, so its address holds when the list grows or its pairs
        // move; the browser options and the attachments refer to the relay itself.
        list.emplace_back (identifier, std::make_unique<Relay> (identifier));
    }

    template <typename Attachment, typename Relay>
    void attachAll (std::vector<std::unique_ptr<Attachment>>& attachments, ParameterRelays::Named<Relay>& relays,
                    juce::AudioProcessorValueTreeState& state)
    {
        for (auto& [identifier, relay] : relays)
            if (auto* parameter = state.getParameter (identifier))
                attachments.push_back (std::make_unique<Attachment> (*parameter, *relay, state.undoManager));
    }
} // namespace

ParameterRelays::ParameterRelays (juce::AudioProcessorValueTreeState& state)
{
    for (auto* parameter : state.processor.getParameters())
    {
        // Only a ranged parameter has an identifier and a range to offer, so others are passed
        // over here and in parameterDefaults.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr)
            continue;
        const auto identifier = ranged->getParameterID();
        // The boolean and choice classes are ranged parameters as well, so they must be tested
        // before the slider fallback. An integer parameter ends up as a slider.
        if (dynamic_cast<juce::AudioParameterBool*> (ranged) != nullptr)
            addRelay (toggles, identifier);
        else if (dynamic_cast<juce::AudioParameterChoice*> (ranged) != nullptr)
            addRelay (comboBoxes, identifier);
        else
            addRelay (sliders, identifier);
    }
}

juce::WebBrowserComponent::Options ParameterRelays::bridge (juce::WebBrowserComponent::Options options)
{
    // withOptionsFrom returns new options instead of changing its object, so a result that is not
    // assigned back would lose that relay.
    for (auto& [identifier, relay] : sliders)
        options = options.withOptionsFrom (*relay);
    for (auto& [identifier, relay] : toggles)
        options = options.withOptionsFrom (*relay);
    for (auto& [identifier, relay] : comboBoxes)
        options = options.withOptionsFrom (*relay);
    return options.withOptionsFrom (controlIndex);
}

void ParameterRelays::attach (juce::AudioProcessorValueTreeState& state)
{
    attachAll (sliderAttachments, sliders, state);
    attachAll (toggleAttachments, toggles, state);
    attachAll (comboBoxAttachments, comboBoxes, state);
}

juce::var parameterDefaults (const juce::AudioProcessorValueTreeState& state)
{
    auto* defaults = new juce::DynamicObject();
    // getDefaultValue is normalised to 0..1, and convertFrom0to1 maps it into the parameter's own
    // range. On a linear range of -24 to 24, a default of 0.5 is reported as 0.
    for (auto* parameter : state.processor.getParameters())
        if (const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter))
            defaults->setProperty (ranged->getParameterID(),
                                   static_cast<double> (ranged->convertFrom0to1 (ranged->getDefaultValue())));
    return juce::var (defaults);
}

juce::WebBrowserComponent::Options withParameterDefaults (juce::WebBrowserComponent::Options options,
                                                          const juce::AudioProcessorValueTreeState& state)
{
    // The callback holds the state by reference, so the state must outlive any browser built from
    // these options. The defaults are gathered anew on each call.
    return std::move (options).withNativeFunction (
        "parameterDefaults",
        [&state] (const juce::Array<juce::var>&, juce::WebBrowserComponent::NativeFunctionCompletion done)
        { done (parameterDefaults (state)); });
}
} // namespace qel::plugin::webface
