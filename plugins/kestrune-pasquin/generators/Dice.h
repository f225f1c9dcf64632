#pragma once

#include "GenerateSettings.h"
#include "RandomStream.h"

namespace qel::pasquin
{
/** What the note-lane builders carry from note to note. */
struct MelodicState
{
    int prev = 0;
    int prevPrev = -1;
    int interval = 0; // prev minus the note before it
    int first = -1;

    void record (int degree) noexcept
    {
        if (first < 0)
            first = degree;
        prevPrev = prev;
        interval = degree - prev;
        prev = degree;
    }
};

/** A phrase end that questions (1) or answers (2); 0 for any other note. */
enum Cadence : int
{
    noCadence = 0,
    questioning = 1,
    answering = 2
};

/** The order in which a dice visits the lanes: the notes first, so that every value lane sees the new line. */
inline constexpr std::array<int, numLanes> diceLaneOrder{0, 4, 1, 2, 3, 5, 6, 7};

/** Draws the run-wide shape: motif length and phase, contour, CC shape and phase, accent weights. */
void rollPhraseShape (GenerateSettings& settings, RandomStream& stream) noexcept;

/** A degree 0..n weighed by scale, style, beat position, distance from the last notes, a target and a cadence. */
[[nodiscard]] int pickDegree (const GenerateSettings& settings, int step, const MelodicState& state, float target,
                              float pull, int cadence, RandomStream& stream) noexcept;

/** Below the middle of Jitter, pulls non-roots onto the nearer root; above it, moves degrees by 1..3. */
[[nodiscard]] int applyJitter (const GenerateSettings& settings, int degree, RandomStream& stream) noexcept;

/** The share of roots that a line of the style aims at. */
[[nodiscard]] float rootShareTarget (const GenerateSettings& settings) noexcept;

/** Dices the note lane: twelve candidate lines in the style, each scored, the best written to the unlocked steps
    and repeated over all 64. A locked lane is left alone. */
void diceRhythm (GenerateSettings& settings, Pattern& pattern, RandomStream& stream) noexcept;
} // namespace qel::pasquin
