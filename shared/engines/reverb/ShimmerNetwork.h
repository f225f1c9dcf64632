#pragma once

#include "shared/engines/dsp/MirroredRing.h"
#include "shared/engines/reverb/ShimmerAllpass.h"

#include <array>

namespace qel::fx::shimmer
{
/** The shimmer's 16 delay lines: each read at a slowly modulated length, through two all-passes and a loop filter
    that lets the highs and the lows decay faster than the middle; their outputs are mixed by an orthonormal Hadamard
    matrix and written back with the shifted returns and the diffused input. The network works in runs shorter than its
    shortest line: every line is read through its all-passes for the whole run at once, four samples side by side;
    then the loop filters over the run and, once the caller has the shifted returns, the mix, both sample by sample
    with four lines side by side; then each line takes the run's writes. */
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

    /** The longest run the network takes in one pass. */
    static constexpr int maxRun = 64;

    /** The longest run, up to n (at most maxRun), in which every line's read reaches further back than the run is
        long, so that the run's reads may all come before its writes. */
    [[nodiscard]] int runFor (int n) const noexcept;

    /** Reads the next n samples (from runFor) of every line through its two all-passes. */
    void readRun (int n) noexcept;

    /** The run through the loop filters, sample by sample; writes the two taps of the lines' outputs at each sample
        (Hadamard rows 5 and 10). */
    void filterRun (int n, float* leftTaps, float* rightTaps) noexcept;

    /** Mixes the filters' outputs at each sample of the run and keeps them for the lines with the sample's two
        shifted returns, spread by their difference, and its diffused input. */
    void mixRun (int n, const float* returnsA, const float* returnsB, const float* inputs) noexcept;

    /** Writes the run's mixed samples into the lines. */
    void writeRun (int n) noexcept;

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
    Lanes longestReach{}; // the longest delay each ring can be read at
    float modulationDepth = 0.0f;

    Lanes gain{}, blend{}, highPassKeep{};
    float highCutCoefficient = 0.0f, lowBandCoefficient = 0.0f;
    Lanes highCutState{}, lowBandState{};

    // One run: what each line returned through its all-passes, the loop filters' outputs at each sample, then what
    // goes back into each line.
    std::array<std::array<float, maxRun>, numLines> returned{}, written{};
    std::array<Lanes, maxRun> outputs{};
};
} // namespace qel::fx::shimmer
