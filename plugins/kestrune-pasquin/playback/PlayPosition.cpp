/*
 * Gives each block its start position and tempo, from the host if possible and otherwise from an
 * own clock that stands still during host blocks.
 */
#include "PlayPosition.h"

#include <algorithm>
#include <cmath>

namespace qel::pasquin
{
void PlayPosition::prepare (double newSampleRate) noexcept
{
    sampleRate = (newSampleRate > 0.0 && std::isfinite (newSampleRate)) ? newSampleRate : 48000.0;
    freePpq = 0;
}

PlayPosition::Block PlayPosition::next (const std::optional<juce::AudioPlayHead::PositionInfo>& host, bool run,
                                        int numSamples) noexcept
{
    if (host.has_value())
        if (const auto ppq = host->getPpqPosition(); ppq.hasValue() && std::isfinite (*ppq))
        {
            const auto bpm = host->getBpm();
            const double tempo =
                (bpm.hasValue() && std::isfinite (*bpm)) ? std::clamp (*bpm, minTempo, maxTempo) : freeTempo;
            return {{host->getIsPlaying(), *ppq, tempo}, true};
        }

    const Block block{{run, freePpq, freeTempo}, false};
    // The block above already holds its start, so this only moves the next one: 48000 samples at
    // 48 kHz add 2 quarter notes.
    freePpq = run ? freePpq + std::max (numSamples, 0) * freeTempo / (sampleRate * 60.0) : 0.0;
    return block;
}
} // namespace qel::pasquin
