#pragma once

#include "tests/support/Measures.h"

#include <cmath>
#include <span>

namespace kestrune::test
{
struct ResponsePeak
{
    double hz, db;
};

/** The largest gain of an impulse response between two frequencies: a coarse scan in 2 % steps, then a
    golden-section search around the best step. */
inline ResponsePeak responsePeak (std::span<const float> ir, double fs, double fromHz, double toHz)
{
    const auto db = [&] (double hz) { return responseDbAt (ir, hz, fs); };
    double best = fromHz;
    for (double hz = fromHz; hz < toHz; hz *= 1.02)
        if (db (hz) > db (best))
            best = hz;

    double lo = best / 1.02, hi = best * 1.02;
    const double ratio = (std::sqrt (5.0) - 1) / 2;
    for (int i = 0; i < 60; ++i)
    {
        const double a = hi - ratio * (hi - lo), b = lo + ratio * (hi - lo);
        if (db (a) < db (b))
            lo = a;
        else
            hi = b;
    }
    const double hz = 0.5 * (lo + hi);
    return {hz, db (hz)};
}

/** The frequency between insideHz (where the gain is above levelDb) and outsideHz (where it is below) at which the
    gain crosses levelDb, by bisection. */
inline double crossingHz (std::span<const float> ir, double fs, double insideHz, double outsideHz, double levelDb)
{
    for (int i = 0; i < 60; ++i)
    {
        const double mid = std::sqrt (insideHz * outsideHz);
        if (responseDbAt (ir, mid, fs) > levelDb)
            insideHz = mid;
        else
            outsideHz = mid;
    }
    return std::sqrt (insideHz * outsideHz);
}
} // namespace kestrune::test
