#pragma once

#include "shared/engines/dsp/FloatLanes.h"

namespace qel::fx
{
/** tanh of each lane as x P(x^2) / Q(x^2) on x clamped to +-9, for saturating loops where each sample waits on the
    last: one division and two short polynomials worked in parallel (Estrin's scheme), so the chain from input to
    output is shorter than through an exponential. The square is clamped instead of x (the same value, as 9 squared
    is 81 exactly), so that the clamp of x lies beside the polynomials rather than before them, and x / Q is divided
    beside P, so that only one multiply follows the numerator. The fit is least-maximum absolute error over 0..9
    (6e-9 in exact arithmetic); in float the value is within 4e-7 of tanh (absolute) everywhere, within 3e-7
    relative for magnitudes below 0.05, and never beyond +-1. Odd by construction. Not for a NaN. */
[[nodiscard]] inline FloatLanes lanesRationalTanh (FloatLanes x) noexcept
{
    const auto c = [] (float k) { return FloatLanes::broadcast (k); };
    const FloatLanes t = min (x * x, c (81.0f)), t2 = t * t, t4 = t2 * t2;
    x = min (max (x, c (-9.0f)), c (9.0f)); // tanh (9) rounds to 1 in float
    const FloatLanes numerator =
        (c (0.99999996894191889f) + t * c (0.13079158733214328f)) +
        t2 * (c (0.0030986487243519746f) + t * c (1.1101762525300628e-5f)) +
        t4 * ((c (-2.002930579642819e-8f) + t * c (5.1925672915328625e-11f)) + t2 * c (-8.2909868636708375e-14f));
    const FloatLanes denominator =
        (c (1.0f) + t * c (0.46412478985080746f)) + t2 * (c (0.024473739501665492f) + t * c (0.00025385928850945676f));
    return min (max (numerator * (x / denominator), c (-1.0f)), c (1.0f)); // the float fit may overshoot 1 by an ulp
}
} // namespace qel::fx
