/*
 * Drives the filter and the pitch engine through one shared call shape and checks for finite,
 * bounded, audible output with no allocation while processing. A Runner supplies the call and a
 * void pointer the engine, so one loop can slice the same signals into blocks for both. Engine
 * state carries over from block to block, and each combination of rate, channel count and block
 * size starts with new engines. A second test calls reset and process without prepare.
 */
#include "shared/engines/modulation/FilterEngine.h"
#include "shared/engines/modulation/PitchEngine.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/Measures.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

namespace
{
using namespace qel::fx;
using namespace kestrune::test;

/** Each engine behind one call: mono (right null or the same buffer) or stereo, processing into out. */
struct Runner
{
    const char* name;
    void (*run) (void* engine, const float* inLeft, const float* inRight, float* outLeft, float* outRight, int n);
};

void runFilter (void* e, const float* inLeft, const float* inRight, float* outLeft, float* outRight, int n)
{
    // The filter works in place, so the input is copied first. Equal input pointers mean mono: the
    // right channel goes in as null and outRight keeps the plain copy.
    std::copy (inLeft, inLeft + n, outLeft);
    std::copy (inRight, inRight + n, outRight);
    static_cast<FilterEngine*> (e)->process (outLeft, inLeft == inRight ? nullptr : outRight, n);
}

void runPitch (void* e, const float* inLeft, const float* inRight, float* outLeft, float* outRight, int n)
{
    static_cast<PitchEngine*> (e)->process (inLeft, inRight, outLeft, outRight, n);
}

TEST (ModulationFilterAndPitch, FiniteBoundedAndAllocationFreeAtEveryRateChannelCountAndBlockSize)
{
    const int total = 6000;
    for (double fs : {8000.0, 44100.0, 96000.0, 192000.0})
        for (bool stereo : {false, true})
            for (int block : {1, 37, 512, 4096})
            {
                FilterEngine filter;
                filter.centre = 1600;
                filter.q = 10;
                filter.range = 1;
                filter.wave = 1;
                filter.stereo = true;
                // Cycles per sample, whereas the pitch period below is in samples per cycle: at
                // 8000 Hz this is 1 / 400, so 6000 samples span 15 cycles.
                filter.increment = 1.0 / (0.05 * fs);
                filter.prepare (fs);

                PitchEngine pitch;
                pitch.low = -24;
                pitch.high = 24;
                pitch.wave = 13;
                pitch.period = 0.2 * fs;
                pitch.pitchIsCurrent = true;
                pitch.prepare (fs);

                // Each runner casts the void pointer back unchecked, so it must be paired with its
                // own engine type.
                const std::pair<Runner, void*> engines[] = {{{"filter", runFilter}, &filter},
                                                            {{"pitch", runPitch}, &pitch}};
                const auto left = pluckedPhrase (fs, total / fs);
                const auto right = noise (total, 0.8f);
                for (const auto& [runner, engine] : engines)
                {
                    std::vector<float> outLeft (total), outRight (total);
                    for (int start = 0; start < total; start += block)
                    {
                        // The last block may be short: blocks of 4096 leave 1904, blocks of 37
                        // leave 6.
                        const int n = std::min (block, total - start);
                        const float* inRight = stereo ? right.data() + start : left.data() + start;
                        EXPECT_NO_ALLOCATION (runner.run (engine, left.data() + start, inRight, outLeft.data() + start,
                                                          outRight.data() + start, n));
                    }
                    const auto where = ::testing::Message() << runner.name << " at " << fs << " Hz, "
                                                            << (stereo ? "stereo" : "mono") << ", block " << block;
                    EXPECT_TRUE (allFinite (outLeft) && allFinite (outRight)) << where;
                    EXPECT_LT (std::max (peak (outLeft), peak (outRight)), 8.0) << where;
                    // Silence would satisfy the two checks above, so the left output must also
                    // carry signal.
                    EXPECT_GT (rms (outLeft), 1e-3) << where;
                }
            }
}

TEST (ModulationFilterAndPitch, SettersAndProcessWorkBeforePrepare)
{
    const auto input = noise (2048, 0.5f);
    std::vector<float> left = input, right = input;

    FilterEngine filter;
    filter.reset();
    filter.process (left.data(), right.data(), 2048);
    EXPECT_TRUE (allFinite (left) && allFinite (right));

    PitchEngine pitch;
    pitch.low = pitch.high = 7;
    pitch.reset();
    // The filter has overwritten left and right, so the pitch engine reads the untouched input.
    pitch.process (input.data(), input.data(), left.data(), right.data(), 2048);
    EXPECT_TRUE (allFinite (left));
    EXPECT_GT (rms (left), 0.1);
}
} // namespace
