#pragma once

#include <cmath>
#include <numbers>
#include <span>
#include <vector>

namespace kestrune::test
{
/** Instantaneous frequency of a sine, from the intervals between its upward zero crossings (interpolated);
    one value per interval, stamped at the interval's middle (in samples). */
struct FrequencyTrack
{
    std::vector<double> time;
    std::vector<double> hz;
};

inline FrequencyTrack zeroCrossingFrequencies (std::span<const float> x, double sampleRate)
{
    FrequencyTrack track;
    double previous = -1.0;
    for (size_t i = 1; i < x.size(); ++i)
    {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double crossing = double (i - 1) + double (x[i - 1]) / double (x[i - 1] - x[i]);
            if (previous >= 0.0)
            {
                track.time.push_back (0.5 * (crossing + previous));
                track.hz.push_back (sampleRate / (crossing - previous));
            }
            previous = crossing;
        }
    }
    return track;
}

/** Amplitude and phase (radians) of the component of a series at a known frequency, by least squares on the
    sine and cosine of that frequency: series ≈ amplitude × sin (2π f t + phase) + mean. */
struct SineFit
{
    double amplitude = 0.0;
    double phase = 0.0;
    double mean = 0.0;
};

inline SineFit fitSine (std::span<const double> time, std::span<const double> value, double hz)
{
    // Normal equations of [sin, cos, 1].
    double m[3][3]{}, r[3]{};
    for (size_t i = 0; i < time.size(); ++i)
    {
        const double w = 2.0 * std::numbers::pi * hz * time[i];
        const double basis[3]{std::sin (w), std::cos (w), 1.0};
        for (int a = 0; a < 3; ++a)
        {
            r[a] += basis[a] * value[i];
            for (int b = 0; b < 3; ++b)
                m[a][b] += basis[a] * basis[b];
        }
    }
    // Gaussian elimination on the 3 × 3 system.
    for (int p = 0; p < 3; ++p)
        for (int q = p + 1; q < 3; ++q)
        {
            const double f = m[q][p] / m[p][p];
            for (int b = p; b < 3; ++b)
                m[q][b] -= f * m[p][b];
            r[q] -= f * r[p];
        }
    double s[3];
    for (int p = 2; p >= 0; --p)
    {
        double v = r[p];
        for (int b = p + 1; b < 3; ++b)
            v -= m[p][b] * s[b];
        s[p] = v / m[p][p];
    }
    return {std::hypot (s[0], s[1]), std::atan2 (s[1], s[0]), s[2]};
}

/** The wrapped difference a - b of two phases in cycles, in -0.5..0.5. */
inline double cycleDifference (double a, double b)
{
    const double d = a - b;
    return d - std::round (d);
}
} // namespace kestrune::test
