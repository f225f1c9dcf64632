#include "shared/engines/reverb/spring/SpringLine.h"

#include "shared/engines/dsp/TurnSine.h"
#include "shared/engines/reverb/spring/SpringDelays.h"

#include <algorithm>
#include <utility>

namespace qel::fx::spring
{
namespace
{
    constexpr double smallestBaseDelay = 2.0; // samples
}

int SpringLine::runFor (int n, bool fading) const noexcept
{
    // Over a run the glide moves the delay by at most 0.08 samples per sample and the sine by its depth.
    const double drift = 0.08 * n + lfoDepth + 1.0;
    double shortest = baseDelay;
    if (fading)
        shortest = std::min (shortest, currentDelay - chainB.getTotalDelay());
    return runFitting (static_cast<float> (shortest - drift), n);
}

void SpringLine::followCurrentDelay() noexcept
{
    baseDelay = static_cast<float> (std::max (currentDelay - chainA.getTotalDelay(), smallestBaseDelay));
}

void SpringLine::readRun (float* returned, const float* fadeWeights, int n, float glideCoefficient,
                          float* scratch) noexcept
{
    // The sine moves so slowly that a straight line through its values at the ends of a run stays within 1e-5
    // samples of it, below the resolution of the delay itself.
    const float modulationStart = turnSine (lfoPhase) * lfoDepth;
    lfoPhase += lfoIncrement * static_cast<float> (n);
    if (lfoPhase >= 1.0f)
        lfoPhase -= 1.0f;
    const float modulationStep = (turnSine (lfoPhase) * lfoDepth - modulationStart) / static_cast<float> (n);

    // Reads first: the run is short enough that none of them reaches a sample that the run writes.
    for (int i = 0; i < n; ++i)
    {
        const float modulation = modulationStart + modulationStep * static_cast<float> (i);
        if (glideDelay (currentDelay, targetDelay, glideCoefficient))
            followCurrentDelay();

        returned[i] = delayInRun (ring, baseDelay + modulation, i);
        if (fadeWeights != nullptr)
            scratch[i] = delayInRun (ring, static_cast<float> (currentDelay - chainB.getTotalDelay()) + modulation, i);
    }
    ring.readCubicRun (returned, returned, n);
    if (fadeWeights != nullptr)
        ring.readCubicRun (scratch, scratch, n);

    chainA.process (returned, n);
    if (fadeWeights != nullptr)
    {
        chainB.process (scratch, n);
        for (int i = 0; i < n; ++i)
            returned[i] += (scratch[i] - returned[i]) * fadeWeights[i];
    }
}

void SpringLine::takeChainB() noexcept
{
    std::swap (chainA, chainB);
    followCurrentDelay();
}

void SpringLine::clear() noexcept
{
    ring.clear();
    chainA.clear();
    chainB.clear();
    filter.reset();
}
} // namespace qel::fx::spring
