/*
 * Runs four settings, two clean and two amp, through a fresh engine at 48 kHz and measures how
 * deeply each output cancels against a stored render. The case name does double duty: it is passed
 * to nullDepthDb with the output, and it is the suffix of the test's name. It must therefore be
 * unique and hold only letters, digits and underscores.
 */
#include "shared/engines/reverb/spring/SpringReverb.h"
#include "tests/support/ReferenceRender.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

// The spring tanks against renders kept from before their work on speed: the springs must not change.
namespace
{
using namespace qel::fx;
using namespace kestrune::test;

constexpr double rate = 48000.0;
constexpr int blockSize = 128;

struct Case
{
    std::string name;
    bool amp;
    float decay, tension, lowCut, highCut;
};

void PrintTo (const Case& c, std::ostream* os)
{
    *os << c.name;
}

// The amp choice precedes prepare, while the other controls first arrive with the first block, so
// moving them ahead of prepare can alter the start of the output. Stereo keeps the engine's
// default.
juce::AudioBuffer<float> render (const Case& c)
{
    SpringReverb reverb;
    reverb.setAmp (c.amp);
    reverb.prepare (rate);
    const auto input = referenceInput (rate);
    const int length = input.getNumSamples();
    juce::AudioBuffer<float> output (2, length);
    for (int start = 0; start < length; start += blockSize)
    {
        reverb.setDecay (c.decay);
        reverb.setTension (c.tension);
        reverb.setLowCut (c.lowCut);
        reverb.setHighCut (c.highCut);
        reverb.setAmp (c.amp);
        reverb.process (input.getReadPointer (0, start), output.getWritePointer (0, start),
                        output.getWritePointer (1, start), std::min (blockSize, length - start));
    }
    return output;
}

class SpringReference : public testing::TestWithParam<Case>
{
};

TEST_P (SpringReference, NullsAgainstTheKeptRender)
{
    const double depth = nullDepthDb (render (GetParam()), GetParam().name);
    // Recorded before the check, so the test report carries the depth of passing runs too.
    RecordProperty ("nullDepthDb", std::to_string (depth));
    EXPECT_LT (depth, -70.0);
}

INSTANTIATE_TEST_SUITE_P (Settings, SpringReference,
                          testing::Values (Case{"spring_clean", false, 2.5f, 0.5f, 60.0f, 6000.0f},
                                           Case{"spring_clean_tight", false, 0.8f, 0.9f, 20.0f, 20000.0f},
                                           Case{"spring_amp", true, 2.5f, 0.5f, 60.0f, 6000.0f},
                                           Case{"spring_amp_loose", true, 4.0f, 0.1f, 200.0f, 3000.0f}),
                          [] (const auto& named) { return named.param.name; });
} // namespace
