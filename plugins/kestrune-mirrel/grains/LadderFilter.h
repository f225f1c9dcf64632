#pragma once

#include "shared/engines/dsp/ExpTanh.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qel::mirrel
{
/** Four one-pole stages with tanh saturation and resonant feedback from the last stage. */
struct LadderCoefficients
{
    float stage = 1.0f;    // g = 1 - exp(-2 pi fc / (4 fs))
    float feedback = 0.0f; // 4.2 q

    void set (double cutoffHz, double resonance, double sampleRate, double ratioLimit) noexcept
    {
        const double top = std::clamp (ratioLimit, 0.01, 1.8) * sampleRate;
        const double fc = std::clamp (cutoffHz, 20.0, std::max (top, 20.0));
        stage = static_cast<float> (1.0 - std::exp (-2.0 * std::numbers::pi * fc / (4.0 * sampleRate)));
        feedback = static_cast<float> (4.2 * std::clamp (resonance, 0.0, 1.0));
    }
};

struct LadderFilter
{
    float s1 = 0.0f, s2 = 0.0f, s3 = 0.0f, s4 = 0.0f;

    /** Four passes per sample with the same input: the stages run at four times the rate, which keeps the
        saturated feedback loop stable up to the highest cutoff. */
    float process (float x, const LadderCoefficients& c) noexcept
    {
        const float g = c.stage;
        for (int pass = 0; pass < 4; ++pass)
        {
            const float u = fx::tanhByExp (x - c.feedback * s4);
            s1 += g * (u - s1);
            s2 += g * (fx::tanhByExp (s1) - s2);
            s3 += g * (fx::tanhByExp (s2) - s3);
            s4 += g * (fx::tanhByExp (s3) - s4);
        }
        flush (s1);
        flush (s2);
        flush (s3);
        flush (s4);
        return s4 * (1.0f + c.feedback);
    }
    void reset() noexcept { s1 = s2 = s3 = s4 = 0.0f; }

private:
    static void flush (float& s) noexcept
    {
        if (! (std::abs (s) >= 1.0e-20f))
            s = 0.0f; // also clears a state that is not a number
    }
};

/** y = x - x1 + c y1, which removes DC below some 20 Hz. */
struct DcBlocker
{
    float x1 = 0.0f, y1 = 0.0f;

    float process (float x, float coefficient) noexcept
    {
        const float y = x - x1 + coefficient * y1;
        x1 = x;
        y1 = std::abs (y) < 1.0e-20f || ! std::isfinite (y) ? 0.0f : y;
        return y1;
    }
    void reset() noexcept { x1 = y1 = 0.0f; }
};
} // namespace qel::mirrel
