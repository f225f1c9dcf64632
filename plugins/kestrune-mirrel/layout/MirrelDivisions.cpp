/*
 * Maps control positions to times, table rows and gains, so that labels and sound can draw on the
 * same laws. The range builders pair a millisecond or rate span with a division table, and the LFO
 * functions turn the position round, since a higher rate means a shorter cycle.
 */
#include "layout/MirrelDivisions.h"

#include "shared/engines/parameters/ParameterRanges.h"

#include <algorithm>
#include <cmath>

namespace qel::mirrel
{
namespace
{
    float clampUnit (float x) noexcept
    {
        // std::clamp passes a NaN through, and a NaN cast to a row index is undefined.
        return std::isnan (x) ? 0.0f : std::clamp (x, 0.0f, 1.0f);
    }

    // The level at which the mix curve gives unity, and the gain one quarter above it: 100 is +6 dB.
    constexpr float unityLevel = 75.0f;
    const float mixLevelExponent = float (std::log (std::pow (10.0, 0.3)) / std::log (4.0 / 3.0));
} // namespace

fx::SyncedTimeRange grainSizeRange()
{
    return {fx::centredRange (30.0f, 1000.0f, 120.0f), true, fx::tempoDivisions};
}

fx::SyncedTimeRange grainRateRange()
{
    return {fx::centredRange (1.0f, 200.0f, 12.0f), false, grainRateDivisions};
}

fx::SyncedTimeRange grainDelayRange()
{
    return {fx::centredRange (20.0f, 2000.0f, 300.0f), true, fx::tempoDivisions};
}

fx::SyncedTimeRange grainOffsetRange()
{
    return {juce::NormalisableRange<float> (0.0f, 1.0f), true, grainOffsetDivisions};
}

float offsetForRate (float densityPosition) noexcept
{
    const int rateRow = grainRateRange().steppedIndex (densityPosition);
    // Rate row 11, "1/4T", gives 12 / 19, the position of offset row 12 with the same division.
    return float (rateRow + 1) / float (grainOffsetDivisions.size() - 1);
}

float lfoPeriodMs (float position) noexcept
{
    static const auto periods = fx::centredRange (30.0f, 8000.0f, 1000.0f);
    return periods.convertFrom0to1 (1.0f - clampUnit (position));
}

int lfoRateRow (float position) noexcept
{
    constexpr int lastRow = int (lfoRateDivisions.size()) - 1;
    // Position 0.8 gives 0.2 * 5 = 1, the "1/4" row; position 1 gives row 0, "1/8".
    return fx::nearestRow ((1.0f - clampUnit (position)) * float (lastRow), lastRow);
}

float lfoSyncBeats (float position) noexcept
{
    return lfoRateDivisions[size_t (lfoRateRow (position))].beats;
}

double stretchLengthBeats (float choice, double beatsPerBar) noexcept
{
    const int last = int (stretchLengths.size()) - 1;
    const int index = std::isfinite (choice) ? std::clamp (int (std::lround (choice)), 0, last) : 0;
    const auto& row = stretchLengths[size_t (index)];
    // Choice 4, "1 Bar", is 3 beats when beatsPerBar is 3.
    return double (row.length) * (row.inBars ? beatsPerBar : 1.0);
}

float mixLevelCurve (float level) noexcept
{
    // The test also keeps a negative level out of std::pow, which would return NaN. Level 37.5
    // gives about 0.19.
    return level > 0.0f ? std::pow (level / unityLevel, mixLevelExponent) : 0.0f;
}
} // namespace qel::mirrel
