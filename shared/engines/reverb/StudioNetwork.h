#pragma once

#include "shared/engines/dsp/DelayRing.h"
#include "shared/engines/reverb/StudioDamping.h"

#include <array>

namespace qel::fx::studio
{
/** The studio reverb's 16 delay lines: each read at a slowly modulated length through a first-order all-pass
    interpolator, damped and scaled by its feedback gain; their outputs are mixed by an orthonormal Hadamard matrix
    and written back with the diffused input. Per-line values are kept side by side and worked four lines at a time;
    only the ring reads and writes go line by line. */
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

    /** Reads every line once and returns the two decorrelated taps of their outputs. */
    void read (float& leftTap, float& rightTap) noexcept;

    /** Mixes the outputs of the last read and writes them into the lines with the mid and side input injected. */
    void write (float mid, float side) noexcept;

private:
    using Lanes = std::array<float, numLines>;

    std::array<DelayRing, numLines> rings;
    Lanes delay{}, phase{}, increment{}, gain{};
    float modulationDepth = 0.0f;
    Lanes interpolated{}; // all-pass interpolator states
    Lanes lowerB0{}, lowerB1{}, lowerA1{}, lowerX1{}, lowerY1{};
    Lanes upperB0{}, upperB1{}, upperA1{}, upperX1{}, upperY1{};
    Lanes outputs{};
};
} // namespace qel::fx::studio
