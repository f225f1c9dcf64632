#pragma once

#include "shared/engines/dsp/Biquad.h"

#include <array>

namespace qel::talvik
{
/** The low and high cut of the echoes: a second-order Butterworth high-pass and low-pass per side, each in the
    signal only while its frequency lies inside the open band between a floor and a ceiling. Both are designed at
    no more than 0.49 times the sample rate, where the bilinear design still holds. */
class CutFilters
{
public:
    void prepare (double sampleRate) noexcept;

    /** Clears the filter states; the designs stay. */
    void reset() noexcept;

    /** Redesigns a cut when its frequency moved by more than 0.001 Hz, or always when forced. */
    void updateFilters (float lowCutHz, float highCutHz, float floorHz, float ceilingHz, bool force) noexcept;

    /** In place on both channels. */
    void applyFilters (float* left, float* right, int numSamples) noexcept;

    [[nodiscard]] bool isLowCutActive() const noexcept { return lowCutActive; }
    [[nodiscard]] bool isHighCutActive() const noexcept { return highCutActive; }

    /** The bilinear Butterworth designs, with K = tan (pi f / fs). */
    [[nodiscard]] static fx::BiquadCoefficients highPass (double hz, double sampleRate) noexcept;
    [[nodiscard]] static fx::BiquadCoefficients lowPass (double hz, double sampleRate) noexcept;

private:
    static void run (fx::Biquad& filter, float* samples, int numSamples) noexcept;

    double sampleRate = 44100.0;
    std::array<fx::Biquad, 2> lowCutFilters, highCutFilters;
    bool lowCutActive = false, highCutActive = false;
    float lastLowCut = 20.0f, lastHighCut = 20000.0f;
};
} // namespace qel::talvik
