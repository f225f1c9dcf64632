/*
 * Checks that the capture averages two channels to mono, stores samples only while open and hands
 * them back oldest first. Each test pushes known values through captureSpectrum and reads them
 * with copyNewest, so results can be compared exactly. The write count is a running total that
 * goes on past the ring's size, and neither a closed capture nor prepare changes it.
 */
#include "shared/engines/analysis/SpectrumCapture.h"

#include "tests/support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

namespace
{
using qel::fx::SpectrumCapture;

std::vector<float> newest (const SpectrumCapture& capture, int count)
{
    std::vector<float> out (static_cast<size_t> (count));
    capture.copyNewest (out.data(), count);
    return out;
}

TEST (SpectrumCapture, StoresTheMonoMeanOnlyWhileOpenWithBadSamplesAsSilence)
{
    auto capture = std::make_unique<SpectrumCapture>();
    const std::vector<float> left{1.0f, 0.5f, std::numeric_limits<float>::quiet_NaN(), 3.0e38f, -0.25f};
    const std::vector<float> right{0.0f, 0.5f, 0.0f, 3.0e38f, 0.25f};

    capture->captureSpectrum (left.data(), right.data(), 5);
    EXPECT_EQ (capture->writeCount(), 0u) << "closed: nothing is stored";

    capture->setOpen (true);
    EXPECT_NO_ALLOCATION (capture->captureSpectrum (left.data(), right.data(), 5));
    // The sum of the two 3e38 samples overflows, so it is as bad as the NaN.
    EXPECT_EQ (newest (*capture, 5), (std::vector<float>{0.5f, 0.5f, 0.0f, 0.0f, 0.0f}));

    capture->captureSpectrum (left.data(), nullptr, 2);
    // Five samples stored while open plus these two; the five offered while closed are not
    // counted.
    EXPECT_EQ (capture->writeCount(), 7u);
    EXPECT_EQ (newest (*capture, 2), (std::vector<float>{1.0f, 0.5f})) << "without a right channel, left alone";
}

TEST (SpectrumCapture, ReadsTheNewestInOrderAcrossTheRingsEndAndPrepareKeepsTheRing)
{
    auto capture = std::make_unique<SpectrumCapture>();
    EXPECT_EQ (capture->sampleRate(), 44100.0) << "the rate before any prepare";
    capture->setOpen (true);

    // 10000 numbered samples in blocks of an odd size: the ring wraps once.
    std::vector<float> ramp (10000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float> (i);
    // Thirty full blocks cover 9990 samples, so std::min cuts the last one to 10 and keeps the
    // read inside the ramp.
    for (size_t start = 0; start < ramp.size(); start += 333)
        capture->captureSpectrum (ramp.data() + start, nullptr,
                                  static_cast<int> (std::min<size_t> (333, ramp.size() - start)));

    capture->prepare (96000.0);
    EXPECT_EQ (capture->sampleRate(), 96000.0);
    capture->prepare (0.0);
    EXPECT_EQ (capture->sampleRate(), 44100.0) << "a rate that is not positive falls back";

    EXPECT_EQ (capture->writeCount(), 10000u);
    const auto frame = newest (*capture, 4096);
    // The samples run from 0 to 9999, so the newest 4096 start at 5904. Whole numbers this small
    // are exact in a float, which lets both checks demand equality.
    EXPECT_EQ (frame.front(), 10000.0f - 4096.0f);
    for (size_t i = 1; i < frame.size(); ++i)
        ASSERT_EQ (frame[i], frame[i - 1] + 1.0f) << "at " << i;
}
} // namespace
