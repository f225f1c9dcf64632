#pragma once

#include <algorithm>
#include <cmath>

// Locks an LFO phase to the host's beat. The phase jumps to the beat when playback starts or when the host locates
// by more than a quarter beat; otherwise it is pulled gently, so that a drifting tempo is corrected without an
// audible step. The Tremolo engine and the modulation unit's Filter lock share it.

namespace qel::fx::beat_lock
{
/** A position more than this far from where the previous block predicted it is a locate, not drift. */
inline constexpr double locateBeats = 0.25;
/** Share of the phase error corrected per block, and the most that a block may correct. */
inline constexpr double pullShare = 0.15;
inline constexpr double maxPullCycles = 0.006;

[[nodiscard]] inline double fractionalPart (double x) noexcept
{
    return x - std::floor (x);
}

/** True when the phase should jump to the beat rather than be pulled towards it. */
[[nodiscard]] inline bool shouldJump (bool wasPlaying, bool wasSynced, double position, double predicted) noexcept
{
    return ! wasPlaying || (wasSynced && std::abs (position - predicted) > locateBeats);
}

/** The phase moved towards target (both in cycles) along the shorter way round, in 0..1. */
[[nodiscard]] inline double pull (double phase, double target) noexcept
{
    double error = target - phase;
    error -= std::round (error);
    return fractionalPart (phase + std::clamp (pullShare * error, -maxPullCycles, maxPullCycles));
}

/** The phase after one block's lock: the fractional part of target when jumping, else pulled towards it. */
[[nodiscard]] inline double follow (double phase, double target, bool jump) noexcept
{
    return jump ? fractionalPart (target) : pull (phase, fractionalPart (target));
}
} // namespace qel::fx::beat_lock
