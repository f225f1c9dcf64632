#include "shared/engines/analysis/YinPitchDetector.h"

#include <algorithm>
#include <cmath>

namespace qel::fx
{
namespace
{
    /** Sum over i < n of (s[i] - s[i + tau])^2, in double, for each of the lags lags tau from lag on: into sums[0]
        for lag, sums[1] for lag + 1 and so on. */
    template <int lags>
    void differences (const float* s, int n, int lag, double* sums) noexcept
    {
        // Four partial sums a lag, one for each i modulo 4, keep the additions independent of each other. The lags lie
        // side by side: each s[i] is widened once for all of them, and the samples it is compared with lie next to
        // each other. Every lag's sum is formed exactly as it would be alone.
        double partial[4][lags] = {};
        int i = 0;
        for (; i + 4 <= n; i += 4)
            for (int k = 0; k < 4; ++k)
            {
                const auto x = static_cast<double> (s[i + k]);
                const float* compared = s + i + k + lag;
                for (int l = 0; l < lags; ++l)
                {
                    const double e = x - static_cast<double> (compared[l]);
                    partial[k][l] += e * e;
                }
            }
        for (; i < n; ++i)
            for (int l = 0; l < lags; ++l)
            {
                const double e = static_cast<double> (s[i]) - static_cast<double> (s[i + lag + l]);
                partial[0][l] += e * e;
            }
        for (int l = 0; l < lags; ++l)
            sums[l] = (partial[0][l] + partial[1][l]) + (partial[2][l] + partial[3][l]);
    }

    double difference (const float* s, int n, int lag) noexcept
    {
        double sum = 0.0;
        differences<1> (s, n, lag, &sum);
        return sum;
    }

    /** Offset of the vertex of the parabola through (-1, a), (0, b), (1, c), within one lag. */
    double parabolicOffset (double a, double b, double c) noexcept
    {
        const double k = a - 2.0 * b + c;
        return k > 0.0 ? std::clamp (0.5 * (a - c) / k, -1.0, 1.0) : 0.0;
    }

    template <typename Vector>
    void ensureSize (Vector& v, size_t size)
    {
        if (v.size() < size)
            v.resize (size);
    }

    /** The period refined from the difference function of the span at m periods, or unchanged when the span is
        too short for that lag. */
    double refineAtMultiple (const float* span, int length, double period, int m) noexcept
    {
        const auto c = static_cast<int> (std::lround (m * period));
        const int n = length - c - 2;
        if (c < 2 || n < c)
            return period;

        const auto d = [&] (int lag) { return difference (span, n, lag); };
        const double below = d (c - 1), at = d (c), above = d (c + 1);

        int centre = c;
        double a = below, b = at, e = above;
        if (below < at)
        {
            centre = c - 1;
            a = d (c - 2);
            b = below;
            e = at;
        }
        else if (at > above)
        {
            centre = c + 1;
            a = at;
            b = above;
            e = d (c + 2);
        }

        const double refined = (centre + parabolicOffset (a, b, e)) / m;
        return refined > 0.0 ? refined : period;
    }

