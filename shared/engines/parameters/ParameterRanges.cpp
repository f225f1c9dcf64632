/*
 * Builds JUCE ranges from RangeShape data and moves defaults onto values that a range reproduces
 * exactly. The percent and crossover ranges are built on first use and then shared by reference.
 */
#include "shared/engines/parameters/ParameterRanges.h"

#include <algorithm>

namespace qel::fx
{
juce::NormalisableRange<float> makeRange (const RangeShape& shape)
{
    // A maker overrides every other field of the shape; a skewed shape ignores its interval.
    if (shape.maker != nullptr)
        return shape.maker();
    if (shape.skewed)
        return centredRange (shape.start, shape.end, shape.centre);
    return {shape.start, shape.end, shape.interval};
}

juce::NormalisableRange<float> centredRange (float start, float end, float centre) noexcept
{
    juce::NormalisableRange<float> range (start, end);
    // For the crossover span the skew is ln 0.5 / ln(653 / 11960), about 0.238.
    range.setSkewForCentre (centre);
    return range;
}

const juce::NormalisableRange<float>& percentRange()
{
    static const juce::NormalisableRange<float> range = makeRange (percentSpan);
    return range;
}

const juce::NormalisableRange<float>& crossoverRange()
{
    static const juce::NormalisableRange<float> range = makeRange (crossoverSpan);
    return range;
}

float settleDefault (const juce::NormalisableRange<float>& range, float value)
{
    constexpr int maximumConversions = 8;
    // One round trip may land on a float that the next one moves again, so it repeats until the
    // value stays put; the limit guarantees an end.
    for (int conversion = 0; conversion < maximumConversions; ++conversion)
    {
        const float settled = range.convertFrom0to1 (std::clamp (range.convertTo0to1 (value), 0.0f, 1.0f));
        if (settled == value)
            return value;
        value = settled;
    }
    return value;
}
} // namespace qel::fx
