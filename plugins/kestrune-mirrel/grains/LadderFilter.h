#pragma once

#include "shared/engines/dsp/FloatLanes.h"
#include "shared/engines/dsp/RationalTanh.h"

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

    void setCoefficients (double cutoffHz, double resonance, double sampleRate, double ratioLimit) noexcept
    {
        const double top = std::clamp (ratioLimit, 0.01, 1.8) * sampleRate;
        const double fc = std::clamp (cutoffHz, 20.0, std::max (top, 20.0));
        stage = static_cast<float> (1.0 - std::exp (-2.0 * std::numbers::pi * fc / (4.0 * sampleRate)));
        feedback = static_cast<float> (4.2 * std::clamp (resonance, 0.0, 1.0));
    }
};

/** Which lanes of a four-bus filter run in a sample: a lane that is idle keeps its state exactly as it was. */
struct RunningLanes
{
    fx::FloatLanes flags = fx::FloatLanes::broadcast (1.0f); // 1 where the lane runs, 0 where it is idle

    /** updated where the lane runs, else kept. */
    [[nodiscard]] fx::FloatLanes select (fx::FloatLanes kept, fx::FloatLanes updated) const noexcept
    {
        return whereBelow (flags, fx::FloatLanes::broadcast (0.5f), kept, updated);
    }
};

/** Four ladders side by side, one bus a lane: four one-pole stages with tanh saturation and resonant feedback from the
    last stage. */
struct LadderFilter
{
    fx::FloatLanes s1 = zero(), s2 = zero(), s3 = zero(), s4 = zero();

    /** Four passes per sample with the same input: the stages run at four times the rate, which keeps the
        saturated feedback loop stable up to the highest cutoff. */
    fx::FloatLanes process (fx::FloatLanes x, const LadderCoefficients& c, RunningLanes running) noexcept
    {
        const auto g = fx::FloatLanes::broadcast (c.stage), k = fx::FloatLanes::broadcast (c.feedback);
        auto a = s1, b = s2, d = s3, e = s4;
        for (int pass = 0; pass < 4; ++pass)
        {
            const auto u = fx::lanesRationalTanh (x - k * e);
            a = a + g * (u - a);
            b = b + g * (fx::lanesRationalTanh (a) - b);
            d = d + g * (fx::lanesRationalTanh (b) - d);
            e = e + g * (fx::lanesRationalTanh (d) - e);
        }
        s1 = running.select (s1, flushed (a));
        s2 = running.select (s2, flushed (b));
        s3 = running.select (s3, flushed (d));
        s4 = running.select (s4, flushed (e));
        return s4 * fx::FloatLanes::broadcast (1.0f + c.feedback);
    }
    void reset() noexcept { s1 = s2 = s3 = s4 = zero(); }

private:
    static fx::FloatLanes zero() noexcept { return fx::FloatLanes::broadcast (0.0f); }
    /** 0 below 1e-20, which also clears a state that is not a number. */
    static fx::FloatLanes flushed (fx::FloatLanes s) noexcept
    {
        return whereBelow (fx::FloatLanes::broadcast (1.0e-20f), abs (s), s, zero());
    }
};

/** y = x - x1 + c y1 on four buses, which removes DC below some 20 Hz. */
struct DcBlockerLanes
{
    fx::FloatLanes x1 = fx::FloatLanes::broadcast (0.0f), y1 = fx::FloatLanes::broadcast (0.0f);

    fx::FloatLanes process (fx::FloatLanes x, float coefficient, RunningLanes running) noexcept
    {
        const auto zero = fx::FloatLanes::broadcast (0.0f);
        const auto y = x - x1 + fx::FloatLanes::broadcast (coefficient) * y1;
        // y - y is not a number where y is not finite; tiny values go to 0 as well.
        const auto finite = whereBelow (abs (y - y), fx::FloatLanes::broadcast (1.0f), y, zero);
        const auto cleaned = whereBelow (abs (finite), fx::FloatLanes::broadcast (1.0e-20f), zero, finite);
        x1 = running.select (x1, x);
        y1 = running.select (y1, cleaned);
        return y1;
    }
    void reset() noexcept { x1 = y1 = fx::FloatLanes::broadcast (0.0f); }
};
} // namespace qel::mirrel
