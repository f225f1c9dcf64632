#include "shared/engines/reverb/StudioDamping.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <numbers>

namespace qel::fx::studio
{
namespace
{
    using RateTable = std::array<std::array<float, 5>, 5>;

    // dB per second of line delay. Rows: decay 0.5, 1, 2, 4, 8 s; columns: damping 0, 0.25, 0.5, 0.75, 1.
    constexpr RateTable ratesAt2000Hz{{
        {9.6f, 11.0f, 20.4f, 47.7f, 56.5f},
        {1.0f, 1.0f, 2.0f, 12.2f, 17.4f},
        {3.2f, 3.4f, 4.5f, 10.2f, 19.8f},
        {0.1f, 0.2f, 0.5f, 2.2f, 23.3f},
        {0.3f, 0.4f, 1.1f, 2.9f, 26.0f},
    }};
    constexpr RateTable ratesAt5657Hz{{
        {14.5f, 26.4f, 68.4f, 158.0f, 351.0f},
        {0.5f, 1.8f, 15.9f, 59.2f, 132.5f},
        {5.1f, 6.9f, 11.9f, 30.3f, 65.9f},
        {2.9f, 3.9f, 6.1f, 14.4f, 52.9f},
        {3.1f, 3.9f, 8.2f, 17.8f, 51.2f},
    }};
    constexpr RateTable ratesAt16000Hz{{
        {42.2f, 96.7f, 207.8f, 389.5f, 1640.7f},
        {6.7f, 28.8f, 77.9f, 183.7f, 775.3f},
        {15.2f, 22.8f, 41.7f, 95.3f, 324.6f},
        {12.5f, 14.8f, 19.6f, 45.0f, 272.6f},
        {16.4f, 18.9f, 34.7f, 53.5f, 267.3f},
    }};

    constexpr double lowCornerHz = 2000.0;
    constexpr double highCornerHz = 16000.0;
    constexpr double middleCornerHz = 5656.854249492381; // sqrt (2000 * 16000), their geometric mean

    /** The highest frequency a corner may be pre-warped at, as a fraction of the rate. */
    constexpr double highestCornerFraction = 0.49;

    /** Lowest pole of the bisection. */
    constexpr double lowestPoleHz = 5.0;
    constexpr int bisectionSteps = 40;

    /** A first-order section's span: how much more it can lower f2 than f1 is 20 log10(K2/K1) less this margin. */
    constexpr double spanMarginDb = 0.5;
    constexpr double nothingToLowerDb = 0.0001;

    [[nodiscard]] double prewarped (double hz, double sampleRate) noexcept
    {
        return std::tan (std::numbers::pi * std::min (highestCornerFraction * sampleRate, hz) / sampleRate);
    }

