#pragma once

#include "shared/engines/dsp/FloatLanes.h"
#include "shared/engines/dsp/Guards.h"

#include <algorithm>
#include <array>
#include <numbers>
#include <type_traits>

namespace qel::fx
{
// fastExp2, fastLog2, tanhByExp2, turnSine, wrapTurns and clampFeedback on four lanes at once: the same steps in the
// same order, so each lane gives the scalar function's value and keeps its error bound.

/** fastExp2 of each lane (x clamped to -126 .. 127; not for a NaN). */
[[nodiscard]] inline FloatLanes lanesExp2 (FloatLanes x) noexcept
{
    const auto roundingShift = FloatLanes::broadcast (12582912.0f); // 1.5 * 2^23
    x = min (max (x, FloatLanes::broadcast (-126.0f)), FloatLanes::broadcast (127.0f));
    const FloatLanes whole = (x + roundingShift) - roundingShift;
    const FloatLanes g = (x - whole) * FloatLanes::broadcast (std::numbers::ln2_v<float>);
    const FloatLanes g2 = g * g;
    const auto c = [] (float k) { return FloatLanes::broadcast (k); };
    const FloatLanes series =
        (c (1.0f) + g) + g2 * ((c (1.0f / 2.0f) + g * c (1.0f / 6.0f)) +
                               g2 * ((c (1.0f / 24.0f) + g * c (1.0f / 120.0f)) + g2 * c (1.0f / 720.0f)));
    const FloatLanes scale = (IntLanes::truncated (whole) + IntLanes::broadcast (127)).shiftedLeft<23>().asFloat();
    return series * scale;
}

/** fastLog2 of each lane (positive normal floats only). */
[[nodiscard]] inline FloatLanes lanesLog2 (FloatLanes x) noexcept
{
    const IntLanes bits = IntLanes::bitsOf (x);
    const IntLanes upperHalf = bits.shiftedRight<22>() & IntLanes::broadcast (1); // mantissa at 1.5 or above
    const IntLanes exponent =
        ((bits.shiftedRight<23>() & IntLanes::broadcast (0xff)) - IntLanes::broadcast (127)) + upperHalf;
    const FloatLanes m =
        ((bits & IntLanes::broadcast (0x007fffff)) | (IntLanes::broadcast (127) - upperHalf).shiftedLeft<23>())
            .asFloat();
    const auto c = [] (float k) { return FloatLanes::broadcast (k); };
    const FloatLanes t = (m - c (1.0f)) / (m + c (1.0f));
    const FloatLanes t2 = t * t;
    const FloatLanes series =
        t *
        (c (1.0f) + t2 * (c (1.0f / 3.0f) + t2 * (c (1.0f / 5.0f) + t2 * (c (1.0f / 7.0f) + t2 * c (1.0f / 9.0f)))));
    return exponent.toFloat() + c (2.0f / std::numbers::ln2_v<float>) * series;
}

/** tanhByExp2 of each lane (not for a NaN). */
[[nodiscard]] inline FloatLanes lanesTanh (FloatLanes x) noexcept
{
    const auto c = [] (float k) { return FloatLanes::broadcast (k); };
    const IntLanes bits = IntLanes::bitsOf (x);
    const IntLanes sign = bits & IntLanes::broadcast (static_cast<std::int32_t> (0x80000000u));
    const FloatLanes magnitude = min ((bits & IntLanes::broadcast (0x7fffffff)).asFloat(), c (10.0f));
    const FloatLanes x2 = x * x;
    const FloatLanes series = x * (c (1.0f) + x2 * (c (-1.0f / 3.0f) + x2 * c (2.0f / 15.0f)));
    const FloatLanes e = lanesExp2 (c (2.0f * std::numbers::log2e_v<float>) * magnitude);
    const FloatLanes closed = (IntLanes::bitsOf (c (1.0f) - c (2.0f) / (e + c (1.0f))) | sign).asFloat();
    return whereBelow (magnitude, c (0.05f), series, closed);
}
/** turnSine of each lane. */
[[nodiscard]] inline FloatLanes lanesTurnSine (FloatLanes turns) noexcept
{
    const auto c = [] (float k) { return FloatLanes::broadcast (k); };
    FloatLanes t = turns - IntLanes::truncated (turns).toFloat();
    t = t - IntLanes::truncated (t + t).toFloat();
    const FloatLanes r = c (0.25f) - abs (c (0.25f) - abs (t));
    const FloatLanes r2 = r * r;
    const FloatLanes odd =
        r * (c (6.28318531f) +
             r2 * (c (-41.3417022f) +
                   r2 * (c (81.6052492f) + r2 * (c (-76.7058597f) + r2 * (c (42.0586940f) + r2 * c (-15.0946426f))))));
    const IntLanes sign = IntLanes::bitsOf (t) & IntLanes::broadcast (static_cast<std::int32_t> (0x80000000u));
    return (IntLanes::bitsOf (abs (odd)) | sign).asFloat();
}

/** wrapTurns of each lane. */
[[nodiscard]] inline FloatLanes lanesWrapTurns (FloatLanes phase) noexcept
{
    return phase - IntLanes::truncated (phase).toFloat();
}

/** Whether every lane of every group of phases stays within a turn of 0 over the next n steps of its step: there
    lanesWrapTurns has no whole part to take away, and plain sums give the same values. The margin covers the
    rounding of the n sums (half an ulp of a value below 1 each) and of the bound itself. */
template <std::size_t groups>
[[nodiscard]] inline bool staysWithinATurn (const std::array<FloatLanes, groups>& phase,
                                            const std::array<FloatLanes, groups>& step, int n) noexcept
{
    const auto within = FloatLanes::broadcast (1.0f - static_cast<float> (n + 2) * 0x1p-23f);
    const auto steps = FloatLanes::broadcast (static_cast<float> (n));
    const auto zero = FloatLanes::broadcast (0.0f), one = FloatLanes::broadcast (1.0f);
    FloatLanes beyond = zero;
    for (std::size_t g = 0; g < groups; ++g)
        beyond = beyond + whereBelow (abs (phase[g]) + abs (step[g]) * steps, within, zero, one);
    return beyond.sum() == 0.0f;
}
/** A slow modulator's sine over a run of n samples: out[i] = turnSine of the phase before its i-th step, the phase
    stepping by step turns a sample (lanesWrapTurns after each, so that it ends where n single steps leave it). The
    sine is taken every slowSineSpan samples and drawn straight in between, which departs from it by at most
    (2 pi slowSineSpan step)^2 / 8: 1.7e-7 of the amplitude at 1.1 Hz and 48 kHz. */
inline constexpr int slowSineSpan = 8;

inline void lanesSlowSineRun (FloatLanes& phase, FloatLanes step, FloatLanes* out, int n) noexcept
{
    const auto c = [] (float k) { return FloatLanes::broadcast (k); };
    const auto run = [&] (auto mayWrap)
    {
        const auto stepped = [step] (FloatLanes p)
        { return decltype (mayWrap)::value ? lanesWrapTurns (p + step) : p + step; };
        FloatLanes from = lanesTurnSine (phase);
        int i = 0;
        for (; i + slowSineSpan <= n; i += slowSineSpan) // whole segments, their length known
        {
            for (int j = 0; j < slowSineSpan; ++j)
                phase = stepped (phase);
            const FloatLanes to = lanesTurnSine (phase);
            const FloatLanes slope = (to - from) * c (1.0f / static_cast<float> (slowSineSpan));
            for (int j = 0; j < slowSineSpan; ++j)
                out[i + j] = from + slope * c (static_cast<float> (j));
            from = to;
        }

        const int m = n - i;
        for (int j = 0; j < m; ++j)
            phase = stepped (phase);
        if (m == 1) // the last sample: no segment to draw, and nothing after it needs the sine
            out[i] = from;
        else if (m > 1)
        {
            const FloatLanes slope = (lanesTurnSine (phase) - from) * c (1.0f / static_cast<float> (m));
            for (int j = 0; j < m; ++j)
                out[i + j] = from + slope * c (static_cast<float> (j));
        }
    };

    // A run shorter than a segment takes the wrapping steps: the test would cost it more than it saves.
    if (n >= slowSineSpan && staysWithinATurn<1> ({phase}, {step}, n))
        run (std::false_type{});
    else
        run (std::true_type{});
}

/** clampFeedback of each lane: a value that is not finite (x - x is then not a number) becomes 0. */
[[nodiscard]] inline FloatLanes lanesClampFeedback (FloatLanes x) noexcept
{
    const auto limit = FloatLanes::broadcast (feedbackClampLimit), zero = FloatLanes::broadcast (0.0f);
    const FloatLanes clamped = min (max (x, zero - limit), limit);
    return whereBelow (abs (x - x), FloatLanes::broadcast (1.0f), clamped, zero);
}
} // namespace qel::fx
