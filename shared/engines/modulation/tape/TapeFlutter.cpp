#include "shared/engines/modulation/tape/TapeFlutter.h"

#include "shared/engines/dsp/Guards.h"
#include "shared/engines/dsp/OnePole.h"
#include "shared/engines/dsp/SampleRate.h"
#include "shared/engines/dsp/TurnSine.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace qel::fx
{
namespace
{
    constexpr double ringSeconds = 0.0135;
    constexpr double baseDelaySeconds = 0.00185;
    constexpr double depthSeconds = 0.00162; // ±1.62 ms at 2 Hz: a pitch swing of about ±2 %
    constexpr float limitShareOfBase = 0.9f;
    constexpr double sweepHz = 2.0;
    constexpr double wanderHz = 0.15;
    constexpr double speedWander = 0.02; // relative speed deviation per unit of normalised wander
    constexpr double amountSmoothingHz = 12.0;
    constexpr float snapDistance = 0.00001f;
} // namespace

void TapeFlutter::prepare (double newSampleRate)
{
    sampleRate = usableSampleRate (newSampleRate);
    ring.resize (4 + static_cast<int> (ringSeconds * sampleRate));

    amountCoefficient = onePoleCoefficient (amountSmoothingHz, sampleRate);
    lfoIncrement = sweepHz / sampleRate;
    wanderCoefficient = onePoleCoefficient (wanderHz, sampleRate);
    wanderScale = unitVarianceFactor (wanderCoefficient);
    depth = static_cast<float> (depthSeconds * sampleRate);
    baseDelay = static_cast<float> (std::round (baseDelaySeconds * sampleRate));
    limit = limitShareOfBase * baseDelay;

    smoothedAmount = amount;
    reset();
}

void TapeFlutter::reset() noexcept
{
    ring.clear();
    noise = Xorshift32{noiseSeed};
    phase = 0.0;
    wander = 0.0f;
}

float TapeFlutter::nextDelay() noexcept
{
    smoothedAmount += amountCoefficient * (amount - smoothedAmount);
    if (std::abs (amount - smoothedAmount) < snapDistance)
        smoothedAmount = amount;

    wander += wanderCoefficient * (noise.nextBipolar() - wander);
    phase += (1.0 + speedWander * static_cast<double> (wanderScale * wander)) * lfoIncrement;
    if (phase >= 1.0) // a step is far below a cycle, so one turn back keeps the phase within 0 .. 1
        phase -= 1.0;
    else if (phase < 0.0)
        phase += 1.0;

    // At rest the sweep is exactly 0, with no need of its sine; the wander and the phase move on all the same, so
    // that the sweep takes up where it would have been.
    if (smoothedAmount == 0.0f)
        return baseDelay;
    const float sweep = turnSine (static_cast<float> (phase)) * smoothedAmount * depth;
    return baseDelay + std::clamp (sweep, -limit, limit);
}

void TapeFlutter::process (float* left, float* right, int numSamples) noexcept
{
    if (ring.isEmpty())
        return;

    std::array<float, chunk> delays;
    for (int offset = 0; offset < numSamples; offset += chunk)
    {
        const int n = std::min (chunk, numSamples - offset);
        bool resting = true;
        for (int i = 0; i < n; ++i)
        {
            delays[static_cast<size_t> (i)] = nextDelay();
            resting &= delays[static_cast<size_t> (i)] == baseDelay;
        }

        float* const l = left + offset;
        if (resting) // at rest a pure delay, whose reads land on whole frames
            delayThroughRing (ring, static_cast<int> (baseDelay), l, right != nullptr ? right + offset : nullptr, n);
        else if (right == nullptr) // a missing right channel runs as silence
            for (int i = 0; i < n; ++i)
                l[i] = step (l[i], 0.0f, delays[static_cast<size_t> (i)])[0];
        else
            for (int i = 0; i < n; ++i)
            {
                const auto frame = step (l[i], right[offset + i], delays[static_cast<size_t> (i)]);
                l[i] = frame[0];
                right[offset + i] = frame[1];
            }
    }
}

std::array<float, 2> TapeFlutter::step (float left, float right, float delay) noexcept
{
    ring.write (finiteOrZero (left), finiteOrZero (right));
    float frame[FloatLanes::size];
    ring.readCubic (delay).store (frame);
    ring.advance();
    return {frame[0], frame[1]};
}
} // namespace qel::fx
