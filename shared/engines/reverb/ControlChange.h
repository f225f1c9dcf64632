#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace qel::fx
{
/** True when b differs from a by more than single-precision rounding (relative epsilon, floored at the smallest
    normal float), so that a control written every block with the same value starts nothing. */
[[nodiscard]] inline bool differsBeyondRounding (float a, float b) noexcept
{
    const float scale = std::max ({std::abs (a), std::abs (b), std::numeric_limits<float>::min()});
    return std::abs (a - b) > std::numeric_limits<float>::epsilon() * scale;
}
} // namespace qel::fx
