/*
 * Checks a feed that mixes its input to mono, low-passes it and keeps every Dth sample in a ring
 * for pitch analysis. The tests push sines, then measure the stored samples at the decimated rate,
 * not the input rate. The write count and the analysis marker are running 32-bit counters,
 * separate from the ring's size. Prepare may be called again on a running feed: the ring, the
 * count and the enabled state survive it.
 */
#include "shared/engines/analysis/TunerFeed.h"

#include "tests/support/AllocationGuard.h"
#include "tests/support/Measures.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace
{
using namespace qel::fx;
using namespace kestrune::test;

/** The feed is large (its ring is inline), so tests keep it on the heap. */
std::unique_ptr<TunerFeed> enabledFeed (double fs)
{
    auto feed = std::make_unique<TunerFeed>();
    feed->prepare (fs);
    feed->setEnabled (true);
    return feed;
}

std::vector<float> newest (const TunerFeed& feed, int count)
{
    std::vector<float> out (static_cast<size_t> (count));
    feed.copyNewest (out.data(), count);
    return out;
}

/** Gain of a bilinear-transformed Butterworth low-pass of the given order, in dB. */
double butterworthDb (int order, double hz, double cornerHz, double fs)
{
    // The bilinear transform bends the frequency axis, so both frequencies go through tan before
    // they are compared. At the corner the ratio is 1 and the gain -3.01 dB at every order.
    const double ratio = std::tan (std::numbers::pi * hz / fs) / std::tan (std::numbers::pi * cornerHz / fs);
    return -10 * std::log10 (1 + std::pow (ratio, 2 * order));
}

TEST (TunerFeed, KeepsEveryDthSampleOfTheLowPassedMonoSignal)
{
    struct Case
    {
        double fs;
        int decimation;
        double cutoffHz;
    } cases[] = {{44100, 4, 1800}, {48000, 4, 1800}, {96000, 9, 1800},
                 {8000, 1, 1800},  {22050, 2, 1800}, {-1, 4, 1800}}; // a rate that is not positive is taken as 44100
    for (const auto& c : cases)
    {
        auto feed = enabledFeed (c.fs);
        const double fs = c.fs > 0 ? c.fs : 44100;
        EXPECT_EQ (feed->decimation(), c.decimation) << c.fs;
        EXPECT_NEAR (feed->decimatedRate(), fs / c.decimation, 1e-9) << c.fs;

        const int n = int (fs); // one second, in odd-sized pushes
        const double rate = feed->decimatedRate();
        std::uint32_t pushed = 0;
        for (double hz : {300.0, c.cutoffHz, 1.5 * c.cutoffHz})
        {
            if (hz >= 0.45 * rate)
                continue;
            const auto left = sine (hz, fs, n, 0.5f), right = sine (hz, fs, n, 0.3f);
            for (int start = 0; start < n; start += 333)
            {
                const int count = std::min (333, n - start);
                feed->push (left.data() + start, right.data() + start, count);
                pushed += std::uint32_t (count);
            }
            // The feed is not reset between tones, so the decimation must carry its position from
            // one push to the next. At 96 kHz, one second gives 96000 / 9 = 10666 samples and
            // three give 32000; starting afresh for each tone would give only 31998.
            EXPECT_EQ (feed->writeCount(), pushed / std::uint32_t (c.decimation)) << c.fs;

            // The mono mix (0.4) through a fourth-order Butterworth at the cut-off, read at the decimated rate.
            const auto stored = newest (*feed, int (0.5 * rate));
            // Only the last half second of each tone is measured, when the filter has settled
            // after the change from the tone before.
            const double db = toDb (amplitudeAt (stored, hz, rate) / 0.4);
            EXPECT_NEAR (db, butterworthDb (4, hz, c.cutoffHz, fs), 0.1) << c.fs << " Hz rate, " << hz << " Hz";
        }
    }
}

TEST (TunerFeed, NothingIsStoredWhileDisabledAndPrepareKeepsRingAndCount)
{
    auto feed = std::make_unique<TunerFeed>();
    feed->prepare (44100);
    const auto x = sine (440, 44100, 4000);
    feed->push (x.data(), nullptr, 4000);
    EXPECT_EQ (feed->writeCount(), 0u);

    feed->setEnabled (true);
    feed->push (x.data(), nullptr, 4000);
    EXPECT_EQ (feed->writeCount(), 1000u);
    const auto stored = newest (*feed, 1000);
    // The new rate changes the decimation from 4 to 9, yet what was stored at 11025 Hz stays as it
    // is.
    feed->prepare (96000);
    EXPECT_EQ (feed->writeCount(), 1000u);
    EXPECT_TRUE (feed->isEnabled());
    EXPECT_EQ (newest (*feed, 1000), stored);
}

TEST (TunerFeed, TheRingReadsInOrderAcrossItsWrapAndTheMarkerAcrossTheCounterWrap)
{
    auto feed = enabledFeed (44100);
    feed->setAnalysisMarker (0xfffffffeu);      // two stored samples short of the counter's wrap
    const auto x = sine (100, 44100, 4 * 9000); // 9000 stored samples: the ring wraps once
    EXPECT_NO_ALLOCATION (feed->push (x.data(), nullptr, int (x.size())));
    // The count has gone from 0 to 9000, below the marker, so the distance relies on unsigned
    // arithmetic: 9000 - 0xfffffffe wraps to 9002.
    EXPECT_EQ (feed->samplesSinceMarker(), 9002u);

    // The newest 2048 samples, oldest first, are one unbroken 100 Hz sine at 11025 Hz.
    const auto frame = newest (*feed, 2048);
    double largestStep = 0;
    for (size_t i = 1; i < frame.size(); ++i)
        largestStep = std::max (largestStep, double (std::abs (frame[i] - frame[i - 1])));
    // A 100 Hz sine of amplitude 0.5 moves at most about 0.0285 from one stored sample to the
    // next, and the limit adds 1%. A sample lost near a zero crossing would about double that
    // step.
    EXPECT_LT (largestStep, 0.5 * 2 * std::numbers::pi * 100 / 11025 * 1.01);
    EXPECT_NEAR (dominantFrequency (frame, 11025, 50, 200), 100, 0.5);
    EXPECT_EQ (feed->sampleAt (feed->writeCount() - 1), frame.back());
}

TEST (TunerFeed, NonFiniteInputIsStoredAsSilenceAndTheFilterCarriesOn)
{
    auto feed = enabledFeed (44100);
    auto x = sine (440, 44100, 44100, 0.5f);
    for (int i : {1000, 1001, 1002, 1003, 20000})
        x[size_t (i)] = std::numeric_limits<float>::quiet_NaN();
    // The filter is recursive: a single value that is not finite, once in its state, would spoil
    // all that follows. The four NaNs in a row span a whole decimation period, so one of them
    // falls on a sample that is kept.
    x[30000] = std::numeric_limits<float>::infinity();
    feed->push (x.data(), nullptr, 44100);

    const auto stored = newest (*feed, TunerFeed::ringSize);
    EXPECT_TRUE (allFinite (stored));
    // These 2048 samples come from the input after about sample 35900, well past the infinity at
    // 30000, so the full amplitude shows that the filter has recovered.
    const auto last = std::span<const float> (stored).last (2048);
    EXPECT_NEAR (amplitudeAt (last, 440, 11025), 0.5, 0.01);
}
} // namespace
