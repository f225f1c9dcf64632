#pragma once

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
class TestProcessor : public juce::AudioProcessor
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
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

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
