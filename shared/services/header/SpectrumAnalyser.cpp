#include "shared/services/header/SpectrumAnalyser.h"

#include "shared/engines/dsp/Guards.h"
#include "shared/engines/dsp/SampleRate.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qel::plugin::webface
{
namespace
{
    constexpr int fftOrder = 12; // 2^12 = frameSize
    constexpr float lowestHz = 20.0f;
    constexpr float highestHz = 20000.0f;
    constexpr float magnitudeScale = 1.0f / 1024.0f; // a full-scale sine in mid-bin reads about 1
    constexpr float magnitudeFloor = 1.0e-9f;
    constexpr float tiltDbPerNeper = 4.5f; // about 3.1 dB per octave
    constexpr float tiltPivotHz = 1000.0f;
    constexpr double fallDbPerSecond = 36.0;

    // Below this no bin can rise above the floor: a bin is at most frameSize × magnitudeScale = 4 times the
    // frame's largest sample, and 20 log10 (4 × 5e-7) plus the steepest tilt (+13.5 dB at 20 kHz) is -100.5 dB.
    constexpr float quietestShownSample = 5.0e-7f;
} // namespace

SpectrumAnalyser::SpectrumAnalyser()
    : transformer (fftOrder)
    , window (frameSize)
    , magnitudes (binCount)
    , transform (2 * frameSize)
{
    static_assert (frameSize == 1 << fftOrder);

    // Symmetric Hann: both ends are 0.
    for (size_t i = 0; i < window.size(); ++i)
        window[i] = static_cast<float> (
            0.5 - 0.5 * std::cos (2.0 * std::numbers::pi * static_cast<double> (i) / (frameSize - 1)));

    const float logLowest = std::log (lowestHz);
    const float logHighest = std::log (highestHz);
    for (size_t k = 0; k < frequencies.size(); ++k)
    {
        const double exponent = static_cast<double> (logLowest) +
                                static_cast<double> (k) * static_cast<double> (logHighest - logLowest) / (points - 1);
        frequencies[k] = static_cast<float> (std::exp (exponent));
        tiltDb[k] = tiltDbPerNeper * std::log (frequencies[k] / tiltPivotHz);
    }
    reset();
}

void SpectrumAnalyser::reset() noexcept
{
    levelsDb.fill (floorDb);
}

void SpectrumAnalyser::fft() noexcept
{
    transformer.performRealOnlyForwardTransform (transform.data(), true);
}

float SpectrumAnalyser::bandValue (int k, double binHz) const noexcept
{
    const auto at = [this] (int point) { return static_cast<double> (frequencies[static_cast<size_t> (point)]); };
    const double f = at (k);
    const double lo = std::sqrt (at (std::max (k - 1, 0)) * f) / binHz;
    const double hi = std::sqrt (f * at (std::min (k + 1, points - 1))) / binHz;

    if (hi - lo >= 1.0)
    {
        // Bin 0 (DC) is never shown.
        const int first = std::max (static_cast<int> (std::ceil (lo)), 1);
        const int last = std::min (static_cast<int> (hi), binCount - 1);
        if (first > last)
            return 0.0f;
        return *std::max_element (magnitudes.begin() + first, magnitudes.begin() + last + 1);
    }

    // Narrower than a bin: read between the two bins around the point.
    const double p = std::clamp (f / binHz, 1.0, static_cast<double> (binCount - 1));
    const int i = std::min (static_cast<int> (p), binCount - 2);
    const auto share = static_cast<float> (p - i);
    return magnitudes[static_cast<size_t> (i)] * (1.0f - share) + magnitudes[static_cast<size_t> (i + 1)] * share;
}

std::span<const float, SpectrumAnalyser::points> SpectrumAnalyser::analyse (const float* samples, double sampleRate,
                                                                            double dt) noexcept
{
    const auto fall = static_cast<float> (fallDbPerSecond * (dt > 0.0 ? dt : 0.0));

    // A silent frame (an idle host plays zeros) reads the floor everywhere, so the transform is not needed.
    float loudest = 0.0f;
    for (size_t i = 0; i < frameSize; ++i)
        loudest = std::max (loudest, std::abs (fx::finiteOrZero (samples[i])));
    if (loudest < quietestShownSample)
    {
        for (auto& level : levelsDb)
            level = std::max (level - fall, floorDb);
        return levelsDb;
    }

    for (size_t i = 0; i < frameSize; ++i)
        transform[i] = fx::finiteOrZero (samples[i]) * window[i];
    fft();

    for (size_t i = 0; i < magnitudes.size(); ++i)
        // A frame of huge but finite samples can overflow the transform; such a bin must not stick the peak hold.
        magnitudes[i] = fx::finiteOrZero (std::hypot (transform[2 * i], transform[2 * i + 1]) * magnitudeScale);

    const double binHz = fx::usableSampleRate (sampleRate) / frameSize;
    for (int k = 0; k < points; ++k)
    {
        const auto slot = static_cast<size_t> (k);
        const float value = std::max (bandValue (k, binHz), magnitudeFloor);
        const float level = std::max (20.0f * std::log10 (value) + tiltDb[slot], floorDb);
        levelsDb[slot] = std::max (levelsDb[slot] - fall, level);
    }
    return levelsDb;
}
} // namespace qel::plugin::webface
