/*
 * Turns a 0..1 control position into a time or rate and into its text, either through a skewed
 * range or through a row of note values at a tempo. Both forms pass the position through the same
 * clamp first, so value and text agree even when it is out of range. The delay time is one shared
 * instance of this, built at first use.
 */
#include "shared/engines/parameters/SyncedTimeRange.h"

#include "shared/engines/parameters/NumberForms.h"
#include "shared/engines/parameters/ParameterRanges.h"

#include <algorithm>
#include <cmath>

namespace qel::fx
{
namespace
{
    double usableTempo (double bpm) noexcept
    {
        constexpr double slowestBpm = 1.0;
        return std::isfinite (bpm) ? std::max (bpm, slowestBpm) : slowestBpm;
    }
} // namespace

float SyncedTimeRange::usablePosition (float position) const noexcept
{
    // std::clamp would pass a NaN on. A rate's row falls with the position, so its row 0 lies at
    // 1, a time's at 0.
    if (std::isnan (position))
        return isTime ? 0.0f : 1.0f;
    return std::clamp (position, 0.0f, 1.0f);
}

int SyncedTimeRange::steppedIndex (float position) const noexcept
{
    const int lastRow = int (divisions.size()) - 1;
    const float rising = isTime ? usablePosition (position) : 1.0f - usablePosition (position);
    return nearestRow (float (lastRow) * rising, lastRow);
}

float SyncedTimeRange::valueFromNormalised (float position, bool synced, double bpm) const noexcept
{
    if (! synced)
        return range.convertFrom0to1 (usablePosition (position));

    // Keeps a very high tempo from dividing by almost zero: a synced rate stops at 10000 per
    // second.
    constexpr float shortestPeriodSeconds = 0.0001f;
    // At 120 BPM a beat is 0.5 s, so a time at 0.5 takes row 7, "1/4T", and gives about 333 ms.
    // The limits of the free range do not bound this path.
    const float secondsPerBeat = float (60.0 / usableTempo (bpm));
    const float seconds = secondsPerBeat * divisionBeats (position);
    return isTime ? seconds * 1000.0f : 1.0f / std::max (seconds, shortestPeriodSeconds);
}

juce::String SyncedTimeRange::text (float position, bool synced) const
{
    if (synced)
        return divisions[size_t (steppedIndex (position))].text;

    const float value = range.convertFrom0to1 (usablePosition (position));
    if (isTime)
    {
        constexpr float secondsFrom = 1000.0f; // ms
        return value >= secondsFrom ? fixedDecimals (value * 0.001f, 2) + " s" : wholeNumber (value) + " ms";
    }
    constexpr float wholeRatesFrom = 10.0f;
    return (value < wholeRatesFrom ? fixedDecimals (value, 1) : shortNumber (value)) + " /s";
}

const SyncedTimeRange& delayTimeRange()
{
    static const SyncedTimeRange delayTime = []
    {
        constexpr float shortestMs = 62.5f;
        constexpr float longestMs = 3000.0f;
        return SyncedTimeRange{centredRange (shortestMs, longestMs, std::sqrt (shortestMs * longestMs)), true,
                               tempoDivisions};
    }();
    return delayTime;
}

float delaySeconds (float position, bool synced, double bpm) noexcept
{
    return delayTimeRange().valueFromNormalised (position, synced, bpm) * 0.001f;
}
} // namespace qel::fx
