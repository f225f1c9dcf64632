#pragma once

#include <cmath>

namespace qel::fx
{
/** Where a four-point cubic read lands in a ring. */
struct RingReadPosition
{
    int index; // ring index of x0, the older of the two points the read falls between
    float t;   // how far past x0 the read lies, towards x1
};

/** The read delay samples behind writePosition in a ring of the given length: the delay limited to 2..length - 3,
    and one that is not finite read as 2. Every ring takes its cubic reads from here, in float and in this order, so
    that a delay finds the same points and the same fraction in each of them. */
[[nodiscard]] inline RingReadPosition ringReadPosition (float delay, int writePosition, int length) noexcept
{
    if (! std::isfinite (delay))
        delay = 2.0f;
    const auto maxDelay = static_cast<float> (length - 3);
    delay = delay < 2.0f ? 2.0f : (delay > maxDelay ? maxDelay : delay);

    float p = static_cast<float> (writePosition) - delay;
    if (p < 0.0f)
        p += static_cast<float> (length);
    else if (p >= static_cast<float> (length))
        p -= static_cast<float> (length);

    int i = static_cast<int> (p);
    if (i >= length) // float rounding just below the length
        i = length - 1;
    return {i, p - static_cast<float> (i)};
}
} // namespace qel::fx
