/*
 * Maps knob positions to frequencies along a bent exponential curve, and back again by undoing
 * each step in reverse order.
 */
#include "shared/engines/parameters/FrequencyKnobs.h"

#include <algorithm>
#include <cmath>

namespace qel::fx
{
namespace
{
    float clampUnit (float x) noexcept
    {
        return x > 0.0f ? std::min (x, 1.0f) : 0.0f;
    }
} // namespace

float FrequencyKnob::hzAt (float percent) const noexcept
{
    // For filterFrequencyKnob, 50 gives 0.5^0.8 = 0.574, then 200 * 8^0.574, about 660 Hz.
    return lowestHz * std::pow (ratio, std::pow (clampUnit (percent * 0.01f), exponent));
}

float FrequencyKnob::percentAt (float hz) const noexcept
{
    const float highestHz = lowestHz * ratio;
    const float clampedHz = hz > lowestHz ? std::min (hz, highestHz) : lowestHz;
    const float shaped = std::log (clampedHz / lowestHz) / std::log (ratio);
    return 100.0f * clampUnit (std::pow (clampUnit (shaped), 1.0f / exponent));
}
} // namespace qel::fx
