#pragma once

#include <array>
#include <cmath>
#include <cstddef>

namespace qel::fx
{
/** Biquad coefficients in double precision, normalised so that a0 = 1; the default passes the input unchanged.

    For filters whose poles sit close to the unit circle (a 10 Hz corner at 192 kHz), where single-precision
    coefficients would move the response audibly. */
struct PreciseBiquadCoefficients
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

/** The RBJ Audio EQ Cookbook designs of Biquad.h, kept in double precision. w0 = 2 pi f / fs, alpha = sin w0 / (2 Q).
 */
namespace rbj::precise
{
    [[nodiscard]] inline PreciseBiquadCoefficients lowPass (double w0, double alpha) noexcept
    {
        const double c = std::cos (w0), a0 = 1.0 + alpha;
        return {(1.0 - c) / 2.0 / a0, (1.0 - c) / a0, (1.0 - c) / 2.0 / a0, -2.0 * c / a0, (1.0 - alpha) / a0};
    }

    [[nodiscard]] inline PreciseBiquadCoefficients highPass (double w0, double alpha) noexcept
    {
        const double c = std::cos (w0), a0 = 1.0 + alpha;
        return {(1.0 + c) / 2.0 / a0, -(1.0 + c) / a0, (1.0 + c) / 2.0 / a0, -2.0 * c / a0, (1.0 - alpha) / a0};
    }

    [[nodiscard]] inline PreciseBiquadCoefficients notch (double w0, double alpha) noexcept
    {
        const double c = std::cos (w0), a0 = 1.0 + alpha;
        return {1.0 / a0, -2.0 * c / a0, 1.0 / a0, -2.0 * c / a0, (1.0 - alpha) / a0};
    }

    /** Peaking EQ with amplitude A = 10^(dB/40). */
    [[nodiscard]] inline PreciseBiquadCoefficients peak (double w0, double alpha, double A) noexcept
    {
        const double c = std::cos (w0), a0 = 1.0 + alpha / A;
        return {(1.0 + alpha * A) / a0, -2.0 * c / a0, (1.0 - alpha * A) / a0, -2.0 * c / a0, (1.0 - alpha / A) / a0};
    }

    /** Low shelf with amplitude A; slope term 2 sqrt(A) alpha (the cookbook's Q form). */
    [[nodiscard]] inline PreciseBiquadCoefficients lowShelf (double w0, double alpha, double A) noexcept
    {
        const double c = std::cos (w0), s = 2.0 * std::sqrt (A) * alpha;
        const double a0 = (A + 1.0) + (A - 1.0) * c + s;
        return {A * ((A + 1.0) - (A - 1.0) * c + s) / a0, 2.0 * A * ((A - 1.0) - (A + 1.0) * c) / a0,
                A * ((A + 1.0) - (A - 1.0) * c - s) / a0, -2.0 * ((A - 1.0) + (A + 1.0) * c) / a0,
                ((A + 1.0) + (A - 1.0) * c - s) / a0};
    }

    /** High shelf with amplitude A; slope term 2 sqrt(A) alpha (the cookbook's Q form). */
    [[nodiscard]] inline PreciseBiquadCoefficients highShelf (double w0, double alpha, double A) noexcept
    {
        const double c = std::cos (w0), s = 2.0 * std::sqrt (A) * alpha;
        const double a0 = (A + 1.0) - (A - 1.0) * c + s;
        return {A * ((A + 1.0) + (A - 1.0) * c + s) / a0, -2.0 * A * ((A - 1.0) + (A + 1.0) * c) / a0,
                A * ((A + 1.0) + (A - 1.0) * c - s) / a0, 2.0 * ((A - 1.0) - (A + 1.0) * c) / a0,
                ((A + 1.0) - (A - 1.0) * c - s) / a0};
    }
} // namespace rbj::precise

/** The states of channels that run through one section in transposed direct form II and share its coefficients:
    y = b0 x + z1; z1 = b1 x - a1 y + z2; z2 = b2 x - a2 y. The channels sit side by side, so that their recursions
    overlap (and may share vector instructions). */
template <std::size_t Lanes>
struct PreciseBiquadLanes
{
    std::array<double, Lanes> z1{}, z2{};

    /** Filters one sample of every lane in place. */
    void process (std::array<double, Lanes>& x, const PreciseBiquadCoefficients& c) noexcept
    {
        for (std::size_t i = 0; i < Lanes; ++i)
        {
            const double y = c.b0 * x[i] + z1[i];
            z1[i] = (c.b1 * x[i] + z2[i]) - c.a1 * y; // the feedback term last: the shortest path from y to y
            z2[i] = c.b2 * x[i] - c.a2 * y;
            x[i] = y;
        }
    }

    void reset() noexcept
    {
        z1.fill (0.0);
        z2.fill (0.0);
    }

    [[nodiscard]] bool isFinite() const noexcept
    {
        for (std::size_t i = 0; i < Lanes; ++i)
            if (! std::isfinite (z1[i]) || ! std::isfinite (z2[i]))
                return false;
        return true;
    }
};
} // namespace qel::fx
