/*
 * Formats parameter values as the short texts shown for them. The functions with an unused int
 * match the text callback of a parameter row, where that argument is a maximum length; those
 * without it are for direct calls. Positions are first mapped through the ranges and curves of the
 * divisions code, so a label follows the same law as the value it describes. Ranges are
 * function-local statics, built on the first call and reused.
 */
#include "layout/MirrelTexts.h"

#include "layout/MirrelDivisions.h"
#include "shared/engines/parameters/NumberForms.h"

#include <algorithm>
#include <cmath>

namespace qel::mirrel
{
namespace
{
    using fx::fixedDecimals;
    using fx::wholeNumber;

    float clampUnit (float x) noexcept
    {
        return std::isnan (x) ? 0.0f : std::clamp (x, 0.0f, 1.0f);
    }

    juce::String millisecondsOrSeconds (float ms)
    {
        constexpr float secondsFrom = 1000.0f;
        // 120 gives "120 ms" and 1500 gives "1.50 s".
        return ms >= secondsFrom ? fixedDecimals (ms * 0.001f, 2) + " s" : wholeNumber (ms) + " ms";
    }

    /** The grain filter's cutoff law, with its upper target fixed at 1.8 × 48 kHz. */
    float filterCutoffHz (float position) noexcept
    {
        constexpr float lowestHz = 20.0f, sweepTopHz = 13000.0f, openHz = 86400.0f;
        constexpr float sweepEnd = 0.9f, openAt = 0.97f;
        const float c = std::clamp (position, 0.0f, 1.0f);
        // Exponential from 20 Hz at 0 toward 13000 Hz at 1; the middle is the geometric mean,
        // about 510 Hz.
        const auto sweep = [] (float x) { return sweepTopHz * std::pow (lowestHz / sweepTopHz, 1.0f - x); };
        if (c <= sweepEnd)
            return sweep (c);
        // Starting from the sweep's own end value, about 6800 Hz, keeps the curve free of a jump
        // at 0.9. From there it climbs to 86400 Hz at 0.97 and stays there.
        const float atSweepEnd = sweep (sweepEnd);
        const float towardOpen = std::min ((c - sweepEnd) / (openAt - sweepEnd), 1.0f);
        return atSweepEnd * std::pow (std::max (openHz / atSweepEnd, 1.0f), towardOpen);
    }
} // namespace

juce::String sizeText (float position, int)
{
    static const auto range = grainSizeRange();
    return millisecondsOrSeconds (range.range.convertFrom0to1 (clampUnit (position)));
}

juce::String grainSizeText (float position)
{
    static const auto range = grainSizeRange();
    // The clamp holds a conversion that rounds just past an end to 30 or 1000 ms.
    return millisecondsOrSeconds (std::clamp (range.range.convertFrom0to1 (clampUnit (position)), 30.0f, 1000.0f));
}

juce::String densityText (float position, int)
{
    static const auto range = grainRateRange();
    return range.text (position, true);
}

juce::String offsetText (float position, int)
{
    static const auto range = grainOffsetRange();
    return range.text (position, true);
}

juce::String delayTimeText (float position, int)
{
    static const auto range = grainDelayRange();
    return range.text (position, true);
}

juce::String lfoRateRowText (float position, int)
{
    // Uses the same row lookup as lfoSyncBeats(), so the label and the cycle length agree.
    return lfoRateDivisions[size_t (lfoRateRow (position))].text;
}

juce::String lfoRateText (float position)
{
    constexpr float wholeFrom = 100.0f; // ms
    const float ms = lfoPeriodMs (position);
    // Stays in milliseconds throughout: 30 gives "30.0 ms" and 8000 gives "8000 ms".
    return (ms >= wholeFrom ? wholeNumber (ms) : fixedDecimals (ms, 1)) + " ms";
}

juce::String decayText (float seconds, int)
{
    return fixedDecimals (seconds, 2) + " s";
}

juce::String lowCutText (float hz, int)
{
    constexpr float kiloFrom = 1000.0f;
    return hz >= kiloFrom ? fixedDecimals (hz / 1000.0f, 1) + " kHz" : wholeNumber (hz) + " Hz";
}

juce::String levelText (float decibels, int)
{
    return fixedDecimals (decibels, 1) + " dB";
}

juce::String mixLevelText (float level, int)
{
    constexpr float silentGain = 0.0001f, lowestDb = -100.0f, signFrom = 0.05f;
    const float gain = mixLevelCurve (level);
    // Tested before the logarithm, which is minus infinity at gain 0. The limit is -80 dB, reached
    // at a level of about 1.6.
    if (gain <= silentGain)
        return "-inf dB";
    const float db = std::max (20.0f * std::log10 (gain), lowestDb);
    // Without the 0.05 threshold a tiny positive value would read "+0.0 dB". Level 100 gives "+6.0
    // dB" and 65 gives "-3.0 dB".
    return (db > signFrom ? "+" : "") + fixedDecimals (db, 1) + " dB";
}

juce::String filterText (float value, int)
{
    const float position = value * 0.01f;
    if (position >= 1.0f)
        return "Open";
    constexpr float kiloFrom = 1000.0f, beyondHearingHz = 20000.0f;
    const float hz = filterCutoffHz (position);
    // Reached from a value of about 93, where the curve is already climbing steeply to its open
    // end.
    if (hz > beyondHearingHz)
        return "> 20 kHz";
    return hz >= kiloFrom ? fixedDecimals (hz / 1000.0f, 1) + " kHz" : wholeNumber (hz) + " Hz";
}
} // namespace qel::mirrel
