#pragma once

#include <bit>
#include <cstdint>
#include <numbers>

namespace qel::fx
{
// Logarithms and powers of two as short inline code without branches or library calls, for loops where a call
// would make the compiler save and restore the floats it holds in registers. Measure before choosing them: the
// maths library's own log2 and exp2 are as fast where the processor has fused multiply-add.

/** log2 of a positive normal float: the exponent from the bits, and ln of the mantissa (taken to 0.75 .. 1.5) by the
    atanh series 2 (t + t^3/3 + ... + t^9/9), t = (m - 1) / (m + 1). Within 1.5e-7 of std::log2, times the result
    where that is above 1. Zero, negative, subnormal and non-finite arguments are the caller's to keep out. */
[[nodiscard]] inline float fastLog2 (float x) noexcept
{
    const auto bits = std::bit_cast<std::uint32_t> (x);
    const std::uint32_t upperHalf = (bits >> 22) & 1u; // mantissa at 1.5 or above: halve it
    const int exponent = static_cast<int> ((bits >> 23) & 0xffu) - 127 + static_cast<int> (upperHalf);
    const float m = std::bit_cast<float> ((bits & 0x007fffffu) | ((127u - upperHalf) << 23)); // 0.75 .. 1.5
    const float t = (m - 1.0f) / (m + 1.0f);
    const float t2 = t * t;
    constexpr float twoOverLn2 = 2.0f / std::numbers::ln2_v<float>;
    const float series = t * (1.0f + t2 * (1.0f / 3.0f + t2 * (1.0f / 5.0f + t2 * (1.0f / 7.0f + t2 * (1.0f / 9.0f)))));
    return static_cast<float> (exponent) + twoOverLn2 * series;
}

/** 2^x for x within -126 .. 127 (clamped there): the nearest whole number into the exponent bits (rounded by adding
    and taking away 1.5 * 2^23), the remaining -1/2 .. 1/2 by the series of 2^f to the 6th power. Within 3e-7 of
    std::exp2 (relative); not for a NaN. */
[[nodiscard]] inline float fastExp2 (float x) noexcept
{
    constexpr float roundingShift = 12582912.0f; // 1.5 * 2^23
    x = x < -126.0f ? -126.0f : (x > 127.0f ? 127.0f : x);
    const float whole = (x + roundingShift) - roundingShift;
    const float g = (x - whole) * std::numbers::ln2_v<float>; // -ln2/2 .. ln2/2
    // Taylor terms to g^6 grouped in pairs (Estrin), which shortens the chain of dependent steps.
    const float g2 = g * g;
    const float series = (1.0f + g) + g2 * ((1.0f / 2.0f + g * (1.0f / 6.0f)) +
                                            g2 * ((1.0f / 24.0f + g * (1.0f / 120.0f)) + g2 * (1.0f / 720.0f)));
    const float scale = std::bit_cast<float> (static_cast<std::uint32_t> (static_cast<int> (whole) + 127) << 23);
    return series * scale;
}
} // namespace qel::fx
