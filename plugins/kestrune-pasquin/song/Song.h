#pragma once

#include <array>
#include <cstdint>

namespace qel::pasquin
{
inline constexpr int numPatterns = 8;
inline constexpr int numLanes = 8;
inline constexpr int numSteps = 64;
inline constexpr int numIntervals = 12;
inline constexpr int maxDegree = 24;

/** Lane indices, as used by lengths, lifts, locks, the shown flags and the lane order. */
enum Lane : int
{
    notesLane = 0,
    velocityLane = 1,
    lengthLane = 2,
    chanceLane = 3,
    octaveLane = 4,
    ratchetLane = 5,
    cc1Lane = 6,
    cc2Lane = 7
};

inline constexpr int minOctave = -2, maxOctave = 2;
inline constexpr int minRatchet = 1, maxRatchet = 4;

template <typename T>
using StepArray = std::array<T, numSteps>;
template <typename T>
using LaneArray = std::array<T, numLanes>;

/** One pattern: a note lane and seven value lanes of 64 steps, each lane looping over a length of its own.
    A plain record without pointers, copied whole. */
struct Pattern
{
    StepArray<bool> on{};
    StepArray<std::uint8_t> degree{};
    StepArray<float> velocity{}, length{}, chance{};
    StepArray<std::int8_t> octave{};
    StepArray<std::uint8_t> ratchet{};
    StepArray<float> cc1{}, cc2{};
    LaneArray<std::int32_t> lengths{};
    LaneArray<float> lift{}; // -1..1, applied only to the copy that plays
    LaneArray<bool> laneLocked{};
    LaneArray<StepArray<bool>> stepLocked{};

    /** The lane length clamped to 1..64, the period over which that lane loops. */
    [[nodiscard]] int laneLength (int lane) const noexcept;

    /** The steps of a lane whose values lie in 0..1 (velocity, length, chance, cc1, cc2), or null. */
    [[nodiscard]] StepArray<float>* unitLane (int lane) noexcept;
    [[nodiscard]] const StepArray<float>* unitLane (int lane) const noexcept;
};

/** All the musical content: eight patterns, the scale as weights of the intervals above the root, and the view
    settings that the page keeps with the song. */
struct Song
{
    std::array<Pattern, numPatterns> patterns{};
    std::array<bool, numIntervals> inScale{};
    std::array<float, numIntervals> weight{}; // 0..16, meaningful where inScale is set
    std::int32_t root = 0;                    // pitch class of the root, 0 is C
    LaneArray<bool> shown{};
    LaneArray<std::uint8_t> order{};
    bool linked = false;
    bool chanceGate = false;
};

void defaultPattern (Pattern& pattern) noexcept;
[[nodiscard]] Pattern clearPattern() noexcept;
[[nodiscard]] Song defaultSong() noexcept;

/** The intervals of the scale, ascending. */
struct PitchClasses
{
    std::array<int, numIntervals> intervals{};
    int count = 0;
};

[[nodiscard]] PitchClasses scalePitchClasses (const std::array<bool, numIntervals>& inScale) noexcept;
[[nodiscard]] int scaleSize (const std::array<bool, numIntervals>& inScale) noexcept;

/** Semitones above the root of a scale degree, counted upward through the scale across octaves. */
[[nodiscard]] int degreeToSemitones (const std::array<bool, numIntervals>& inScale, int degree) noexcept;

/** Playing directions, by the Direction parameter's choice index. */
enum Direction : int
{
    forward = 0,
    reverse = 1,
    pingPong = 2,
    randomOrder = 3
};

/** The step, 0..length - 1, that a lane of that length plays at a step counter. */
[[nodiscard]] int stepForDirection (std::int64_t counter, int laneLength, int direction) noexcept;

/** The pattern with every lane's lift applied and all lifts zero. */
[[nodiscard]] Pattern applyLaneLift (const Pattern& source, int scaleSize) noexcept;

/** The song as the engine plays it: every pattern lifted. */
[[nodiscard]] Song copySongForEngine (const Song& song) noexcept;

/** Same notes, lengths and (within 0.0006) values; locks are not compared. */
[[nodiscard]] bool patternsMatch (const Pattern& a, const Pattern& b) noexcept;
} // namespace qel::pasquin
