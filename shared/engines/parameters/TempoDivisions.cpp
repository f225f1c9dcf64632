/*
 * Maps 0..1 positions to rows of the note-value table and to free periods, and words the result.
 * Positions are clamped, then scaled, then rounded to a row, which keeps the table lookups within
 * bounds. Rates run against the position, times along with it.
 */
#include "shared/engines/parameters/TempoDivisions.h"

#include "shared/engines/parameters/NumberForms.h"
#include "shared/engines/parameters/ParameterRanges.h"

#include <cmath>

namespace qel::fx
{
namespace
{
    float clampUnit (float position) noexcept
    {
        return position < 0.0f ? 0.0f : (position > 1.0f ? 1.0f : position);
    }
} // namespace

int nearestRow (float scaledPosition, int lastRow) noexcept
{
    // The negated test also catches NaN, which clampUnit lets through; converting it to int would
    // be undefined.
    if (! (scaledPosition > 0.0f))
        return 0;
    if (scaledPosition >= float (lastRow))
        return lastRow;
    return int (nearestWhole (scaledPosition));
}

int divisionRowFalling (float position) noexcept
{
    // At 0.7 the scaled value is about 4.2, hence row 4, "1/8T".
    return nearestRow ((1.0f - clampUnit (position)) * float (lastTempoDivision), lastTempoDivision);
}

int divisionRowRising (float position) noexcept
{
    return nearestRow (clampUnit (position) * float (lastTempoDivision), lastTempoDivision);
}

float divisionBeats (float position) noexcept
{
    return tempoDivisions[size_t (divisionRowFalling (position))].beats;
}

float periodFromNormalised (PeriodRange range, float position) noexcept
{
    const float rising = std::isnan (position) ? 0.0f : 1.0f - clampUnit (position);
    return centredRange (range.minimum, range.maximum, range.centre).convertFrom0to1 (rising);
}

juce::String periodText (PeriodRange range, float position, bool synced)
{
    if (synced)
        return tempoDivisions[size_t (divisionRowFalling (position))].text;

    // The unrounded period decides, so 99.97 reads "100.0 ms".
    constexpr float wholeMillisecondsFrom = 100.0f;
    const float period = periodFromNormalised (range, position);
    return (period >= wholeMillisecondsFrom ? wholeNumber (period) : fixedDecimals (period, 1)) + " ms";
}
} // namespace qel::fx
