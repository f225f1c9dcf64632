#pragma once

#include "shared/engines/dsp/DelayRing.h"
#include "shared/engines/dsp/TurnSine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>

namespace qel::fx::spring
{
/** Round-trip times of the three springs of a channel at the middle tension. */
inline constexpr std::array<double, 3> springDelaysMs{38.6, 44.9, 51.7};

inline constexpr int springsPerChannel = 3;
inline constexpr int channelCount = 2;
inline constexpr int lineCount = springsPerChannel * channelCount;

/** The longest run of samples that the networks work through stage by stage. Their loops read every sample of a run
    before writing any, which gives the same result as sample by sample while each read reaches further back than the
    run is long; the owners shorten a run where it would not. */
inline constexpr int chunkLength = 64;

/** The longest run, up to n, in which reads at shortestDelay or more see only samples written before the run: the
    newest sample that a cubic read touches lies two samples after its position. */
[[nodiscard]] inline int runFitting (float shortestDelay, int n) noexcept
{
    const int fitting = static_cast<int> (std::floor (shortestDelay)) - 2;
    return std::clamp (fitting, 1, n);
}

/** The delay at which the sample `ahead` places into a run reads the ring before the run has written anything: the
    delay is limited as DelayRing::readCubic would limit it and then shortened by the samples the ring has not yet
    advanced. A run of these goes to DelayRing::readCubicRun. */
[[nodiscard]] inline float delayInRun (const DelayRing& ring, float delay, int ahead) noexcept
{
    if (! std::isfinite (delay))
        delay = 2.0f;
    delay = std::clamp (delay, 2.0f, static_cast<float> (ring.getLength() - 3));
    return delay - static_cast<float> (ahead);
}

/** Moves a delay length towards its target by a 50 ms one-pole, at most 0.08 samples per sample, so that a change of
    tension bends the pitch a little instead of clicking. Returns whether the delay moved. */
inline bool glideDelay (double& current, double target, float coefficient) noexcept
{
    constexpr double largestStep = 0.08; // samples per sample
    constexpr double snap = 0.001;       // samples

    if (current == target)
        return false;
    current += std::clamp (static_cast<double> (coefficient) * (target - current), -largestStep, largestStep);
    if (std::abs (target - current) < snap)
        current = target;
    return true;
}

/** The weight of the new chain or stride while a fade's counter runs down: nothing during the warm-up, then a raised
    cosine over the last crossfadeLength samples, 0.5 - 0.5 cos (pi progress). */
[[nodiscard]] inline float fadeWeight (int counter, int crossfadeLength) noexcept
{
    if (counter < 1 || counter > crossfadeLength)
        return 0.0f;
    const float progress = 1.0f - static_cast<float> (counter) / static_cast<float> (crossfadeLength);
    return 0.5f - 0.5f * turnSine (0.5f * progress + 0.25f); // cos (pi x) = sin (2 pi (x / 2 + 1 / 4))
}

/** Lets a ring that must hold a longer delay use its whole buffer without disturbing what it holds: the content is laid
    out oldest first, the rest of the buffer is silent and writing goes on after the newest sample. scratch must hold
    the ring's active length. Allocates nothing. */
inline void growWithinCapacity (DelayRing& ring, std::span<float> scratch) noexcept
{
    const int length = ring.getLength();
    if (length >= ring.getCapacity() || static_cast<int> (scratch.size()) < length)
        return;

    // The slot at the write position holds the oldest sample; the ones after it follow in the order written.
    for (int k = 0; k < length; ++k)
        scratch[static_cast<size_t> (k)] = ring.readWhole (k == 0 ? 0 : length - k);

    ring.clear();
    ring.setActiveLength (ring.getCapacity());
    for (int k = 0; k < length; ++k)
    {
        ring.write (scratch[static_cast<size_t> (k)]);
        ring.advance();
    }
}
} // namespace qel::fx::spring
