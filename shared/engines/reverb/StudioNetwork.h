#pragma once

#include "shared/engines/dsp/DelayRing.h"
#include "shared/engines/reverb/StudioDamping.h"

#include <array>

namespace qel::fx::studio
{
/** The studio reverb's 16 delay lines: each read at a slowly modulated length through a first-order all-pass
    interpolator, damped and scaled by its feedback gain; their outputs are mixed by an orthonormal Hadamard matrix
    and written back with the diffused input. The network works in runs shorter than its shortest line, so that a run's
    reads all come before its writes: the modulation of all the lines first, then four lines side by side through the
    whole run, their states held throughout, then the mix sample by sample, then each line takes the run's writes at
    once. */
class Network
{
public:
    static constexpr int numLines = 16;

    /** Sizes line k's ring to hold maxDelaySamples[k] (allocates) and sets its modulation phase to k / 16. */
    void prepare (const std::array<int, numLines>& ringLengths);
    void reset() noexcept;

    void setDelay (int line, float samples) noexcept { delay[static_cast<size_t> (line)] = samples; }
    void setLine (int line, float feedbackGain, const DampingPair& damping, float modulationIncrement) noexcept;
    void setModulationDepth (float samples) noexcept { modulationDepth = samples; }

    /** The longest run the network takes in one pass. */
    static constexpr int maxRun = 64;

    /** The longest run, up to n (at most maxRun), in which every line's read reaches further back than the run is
        long, so that the run's reads may all come before its writes. */
    [[nodiscard]] int runFor (int n) const noexcept;

    /** Reads every line for the next n samples (from runFor) and returns, for each sample, the two decorrelated taps
        of their outputs. */
    void readRun (int n, float* leftTaps, float* rightTaps) noexcept;

    /** Mixes the outputs of each sample of the last readRun and writes them into the lines with the mid and side
        input injected. */
    void writeRun (int n, const float* mid, const float* side) noexcept;

private:
    using Lanes = std::array<float, numLines>;

    std::array<DelayRing, numLines> rings;
    Lanes delay{}, phase{}, increment{}, gain{};
    float modulationDepth = 0.0f;
    Lanes interpolated{}; // all-pass interpolator states
    Lanes lowerB0{}, lowerB1{}, lowerA1{}, lowerX1{}, lowerY1{};
    Lanes upperB0{}, upperB1{}, upperA1{}, upperX1{}, upperY1{};
    std::array<Lanes, maxRun> outputs{};                       // of each sample of the run, line by line
    std::array<std::array<float, maxRun>, numLines> written{}; // what goes back into each line over the run
};
} // namespace qel::fx::studio
