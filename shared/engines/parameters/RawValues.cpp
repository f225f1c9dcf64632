#include "shared/engines/parameters/RawValues.h"

#include <algorithm>
#include <cmath>

namespace qel::fx
{
namespace
{
    const std::atomic<float> missingValue{0.0f};

    /** x clamped to low..high; a value that is not a number gives low. */
    [[nodiscard]] float clampedOrLow (float x, float low, float high) noexcept
    {
        return x > low ? std::min (x, high) : low;
    }
} // namespace

RawValue bindRawValue (const juce::AudioProcessorValueTreeState& state, const juce::String& id) noexcept
{
    const auto* value = state.getRawParameterValue (id);
    jassert (value != nullptr); // the owner's layout declares every parameter it binds
    return value != nullptr ? value : &missingValue;
}

namespace raw
{
    int choiceIndex (RawValue value) noexcept
    {
        // Far beyond any choice list, yet well inside int, so that the truncation is always defined.
        constexpr float largestIndex = 1.0e6f;
        const float v = read (value);
        if (! (std::abs (v) < largestIndex))
            return -1;
        return static_cast<int> (v);
    }

    int choiceIndex (RawValue value, int last) noexcept
    {
        const float v = read (value);
        if (! (v > 0.0f))
            return 0;
        return v >= static_cast<float> (last) ? last : static_cast<int> (v);
    }

    float clamped (RawValue value, float low, float high) noexcept
    {
        return clampedOrLow (read (value), low, high);
    }

    float unitPercent (RawValue value) noexcept
    {
        return clampedOrLow (read (value) * 0.01f, 0.0f, 1.0f);
    }

    float bipolarPercent (RawValue value) noexcept
    {
        const float x = read (value) * 0.01f;
        return std::isnan (x) ? 0.0f : std::clamp (x, -1.0f, 1.0f);
    }

    float levelGain (float decibels) noexcept
    {
        constexpr float unityWithinDb = 0.001f, silentAtDb = -100.0f;
        if (std::abs (decibels) < unityWithinDb)
            return 1.0f;
        if (decibels > silentAtDb)
            return std::pow (10.0f, decibels * 0.05f);
        return 0.0f;
    }
} // namespace raw
} // namespace qel::fx
