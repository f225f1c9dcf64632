#pragma once

#include "shared/engines/eq/EqSection.h"

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

/** The expected responses of the EQ bands, worked out apart from the code under test: each band is the bilinear
    transform of an analog prototype, prewarped at its frequency, so its gain at f is the prototype's gain at
    Omega = tan(pi f / fs) / tan(pi f0 / fs). */
namespace eqtest
{
using Complex = std::complex<double>;

/** (n2 s^2 + n1 s + n0) / (d2 s^2 + d1 s + d0) at s = j Omega. */
inline Complex quadratic (double n2, double n1, double n0, double d2, double d1, double d0, double omega)
{
    const Complex s (0.0, omega);
    return (n2 * s * s + n1 * s + n0) / (d2 * s * s + d1 * s + d0);
}

inline Complex lowPass (double q, double omega)
{
    return quadratic (0, 0, 1, 1, 1 / q, 1, omega);
}

inline Complex highPass (double q, double omega)
{
    return quadratic (1, 0, 0, 1, 1 / q, 1, omega);
}

/** Butterworth's eighth-order section widths, 1 / (2 cos((2k - 1) pi / 16)); the last scaled by q / (1/sqrt 2). */
inline std::vector<double> eighthOrderQs (double q)
{
    std::vector<double> qs;
    for (int k = 1; k <= 4; ++k)
        qs.push_back (1 / (2 * std::cos ((2 * k - 1) * std::numbers::pi / 16)));
    qs.back() *= q * std::numbers::sqrt2;
    return qs;
}

/** The gain in dB of a band of the given type at probeHz, for the frequency and Q that the band runs at. */
inline double prototypeDb (int type, double hz, double gainDb, double q, double probeHz, double fs)
{
    using qel::fx::EqBand;
    const double omega = std::tan (std::numbers::pi * probeHz / fs) / std::tan (std::numbers::pi * hz / fs);
    const double a = std::pow (10.0, gainDb / 40), rootA = std::sqrt (a);
    Complex h = 1;
    switch (type)
    {
    case EqBand::lowCut48:
        for (double qk : eighthOrderQs (q))
            h *= highPass (qk, omega);
        break;
    case EqBand::highCut48:
        for (double qk : eighthOrderQs (q))
            h *= lowPass (qk, omega);
        break;
    case EqBand::lowCut12:
        h = highPass (q, omega);
        break;
    case EqBand::highCut12:
        h = lowPass (q, omega);
        break;
    case EqBand::bell:
        h = quadratic (1, a / q, 1, 1, 1 / (a * q), 1, omega);
        break;
    case EqBand::notch:
        h = quadratic (1, 0, 1, 1, 1 / q, 1, omega);
        break;
    case EqBand::lowShelf:
        h = a * quadratic (1, rootA / q, a, a, rootA / q, 1, omega);
        break;
    case EqBand::highShelf:
        h = a * quadratic (a, rootA / q, 1, 1, rootA / q, a, omega);
        break;
    default:
        break;
    }
    return 20 * std::log10 (std::abs (h));
}
} // namespace eqtest
