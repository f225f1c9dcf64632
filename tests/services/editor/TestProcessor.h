#pragma once

#include "tests/support/BareProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace qel::plugin::test
{
/** A parameter the state tree does not know and that has no range. */
class UnrangedParameter : public juce::AudioProcessorParameter
{
public:
    float getValue() const override { return value; }
    void setValue (float newValue) override { value = newValue; }
    float getDefaultValue() const override { return 0; }
    juce::String getName (int) const override { return "Unranged"; }
    juce::String getLabel() const override { return {}; }
    float getValueForText (const juce::String&) const override { return 0; }

private:
    float value = 0;
};

/** One parameter of each kind the editor relays, plus one without a range. */
class TestProcessor : public kestrune::test::BareProcessor
{
public:
    TestProcessor()
    {
        addParameter (new UnrangedParameter());
        state = std::make_unique<juce::AudioProcessorValueTreeState> (*this, nullptr, "State", layout());
    }

    static juce::AudioProcessorValueTreeState::ParameterLayout layout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout l;
        l.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID{"dly.time", 1}, "Time",
                                                            juce::NormalisableRange<float> (0, 2000), 250.0f));
        l.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID{"dly.sync", 1}, "Sync", false));
        l.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID{"gln.engine", 1}, "Engine",
                                                             juce::StringArray{"Tape", "Grain"}, 0));
        l.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID{"eq.pos", 1}, "Position", 0, 3, 1));
        return l;
    }

    const juce::String getName() const override { return "Test"; }

    std::unique_ptr<juce::AudioProcessorValueTreeState> state;
};

/** An editor with nothing in it, to be sized and resized without a window. */
class TestEditor : public juce::AudioProcessorEditor
{
public:
    explicit TestEditor (juce::AudioProcessor& p)
        : juce::AudioProcessorEditor (p)
    {
    }
};
} // namespace qel::plugin::test
