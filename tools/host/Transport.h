#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace kestrune::host
{
/** The host's play head: a fixed tempo in 4/4 from bar 1, playing or standing still. It belongs to the thread that
    calls the plug-in's processBlock, which is also the only one that asks it for the position. */
class Transport final : public juce::AudioPlayHead
{
public:
    static constexpr int beatsPerBar = 4;
    static constexpr int beatUnit = 4;

    Transport (double tempoBpm, bool playing) noexcept;

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    /** Moves on by a processed block; a stopped transport stays where it is. */
    void advance (int numSamples) noexcept;

    juce::Optional<PositionInfo> getPosition() const override;

private:
    double bpm;
    bool isPlaying;
    double rate = 48000;
    juce::int64 samplePosition = 0;
};
} // namespace kestrune::host
