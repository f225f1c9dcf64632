#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>

namespace qel::fx
{
/** Normalised biquad coefficients (a0 = 1). The default passes the input unchanged. */
struct BiquadCoefficients
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
};

/** Designs from the RBJ Audio EQ Cookbook, computed in double. w0 = 2 pi f / fs. */
namespace rbj
{
    [[nodiscard]] inline double omega (double hz, double sampleRate) noexcept
    {
        return 2.0 * std::numbers::pi * hz / sampleRate;
    }

    /** Low-pass from w0 and alpha (alpha = sin w0 / (2 Q)). */
    [[nodiscard]] inline BiquadCoefficients lowPass (double w0, double alpha) noexcept
    {
        const double c = std::cos (w0), a0 = 1.0 + alpha;
        return {float ((1.0 - c) / 2.0 / a0), float ((1.0 - c) / a0), float ((1.0 - c) / 2.0 / a0),
                float (-2.0 * c / a0), float ((1.0 - alpha) / a0)};
    }

    [[nodiscard]] inline BiquadCoefficients highPass (double w0, double alpha) noexcept
    {
        const double c = std::cos (w0), a0 = 1.0 + alpha;
        return {float ((1.0 + c) / 2.0 / a0), float (-(1.0 + c) / a0), float ((1.0 + c) / 2.0 / a0),
                float (-2.0 * c / a0), float ((1.0 - alpha) / a0)};
    }

    /** Band-pass with 0 dB peak gain. */
    [[nodiscard]] inline BiquadCoefficients bandPass (double w0, double alpha) noexcept
    {
        const double c = std::cos (w0), a0 = 1.0 + alpha;
        return {float (alpha / a0), 0.0f, float (-alpha / a0), float (-2.0 * c / a0), float ((1.0 - alpha) / a0)};
    }

    [[nodiscard]] inline BiquadCoefficients notch (double w0, double alpha) noexcept
    {
        const double c = std::cos (w0), a0 = 1.0 + alpha;
        return {float (1.0 / a0), float (-2.0 * c / a0), float (1.0 / a0), float (-2.0 * c / a0),
                float ((1.0 - alpha) / a0)};
    }

    [[nodiscard]] inline BiquadCoefficients allPass (double w0, double alpha) noexcept
    {
        const double c = std::cos (w0), a0 = 1.0 + alpha;
        return {float ((1.0 - alpha) / a0), float (-2.0 * c / a0), 1.0f, float (-2.0 * c / a0),
                float ((1.0 - alpha) / a0)};
    }

    /** Peaking EQ with amplitude A = 10^(dB/40). */
    [[nodiscard]] inline BiquadCoefficients peak (double w0, double alpha, double A) noexcept
    {
        const double c = std::cos (w0), a0 = 1.0 + alpha / A;
        return {float ((1.0 + alpha * A) / a0), float (-2.0 * c / a0), float ((1.0 - alpha * A) / a0),
                float (-2.0 * c / a0), float ((1.0 - alpha / A) / a0)};
    }

    /** Low shelf with amplitude A; slope term 2 sqrt(A) alpha. */
    [[nodiscard]] inline BiquadCoefficients lowShelf (double w0, double alpha, double A) noexcept
    {
        const double c = std::cos (w0), s = 2.0 * std::sqrt (A) * alpha;
        const double a0 = (A + 1.0) + (A - 1.0) * c + s;
        return {float (A * ((A + 1.0) - (A - 1.0) * c + s) / a0), float (2.0 * A * ((A - 1.0) - (A + 1.0) * c) / a0),
                float (A * ((A + 1.0) - (A - 1.0) * c - s) / a0), float (-2.0 * ((A - 1.0) + (A + 1.0) * c) / a0),
                float (((A + 1.0) + (A - 1.0) * c - s) / a0)};
    }

    /** High shelf with amplitude A; slope term 2 sqrt(A) alpha. */
    [[nodiscard]] inline BiquadCoefficients highShelf (double w0, double alpha, double A) noexcept
    {
        const double c = std::cos (w0), s = 2.0 * std::sqrt (A) * alpha;
        const double a0 = (A + 1.0) - (A - 1.0) * c + s;
        return {float (A * ((A + 1.0) + (A - 1.0) * c + s) / a0), float (-2.0 * A * ((A - 1.0) + (A + 1.0) * c) / a0),
                float (A * ((A + 1.0) + (A - 1.0) * c - s) / a0), float (2.0 * ((A - 1.0) - (A + 1.0) * c) / a0),
                float (((A + 1.0) - (A - 1.0) * c - s) / a0)};
    }
} // namespace rbj

/** One biquad section in transposed direct form II: y = b0 x + s1; s1 = b1 x - a1 y + s2; s2 = b2 x - a2 y. */
struct Biquad
{
    BiquadCoefficients coefficients;
    float s1 = 0.0f, s2 = 0.0f;

    float process (float x) noexcept
    {
        const auto& c = coefficients;
        const float y = c.b0 * x + s1;
        s1 = c.b1 * x - c.a1 * y + s2;
        s2 = c.b2 * x - c.a2 * y;
        return y;
    }

    void reset() noexcept { s1 = s2 = 0.0f; }
    [[nodiscard]] bool isFinite() const noexcept { return std::isfinite (s1) && std::isfinite (s2); }
};

/** A cascade of biquad sections, each feeding the next. */
template <std::size_t Sections>
struct BiquadChain
{
    std::array<Biquad, Sections> sections;

    float process (float x) noexcept
    {
        for (auto& s : sections)
            x = s.process (x);
        return x;
    }

    void reset() noexcept
    {
        for (auto& s : sections)
            s.reset();
    }

    [[nodiscard]] bool isFinite() const noexcept
    {
        for (const auto& s : sections)
            if (! s.isFinite())
                return false;
        return true;
    }
};

/** The fourth-order Butterworth low-pass as two RBJ sections, alpha = sin w / 1.0823922 and sin w / 2.61312592. */
[[nodiscard]] inline std::array<BiquadCoefficients, 2> butterworthLowpass4 (double hz, double sampleRate) noexcept
{
    const double w = rbj::omega (hz, sampleRate);
    return {rbj::lowPass (w, std::sin (w) / 1.0823922), rbj::lowPass (w, std::sin (w) / 2.61312592)};
}

template <std::size_t Sections>
void setCoefficients (BiquadChain<Sections>& chain, const std::array<BiquadCoefficients, Sections>& c) noexcept
{
    for (std::size_t i = 0; i < Sections; ++i)
        chain.sections[i].coefficients = c[i];
}
} // namespace qel::fx