    constexpr double onsetSegmentSeconds = 0.003;
    constexpr int shortestOnsetSegment = 8;
    constexpr int onsetHistory = 4;                  // segments that an onset is compared with
    constexpr double onsetRise = 3.0;                // times their mean energy
    const double onsetFloor = std::pow (10.0, -5.5); // mean square energy per sample
    constexpr double settleSeconds = 0.03;           // of the attack left out of the refinement
} // namespace

YinResult YinPitchDetector::detect (const float* samples, int count, double fs, std::vector<float>& scratchA,
                                    std::vector<float>& scratchB, float lowestHz, float highestHz) noexcept
{
    YinResult result;
    if (samples == nullptr || count <= 0 || ! (fs > 0.0) || ! (lowestHz > 0.0f) || ! (highestHz > 0.0f) ||
        ! std::isfinite (fs))
        return result;
    for (int i = 0; i < count; ++i)
        if (! std::isfinite (samples[i]))
            return result;

    // The window: the newest samples.
    const int length = std::min (count, windowLength);
    const float* window = samples + (count - length);
    double energy = 0.0;
    for (int i = 0; i < length; ++i)
        energy += static_cast<double> (window[i]) * window[i];
    result.rms = static_cast<float> (std::sqrt (energy / std::max (length, 1)));

    const double longestLag = std::ceil (fs / lowestHz);
    if (! (longestLag < length) || result.rms <= 0.0f)
        return result;
    const int minLag = std::max (static_cast<int> (std::floor (fs / highestHz)), 2);
    const int maxLag = static_cast<int> (longestLag);
    const int compared = length - maxLag - 1;
    if (compared < maxLag || minLag > maxLag)
        return result;

    // Difference function and its cumulative-mean normalisation, for lags 0..maxLag + 1.
    const int lags = maxLag + 2;
    ensureSize (scratchA, 2 * static_cast<size_t> (lags));
    float* diff = scratchA.data();
    float* norm = diff + lags;
    diff[0] = 0.0f;
    norm[0] = 1.0f;
    // The difference function takes most of the time: it is worked out four lags at a time.
    constexpr int together = 4;
    double runningSum = 0.0;
    for (int first = 1; first < lags; first += together)
    {
        double d[together];
        const int inGroup = std::min (together, lags - first);
        if (inGroup == together)
            differences<together> (window, compared, first, d);
        else
            for (int l = 0; l < inGroup; ++l)
                d[l] = difference (window, compared, first + l);
        for (int l = 0; l < inGroup; ++l)
        {
            const int tau = first + l;
            diff[tau] = static_cast<float> (d[l]);
            runningSum += d[l];
            norm[tau] = runningSum > 0.0 ? static_cast<float> (tau * d[l] / runningSum) : 1.0f;
        }
    }

    // The first dip below the threshold, followed to its bottom; else the deepest point.
    int tau = -1;
    for (int t = minLag; t <= maxLag; ++t)
        if (norm[t] < threshold)
        {
            tau = t;
            while (tau < maxLag && norm[tau + 1] < norm[tau])
                ++tau;
            break;
        }
    if (tau < 0)
    {
        tau = minLag;
        for (int t = minLag + 1; t <= maxLag; ++t)
            if (norm[t] < norm[tau])
                tau = t;
    }
    result.aperiodicity = norm[tau];

    double period = tau;
    if (tau >= 2 && tau <= maxLag)
        period += parabolicOffset (diff[tau - 1], diff[tau], diff[tau + 1]);
    result.frequency = result.coarseFrequency = static_cast<float> (fs / period);

    // The newest onset: a segment with clearly more energy than the four before it.
    const int segment = std::max (
        {shortestOnsetSegment, static_cast<int> (onsetSegmentSeconds * fs), static_cast<int> (std::ceil (period))});
    const int segments = count / segment;
    ensureSize (scratchB, static_cast<size_t> (std::max (segments, 1)));
    float* segmentEnergy = scratchB.data();
    for (int k = 0; k < segments; ++k)
    {
        double e = 0.0;
        for (int i = k * segment; i < (k + 1) * segment; ++i)
            e += static_cast<double> (samples[i]) * samples[i];
        segmentEnergy[k] = static_cast<float> (e);
    }

    int spanStart = 0;
    for (int k = segments - 1; k >= onsetHistory; --k)
    {
        double before = 0.0;
        for (int j = k - onsetHistory; j < k; ++j)
            before += segmentEnergy[j];
        const double e = segmentEnergy[k];
        if (e > segment * onsetFloor && e > onsetRise * before / onsetHistory)
        {
            const int onset = k * segment;
            result.secondsSinceOnset = (count - onset) / fs;
            spanStart = std::min (onset + static_cast<int> (settleSeconds * fs), count);
            break;
        }
    }

    // Refinement over the span after the onset, at growing multiples of the period.
    const float* span = samples + spanStart;
    const int spanLength = count - spanStart;
    // Compared as doubles: a period beyond the int range (or not a number) means no span is long enough.
    if (! (spanLength >= 2.0 * std::ceil (period) + 4.0))
        return result;

    period = refineAtMultiple (span, spanLength, period, 1);
    for (int m = 2; 2.0 * m * period + 4.0 <= spanLength; m *= 2)
        period = refineAtMultiple (span, spanLength, period, m);
    const auto widest = static_cast<int> ((spanLength - 4) / (2.0 * period));
    if (widest >= 1)
        period = refineAtMultiple (span, spanLength, period, widest);

    result.refined = true;
    result.frequency = static_cast<float> (fs / period);
    return result;
}
} // namespace qel::fx
