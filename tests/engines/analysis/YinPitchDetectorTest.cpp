#include "shared/engines/analysis/YinPitchDetector.h"

#include "tests/support/AllocationGuard.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace
{
using namespace qel::fx;
using namespace kestrune::test;

constexpr double fs = 11025;

/** Up to five harmonics falling as 1 / h, those that the tuner feed's low-pass lets through (below 2500 Hz), with
    a weak fundamental when asked (the second harmonic is then the stronger). */
std::vector<float> harmonicTone (double hz, int n, bool weakFundamental = false, double phase = 0.3)
{
    constexpr double feedBandHz = 2500;
    std::vector<float> out (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
    {
        double v = 0;
        for (int h = 1; h <= 5 && h * hz < feedBandHz; ++h)
            v += (h == 1 && weakFundamental ? 0.3 : 1.0 / h) *
                 std::sin (2 * std::numbers::pi * hz * h * i / fs + h * phase);
        out[static_cast<size_t> (i)] = float (0.25 * v);
    }
    return out;
}

struct Detection
{
    std::vector<float> a, b;
    YinResult operator() (const std::vector<float>& x, float lowest, float highest)
    {
        return YinPitchDetector::detect (x.data(), int (x.size()), fs, a, b, lowest, highest);
    }
};

TEST (YinPitchDetector, NoEstimateFromSilenceTooShortAWindowOrAValueThatIsNotFinite)
{
    Detection detect;
    auto withNaN = sine (220, fs, 1024);
    withNaN[500] = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        std::vector<float> samples;
        float lowest;
        float rms;
    } cases[] = {
        {"silence", silence (1024), 40, 0.0f},
        // 1024 samples with a 5 Hz floor: maxLag 2205 leaves no comparison span.
        {"5 Hz floor", sine (220, fs, 1024), 5, float (0.5 / std::sqrt (2.0))},
        {"not finite", withNaN, 40, 0.0f},
    };
    for (const auto& c : cases)
    {
        const auto r = detect (c.samples, c.lowest, 1400);
        EXPECT_EQ (r.frequency, 0.0f) << c.name;
        EXPECT_EQ (r.aperiodicity, 1.0f) << c.name;
        EXPECT_FALSE (r.refined) << c.name;
        EXPECT_NEAR (r.rms, c.rms, 0.002) << c.name;
    }

    // With a 40 Hz floor the same window is long enough: maxLag 276, 747 samples compared.
    EXPECT_GT (detect (sine (220, fs, 1024), 40, 1400).frequency, 0.0f);
}

TEST (YinPitchDetector, PureSineOf220HzIsFoundToAThousandthOfAHertz)
{
    // Period 11025 / 220 = 50.11 samples: the lag chosen is 50, its parabola lands near 50.11, and the refinement
    // over ten periods lands within 0.001 Hz.
    Detection detect;
    const auto r = detect (sine (220, fs, 1024), 40, 1400);
    EXPECT_TRUE (r.refined);
    EXPECT_NEAR (r.frequency, 220.0f, 0.001f);
    EXPECT_NEAR (r.coarseFrequency, 220.0f, 0.1f);
    EXPECT_LT (r.aperiodicity, 0.01f);
    EXPECT_NEAR (r.rms, 0.5 / std::sqrt (2.0), 0.002);
    EXPECT_EQ (r.secondsSinceOnset, 1.0e9);
}

TEST (YinPitchDetector, SinesAndHarmonicTonesAcrossTheRangeAsBothCallersUseIt)
{
    struct Caller
    {
        const char* name;
        int count;
        float lowest;
    } callers[] = {{"pitch engine", 1024, 40}, {"header tuner", 2048, 30}};

    for (const auto& caller : callers)
        for (double hz : {41.2, 55.0, 82.4, 110.0, 196.0, 329.6, 440.0, 659.3, 987.8, 1318.5})
            for (int tone = 0; tone < 3; ++tone)
            {
                const auto x = tone == 0   ? sine (hz, fs, caller.count, 0.4f, 0.7)
                               : tone == 1 ? harmonicTone (hz, caller.count)
                                           : harmonicTone (hz, caller.count, true);
                Detection detect;
                const auto r = detect (x, caller.lowest, 1400);
                const double cents = 1200 * std::log2 (r.frequency / hz);
                const double coarseCents = 1200 * std::log2 (r.coarseFrequency / hz);
                EXPECT_TRUE (r.refined) << caller.name << ", " << hz << " Hz, tone " << tone;
                EXPECT_NEAR (cents, 0.0, 0.1) << caller.name << ", " << hz << " Hz, tone " << tone;
                EXPECT_NEAR (coarseCents, 0.0, 3.0) << caller.name << ", " << hz << " Hz, tone " << tone;
                EXPECT_LT (r.aperiodicity, 0.05f) << caller.name << ", " << hz << " Hz, tone " << tone;
            }
}

TEST (YinPitchDetector, RefinesOnlyOverTheNoteAfterTheNewestOnset)
{
    // A quiet 330 Hz note, then from sample 1000 a loud 440 Hz one. The onset is found within one 3 ms segment; the
    // 30 ms after it are skipped and the rest gives the new note's pitch exactly.
    Detection detect;
    auto x = sine (330, fs, 2048, 0.05f);
    const auto loud = sine (440, fs, 2048 - 1000, 0.6f);
    std::copy (loud.begin(), loud.end(), x.begin() + 1000);

    const auto r = detect (x, 30, 1400);
    const double segment = 33 / fs; // max (8, int (0.003 fs), ceil (period))
    EXPECT_NEAR (r.secondsSinceOnset, (2048 - 1000) / fs, segment);
    EXPECT_TRUE (r.refined);
    EXPECT_NEAR (r.frequency, 440.0f, 0.005f);

    // An onset too near the end leaves too short a span: the coarse estimate stands, unrefined.
    auto late = sine (330, fs, 2048, 0.05f);
    const auto tail = sine (440, fs, 100, 0.6f);
    std::copy (tail.begin(), tail.end(), late.end() - 100);
    const auto early = detect (late, 30, 1400);
    EXPECT_FALSE (early.refined);
    EXPECT_EQ (early.frequency, early.coarseFrequency);
    EXPECT_LT (early.secondsSinceOnset, 0.02);
}

TEST (YinPitchDetector, ReservedScratchBuffersAreEnough)
{
    Detection detect;
    detect.a.reserve (8192);
    detect.b.reserve (8192);
    const auto x = harmonicTone (110, 2048);
    EXPECT_NO_ALLOCATION (detect (x, 30, 1400));
}
} // namespace
