#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

namespace qel::fx
{
class EqSection;

/** Adds the EQ's 45 parameters ("eq.on", "eq.mode", the three simple gains, then the five controls of each of the
    eight bands) to a layout, at the point where it is called. */
void addEqParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout);

/** "eq.b" + (bandIndex + 1) + "." + the control word ("on", "type", "freq", "gain", "q"); bandIndex counts from 0. */
[[nodiscard]] juce::String eqBandId (int bandIndex, const char* controlWord);

/** The live values of the EQ parameters and of "eq.pos", bound once in the owner's constructor, and their writing
    into a section before every block. Reads the framework's atomics without locks, on the audio thread. */
class EqParameters
{
public:
    /** The owner's layout declares every EQ parameter and "eq.pos"; one that is missing reads as 0. */
    explicit EqParameters (const juce::AudioProcessorValueTreeState& state);

    /** Writes the requested settings of all eleven bands: the simple bands in simple mode, the user's bands in
        advanced mode, none unless the section is active and "eq.on" is on. The section fades what changes. */
    void applyTo (EqSection& section, bool active) const noexcept;

    /** "eq.pos" selects Post: the EQ after the chain rather than before it. */
    [[nodiscard]] bool isPost() const noexcept;

private:
    using Value = const std::atomic<float>*;

    struct BandValues
    {
        Value on, type, frequency, gain, q;
    };

    static Value bind (const juce::AudioProcessorValueTreeState& state, const juce::String& id);

    Value on, mode, low, mid, high, position;
    std::array<BandValues, 8> bands;
};
} // namespace qel::fx
