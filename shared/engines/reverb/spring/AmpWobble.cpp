#include "shared/engines/reverb/spring/AmpWobble.h"

#include "shared/engines/dsp/TurnSine.h"

#include <algorithm>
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
    constexpr double cycleLimit = 32.0;

    constexpr float windowBaseSeconds = 1.0f;
    constexpr float windowPerDecaySecond = 0.4f;
    constexpr float shortestWindowSeconds = 0.01f;
} // namespace

void AmpWobble::prepare (double sampleRate) noexcept
{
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
    windowSeconds = std::max (windowBaseSeconds + windowPerDecaySecond * decaySeconds, shortestWindowSeconds);
}

float AmpWobble::process (float input, float tank) noexcept
{
    const float level = std::abs (input);
    envelope = level > envelope ? level : envelope * envelopeRelease;
    peak = envelope > peak ? envelope : peak * peakRelease;

    const bool playing = envelope > presentShare * peak;
    secondsSinceInput = playing ? 0.0 : secondsSinceInput + sampleSeconds;
    smoothedGate += ((playing ? 0.0f : 1.0f) - smoothedGate) * gateSmoothing;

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
    const float swing = smoothedGate * window;
    const float lowSwing = lowRateHz * t < cycleLimit ? turnSine (static_cast<float> (lowRateHz * t)) * swing : 0.0f;
    const float highSwing = highRateHz * t < cycleLimit ? turnSine (static_cast<float> (highRateHz * t)) * swing : 0.0f;
    return (1.0f + lowDepth * lowSwing) * low + (1.0f + highDepth * highSwing) * high;
}
} // namespace qel::fx::spring
