#pragma once

#include <juce_core/juce_core.h>

namespace qel::fx
{
/** Where a range comes from when it is more than start, end, step and centre (the pitch range maps its own way). */
using RangeMaker = juce::NormalisableRange<float> (*)();

/** A parameter range as data, so that the families can keep their rows in constexpr tables. */
struct RangeShape
{
    float start = 0.0f;
    float end = 1.0f;
    float interval = 0.0f; // 0 is continuous
    float centre = 0.0f;   // the value at the middle of the travel, when skewed
    bool skewed = false;
    RangeMaker maker = nullptr;
};

[[nodiscard]] constexpr RangeShape linearSpan (float start, float end, float interval = 0.0f) noexcept
{
    return {start, end, interval, 0.0f, false, nullptr};
}

/** A continuous range skewed by the framework's centre rule: skew = ln 0.5 / ln((centre - start) / (end - start)). */
[[nodiscard]] constexpr RangeShape centredSpan (float start, float end, float centre) noexcept
{
    return {start, end, 0.0f, centre, true, nullptr};
}

[[nodiscard]] constexpr RangeShape madeSpan (RangeMaker maker) noexcept
{
    return {0.0f, 1.0f, 0.0f, 0.0f, false, maker};
}

/** Every percent parameter: 0..100 in steps of 0.1, linear. */
inline constexpr RangeShape percentSpan = linearSpan (0.0f, 100.0f, 0.1f);

/** The two crossover frequencies of every band split: 40..12000 Hz with 693 Hz at the middle of the travel. */
inline constexpr RangeShape crossoverSpan = centredSpan (40.0f, 12000.0f, 693.0f);

[[nodiscard]] juce::NormalisableRange<float> makeRange (const RangeShape& shape);

[[nodiscard]] juce::NormalisableRange<float> centredRange (float start, float end, float centre) noexcept;

[[nodiscard]] const juce::NormalisableRange<float>& percentRange();
[[nodiscard]] const juce::NormalisableRange<float>& crossoverRange();

/** The value that survives the range's round trip through a normalised position, so that a freshly created
    parameter reads back exactly its default (1.8 s on the spring decay range settles at 1.8000003 s). */
[[nodiscard]] float settleDefault (const juce::NormalisableRange<float>& range, float value);
} // namespace qel::fx
