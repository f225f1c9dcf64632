#include "shared/engines/delay/ModDelayLine.h"
#include "tests/support/ReferenceRender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>

// The delay line against renders kept from before its work on speed: the echoes must not change.
namespace
{
using namespace qel::fx;
using namespace kestrune::test;

constexpr double rate = 48000.0;

struct Case
{
    std::string name;
    std::function<void (ModDelayLine&)> setUp;
    // Called every 128 samples with the sample it is at, for settings that move during the render.
    std::function<void (ModDelayLine&, int)> atBlock = [] (ModDelayLine&, int) {};
};

void PrintTo (const Case& c, std::ostream* os)
{
    *os << c.name;
}

juce::AudioBuffer<float> render (const Case& c, int blockSize = 128)
{
    ModDelayLine line;
    line.prepare (rate);
    c.setUp (line);
    line.snapToTargets();

    const auto input = referenceInput (rate);
    juce::AudioBuffer<float> output (2, input.getNumSamples());
    constexpr int settingsPeriod = 128; // samples: settings move only at multiples of it, whatever the block size
    for (int start = 0; start < input.getNumSamples();)
    {
        const int n = std::min ({blockSize, input.getNumSamples() - start, settingsPeriod - start % settingsPeriod});
        if (start % settingsPeriod == 0)
            c.atBlock (line, start);
        line.process (input.getReadPointer (0, start), input.getReadPointer (1, start),
                      output.getWritePointer (0, start), output.getWritePointer (1, start), n);
        start += n;
    }
    return output;
}

class ModDelayLineReference : public testing::TestWithParam<Case>
{
};

TEST_P (ModDelayLineReference, NullsAgainstTheKeptRender)
{
    const double depth = nullDepthDb (render (GetParam()), GetParam().name);
    RecordProperty ("nullDepthDb", std::to_string (depth));
    EXPECT_LT (depth, -70.0);
}

// The line works in chunks that end at the block's end and before a read could reach a sample of the chunk itself;
// the echoes must not depend on where the host cuts its blocks (blocks of 100 come as 100 and 28 here).
TEST_P (ModDelayLineReference, TheBlockSizeDoesNotChangeTheEchoes)
{
    const auto whole = render (GetParam(), 128);
    for (const int blockSize : {1, 37, 100})
    {
        const auto cut = render (GetParam(), blockSize);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < whole.getNumSamples(); ++i)
                ASSERT_EQ (cut.getSample (ch, i), whole.getSample (ch, i))
                    << "blocks of " << blockSize << ", channel " << ch << ", sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P (
    Settings, ModDelayLineReference,
    testing::Values (
        // A worn tape echo: drift, saturation and ducking in the feedback path.
        Case{"delay_worn",
             [] (ModDelayLine& line)
             {
                 line.setTimes (0.031f, 0.047f);
                 line.setFeedback (0.7f);
                 line.setDrift (0.6f);
                 line.setSaturation (1.5f);
                 line.setDucking (0.15f);
             }},
        // Time changes (glides and crossfades) and mode changes (Wide, then Ping Pong) while the echoes run.
        Case{"delay_moving",
             [] (ModDelayLine& line)
             {
                 line.setTimes (0.02f, 0.03f);
                 line.setFeedback (0.6f);
             },
             [] (ModDelayLine& line, int start)
             {
                 if (start == 128 * 100)
                     line.setTimes (0.045f, 0.012f);
                 if (start == 128 * 150)
                     line.setMode (ModDelayLine::wide);
                 if (start == 128 * 160)
                     line.setMode (ModDelayLine::pingPong);
                 if (start == 128 * 250)
                 {
                     line.setDrift (1.0f);
                     line.setSaturation (0.8f);
                 }
             }},
        // Times of a few dozen samples, below the length of the chunks the line works in, then of a few samples
        // swayed by more than themselves.
        Case{"delay_short",
             [] (ModDelayLine& line)
             {
                 line.setTimes (0.00051f, 0.00093f); // 24.48 and 44.64 samples
                 line.setFeedback (0.8f);
                 line.setSaturation (0.5f);
             },
             [] (ModDelayLine& line, int start)
             {
                 if (start == 128 * 150)
                     line.setTimes (0.00025f, 0.0012f);
                 if (start == 128 * 300)
                 {
                     line.setTimes (0.0001f, 0.00004f);
                     line.setDrift (0.4f);
                 }
             }},
        // A heard tap read ahead of the recirculating one, with the drift moving both.
        Case{"delay_lead",
             [] (ModDelayLine& line)
             {
                 line.setTimes (0.025f, 0.04f);
                 line.setFeedback (0.5f);
                 line.setDrift (0.3f);
                 line.setHeardLead (96.0f);
             }}),
    [] (const auto& named) { return named.param.name; });
} // namespace
