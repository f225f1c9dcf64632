#pragma once

#include "SequencerEngine.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

namespace qel::pasquin
{
/** Where a block plays: the host's position and tempo when it gives them, or a free-running position at 120 BPM
    that advances only while Run is on and starts again from 0 when Run is turned on. */
class PlayPosition
{
public:
    static constexpr double freeTempo = 120.0;
    static constexpr double minTempo = 20.0, maxTempo = 400.0;

    struct Block
    {
        PlaySpan span;
        bool fromHost = false;
    };

    void prepare (double sampleRate) noexcept;
    void reset() noexcept { freePpq = 0; }

    /** A position or tempo that is not a finite number counts as not given. */
    [[nodiscard]] Block next (const std::optional<juce::AudioPlayHead::PositionInfo>& host, bool run,
                              int numSamples) noexcept;

private:
    double sampleRate = 48000.0;
    double freePpq = 0;
};
} // namespace qel::pasquin
