#pragma once

#include "shared/engines/dsp/MirroredRing.h"
#include "shared/engines/reverb/ShimmerAllpass.h"

#include <array>

namespace qel::fx::shimmer
{
/** The shimmer's 16 delay lines: each read at a slowly modulated length, through two all-passes and a loop filter
    that lets the highs and the lows decay faster than the middle; their outputs are mixed by an orthonormal Hadamard
    matrix and written back with the shifted returns and the diffused input. Per-line values are kept side by side and
    worked four lines at a time; only the ring reads and writes go line by line. */
class Network
{
public:
    static constexpr int numLines = 16;

    /** Sizes every ring (allocates), sets the all-passes, loop filters and modulation depth, and the modulation
        phases to i / 16. */
    void prepare (double sampleRate);
    void reset() noexcept;

    /** Line lengths scaled by size (gliding there over 0.3 s) and the loop gains for a middle band that falls by 60 dB
        in reverbTime, highs in highFactor and lows in lowFactor times that. */
    void setDecay (float size, float reverbTime, float highFactor, float lowFactor) noexcept;
    void jumpToTargets() noexcept;

    /** Reads every line once and returns the two taps of their outputs (Hadamard rows 5 and 10). */
    void read (float& leftTap, float& rightTap) noexcept;

    /** Mixes the outputs of the last read and writes them into the lines with the two shifted returns, spread by
        their difference, and the diffused input. */
    void write (float returnA, float returnB, float input) noexcept;

private:
    using Lanes = std::array<float, numLines>;

    double sampleRate = 44100.0;
    int glideSteps = 0;

    std::array<MirroredRing, numLines> rings;
    std::array<Allpass, numLines> firstAllpasses, secondAllpasses;

    // The line lengths glide together: one count of steps left for all of them.
    Lanes delay{}, delayTarget{}, delayStep{};
    int delayStepsLeft = 0;

    Lanes phase{}, increment{};
    float modulationDepth = 0.0f;

    Lanes gain{}, blend{}, highPassKeep{};
    float highCutCoefficient = 0.0f, lowBandCoefficient = 0.0f;
    Lanes highCutState{}, lowBandState{};

    Lanes outputs{};
};
} // namespace qel::fx::shimmer
