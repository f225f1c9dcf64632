#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>
#include <utility>
#include <vector>

namespace qel::plugin::webface
{
/** One web relay per processor parameter, named by the parameter identifier: a toggle for a boolean, a combo box for
    a choice, a slider for everything else. The page finds each under that name. Also receives the index of the
    control that the page reports under the mouse. Attachments are declared after the relays, so they go first. */
class ParameterRelays
{
public:
    template <typename Relay>
    using Named = std::vector<std::pair<juce::String, std::unique_ptr<Relay>>>;

    /** Walks the processor's parameters in order; one that has no range gets no relay. */
    explicit ParameterRelays (juce::AudioProcessorValueTreeState& state);

    /** Adds every slider relay, then every toggle, every combo box, and the control-index receiver. */
    [[nodiscard]] juce::WebBrowserComponent::Options bridge (juce::WebBrowserComponent::Options options);

    /** Keeps each relay and its parameter in step, once the browser exists. A relay whose identifier the state does
        not know gets no attachment. */
    void attach (juce::AudioProcessorValueTreeState& state);

    /** The parameter whose control the page last reported under the mouse; -1 until it reports one. */
    [[nodiscard]] int controlParameterIndex() const { return controlIndex.getControlParameterIndex(); }

    Named<juce::WebSliderRelay> sliders;
    Named<juce::WebToggleButtonRelay> toggles;
    Named<juce::WebComboBoxRelay> comboBoxes;

private:
    juce::WebControlParameterIndexReceiver controlIndex;
    std::vector<std::unique_ptr<juce::WebSliderParameterAttachment>> sliderAttachments;
    std::vector<std::unique_ptr<juce::WebToggleButtonParameterAttachment>> toggleAttachments;
    std::vector<std::unique_ptr<juce::WebComboBoxParameterAttachment>> comboBoxAttachments;
};

/** Every ranged parameter's default as a plain value, by identifier: the relays carry ranges but no defaults, and a
    control returns to its default on a double-click. */
[[nodiscard]] juce::var parameterDefaults (const juce::AudioProcessorValueTreeState& state);

/** Adds the native "parameterDefaults", which answers parameterDefaults of the state. */
[[nodiscard]] juce::WebBrowserComponent::Options
withParameterDefaults (juce::WebBrowserComponent::Options options, const juce::AudioProcessorValueTreeState& state);
} // namespace qel::plugin::webface
