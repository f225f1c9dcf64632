#pragma once

#include <array>
#include <cstddef>

namespace qel::fx::spring
{
/** Passes len samples through all-pass stages y = old a + v, slot = y, v' = old - y a, where every stage keeps one slot
    per sample of the segment: slot l of each stage was last written a whole period back, so the samples of a segment
    do not depend on one another and go four at a time (which the compiler turns into vector instructions). */
template <std::size_t Stages>
inline void passSegment (const std::array<float*, Stages>& slots, float* samples, int len, float a) noexcept
{
    int l = 0;
    for (; l + 4 <= len; l += 4)
    {
        std::array<float, 4> v{samples[l], samples[l + 1], samples[l + 2], samples[l + 3]};
        for (float* slot : slots)
        {
            std::array<float, 4> old{slot[l], slot[l + 1], slot[l + 2], slot[l + 3]};
            std::array<float, 4> y;
            for (size_t k = 0; k < 4; ++k)
                y[k] = old[k] * a + v[k];
            for (size_t k = 0; k < 4; ++k)
                slot[l + static_cast<int> (k)] = y[k];
            for (size_t k = 0; k < 4; ++k)
                v[k] = old[k] - y[k] * a;
        }
        for (size_t k = 0; k < 4; ++k)
            samples[l + static_cast<int> (k)] = v[k];
    }

    for (; l < len; ++l)
    {
        float v = samples[l];
        for (float* slot : slots)
        {
            const float old = slot[l];
            const float y = old * a + v;
            slot[l] = y;
            v = old - y * a;
        }
        samples[l] = v;
    }
}
} // namespace qel::fx::spring
