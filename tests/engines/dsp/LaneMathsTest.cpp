/*
 * Compares four-lane maths with its scalar counterparts: bit for bit for single functions, within
 * an error bound for runs of slow sines. A table of LaneCase entries drives one parameterised
 * test, which feeds each argument list through the lanes four values at a time. The other tests
 * stand alone, taking their references from repeated single steps, from std::tanh in double
 * precision or from the sixteen-float Hadamard mix.
 */
#include "shared/engines/dsp/LaneMaths.h"

#include "shared/engines/dsp/FastLogExp.h"
#include "shared/engines/dsp/Hadamard.h"
#include "shared/engines/dsp/HadamardLanes.h"
#include "shared/engines/dsp/TanhByExp2.h"
#include "shared/engines/dsp/TurnSine.h"
#include "shared/engines/dsp/Xorshift32.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace
{
using namespace qel::fx;

struct LaneCase
{
    // Becomes the suffix of the generated test's name, so it must be unique in the suite and made
    // of characters GoogleTest accepts there.
    std::string name;
    std::function<FloatLanes (FloatLanes)> lanes;
    std::function<float (float)> scalar;
    std::vector<float> arguments;
};

// Both ends are included, hence the division by count - 1, and count must be at least 2. From -12
// to 12 with 20001 values the spacing is 24 / 20000 = 0.0012, and value 10000 is exactly 0.
std::vector<float> evenly (float from, float to, int count)
{
    std::vector<float> x;
    for (int i = 0; i < count; ++i)
        x.push_back (from + (to - from) * static_cast<float> (i) / static_cast<float> (count - 1));
    return x;
}

std::vector<float> geometric (float from, float to, int count)
{
    std::vector<float> x;
    for (int i = 0; i < count; ++i)
        x.push_back (from * std::pow (to / from, static_cast<float> (i) / static_cast<float> (count - 1)));
    return x;
}

class LaneMaths : public testing::TestWithParam<LaneCase>
{
};

// The vector loops rely on each lane giving the scalar function's value, bit for bit, so that a loop can move to
// lanes without changing the sound.
TEST_P (LaneMaths, EachLaneGivesTheScalarValue)
{
    const auto& c = GetParam();
    auto arguments = c.arguments;
    // Pads with copies of the last argument so that the final load has four values to read: 20001
    // arguments become 20004. The list must not be empty, as back() needs an element.
    arguments.resize ((arguments.size() + 3) / 4 * 4, arguments.back());
    for (size_t i = 0; i < arguments.size(); i += 4)
    {
        std::array<float, 4> out{};
        c.lanes (FloatLanes::load (arguments.data() + i)).store (out.data());
        // Comparing bits tells -0 from +0, which == would not, and lets a NaN match an identical
        // NaN.
        for (size_t k = 0; k < 4; ++k)
            ASSERT_EQ (std::bit_cast<std::uint32_t> (out[k]),
                       std::bit_cast<std::uint32_t> (c.scalar (arguments[i + k])))
                << c.name << " (" << arguments[i + k] << ")";
    }
}

// The even tanh list steps by 0.0012, too coarse for tiny arguments, so a second list spaced by
// equal ratios covers 1e-30 to 0.06.
INSTANTIATE_TEST_SUITE_P (
    Functions, LaneMaths,
    testing::Values (LaneCase{"exp2", lanesExp2, fastExp2, evenly (-140.0f, 140.0f, 20001)},
                     LaneCase{"log2", lanesLog2, fastLog2, geometric (1e-37f, 1e37f, 20001)},
                     LaneCase{"tanh", lanesTanh, tanhByExp2, evenly (-12.0f, 12.0f, 20001)},
                     LaneCase{"tanhNearZero", lanesTanh, tanhByExp2, geometric (1e-30f, 0.06f, 2001)},
                     LaneCase{"turnSine", lanesTurnSine, turnSine, evenly (-3.0f, 3.0f, 20001)},
                     LaneCase{"wrapTurns", lanesWrapTurns, wrapTurns, evenly (0.0f, 1.999f, 2001)}),
    [] (const auto& named) { return named.param.name; });

TEST (SlowSineRun, StepsThePhaseAsSingleStepsAndKeepsNearTheSine)
{
    // Four modulators, the fastest well beyond the reverb's so that the straight segments' bound is what is tested;
    // phases starting near the wrap, or all far enough within a turn that no lane wraps in the run (the steps are then
    // plain sums); runs shorter than, equal to and longer than a segment.
    const std::array<float, 4> steps{0.29f / 48000.0f, 1.09f / 48000.0f, 40.0f / 48000.0f, 400.0f / 48000.0f};
    const FloatLanes step = FloatLanes::load (steps.data());
    const std::array<std::array<float, 4>, 2> startSets{{{0.999f, 0.25f, 0.9f, 0.0f}, {0.1f, -0.4f, 0.5f, 0.3f}}};
    for (const auto& starts : startSets)
        for (const int n : {1, 5, slowSineSpan, 3 * slowSineSpan + 3, 64})
        {
            FloatLanes phase = FloatLanes::load (starts.data());
            std::array<float, 4> single = starts;
            // No run length in the list may exceed these 64 entries, 3 * slowSineSpan + 3
            // included.
            std::array<FloatLanes, 64> sines;
            lanesSlowSineRun (phase, step, sines.data(), n);

            for (int i = 0; i < n; ++i)
            {
                std::array<float, 4> got{};
                sines[static_cast<size_t> (i)].store (got.data());
                for (size_t lane = 0; lane < 4; ++lane)
                {
                    // A chord across h radians of a sine strays from it by at most h * h / 8. Here
                    // h is the angle turned in one segment: the fastest lane turns 2 pi * 400 /
                    // 48000, about 0.052 radians, per sample. The added 3e-7 leaves room for
                    // rounding.
                    const double segment = 2.0 * std::numbers::pi * slowSineSpan * steps[lane];
                    const double bound = segment * segment / 8.0 + 3e-7;
                    EXPECT_NEAR (got[lane], turnSine (single[lane]), bound) << "lane " << lane << ", sample " << i;
                    // Stepping after the comparison makes sample 0 the sine of the starting phase.
                    // After n rounds this holds the phase n steps on, which the run must have left
                    // in its own phase exactly.
                    single[lane] = wrapTurns (single[lane] + steps[lane]);
                }
            }
            std::array<float, 4> ended{};
            phase.store (ended.data());
            for (size_t lane = 0; lane < 4; ++lane)
                EXPECT_EQ (ended[lane], single[lane]) << "lane " << lane << " after " << n;
        }
}

TEST (TanhByExp2, StaysWithinItsBoundOfTanh)
{
    double worstAbsolute = 0, worstRelativeNearZero = 0;
    for (int i = -1200000; i <= 1200000; ++i)
    {
        const auto x = static_cast<float> (i * 1e-5);
        const double exact = std::tanh (static_cast<double> (x));
        const double error = std::abs (tanhByExp2 (x) - exact);
        worstAbsolute = std::max (worstAbsolute, error);
        // Zero is left out because the relative error divides by the exact value.
        if (std::abs (x) < 0.05f && x != 0.0f)
            worstRelativeNearZero = std::max (worstRelativeNearZero, error / std::abs (exact));
    }
    EXPECT_LT (worstAbsolute, 2e-7);
    EXPECT_LT (worstRelativeNearZero, 1e-7);
    EXPECT_EQ (tanhByExp2 (1e6f), 1.0f);
    EXPECT_EQ (tanhByExp2 (-1e6f), -1.0f);
    // So close to 0, tanh x differs from x by about x cubed / 3, far below float resolution, so
    // the argument itself must come back.
    EXPECT_EQ (tanhByExp2 (1e-30f), 1e-30f);
}

TEST (HadamardLanes, MixesAsTheScalarHadamard)
{
    Xorshift32 random;
    for (int trial = 0; trial < 100; ++trial)
    {
        std::array<float, 16> x{};
        for (auto& v : x)
            v = random.nextBipolar();
        // Loaded before the scalar mix overwrites x in place. Row r takes channels 4r to 4r + 3,
        // so channel 6 is lane 2 of row 1.
        std::array<FloatLanes, 4> rows{};
        for (size_t r = 0; r < 4; ++r)
            rows[r] = FloatLanes::load (x.data() + 4 * r);

        hadamardMix (x);
        hadamardMix (rows);

        std::array<float, 16> laned{};
        for (size_t r = 0; r < 4; ++r)
            rows[r].store (laned.data() + 4 * r);
        for (size_t k = 0; k < 16; ++k)
            ASSERT_EQ (laned[k], x[k]) << "channel " << k;
    }
}
} // namespace
