#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <span>
#include <vector>

namespace qel::plugin::webface
{
/** Levels in dB at 160 log-spaced points from 20 Hz to 20 kHz, from a Hann-windowed 4096-point transform, with a
    tilt of about 3.1 dB per octave around 1 kHz and a peak hold that falls 36 dB per second. A full-scale sine in
    the middle of a bin near 1 kHz reads about 0 dB. */
class SpectrumAnalyser
{
public:
    static constexpr int frameSize = 4096;
    static constexpr int binCount = frameSize / 2 + 1;
    static constexpr int points = 160;
    static constexpr float floorDb = -100.0f;

    /** Makes the window, the point frequencies and the transform; every level starts at the floor. */
    SpectrumAnalyser();

    /** Every level back to the floor. */
    void reset() noexcept;

    /** Analyses frameSize samples, oldest first, captured at sampleRate, dt seconds after the previous analysis;
        returns the levels. A sample that is not finite counts as 0. */
    std::span<const float, points> analyse (const float* samples, double sampleRate, double dt) noexcept;

    [[nodiscard]] std::span<const float, points> levels() const noexcept { return levelsDb; }

    /** The centre frequency of point k, in Hz. */
    [[nodiscard]] float pointHz (int k) const noexcept { return frequencies[static_cast<size_t> (k)]; }

private:
    /** Forward transform of the windowed frame in place; leaves bins 0..frameSize / 2 in transform. */
    void fft() noexcept;
    [[nodiscard]] float bandValue (int k, double binHz) const noexcept;

    juce::dsp::FFT transformer;
    std::vector<float> window;
    std::vector<float> magnitudes;
    std::vector<float> transform; // real input, then interleaved complex bins
    std::array<float, points> frequencies{};
    std::array<float, points> tiltDb{};
    std::array<float, points> levelsDb{};
};
} // namespace qel::plugin::webface
