/*
 * Times and reads one feedback spring: runFor limits how far a pass may go, readRun fetches the
 * loop's return and its tap, and the caller writes the ring afterwards. The loop's length is
 * shared between the ring and the all-pass cascade, so a change to either share needs
 * followCurrentDelay.
 */
#include "shared/engines/reverb/spring/AmpLoop.h"

#include "shared/engines/reverb/spring/SpringDelays.h"

#include <algorithm>
#include <utility>

namespace qel::fx::spring
{
namespace
{
    constexpr double smallestBaseDelay = 2.0; // samples
    constexpr float tapPosition = 0.5f;       // share of the loop at which the output is tapped
} // namespace

int AmpLoop::runFor (int n, bool fading) const noexcept
{
    const double drift = 0.08 * n + modulationDepth + 1.0;
    // The tap can be the nearest read: with 240 samples in the cascade and 300 in the ring it
    // stands at 270, and 270 less drift bounds the run.
    double shortest = std::min (baseDelay, tapPosition * (static_cast<float> (cascadeDelay()) + baseDelay));
    if (fading)
        shortest = std::min (shortest, currentDelay - cascadeB.getStages() * cascadeB.getStride());
    return runFitting (static_cast<float> (shortest - drift), n);
}

void AmpLoop::followCurrentDelay() noexcept
{
    // When the cascade alone is longer than currentDelay, the floor of two samples wins and the
    // loop runs longer than asked.
    baseDelay = static_cast<float> (std::max (currentDelay - cascadeDelay(), smallestBaseDelay));
}

void AmpLoop::readRun (float* returned, float* tap, const float* fadeWeights, int n, const AmpLoopSettings& settings,
                       float* scratch) noexcept
{
    // Reads first: the run is short enough that none of them reaches a sample that the run writes.
    for (int i = 0; i < n; ++i)
    {
        const float modulation = modulationDepth * wander.next (settings.holdSamples, settings.modulationSmoothing);

        if (glideDelay (currentDelay, targetDelay, settings.glideCoefficient))
            followCurrentDelay();

        returned[i] = delayInRun (ring, baseDelay + modulation, i);
        if (fadeWeights != nullptr)
        {
            const auto delayB = currentDelay - cascadeB.getStages() * cascadeB.getStride();
            scratch[i] = delayInRun (ring, static_cast<float> (delayB) + modulation, i);
        }

        const float tapDelay = std::min ((static_cast<float> (cascadeDelay()) + baseDelay) * tapPosition, baseDelay);
        tap[i] = delayInRun (ring, tapDelay + tapPosition * modulation, i);
    }
    // Read in place: the arrays hold delays before this call and audio after it.
    ring.readCubicRun (returned, returned, n);
    if (fadeWeights != nullptr)
        ring.readCubicRun (scratch, scratch, n);
    ring.readCubicRun (tap, tap, n);

    cascadeA.process (returned, n);
    if (fadeWeights != nullptr)
    {
        cascadeB.process (scratch, n);
        for (int i = 0; i < n; ++i)
            returned[i] += (scratch[i] - returned[i]) * fadeWeights[i];
    }
}

void AmpLoop::takeCascadeB() noexcept
{
    // Cascade A now has another stride and so another delay; baseDelay has to make up the
    // difference.
    std::swap (cascadeA, cascadeB);
    followCurrentDelay();
}

void AmpLoop::clear() noexcept
{
    ring.clear();
    cascadeA.clear();
    cascadeB.clear();
    filter.reset();
}
} // namespace qel::fx::spring
