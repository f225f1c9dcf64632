/*
 * Splits the tank's sound into lows and highs and swings their levels once the input has stopped.
 * Each input sample updates an envelope and a slower-falling peak; comparing the two decides
 * whether the input is playing, which holds a clock at 0 or lets it run, and that clock drives
 * both sines and the fading window. process and processRun repeat the same arithmetic on the same
 * state, so a run can follow single samples, and a change to one has to be made in the other.
 * prepare sets the coefficients for the rate and comes first.
 */
#include "shared/engines/reverb/spring/AmpWobble.h"

#include "shared/engines/dsp/LaneMaths.h"
#include "shared/engines/dsp/TurnSine.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace qel::fx::spring
{
namespace
{
    constexpr double envelopeReleaseSeconds = 0.08;
    constexpr double peakReleaseSeconds = 1.5;
    constexpr double gateSmoothingSeconds = 0.06;
    constexpr float presentShare = 0.25f; // of the peak, above which the input counts as playing

    constexpr double splitHz = 1200.0;
    constexpr double lowRateHz = 2.4, highRateHz = 4.8;
    constexpr float lowDepth = 0.154f, highDepth = 0.084f;
    // Whole cycles, so a sine stops where it crosses 0 and its band doesn't jump. The lows reach
    // the limit after 32 / 2.4 = 13.3 s, the highs after 32 / 4.8 = 6.7 s, even if the window is
    // longer.
    constexpr double cycleLimit = 32.0;

    constexpr float windowBaseSeconds = 1.0f;
    constexpr float windowPerDecaySecond = 0.4f;
    constexpr float shortestWindowSeconds = 0.01f;
} // namespace

void AmpWobble::prepare (double sampleRate) noexcept
{
    // Per-sample factors that fall to 1/e in 80 ms and 1.5 s. When the input is cut with both at
    // the same level, the envelope meets a quarter of the peak once exp (-t / 0.08) = 0.25 exp (-t
    // / 1.5), so the wobble starts about 0.12 s later.
    envelopeRelease = static_cast<float> (std::exp (-1.0 / (envelopeReleaseSeconds * sampleRate)));
    peakRelease = static_cast<float> (std::exp (-1.0 / (peakReleaseSeconds * sampleRate)));
    gateSmoothing = timeConstantCoefficient (gateSmoothingSeconds, sampleRate);
    splitCoefficient = onePoleCoefficient (splitHz, sampleRate);
    sampleSeconds = 1.0 / sampleRate;
}

void AmpWobble::reset() noexcept
{
    envelope = peak = smoothedGate = 0.0f;
    secondsSinceInput = 0.0;
    splitFirst.reset();
    splitSecond.reset();
}

void AmpWobble::setDecay (float decaySeconds) noexcept
{
    // A decay of 1.8 s gives 1 + 0.4 * 1.8 = 1.72 s. The lower limit keeps the divisor in the
    // window's argument above 0.
    windowSeconds = std::max (windowBaseSeconds + windowPerDecaySecond * decaySeconds, shortestWindowSeconds);
}

float AmpWobble::process (float input, float tank) noexcept
{
    const float level = std::abs (input);
    envelope = level > envelope ? level : envelope * envelopeRelease;
    peak = envelope > peak ? envelope : peak * peakRelease;

    // Strictly above, so after a reset silence counts as stopped (0 > 0 is false), while the first
    // sample that isn't 0 sets envelope and peak alike and counts as playing.
    const bool playing = envelope > presentShare * peak;
    secondsSinceInput = playing ? 0.0 : secondsSinceInput + sampleSeconds;
    smoothedGate += ((playing ? 0.0f : 1.0f) - smoothedGate) * gateSmoothing;

    // The split runs while the input plays too, so that the one-poles hold the tank's current lows
    // when the wobble begins.
    const float lowFirst = splitFirst.process (tank, splitCoefficient);
    const float lowSecond = splitSecond.process (tank - lowFirst, splitCoefficient);
    if (playing)
        return tank;

    const float low = lowFirst + lowSecond;
    const float high = tank - lowFirst - lowSecond;

    const double t = secondsSinceInput;
    const float window = t < windowSeconds
                             ? 0.5f + 0.5f * turnSine (static_cast<float> (0.5 * t / windowSeconds) + 0.25f)
                             : 0.0f; // raised cosine: 1 when the input stops, 0 at the window's end
    // After long playing the smoothed gate has only begun to rise when the input stops, so the
    // swing grows in although the window starts at 1.
    const float swing = smoothedGate * window;
    const float lowSwing = lowRateHz * t < cycleLimit ? turnSine (static_cast<float> (lowRateHz * t)) * swing : 0.0f;
    const float highSwing = highRateHz * t < cycleLimit ? turnSine (static_cast<float> (highRateHz * t)) * swing : 0.0f;
    return (1.0f + lowDepth * lowSwing) * low + (1.0f + highDepth * highSwing) * high;
}

void AmpWobble::processRun (const float* input, float* tank, int n) noexcept
{
    // The gate, the split and the sines' arguments sample by sample, as process works them out.
    std::array<float, maxRun> low, high, swingGate, windowTurns, lowTurns, highTurns, windowOn, lowOn, highOn;
    std::array<bool, maxRun> playing;
    for (int i = 0; i < n; ++i)
    {
        const auto k = static_cast<size_t> (i);
        const float level = std::abs (input[i]);
        envelope = level > envelope ? level : envelope * envelopeRelease;
        peak = envelope > peak ? envelope : peak * peakRelease;

        playing[k] = envelope > presentShare * peak;
        secondsSinceInput = playing[k] ? 0.0 : secondsSinceInput + sampleSeconds;
        smoothedGate += ((playing[k] ? 0.0f : 1.0f) - smoothedGate) * gateSmoothing;

        const float x = tank[i];
        const float lowFirst = splitFirst.process (x, splitCoefficient);
        const float lowSecond = splitSecond.process (x - lowFirst, splitCoefficient);
        low[k] = lowFirst + lowSecond;
        high[k] = x - lowFirst - lowSecond;
        swingGate[k] = smoothedGate;

        const double t = secondsSinceInput;
        windowTurns[k] = static_cast<float> (0.5 * t / windowSeconds) + 0.25f;
        lowTurns[k] = static_cast<float> (lowRateHz * t);
        highTurns[k] = static_cast<float> (highRateHz * t);
        windowOn[k] = t < windowSeconds ? 1.0f : 0.0f;
        lowOn[k] = lowRateHz * t < cycleLimit ? 1.0f : 0.0f;
        highOn[k] = highRateHz * t < cycleLimit ? 1.0f : 0.0f;
    }

    // The swings four at a time wherever the input has stopped; the tank passes unchanged while it plays.
    const auto c = [] (float value) { return FloatLanes::broadcast (value); };
    const auto where = [&c] (const float* on, FloatLanes value)
    { return whereBelow (c (0.5f), FloatLanes::load (on), value, c (0.0f)); };
    int i = 0;
    for (; i + FloatLanes::size <= n; i += FloatLanes::size)
    {
        const auto k = static_cast<size_t> (i);
        if (playing[k] && playing[k + 1] && playing[k + 2] && playing[k + 3])
            continue;
        std::array<float, FloatLanes::size> wobbled{};
        // The flags are 0 or 1, so the sum is 0 only when all four are off. The bands are still
        // added, as low + high can differ from the tank in the last bit and process returns the
        // sum.
        if (windowOn[k] + windowOn[k + 1] + windowOn[k + 2] + windowOn[k + 3] == 0.0f)
        {
            // Past the window the swings are 0, and the bands add up as they are.
            (FloatLanes::load (low.data() + k) + FloatLanes::load (high.data() + k)).store (wobbled.data());
            for (size_t j = 0; j < FloatLanes::size; ++j)
                if (! playing[k + j])
                    tank[k + j] = wobbled[j];
            continue;
        }
        const FloatLanes window = where (
            windowOn.data() + k, c (0.5f) + c (0.5f) * lanesTurnSine (FloatLanes::load (windowTurns.data() + k)));
        const FloatLanes swing = FloatLanes::load (swingGate.data() + k) * window;
        const FloatLanes lowSwing =
            where (lowOn.data() + k, lanesTurnSine (FloatLanes::load (lowTurns.data() + k)) * swing);
        const FloatLanes highSwing =
            where (highOn.data() + k, lanesTurnSine (FloatLanes::load (highTurns.data() + k)) * swing);
        ((c (1.0f) + c (lowDepth) * lowSwing) * FloatLanes::load (low.data() + k) +
         (c (1.0f) + c (highDepth) * highSwing) * FloatLanes::load (high.data() + k))
            .store (wobbled.data());
        for (size_t j = 0; j < FloatLanes::size; ++j)
            if (! playing[k + j])
                tank[k + j] = wobbled[j];
    }
    // The samples left over when n is no multiple of four: for n = 10 the lanes take 0 to 7 and
    // this loop 8 and 9.
    for (; i < n; ++i)
    {
        const auto k = static_cast<size_t> (i);
        if (playing[k])
            continue;
        const float window = windowOn[k] > 0.5f ? 0.5f + 0.5f * turnSine (windowTurns[k]) : 0.0f;
        const float swing = swingGate[k] * window;
        const float lowSwing = lowOn[k] > 0.5f ? turnSine (lowTurns[k]) * swing : 0.0f;
        const float highSwing = highOn[k] > 0.5f ? turnSine (highTurns[k]) * swing : 0.0f;
        tank[i] = (1.0f + lowDepth * lowSwing) * low[k] + (1.0f + highDepth * highSwing) * high[k];
    }
}
} // namespace qel::fx::spring