    [[nodiscard]] double powerRatio (double db) noexcept
    {
        return std::pow (10.0, db / 10.0);
    }
} // namespace

void FirstOrderSection::setIdentity() noexcept
{
    b0 = 1.0f;
    b1 = 0.0f;
    a1 = 0.0f;
}

double FirstOrderSection::attenuationDb (double hz, double sampleRate) const noexcept
{
    // The frequency is kept where designShelf puts its corners, so that a target above the band edge of a low rate
    // is measured where the section was fitted.
    const double w = 2.0 * std::numbers::pi * std::min (hz, highestCornerFraction * sampleRate) / sampleRate;
    const std::complex<double> z1 = std::polar (1.0, -w);
    const double numerator = std::norm (double (b0) + double (b1) * z1);
    const double denominator = std::norm (1.0 + double (a1) * z1);
    if (! (numerator > 0.0))
        return 0.0;
    return 10.0 * std::log10 (denominator / numerator);
}

float dampingRate (DampingBand band, float decaySeconds, float damping) noexcept
{
    const RateTable& table = band == DampingBand::at2000Hz   ? ratesAt2000Hz
                             : band == DampingBand::at5657Hz ? ratesAt5657Hz
                                                             : ratesAt16000Hz;
    const float row = std::clamp (std::log2 (2.0f * decaySeconds), 0.0f, 4.0f);
    const float column = std::clamp (4.0f * damping, 0.0f, 4.0f);
    const int i = std::min (static_cast<int> (row), 3);
    const int j = std::min (static_cast<int> (column), 3);
    const float fr = row - static_cast<float> (i), fc = column - static_cast<float> (j);

    const auto cell = [&table] (int r, int c) { return table[static_cast<size_t> (r)][static_cast<size_t> (c)]; };
    const float top = cell (i, j) + (cell (i, j + 1) - cell (i, j)) * fc;
    const float bottom = cell (i + 1, j) + (cell (i + 1, j + 1) - cell (i + 1, j)) * fc;
    return std::max (top + (bottom - top) * fr, 0.0f);
}

void designShelf (FirstOrderSection& section, double lowDb, double highDb, double f1, double f2,
                  double sampleRate) noexcept
{
    const double k1 = prewarped (f1, sampleRate), k2 = prewarped (f2, sampleRate);
    const double reach = std::max (highDb, 0.0);
    if (reach < nothingToLowerDb)
    {
        section.setIdentity();
        return;
    }

    const double low = std::clamp (lowDb, 0.0, reach);
    const double high = std::min (20.0 * std::log10 (k2 / k1) - spanMarginDb + low, reach);

    // Where f2 is no higher than f1 after the limit to 0.49 fs (rates below about 11.5 kHz) the span is negative and
    // no pole can give it.
    if (! (high > 0.0))
    {
        section.setIdentity();
        return;
    }

    // Analog prototype H(s) = (1 + L s) / (1 + s / p): unity at DC, lowered by exactly `high` at K2 for every pole p;
    // the bisection moves the pole until f1 is lowered by `low`.
    const double w = 1.0 / powerRatio (high);
    const double poleMax = 0.999 * k2 / std::sqrt (powerRatio (high) - 1.0);
    const auto zeroFor = [&] (double pole)
    { return std::sqrt (std::max ((1.0 + (k2 / pole) * (k2 / pole)) * w - 1.0, 0.0)) / k2; };

    // Bisection on ln p, taken as the geometric mean of the bounds; f1 is compared as a power ratio.
    const double lowRatio = powerRatio (low);
    double lower = std::min (prewarped (lowestPoleHz, sampleRate), poleMax);
    double upper = poleMax;
    for (int step = 0; step < bisectionSteps; ++step)
    {
        const double pole = std::sqrt (lower * upper);
        const double zero = zeroFor (pole);
        const double lowered = (1.0 + (k1 / pole) * (k1 / pole)) / (1.0 + (zero * k1) * (zero * k1));
        if (lowered > lowRatio)
            lower = pole;
        else
            upper = pole;
    }

    const double pole = std::sqrt (lower * upper);
    const double zero = zeroFor (pole);
    const double norm = 1.0 + 1.0 / pole;
    section.b0 = static_cast<float> ((1.0 + zero) / norm);
    section.b1 = static_cast<float> ((1.0 - zero) / norm);
    section.a1 = static_cast<float> ((1.0 - 1.0 / pole) / norm);
}

void designDamping (DampingPair& pair, double delaySeconds, float decaySeconds, float damping,
                    double sampleRate) noexcept
{
    const double targetLow = dampingRate (DampingBand::at2000Hz, decaySeconds, damping) * delaySeconds;
    const double targetMiddle =
        std::max (dampingRate (DampingBand::at5657Hz, decaySeconds, damping) * delaySeconds, targetLow);
    const double targetHigh =
        std::max (dampingRate (DampingBand::at16000Hz, decaySeconds, damping) * delaySeconds, targetMiddle);

    pair.upper.setIdentity();
    for (int round = 0; round < 2; ++round)
    {
        designShelf (pair.lower, std::max (targetLow - pair.upper.attenuationDb (lowCornerHz, sampleRate), 0.0),
                     std::max (targetMiddle - pair.upper.attenuationDb (middleCornerHz, sampleRate), 0.0), lowCornerHz,
                     middleCornerHz, sampleRate);
        designShelf (pair.upper, 0.0, std::max (targetHigh - pair.lower.attenuationDb (highCornerHz, sampleRate), 0.0),
                     middleCornerHz, highCornerHz, sampleRate);
    }
}
} // namespace qel::fx::studio
