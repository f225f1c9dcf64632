#include "shared/engines/reverb/ShimmerReverb.h"
#include "shared/engines/reverb/StudioReverb.h"
#include "tests/support/ReferenceRender.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

// The Studio and Shimmer reverbs against renders kept from before their work on speed: the rooms must not change.
namespace
{
using namespace qel::fx;
using namespace kestrune::test;

constexpr double rate = 48000.0;
constexpr int blockSize = 128;

template <typename Reverb>
struct Case
{
    std::string name;
    // Called before every block with the block's first sample, as the processors write their settings.
    std::function<void (Reverb&, int)> atBlock;
};

template <typename Reverb>
void PrintTo (const Case<Reverb>& c, std::ostream* os)
{
    *os << c.name;
}

template <typename Reverb>
juce::AudioBuffer<float> render (const Case<Reverb>& c)
{
    Reverb reverb;
    reverb.prepare (rate);
    const auto input = referenceInput (rate);
    const int length = input.getNumSamples();
    juce::AudioBuffer<float> output (2, length);
    for (int start = 0; start < length; start += blockSize)
    {
        const int n = std::min (blockSize, length - start);
        c.atBlock (reverb, start);
        auto* left = output.getWritePointer (0, start);
        auto* right = output.getWritePointer (1, start);
        if constexpr (std::is_same_v<Reverb, StudioReverb>)
            reverb.process (input.getReadPointer (0, start), input.getReadPointer (1, start), left, right, n);
        else
            reverb.process (input.getReadPointer (0, start), left, right, n);
    }
    return output;
}

class StudioReference : public testing::TestWithParam<Case<StudioReverb>>
{
};

TEST_P (StudioReference, NullsAgainstTheKeptRender)
{
    const double depth = nullDepthDb (render (GetParam()), GetParam().name);
    RecordProperty ("nullDepthDb", std::to_string (depth));
    EXPECT_LT (depth, -70.0);
}

INSTANTIATE_TEST_SUITE_P (
    Settings, StudioReference,
    testing::Values (
        // A medium hall with both cuts in use.
        Case<StudioReverb>{"studio_hall",
                           [] (StudioReverb& reverb, int)
                           {
                               reverb.setDecay (3.0f);
                               reverb.setPredelay (20.0f);
                               reverb.setDamping (0.35f);
                               reverb.setLowCut (120.0f);
                               reverb.setHighCut (9000.0f);
                               reverb.setSize (1.2f);
                           }},
        // The room grows and darkens while it rings: size, pre-delay and cut ramps, a new decay design.
        Case<StudioReverb>{"studio_moving",
                           [] (StudioReverb& reverb, int start)
                           {
                               const bool later = start >= 128 * 180;
                               reverb.setDecay (later ? 6.0f : 1.2f);
                               reverb.setDamping (later ? 0.8f : 0.1f);
                               reverb.setSize (later ? 1.5f : 0.6f);
                               reverb.setPredelay (later ? 45.0f : 5.0f);
                               reverb.setLowCut (later ? 300.0f : 20.0f);
                               reverb.setHighCut (later ? 4000.0f : 20000.0f);
                           }},
        // The Simple engine's use: decay and damping only.
        Case<StudioReverb>{"studio_simple",
                           [] (StudioReverb& reverb, int)
                           {
                               reverb.setDecay (1.0f);
                               reverb.setDamping (0.5f);
                           }}),
    [] (const auto& named) { return named.param.name; });

class ShimmerReference : public testing::TestWithParam<Case<ShimmerReverb>>
{
};

TEST_P (ShimmerReference, NullsAgainstTheKeptRender)
{
    const double depth = nullDepthDb (render (GetParam()), GetParam().name);
    RecordProperty ("nullDepthDb", std::to_string (depth));
    EXPECT_LT (depth, -70.0);
}

INSTANTIATE_TEST_SUITE_P (
    Settings, ShimmerReference,
    testing::Values (
        // Full shifted feedback an octave up, a long decay.
        Case<ShimmerReverb>{"shimmer_up",
                            [] (ShimmerReverb& reverb, int)
                            {
                                reverb.setDecay (8.0f);
                                reverb.setShimmerLevel (1.0f);
                                reverb.setOctave (1);
                                reverb.setDamping (0.5f);
                            }},
        // An octave down at half level with both cuts, then the octave switched off while the tail rings.
        Case<ShimmerReverb>{"shimmer_down",
                            [] (ShimmerReverb& reverb, int start)
                            {
                                reverb.setDecay (3.0f);
                                reverb.setShimmerLevel (0.5f);
                                reverb.setOctave (start >= 128 * 200 ? 0 : -1);
                                reverb.setDamping (0.2f);
                                reverb.setLowCut (150.0f);
                                reverb.setHighCut (7000.0f);
                            }}),
    [] (const auto& named) { return named.param.name; });
} // namespace
