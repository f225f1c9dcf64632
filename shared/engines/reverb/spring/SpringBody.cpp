/*
 * Feeds the input into eight delay lines that exchange their sound through a Hadamard mix, each
 * with a damping filter in its loop. prepare sizes the rings and has to come before process.
 * updateGains sets the decay, and clear empties the rings and filter states but keeps the gains.
 */
#include "shared/engines/reverb/spring/SpringBody.h"

#include "shared/engines/dsp/Guards.h"
#include "shared/engines/dsp/Hadamard.h"

#include <algorithm>
#include <cmath>

namespace qel::fx::spring
{
namespace
{
    constexpr std::array<double, SpringBody::numLines> lineMs{37.3, 43.9, 51.1, 58.7, 66.1, 74.3, 83.9, 95.3};
    constexpr std::array<float, SpringBody::numLines> injectionSigns{1, 1, -1, -1, 1, 1, -1, -1};
    constexpr float injection = 0.267f;

    constexpr double highPassHz = 150.0;
    constexpr double lowPassHz = 600.0;

    constexpr float longestDecaySeconds = 25.0f;
    constexpr float decayFactor = 2.6f; // of the engine's decay
    constexpr float decaySpread = 0.9f;
    constexpr float highPassKeepBase = 0.6f;
    constexpr float blendBase = 0.07f;
} // namespace

void SpringBody::prepare (double sampleRate)
{
    for (size_t n = 0; n < numLines; ++n)
    {
        auto& line = lines[n];
        line.seconds = lineMs[n] * 0.001;
        const double lengthSamples = sampleRate * line.seconds;
        line.ring.resize (std::max (4, static_cast<int> (lengthSamples + 8.0) + 4));
        line.read.set (static_cast<float> (lengthSamples), line.ring);
        line.filter.highPassCoefficient = onePoleCoefficient (highPassHz, sampleRate);
        line.filter.lowPassCoefficient = onePoleCoefficient (lowPassHz, sampleRate);
    }
}

void SpringBody::updateGains (float decaySeconds) noexcept
{
    const float bodyDecay = std::min (longestDecaySeconds, decayFactor * decaySeconds);
    for (int n = 0; n < numLines; ++n)
    {
        // Lines 0..7 take the spread positions 0, 3, 6, 1, 4, 7, 2, 5, so that neighbours decay unlike.
        const int position = (3 * n) % numLines;
        const float spreadFactor = 1.0f + decaySpread * (2.0f * static_cast<float> (position) / 7.0f - 1.0f);
        auto& line = lines[static_cast<size_t> (n)];
        const double lineDecay = static_cast<double> (bodyDecay * spreadFactor);
        auto& filter = line.filter;
        filter.loopGain =
            static_cast<float> (std::min (std::pow (10.0, -3.0 * line.seconds / (lineDecay * 0.91)), 0.995));
        // Times the loop gain g, these two shares give g^(1/0.6) for the lows and g^(1/0.07) for
        // the highs, so within the clamps the lows last 0.6 times and the highs 0.07 times as long
        // as g alone would give.
        filter.highPassKeep = std::clamp (std::pow (filter.loopGain, 1.0f / highPassKeepBase - 1.0f), 0.05f, 1.0f);
        filter.blend = std::clamp (std::pow (filter.loopGain, 1.0f / blendBase - 1.0f), 0.05f, 1.0f);
    }
}

void SpringBody::clear() noexcept
{
    for (auto& line : lines)
    {
        line.ring.clear();
        line.filter.reset();
    }
}

void SpringBody::process (const float* input, float* total, int n) noexcept
{
    std::array<LoopFilter, numLines> filters; // local copies, which the compiler keeps out of memory
    for (size_t l = 0; l < numLines; ++l)
        filters[l] = lines[l].filter;

    for (int i = 0; i < n; ++i)
    {
        std::array<float, numLines> y;
        for (size_t l = 0; l < numLines; ++l)
            y[l] = filters[l].process (lines[l].read.read (lines[l].ring));

        // Written before input[i] is read below, so total and input have to be separate buffers.
        total[i] = y[0] - y[1] + y[2] - y[3] + y[4] - y[5] + y[6] - y[7];

        hadamardMix (y);
        const float injected = injection * input[i];
        for (size_t l = 0; l < numLines; ++l)
        {
            lines[l].ring.write (clampFeedback (y[l] + injectionSigns[l] * injected));
            lines[l].ring.advance();
        }
    }

    // Hands the filter states back, so that the next call carries on where this run ended.
    for (size_t l = 0; l < numLines; ++l)
        lines[l].filter = filters[l];
}
} // namespace qel::fx::spring
