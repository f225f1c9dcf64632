#pragma once

#include "shared/engines/parameters/TempoDivisions.h"

#include <juce_core/juce_core.h>

#include <span>

namespace qel::fx
{
/** A time or rate control that is either free (a skewed range of its 0..1 position) or tempo-synced (a row of a
    division table). A time's row rises with the position, a rate's row falls with it. */
struct SyncedTimeRange
{
    juce::NormalisableRange<float> range;
    bool isTime = true; // true: milliseconds; false: a rate per second
    std::span<const TempoDivision> divisions = tempoDivisions;

    /** The division row of a position; a position that is not a number selects row 0. */
    [[nodiscard]] int steppedIndex (float position) const noexcept;

    /** The length in beats of the row that a position selects. */
    [[nodiscard]] float divisionBeats (float position) const noexcept
    {
        return divisions[size_t (steppedIndex (position))].beats;
    }

    /** Free: the range's value. Synced: the row's length at the tempo, in milliseconds for a time and per second for
        a rate. A tempo below 1 BPM, or not finite, counts as 1 BPM. */
    [[nodiscard]] float valueFromNormalised (float position, bool synced, double bpm) const noexcept;

    /** The division name when synced; else "1.50 s" or "433 ms" for a time, "2.5 /s" or "12 /s" for a rate. */
    [[nodiscard]] juce::String text (float position, bool synced) const;

private:
    /** The position clamped to 0..1; one that is not a number takes the end that selects row 0. */
    [[nodiscard]] float usablePosition (float position) const noexcept;
};

/** The delay time: 62.5..3000 ms skewed about their geometric mean (about 433.01 ms), synced to tempoDivisions. */
[[nodiscard]] const SyncedTimeRange& delayTimeRange();

/** The delay time of a position in seconds. */
[[nodiscard]] float delaySeconds (float position, bool synced, double bpm) noexcept;
} // namespace qel::fx
