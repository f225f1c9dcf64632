#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>
#include <vector>

namespace kestrune::test::glitchen
{
/** A stereo signal as two sample vectors. */
struct Stereo
{
    std::vector<float> left, right;

    Stereo() = default;
    explicit Stereo (std::vector<float> both)
        : left (both)
        , right (std::move (both))
    {
    }
    Stereo (std::vector<float> l, std::vector<float> r)
        : left (std::move (l))
        , right (std::move (r))
    {
    }

    [[nodiscard]] int size() const noexcept { return static_cast<int> (left.size()); }
};

/** Runs an in-place stereo engine over the whole signal in blocks of blockSize samples. */
template <typename Engine>
Stereo runStereo (Engine& engine, Stereo signal, int blockSize = 128)
{
    for (int offset = 0; offset < signal.size(); offset += blockSize)
    {
        const int n = std::min (blockSize, signal.size() - offset);
        engine.process (signal.left.data() + offset, signal.right.data() + offset, n);
    }
    return signal;
}

/** The samples from index begin to the end. */
inline std::span<const float> tail (const std::vector<float>& x, int begin)
{
    return std::span<const float> (x).subspan (static_cast<size_t> (begin));
}

/** Frequency of a periodic signal from its upward zero crossings (interpolated between samples). */
inline double zeroCrossingFrequency (std::span<const float> x, double sampleRate)
{
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = 1; i < x.size(); ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double t = static_cast<double> (i - 1) + x[i - 1] / static_cast<double> (x[i - 1] - x[i]);
            if (first < 0)
                first = t;
            last = t;
            ++crossings;
        }
    return crossings > 1 ? (crossings - 1) * sampleRate / (last - first) : 0.0;
}

/** Gain in dB of a bilinear Butterworth low-pass (high-pass when highPass) of the given order at hz. */
inline double butterworthDb (int order, double hz, double cornerHz, double sampleRate, bool highPass = false)
{
    double ratio = std::tan (std::numbers::pi * hz / sampleRate) / std::tan (std::numbers::pi * cornerHz / sampleRate);
    if (highPass)
        ratio = 1.0 / ratio;
    return -10.0 * std::log10 (1.0 + std::pow (ratio, 2 * order));
}
} // namespace kestrune::test::glitchen
