#include "shared/engines/modulation/LfoShape.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qel::fx
{
namespace
{
    constexpr float pi = std::numbers::pi_v<float>;

    // The pluck and the ramp fall over 94 % of the cycle and rise back with a half cosine over the rest.
    constexpr float fallEnd = 0.94f;
    constexpr float riseLength = 1.0f - fallEnd;
    constexpr float pluckDecay = 5.0f;
    constexpr float pluckBottom = 2.0f * 0.006737947f - 1.0f; // 2 e^-5 - 1, where the pluck has fallen to

    // tanh (k cos) rounds a cosine towards a square; the larger k, the harder the square.
    constexpr float roundedSquareDrive = 2.1f;
    constexpr float hardSquareDrive = 5.5f;

    // The squares' peaks, by which they are scaled to reach ±1.
    const float roundedSquarePeak = std::tanh (roundedSquareDrive);
    const float hardSquarePeak = std::tanh (hardSquareDrive);

    float squareOf (float phase, float drive, float peak) noexcept
    {
        return std::tanh (drive * std::cos (2.0f * pi * phase)) / peak;
    }
} // namespace

float lfoShape (int k, float p) noexcept
{
    switch (k)
    {
    case 0:
    {
        if (p < fallEnd)
            return 2.0f * std::exp (-pluckDecay * p / fallEnd) - 1.0f;
        return pluckBottom + (1.0f - std::cos (pi * (p - fallEnd) / riseLength)) * (1.0f - pluckBottom) * 0.5f;
    }
    case 1:
    {
        if (p < fallEnd)
            return 1.0f - 2.0f * p / fallEnd;
        const float u = std::clamp ((p - fallEnd) / riseLength, 0.0f, 1.0f);
        return -std::cos (pi * u);
    }
    case 2:
        return p < 0.5f ? 1.0f - 4.0f * p : 4.0f * p - 3.0f;
    case 3:
        return squareOf (p, roundedSquareDrive, roundedSquarePeak);
    case 4:
        return squareOf (p, hardSquareDrive, hardSquarePeak);
    default:
        return 0.0f;
    }
}

float lfoShapeMorph (double phase, float shape) noexcept
{
    const auto p = static_cast<float> (phase - std::floor (phase));
    const float m = std::clamp (shape, 0.0f, 1.0f) * 4.0f;
    int i = static_cast<int> (m);
    float f = m - static_cast<float> (i);
    if (i >= 4)
    {
        i = 3;
        f = 1.0f;
    }

    if (i == 1)
    {
        // Between the ramp and the triangle the break point itself moves, from 94 % of the cycle to half of it.
        const float breakPoint = fallEnd - (fallEnd - 0.5f) * f;
        if (p < breakPoint)
            return 1.0f - 2.0f * p / breakPoint;
        const float h = (p - breakPoint) / (1.0f - breakPoint);
        return (1.0f - f) * -std::cos (pi * std::clamp (h, 0.0f, 1.0f)) + f * (2.0f * h - 1.0f);
    }
    // A shape of weight 0 adds exactly nothing, so it is not worked out.
    const float lower = f < 1.0f ? lfoShape (i, p) * (1.0f - f) : 0.0f;
    return f > 0.0f ? lower + lfoShape (i + 1, p) * f : lower;
}
} // namespace qel::fx
