#include "tests/support/Measures.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace kestrune::test
{
double rms (std::span<const float> x)
{
    if (x.empty())
        return 0;
    double sum = 0;
    for (auto v : x)
        sum += (double)v * v;
    return std::sqrt (sum / (double)x.size());
}

double peak (std::span<const float> x)
{
    double p = 0;
    for (auto v : x)
        p = std::max (p, (double)std::abs (v));
    return p;
}

double toDb (double gain)
{
    return 20 * std::log10 (std::max (gain, 1e-12));
}

bool allFinite (std::span<const float> x)
{
    return std::all_of (x.begin(), x.end(), [] (float v) { return std::isfinite (v); });
}

double amplitudeAt (std::span<const float> x, double frequencyHz, double sampleRate)
{
    auto n = x.size();
    if (n < 2)
        return 0;
    std::complex<double> sum = 0;
    double windowSum = 0;
    auto w = 2 * std::numbers::pi * frequencyHz / sampleRate;
    for (size_t i = 0; i < n; ++i)
    {
        auto hann = 0.5 - 0.5 * std::cos (2 * std::numbers::pi * (double)i / (double)(n - 1));
        sum += (double)x[i] * hann * std::polar (1.0, -w * (double)i);
        windowSum += hann;
    }
    return 2 * std::abs (sum) / windowSum;
}

double responseDbAt (std::span<const float> impulseResponse, double frequencyHz, double sampleRate)
{
    std::complex<double> sum = 0;
    auto w = 2 * std::numbers::pi * frequencyHz / sampleRate;
    for (size_t i = 0; i < impulseResponse.size(); ++i)
        sum += (double)impulseResponse[i] * std::polar (1.0, -w * (double)i);
    return toDb (std::abs (sum));
}

int firstAbove (std::span<const float> x, float threshold)
{
    for (size_t i = 0; i < x.size(); ++i)
        if (std::abs (x[i]) > threshold)
            return (int)i;
    return -1;
}

double dominantFrequency (std::span<const float> x, double sampleRate, double lowHz, double highHz)
{
    int order = 1;
    while ((1u << order) < x.size() * 4 && order < 22)
        ++order;
    auto size = 1 << order;
    juce::dsp::FFT fft (order);
    std::vector<float> data ((size_t)size * 2, 0.0f);
    for (size_t i = 0; i < x.size(); ++i)
        data[i] = x[i] * (float)(0.5 - 0.5 * std::cos (2 * std::numbers::pi * (double)i / (double)(x.size() - 1)));
    fft.performFrequencyOnlyForwardTransform (data.data());

    auto binHz = sampleRate / size;
    auto lo = std::max (1, (int)(lowHz / binHz)), hi = std::min (size / 2 - 2, (int)(highHz / binHz));
    auto best = lo;
    for (int b = lo; b <= hi; ++b)
        if (data[(size_t)b] > data[(size_t)best])
            best = b;

    auto a = std::log (std::max (1e-20f, data[(size_t)best - 1])), m = std::log (std::max (1e-20f, data[(size_t)best])),
         c = std::log (std::max (1e-20f, data[(size_t)best + 1]));
    auto denominator = a - 2 * m + c;
    auto offset = denominator != 0 ? 0.5 * (a - c) / denominator : 0.0;
    return (best + offset) * binHz;
}

double decayTimeRt60 (std::span<const float> impulseResponse, double sampleRate)
{
    auto n = impulseResponse.size();
    std::vector<double> energy (n);
    double total = 0;
    for (size_t i = n; i-- > 0;)
    {
        total += (double)impulseResponse[i] * impulseResponse[i];
        energy[i] = total;
    }
    if (total <= 0)
        return 0;

    // Least-squares line through the Schroeder curve between -5 and -25 dB.
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    int count = 0;
    for (size_t i = 0; i < n; ++i)
    {
        auto db = 10 * std::log10 (std::max (energy[i] / total, 1e-30));
        if (db > -5)
            continue;
        if (db < -25)
            break;
        auto t = (double)i / sampleRate;
        sx += t, sy += db, sxx += t * t, sxy += t * db;
        ++count;
    }
    if (count < 2)
        return 0;
    auto slope = (count * sxy - sx * sy) / (count * sxx - sx * sx);
    return slope < 0 ? -60 / slope : 0;
}
} // namespace kestrune::test
