#include "tests/engines/reverb_spring/SpringTestSupport.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/Measures.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using namespace kestrune::test;
using kestrune::test::spring::Settings;
using qel::fx::SpringReverb;

namespace
{
std::unique_ptr<SpringReverb> makeSpring (const Settings& settings)
{
    auto reverb = std::make_unique<SpringReverb>();
    spring::setUp (*reverb, settings);
    return reverb;
}
} // namespace

// Every rate, layout and block size, through a tension change that grows the rings and fades chains and strides, and
// an amp switch: the output stays finite and within the guard, is not silent, and no call allocates.
TEST (SpringSafety, FiniteBoundedAndAllocationFreeAtEveryRateLayoutAndBlockSize)
{
    for (double rate : {8000.0, 44100.0, 96000.0, 192000.0})
        for (bool stereo : {true, false})
            for (bool amp : {false, true})
                for (int blockSize : {1, 37, 512, 4096})
                {
                    SCOPED_TRACE (testing::Message() << rate << " Hz, " << (stereo ? "stereo" : "mono") << ", "
                                                     << (amp ? "amp" : "clean") << ", blocks of " << blockSize);
                    auto reverb = makeSpring ({.sampleRate = rate, .amp = amp, .stereo = stereo});
                    const auto input = noise ((int)(0.3 * rate));
                    std::vector<float> left (input.size()), right (input.size());
                    for (size_t start = 0; start < input.size(); start += (size_t)blockSize)
                    {
                        if (start >= input.size() / 3)
                            EXPECT_NO_ALLOCATION (reverb->setTension (0.1f));
                        if (start >= 2 * input.size() / 3)
                            EXPECT_NO_ALLOCATION (reverb->setAmp (! amp));
                        const auto n = (int)std::min ((size_t)blockSize, input.size() - start);
                        EXPECT_NO_ALLOCATION (
                            reverb->process (input.data() + start, left.data() + start, right.data() + start, n));
                    }
                    EXPECT_TRUE (allFinite (left) && allFinite (right));
                    EXPECT_LE (std::max (peak (left), peak (right)), 64.0);
                    EXPECT_GT (rms (std::span<const float> (left).subspan (input.size() / 6, input.size() / 6)), 1e-4);
                }
}

// A sample that is not a number, or infinite, reaches both networks as 0: the output is the output of that input with
// the sample replaced by silence, before and after it.
TEST (SpringSafety, ANonFiniteInputSampleIsTakenAsSilence)
{
    for (bool amp : {false, true})
        for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity()})
        {
            SCOPED_TRACE (testing::Message() << (amp ? "amp " : "clean ") << bad);
            auto input = noise (44100);
            auto silenced = input;
            input[10000] = bad;
            silenced[10000] = 0.0f;
            auto a = makeSpring ({.amp = amp}), b = makeSpring ({.amp = amp});
            const auto out = spring::render (*a, input), reference = spring::render (*b, silenced);
            EXPECT_EQ (out.left, reference.left);
            EXPECT_EQ (out.right, reference.right);
        }
}

// An absurdly loud input cannot get out of hand: the loops take at most 48, anything beyond 64 (or not finite) at the
// output silences the block and resets the engine, and once the input is sane again so is the reverb.
TEST (SpringSafety, RunawayInputIsContainedAndTheEngineRecovers)
{
    constexpr double fs = 44100.0;
    for (bool amp : {false, true})
        for (float huge : {1e30f, 3e38f})
        {
            SCOPED_TRACE (testing::Message() << (amp ? "amp " : "clean ") << huge);
            auto input = noise ((int)(3.0 * fs));
            for (size_t i = (size_t)(0.2 * fs); i < (size_t)(0.25 * fs); ++i)
                input[i] *= huge;
            auto reverb = makeSpring ({.amp = amp});
            const auto out = spring::render (*reverb, input);
            EXPECT_TRUE (allFinite (out.left) && allFinite (out.right));
            EXPECT_LE (std::max (peak (out.left), peak (out.right)), 64.0);

            // The last second against an engine that never saw the burst.
            const std::span<const float> last (input.data() + (size_t)(2.0 * fs), (size_t)fs);
            auto fresh = makeSpring ({.amp = amp});
            spring::render (*fresh, std::span<const float> (input.data() + (size_t)(1.0 * fs), (size_t)fs));
            const auto expected = spring::render (*fresh, last).left;
            const std::span<const float> recovered (out.left.data() + (size_t)(2.0 * fs), (size_t)fs);
            EXPECT_NEAR (toDb (rms (recovered) / rms (expected)), 0.0, 3.0);
        }
}

// The controls and reset may be used before the first prepare, and process before it writes silence; a sample rate
// that is not positive is taken as 44100.
TEST (SpringSafety, UsableBeforePrepareAndWithARateThatIsNotPositive)
{
    const auto input = noise (20000);
    const auto reference = [&]
    {
        auto at44100 = makeSpring ({.sampleRate = 44100.0, .tension = 0.3f});
        return spring::render (*at44100, input).left;
    }();

    for (double rate : {0.0, -48000.0})
    {
        SCOPED_TRACE (rate);
        SpringReverb reverb;
        reverb.setDecay (1.8f);
        reverb.setTension (0.3f);
        reverb.setLowCut (20.0f);
        reverb.setHighCut (20000.0f);
        reverb.setAmp (false);
        reverb.reset();
        std::vector<float> left (64, 1.0f), right (64, 1.0f);
        reverb.process (input.data(), left.data(), right.data(), 64);
        EXPECT_EQ (peak (left) + peak (right), 0.0);

        reverb.prepare (rate);
        EXPECT_EQ (spring::render (reverb, input).left, reference);
    }
}
